// ParserXml: the forgiving parser of HTML and the XML family. It turns a file tokenized by
// TokenizeHTML into the document tree of XmlModel.h and never gives up before the end of the
// tokens: what it cannot place becomes nodes of its own (end tags that close nothing, text).
// Declarations after "<!" go to ParserDtd over the same token reader.
//
// The rules:
// - A start tag opens an element that takes the following nodes as children until its end tag,
//   "/>" (an empty element, kind 4), the end of an enclosing element or the end of the input.
// - An end tag ends the element it names: the current one at once; an ancestor once every
//   element inside it has ended (each of those ends at its next node). An end tag that names
//   no open element is a node of kind 3; a later element of that name is not affected.
// - Entities are never expanded: "&name;" stays a type-29 group in the text, so a document of
//   nested entity definitions costs what its text costs.
// - Elements nested deeper than the parser bases' container bound stop the parse with the
//   runtime's Exception naming the line.
// HTML (HTML and CSS files, and a parser told no kind) adds what browsers do: names compare
// ignoring case; void elements (BR, IMG, META ... and the few the dictionary has no word for)
// take no content ("</br>" is a break of its own); P, LI, DD, DT, OPTION and the table parts end
// where the next of their kind, or a block that cannot sit inside them, starts, and P, LI, DD,
// DT and OPTION also where an element around them ends; an anchor ends an open anchor; SCRIPT
// and STYLE hold raw text up to their end tag. XML files (XML, DTD, entity and XSL files) get
// none of this: there only "/>" makes an empty element.
#pragma once

#include "languages/xml/XmlModel.h"
#include "languages/xml/XmlTokenReader.h"

#include "parsing/ParserBases.h"
#include "workspace/FileKind.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace olv::languages {

class ParserXml : public Extends<ParserXml, parsing::TextParser> {
public:
    static constexpr const char* s_className = "ParserXml";

    ParserXml() = default;

    // An HtmlDocument named after the input. Throws as TextParser::parse does.
    Ref<Object> parse() override;
    void createTokenReaders() override {}
    Ref<Object> nextObject() override;

    // The file kind whose rules apply; without one, that of the data file, else HTML's.
    void setFileKind(workspace::FileKind kind) { m_kind = kind; }
    bool isHtml() const { return m_html; }

    // The keyword id of a name, its case ignored (0 for none): how the parser recognises
    // words of the dictionary in files that spell them in lower case.
    int wordOf(Token name) const;
    XmlTokenReader& getReader() { return m_reader; }
    // After a DOCTYPE's "[": its declarations, comments and references up to the "]", as its
    // children.
    void parseSubset(XmlElement* doctype);

    // The entities the document declared, by name: the first declaration of a name holds.
    EntityDef* findEntity(Token name) const;
    void addEntity(EntityDef* entity);
    // The element declared by that name where the DTD surely reads it (outside any section, or
    // in sections that say INCLUDE), when the place being read is surely read too; else none.
    ElementDef* findIncludedElement(Token name) const;
    void addElementDef(ElementDef* element);
    // How deep an attribute list's lists of lists go (0: attributes alone).
    int listNesting(EntityAttrListDef* list) const;
    void setListNesting(EntityAttrListDef* list, int depth);

private:
    Ref<Object> startTag();
    Ref<Object> openElement(Token name);
    Ref<Object> endTag();
    Ref<Object> processingInstruction();
    Ref<Object> declaration();
    Ref<Object> section();
    Ref<Object> text();
    Ref<Object> comment();
    // Reads the attributes of a start tag into the element; true when content follows.
    bool readAttributes(XmlElement& element, int word);
    // readAttributes' reading, into m_attributes.
    bool readTagRest(XmlElement& element, int word);
    void readRawText(XmlElement& element, bool script);

    codemodel::ObjectBlock* current() const { return getCurrentContainer(); }
    // The blanks before the next node, noted where the parser stands, go to the node made next
    // or to the end tag read next (MarkupLayout).
    void noteBlanks();
    void giveBlanks(const Object* node);
    void giveEndTag(const Object* element, Token tag = Token());
    Ref<XmlElement> addElement(std::uint8_t type, Token tag);
    bool sameTag(Token a, Token b) const;
    bool isVoid(Token name, int word) const;
    // The open element that a start tag of `word` ends before it opens (HTML), or none.
    XmlElement* impliedEnd(Token name, int word) const;
    // The open element (the current container or an enclosing one) of that tag, or none.
    XmlElement* openElementOf(Token name) const;
    void skipToTagEnd();
    bool isSurelyIncluded() const;
    bool isCloseBracket(Token t) const;
    Token wholeTagName(Token name);

    XmlTokenReader m_reader;
    std::shared_ptr<MarkupLayout> m_layout;
    Token m_blanks;
    int m_blanksEnd = 0; // the index of the token after them
    bool m_blanksNoted = false;
    workspace::FileKind m_kind = workspace::FileKind::None;
    bool m_html = true;
    // Elements an end tag of an enclosing element left behind, and the ancestors waiting for
    // those to end before they end themselves.
    std::vector<Ref<XmlElement>> m_unclosed;
    std::vector<Ref<XmlElement>> m_pendingEnds;
    Ref<codemodel::ObjectComment> m_comment;
    // A start tag read while the elements up to m_closeTo had to end first.
    Token m_pendingStart;
    Ref<XmlElement> m_closeTo;
    // The DOCTYPE whose internal subset is being read, which "]" ends.
    codemodel::ObjectBlock* m_subset = nullptr;
    std::vector<Token> m_text;       // the text being read, kept for its storage
    std::vector<Token> m_attributes; // names and values of the start tag being read
    struct DeclaredEntity {
        EntityDef* entity;
        bool included; // declared outside any section that may be left out
    };
    std::unordered_map<std::uint32_t, DeclaredEntity> m_entities;      // by name's token word
    std::unordered_map<std::uint32_t, ElementDef*> m_includedElements; // by name's token word
    std::unordered_map<const EntityAttrListDef*, int> m_listNesting;   // lists made by this parse
    mutable std::vector<int> m_words; // by name id: the word's id, or 0 for none; -1 not looked up
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserXml>;
