// FormaterXml: prints a node of the XML, DTD and HTML document tree back as indented tagged
// text, one tag a line, the attributes on the tag's line, children one level deeper.
//
// An XML document (the kinds Xml to Xsl: xml, dtd, ent, xsl ...) prints as XML that reads back
// as the same tree: empty elements end with "/>", comments, text and attribute values are
// written as they stand in the file (entities as written, the lines of a text kept), sections
// end with "]]>", a CDATA section holds its text raw, and a DOCTYPE keeps its internal subset as
// written. HTML and CSS print in the plainer form: a text on one line, void elements without
// "/", a section closed by "</!" and its keyword, declarations as their captions.
#pragma once

#include "codemodel/Formater.h"
#include "codemodel/ParsedDocumentTree.h"

namespace olv::languages {

class FormaterXml : public Extends<FormaterXml, codemodel::Formater> {
public:
    static constexpr const char* s_className = "FormaterXml";

    bool format(Object* node, OutputStream* out) override;
    void writeNode(Object* node);

    // Whether the node belongs to an XML document, by its document's file name (a node of no
    // document prints as XML).
    static bool isXmlDocument(Object* node);

private:
    void writeElement(codemodel::ObjectBlock& block);
    // The tokens' texts as they stand, line ends included, as one piece of the current line.
    void appendRaw(Token tokens);
    void writeRawLine(Token tokens);
    String rawText(Token tokens) const;
    void appendRawText(Token tokens, std::string& out, int depth) const;

    TokenDictionary* m_dictionary = nullptr;
    bool m_xml = true;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::FormaterXml>;
