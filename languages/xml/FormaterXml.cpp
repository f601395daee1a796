/*
 * Turns a parsed markup node back into text, gathered in one string and handed to the stream at
 * the end. Printing recurses: a node is written by its kind, and an element writes its children
 * between its tags. The document's layout, when there is one, supplies blanks, end tags and source
 * text; without it, line breaks and tabs are made from the current depth. A print first sets the
 * dictionary, layout, source and depth from its node, and the writing methods rely on them.
 */
#include "languages/xml/FormaterXml.h"

#include "languages/xml/MarkupGuard.h"
#include "languages/xml/XmlModel.h"

#include "workspace/FileType.h"

#include "platform/runtime/Path.h"

#include <cctype>
#include <vector>

namespace olv::languages {

using codemodel::ObjectBlock;
using codemodel::ObjectTokenized;

namespace {

// Ignores the case of `text` but not of `word`, which must be given in capitals: "doctype" as text
// matches "DOCTYPE" as word.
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

bool FormaterXml::isXmlDocument(Object* node)
{
    const HtmlDocument* document = findDocument(node);
    if (!document)
        return true;
    String extension = Path::getExtension(document->getDocument());
    for (char& c : extension.str())
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const workspace::FileType* type = workspace::FileType::forExtension(extension);
    // An extension with no known type gets kind 0, outside 20 to 23, so its document prints by the
    // HTML rules.
    const int kind = type ? type->getKind() : 0;
    return kind >= 20 && kind <= 23;
}

bool FormaterXml::format(Object* node, OutputStream* out)
{
    auto* tokenized = asKindOf<ObjectTokenized>(node);
    if (!tokenized || !out)
        return false;
    m_dictionary = tokenized->getDictionary();
    m_xml = isXmlDocument(node);
    const HtmlDocument* document = findDocument(node);
    m_layout = document ? document->getLayout() : nullptr;
    m_source = document ? document->getSource() : nullptr;
    m_text.clear();
    m_depth = 0;
    // The body alone is written: the blanks before the node belong to its surroundings, and
    // checkPrint starts comparing at the node's first token.
    writeBody(node);
    if (!m_layout && !m_text.empty())
        m_text += "\r\n";
    if (!m_text.empty())
        out->write(m_text.data(), static_cast<int>(m_text.size()));
    out->flush();
    m_text.clear();
    return true;
}

std::optional<codemodel::FormatDifference> FormaterXml::checkPrint(Object* node,
                                                                   std::span<const std::uint8_t> printed)
{
    return MarkupGuard::check(node, printed);
}

String FormaterXml::rawText(Token tokens) const
{
    String text;
    if (m_dictionary)
        appendRawText(tokens, text.str(), 0);
    return text;
}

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
    if (m_dictionary)
        appendRawText(tokens, m_text, 0);
}

bool FormaterXml::appendSource(const Object* node)
{
    return m_layout && appendSourceTokens(m_layout->getStart(node), m_layout->getEnd(node));
}

// Writes the source tokens from `start` up to but not including `end`. The range is checked before
// the first append, so false means nothing was added and the caller can fall back to the tree.
bool FormaterXml::appendSourceTokens(int start, int end)
{
    if (!m_source || !m_source->getTokens() || !m_source->getDictionary())
        return false;
    const TokenArray& tokens = *m_source->getTokens();
    if (start < 0 || end <= start || end > tokens.getCount())
        return false;
    for (int i = start; i < end; ++i)
        m_text.append(m_source->getDictionary()->getText(tokens.get(i)));
    return true;
}

// Without a layout the node starts a new line with one tab per level, two tabs at depth 2. The
// first node printed gets none, since m_text is still empty.
void FormaterXml::writeBlanks(const Object* node)
{
    if (m_layout) {
        appendRaw(m_layout->getBefore(node));
        return;
    }
    if (!m_text.empty())
        m_text += "\r\n" + std::string(static_cast<std::size_t>(m_depth), '\t');
}

// Without a layout, an element with no children keeps its end tag beside its start tag. m_depth
// must be back at the element's own level here, as writeChildren leaves it.
void FormaterXml::writeBlanksBeforeEnd(const Object* element)
{
    if (m_layout) {
        appendRaw(m_layout->getBeforeEndTag(element));
        return;
    }
    const auto* block = asKindOf<ObjectBlock>(element);
    if (block && block->getChildCount() > 0)
        m_text += "\r\n" + std::string(static_cast<std::size_t>(m_depth), '\t');
}

void FormaterXml::writeNode(Object* node)
{
    writeBlanks(node);
    writeBody(node);
}

void FormaterXml::writeChildren(ObjectBlock& block, bool deeper)
{
    const std::vector<MarkupLayout::Hidden>* hidden = m_layout ? m_layout->getHidden(&block) : nullptr;
    std::size_t next = 0;
    // Writes the hidden declarations due before the child at `position`. `next` only moves
    // forward, so the list must be in order of position. With two children, an entry at 0 comes
    // before the first child and one at 2 after the last, through the final call.
    const auto writeHidden = [&](int position) {
        for (; hidden && next < hidden->size() && (*hidden)[next].position <= position; ++next) {
            appendRaw((*hidden)[next].blanks);
            appendSourceTokens((*hidden)[next].start, (*hidden)[next].end);
        }
    };
    const int depth = m_depth;
    m_depth += deeper ? 1 : 0;
    for (int i = 0; i < block.getChildCount(); ++i) {
        writeHidden(i);
        writeNode(block.getChild(i));
    }
    writeHidden(block.getChildCount());
    m_depth = depth;
}

// HtmlDocument and XmlElement are blocks too, so they are tested before the general ObjectBlock
// case, which would write just their caption as a tag.
void FormaterXml::writeBody(Object* node)
{
    if (auto* comment = asKindOf<codemodel::ObjectComment>(node)) {
        for (int i = 0; i < comment->getCommentCount(); ++i)
            appendRaw(comment->getComment(i));
        return;
    }
    if (auto* document = asKindOf<HtmlDocument>(node)) {
        writeChildren(*document, false);
        writeEndTagAfter(document);
        if (m_layout)
            appendRaw(m_layout->getBeforeEndTag(document));
        return;
    }
    if (auto* element = asKindOf<XmlElement>(node)) {
        writeElement(*element);
        return;
    }
    if (auto* text = asKindOf<ObjectText>(node)) {
        appendRaw(text->getText());
        return;
    }
    // DTD declarations print as written; without their source, as their captions.
    if (appendSource(node))
        return;
    if (auto* block = asKindOf<ObjectBlock>(node)) {
        m_text += "<" + block->toString().str() + ">";
        writeChildren(*block);
        writeBlanksBeforeEnd(block);
        m_text += "</" + block->toString().str() + ">";
        return;
    }
    m_text += node->toString().str();
}

bool FormaterXml::hasEndTag(const ObjectBlock& element) const
{
    // Without the layout: every element that may hold content has its end tag.
    return m_layout ? m_layout->hasEndTag(&element) : true;
}

void FormaterXml::writeElement(ObjectBlock& block)
{
    auto& element = static_cast<XmlElement&>(block);
    const String tag = rawText(element.getTag());
    const int type = element.getType();

    if (type == XmlElement::kDeclaration) {
        // Without a layout the tree's shape decides: a declaration counts as a section if it has
        // children or lacks properties, except DOCTYPE, which is excluded by name.
        if (m_layout ? m_layout->isSection(&element)
                     : !sameText(tag, "DOCTYPE") &&
                           (block.getChildCount() > 0 || element.getPropertyCount() == 0)) {
            writeSection(element, tag);
            return;
        }
        if (!element.getSource().isEmpty()) {
            m_text += "<!";
            appendRaw(element.getSource());
            return;
        }
        // A declaration the file ends in before its ">".
        if (appendSource(&element))
            return;
        m_text += "<!" + tag.str();
        for (int i = 0; i < element.getPropertyCount(); ++i)
            if (auto* value = asKindOf<XmlAttribute>(element.getProperty(i)))
                m_text += " " + rawText(value->getValue()).str();
        m_text += ">";
        return;
    }
    if (type == XmlElement::kProcessingInstruction && (m_layout || !element.getSource().isEmpty())) {
        // As written, even when the file ends right after its "<?".
        m_text += "<?";
        appendRaw(element.getSource());
        return;
    }
    // A "</br>" reads as a break but is written back as the end tag it was.
    if (type == XmlElement::kStrayEndTag ||
        (type == XmlElement::kEmpty && !m_xml && m_layout && m_layout->hasEndTag(&element))) {
        writeEndTag(&element, tag);
        return;
    }

    // A tag the file breaks off in is copied as it stands; rebuilding it below would add a closing
    // bracket the file lacks.
    if (m_layout && m_layout->isCutTag(&element)) {
        appendSource(&element);
        return;
    }
    m_text += (type == XmlElement::kProcessingInstruction ? "<?" : "<") + tag.str();
    for (int i = 0; i < element.getPropertyCount(); ++i) {
        Object* property = element.getProperty(i);
        auto* attribute = asKindOf<XmlAttribute>(property);
        if (!attribute) {
            m_text += " " + property->toString().str();
            continue;
        }
        // A value without a name (an instruction's word) stands alone.
        m_text += ' ';
        // A name without a value gets no equals sign. No quotes are added, so a value prints with
        // just those its tokens hold.
        if (!attribute->getName().isEmpty()) {
            appendRaw(attribute->getName());
            if (!attribute->getValue().isEmpty())
                m_text += '=';
        }
        appendRaw(attribute->getValue());
    }
    if (type == XmlElement::kProcessingInstruction) {
        m_text += "?>";
        return;
    }
    // In XML an empty element gets the closing slash whatever the layout says; in HTML it does so
    // where the layout reports it self-closed.
    if (type == XmlElement::kEmpty) {
        // HTML's void elements are written without "/" unless the file has it there.
        m_text += m_xml || (m_layout && m_layout->isSelfClosed(&element)) ? "/>" : ">";
        return;
    }
    m_text += ">";
    writeChildren(block);
    if (hasEndTag(block)) {
        writeBlanksBeforeEnd(&block);
        writeEndTag(&block, tag);
    }
    // Comes last, since such a tag closes an element around this one and must follow this
    // element's own end tag.
    writeEndTagAfter(&block);
}

void FormaterXml::writeEndTagAfter(const Object* node)
{
    // An end tag of an element around this one that the file has right here, or one the file
    // ends in.
    if (m_layout && m_layout->hasEndTagAfter(node)) {
        appendRaw(m_layout->getBeforeEndTagAfter(node));
        m_text += "</";
        appendRaw(m_layout->getEndTagAfter(node));
    }
}

void FormaterXml::writeSection(XmlElement& section, const String& tag)
{
    // The head as written: "<![", the keyword, "[" (which a cut file may lack).
    if (!m_layout || !appendSourceTokens(m_layout->getStart(&section), m_layout->getEnd(&section)))
        m_text += "<![" + tag.str() + "[";
    // CDATA content is character data. Without a layout, writeChildren would put line breaks and
    // tabs into it, so its texts are written one after another.
    if (sameText(tag, "CDATA")) {
        for (int i = 0; i < section.getChildCount(); ++i)
            if (auto* text = asKindOf<ObjectText>(section.getChild(i)))
                appendRaw(text->getText());
    } else {
        writeChildren(section);
    }
    if (m_layout && !m_layout->hasEndTag(&section))
        return;
    // Blanks made up before the close would become part of the CDATA text, so without a layout
    // they are left out.
    if (m_layout || !sameText(tag, "CDATA"))
        writeBlanksBeforeEnd(&section);
    m_text += "]]>";
}

void FormaterXml::writeEndTag(const Object* element, const String& tag)
{
    m_text += "</";
    const Token written = m_layout ? m_layout->getEndTag(element) : Token();
    // The file's own end tag wins, keeping its case and spacing: for a start tag Div closed as DIV
    // the layout gives DIV, the fallback Div.
    if (written.isEmpty())
        m_text += tag.str() + ">";
    else
        appendRaw(written);
}

} // namespace olv::languages

// Pairs with the extern template declaration in the header, which keeps other files from
// instantiating the record themselves; without this line their uses would not link.
template class olv::ClassRecord<olv::languages::FormaterXml>;
