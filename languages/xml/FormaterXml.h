// FormaterXml: prints a node of the XML, DTD and HTML document tree back as tagged text.
//
// A node of a document read in this session prints as the same document: its character data
// as written, the blanks between its nodes included (in XML and HTML they are data, and
// xml:space or a pre element would make any other layout a change), comments, CDATA sections,
// processing instructions, declarations and end tags as written, entities unexpanded, and each
// start tag from the tree with its attributes one blank apart; an end tag where the file has one
// (HTML leaves many out, and writing them in would close elements elsewhere), "/>" where the
// file closes an element so (an HTML element that is not void would otherwise stay open). What
// the tree does not hold is taken from the document's layout (MarkupLayout.h). checkPrint reads
// a print against the document's source and says where it would differ (MarkupGuard.h).
//
// A tree without its source (loaded from an archive) prints in the plainer form: every node on
// a line of its own, children one level deeper, end tags of XML and of HTML's non-void
// elements written, DTD declarations as their captions.
#pragma once

#include "languages/xml/MarkupLayout.h"
#include "languages/xml/XmlModel.h"

#include "codemodel/Formater.h"
#include "codemodel/ParsedDocumentTree.h"

#include <string>

namespace olv::languages {

class FormaterXml : public Extends<FormaterXml, codemodel::Formater> {
public:
    static constexpr const char* s_className = "FormaterXml";

    bool format(Object* node, OutputStream* out) override;
    // Writes the node with the blanks before it.
    void writeNode(Object* node);

    bool checksOwnPrints() const override { return true; }
    std::optional<codemodel::FormatDifference> checkPrint(Object* node,
                                                          std::span<const std::uint8_t> printed) override;

    // Whether the node belongs to an XML document, by its document's file name (a node of no
    // document prints as XML).
    static bool isXmlDocument(Object* node);

private:
    void writeBody(Object* node);
    void writeElement(codemodel::ObjectBlock& block);
    // The children one level deeper (the document's at its own level), with the declarations
    // the tree keeps elsewhere (MarkupLayout::Hidden) where the file has them.
    void writeChildren(codemodel::ObjectBlock& block, bool deeper = true);
    // The blanks the file has before the node, or before the element's end tag.
    void writeBlanks(const Object* node);
    void writeBlanksBeforeEnd(const Object* element);
    bool hasEndTag(const codemodel::ObjectBlock& element) const;
    // "</" and the tag as the file writes it (its name's case, what stands before ">"), else the
    // start tag's name and ">".
    void writeEndTag(const Object* element, const String& tag);
    void writeEndTagAfter(const Object* node);
    void writeSection(XmlElement& section, const String& tag);
    void appendRaw(Token tokens);
    String rawText(Token tokens) const;
    void appendRawText(Token tokens, std::string& out, int depth) const;
    // The node's tokens as the file has them, when its place in the file is known.
    bool appendSource(const Object* node);
    bool appendSourceTokens(int start, int end);

    TokenDictionary* m_dictionary = nullptr;
    const MarkupLayout* m_layout = nullptr;
    const TokenizeObject* m_source = nullptr;
    std::string m_text;
    int m_depth = 0;
    bool m_xml = true;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::FormaterXml>;
