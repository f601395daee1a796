// ParserDtd: the declarations after "<!" (DOCTYPE, ELEMENT, ATTLIST, ENTITY, NOTATION and the
// rest). It reads on from the XML parser's place with a copy of its token reader and puts what
// it reads into the XML parser's current container. Here each declaration becomes one node of
// kind 2 named by its first word, holding the declaration's tokens up to its ">"; a DOCTYPE's
// internal subset ("[" ... "]") is read whole, its declarations the DOCTYPE's children.
#pragma once

#include "languages/XmlTokenReader.h"

#include "parsing/ParserBases.h"

namespace olv::languages {

class ParserXml;

class ParserDtd : public Extends<ParserDtd, parsing::TextParser> {
public:
    static constexpr const char* s_className = "ParserDtd";

    ParserDtd() = default;
    explicit ParserDtd(ParserXml* parent);

    // After "<!": reads one declaration into the current container and answers its node.
    Ref<Object> parseDeclaration();
    // The next token read the DTD way: a parameter-entity reference ("%", a name, ";") is one
    // group of type 25; anything else as the XML reader's nextToken gives it.
    Token nextDtdToken();

private:
    ParserXml* m_xml = nullptr;
    XmlTokenReader m_reader;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserDtd>;
