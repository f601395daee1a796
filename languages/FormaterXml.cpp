/*
 * Prints a document tree back as indented tagged text. format() first fixes the dictionary and the
 * XML or HTML mode, then writeNode picks the printing by the node's class and writeElement prints
 * a tag, going back through writeNode for the children. Both send their text through m_writer,
 * which is indented one step further around the children of a block. In XML mode tokens go out
 * through rawText as they stand; in the plainer mode texts and declarations use their toString
 * captions.
 */
#include "languages/FormaterXml.h"

#include "languages/XmlModel.h"

#include "workspace/FileType.h"

#include "platform/runtime/Path.h"

#include <cctype>

namespace olv::languages {

using codemodel::ObjectBlock;
using codemodel::ObjectTokenized;

namespace {

// Only `text` is folded to upper case, so `word` has to be given in upper case; a lower-case
// letter in it never matches.
bool sameText(const String& text, std::string_view word)
{
    const std::string_view t = text.view();
    if (t.size() != word.size())
        return false;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t[i])) != word[i])
            return false;
    return true;
}

} // namespace

// Climbs the parents to the nearest HtmlDocument and judges by the extension of its file name.
bool FormaterXml::isXmlDocument(Object* node)
{
    auto* tokenized = asKindOf<ObjectTokenized>(node);
    while (tokenized && !asKindOf<HtmlDocument>(tokenized) && tokenized->getParent())
        tokenized = tokenized->getParent();
    auto* document = asKindOf<HtmlDocument>(tokenized);
    if (!document)
        return true;
    String extension = Path::getExtension(document->getDocument());
    for (char& c : extension.str())
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const workspace::FileType* type = workspace::FileType::forExtension(extension);
    using K = workspace::FileKind;
    const K kind = type ? type->getKind() : K::None;
    // The test relies on the order of FileKind: each kind declared from Xml to Xsl counts as XML.
    return kind >= K::Xml && kind <= K::Xsl;
}

bool FormaterXml::format(Object* node, OutputStream* out)
{
    auto* tokenized = asKindOf<ObjectTokenized>(node);
    if (!tokenized || !out)
        return false;
    // The dictionary and the mode must be set before writeNode: rawText gives an empty text
    // without a dictionary, and writeElement branches on m_xml.
    m_dictionary = tokenized->getDictionary();
    m_xml = isXmlDocument(node);
    m_writer.setOutput(out);
    m_writer.setIndent(0);
    writeNode(node);
    // A node may leave text on the current line; that line is ended here, before the stream is
    // detached.
    if (!m_writer.getLine().empty())
        m_writer.newLine();
    // The writer outlives this call, so it must not keep a pointer to the caller's stream.
    m_writer.setOutput(nullptr);
    out->flush();
    return true;
}

String FormaterXml::rawText(Token tokens) const
{
    String text;
    if (m_dictionary)
        appendRawText(tokens, text.str(), 0);
    return text;
}

// Walks nested groups depth first, so the texts come out in the order of the group with nothing
// between them. A group nested more than 64 deep adds no text.
void FormaterXml::appendRawText(Token tokens, std::string& out, int depth) const
{
    if (!tokens.isGroup()) {
        out.append(m_dictionary->getText(tokens));
        return;
    }
    // Groups hold groups (a text's entity references) a level or two deep.
    if (depth > 64)
        return;
    for (const Token t : m_dictionary->getGroupTokens(tokens))
        appendRawText(t, out, depth + 1);
}

void FormaterXml::appendRaw(Token tokens)
{
    m_writer.append(rawText(tokens));
}

void FormaterXml::writeRawLine(Token tokens)
{
    appendRaw(tokens);
    m_writer.newLine();
}

void FormaterXml::writeNode(Object* node)
{
    if (auto* comment = asKindOf<codemodel::ObjectComment>(node)) {
        for (int i = 0; i < comment->getCommentCount(); ++i)
            writeRawLine(comment->getComment(i));
        return;
    }
    if (auto* script = asKindOf<ObjectScript>(node)) {
        writeRawLine(script->getText());
        return;
    }
    if (auto* document = asKindOf<HtmlDocument>(node)) {
        for (int i = 0; i < document->getChildCount(); ++i)
            writeNode(document->getChild(i));
        return;
    }
    if (auto* block = asKindOf<ObjectBlock>(node)) {
        writeElement(*block);
        return;
    }
    if (auto* text = asKindOf<ObjectText>(node); text && m_xml) {
        writeRawLine(text->getText());
        return;
    }
    m_writer.writeLine(node->toString());
}

void FormaterXml::writeElement(ObjectBlock& block)
{
    auto* element = asKindOf<XmlElement>(&block);
    const String tag = element ? rawText(element->getTag()) : block.toString();
    // A block that is no XmlElement is treated as a start tag, so without children it prints as
    // "<name/>".
    const int type = element ? element->getType() : XmlElement::kStartTag;

    if (element && m_xml && type == XmlElement::kDeclaration) {
        if (sameText(tag, "CDATA")) {
            m_writer.write("<![CDATA[");
            // Nothing is put between the brackets and the text, since a break or indent there
            // would become part of the CDATA content.
            for (int i = 0; i < block.getChildCount(); ++i)
                if (auto* text = asKindOf<ObjectText>(block.getChild(i)))
                    appendRaw(text->getText());
            m_writer.append("]]>");
            m_writer.newLine();
            return;
        }
        const bool doctype = sameText(tag, "DOCTYPE");
        // A declaration with children, or with neither children nor properties, prints as a
        // section. DOCTYPE is kept out because its children are its internal subset.
        if (!doctype && (block.getChildCount() > 0 || element->getPropertyCount() == 0)) {
            // A conditional section of a DTD.
            m_writer.write("<![" + tag + "[");
            m_writer.newLine();
            m_writer.indent();
            for (int i = 0; i < block.getChildCount(); ++i)
                writeNode(block.getChild(i));
            m_writer.outdent();
            m_writer.writeLine("]]>");
            return;
        }
        // The kept source must bring its own keyword and closing ">", because only "<!" is put
        // before it.
        if (!element->getSource().isEmpty()) {
            m_writer.write("<!");
            writeRawLine(element->getSource());
            return;
        }
        m_writer.write("<!" + tag);
        for (int i = 0; i < element->getPropertyCount(); ++i)
            if (auto* value = asKindOf<XmlAttribute>(element->getProperty(i)))
                m_writer.append(" " + rawText(value->getValue()));
        m_writer.append(">");
        m_writer.newLine();
        return;
    }

    m_writer.write("<" + (element ? block.toString() : tag));
    if (element)
        for (int i = 0; i < element->getPropertyCount(); ++i) {
            Object* property = element->getProperty(i);
            auto* attribute = asKindOf<XmlAttribute>(property);
            if (!attribute) {
                m_writer.append(" " + property->toString());
                continue;
            }
            // A value without a name (a declaration's or an instruction's word) stands alone.
            String text = " ";
            // No quotes are added here, so they have to be part of the value's tokens. A name
            // without a value prints as the name alone, without "=".
            if (!attribute->getName().isEmpty()) {
                text += rawText(attribute->getName());
                if (!attribute->getValue().isEmpty())
                    text += "=";
            }
            if (!attribute->getValue().isEmpty())
                text += rawText(attribute->getValue());
            m_writer.append(text);
        }
    // The mark before the final ">" of a tag printed without children: "?" makes "?>", "/" makes
    // "/>", and an empty HTML element gets none.
    const char* closing = !element                                     ? "/"
                          : type == XmlElement::kProcessingInstruction ? "?"
                          : type == XmlElement::kStartTag              ? "/"
                          : type == XmlElement::kEmpty && m_xml        ? "/"
                                                                       : "";
    if (block.getChildCount() > 0 && type != XmlElement::kProcessingInstruction) {
        m_writer.append(">");
        m_writer.newLine();
        m_writer.indent();
        for (int i = 0; i < block.getChildCount(); ++i)
            writeNode(block.getChild(i));
        m_writer.outdent();
        m_writer.write("</" + (element ? block.toString() : tag));
    } else {
        m_writer.append(closing);
    }
    m_writer.append(">");
    m_writer.newLine();
}

} // namespace olv::languages

template class olv::ClassRecord<olv::languages::FormaterXml>;
