// ParserDtd: one declaration after "<!", in XML 1.0's grammar with the SGML forms of HTML's
// DTDs (tag omission flags, inclusion and exclusion groups, "--" comments inside declarations,
// parameter entities standing for content models, attribute types and whole attribute lists).
// ENTITY gives the EntityDef family, ELEMENT an ElementDef holding its ElementContentDef, ATTLIST
// AttributeDefs under the element's ElementDef (the one declared beside it, or in another
// conditional section when the DTD surely reads both), anything else (DOCTYPE, NOTATION ...) a node of
// kind 2 with the declaration's tokens as its attributes. A DOCTYPE's internal subset is read
// whole: its declarations are the DOCTYPE's children, and it ends at the ">" after the "]".
//
// It reads on from the XML parser's place with a copy of its token reader and puts what it
// reads into the XML parser's current container. References are never expanded: a parameter
// entity stays a "%name;" group, and one that stands for an attribute list is shared by the
// elements that name it. Comments inside a declaration are read and dropped.
#pragma once

#include "languages/xml/XmlModel.h"
#include "languages/xml/XmlTokenReader.h"

#include "parsing/ParserBases.h"

namespace olv::languages {

class ParserXml;

class ParserDtd : public Extends<ParserDtd, parsing::TextParser> {
public:
    static constexpr const char* s_className = "ParserDtd";
    // Parenthesised lists nest this deep at most; a deeper "(" is a token of its own.
    static constexpr int kMaxListDepth = 200;
    // Attribute lists hold lists this deep at most; a deeper one is left out.
    static constexpr int kMaxListNesting = 64;

    ParserDtd() = default;
    explicit ParserDtd(ParserXml* parent);

    // After "<!": reads one declaration into the current container and answers its node, or
    // none at the end of the input.
    Ref<Object> parseDeclaration();
    // The next token read the DTD way: "%name;" one group of type 25; a name with "." "-" or
    // ":" parts one group; "(" ... ")" a list group (type 22) of tokens read this way; a quoted
    // literal a group of type 28 of its tokens without the quotes; "--" ... "--" a comment
    // group (type 30); anything else as it is.
    Token nextDtdToken();
    // nextDtdToken past comments.
    Token nextNonComment();
    // nextNonComment inside a declaration: the empty token, nothing read, where markup starts.
    Token nextInDeclaration();
    // The next token that is no comment; a list of names apart by "|" comes back as the group
    // of the names.
    Token nextNameOrAlternation();
    // The names of a list or literal written as "a | b | %c;", or the empty token.
    Token alternationOf(Token group) const;

private:
    Token readDtdList(int depth);
    Token readLiteral(Token quote, Token outer);
    Token readSgmlComment(Token opener, Token quote);
    int wordOf(Token t) const;
    bool isName(Token t) const;
    bool isReference(Token t) const;
    // The name inside "%name;".
    Token referenceName(Token reference) const;
    std::span<const Token> itemsOf(Token group) const;
    void skipToDeclarationEnd();
    bool standsForDefinitions(const EntityDef& entity) const;
    // A reference to a declared entity whose value is empty.
    bool namesEmptyEntity(Token t) const;

    Ref<Object> entityDeclaration();
    Ref<Object> elementDeclaration();
    Ref<Object> attributeListDeclaration();
    Ref<Object> otherDeclaration(Token keyword);
    Ref<Object> attributeDefinition(Token first);
    // `notations`: the names after NOTATION, read by the caller.
    Ref<AttributeDef> attributeOfType(Token name, Token type, Token notations);
    void readDefault(AttributeDef& attribute, Token t);
    Ref<EntityAttrListDef> attributeListOf(Token group);
    ElementDef* findElement(Token name) const;
    // A new ElementDef of that name in the current container, known to the XML parser.
    Ref<ElementDef> newElement(Token name);
    template <class T>
    Ref<T> placed();

    ParserXml* m_xml = nullptr;
    XmlTokenReader m_reader;
    int m_declarationStart = 0; // raw index of the declaration's keyword
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserDtd>;
