#include "languages/xml/ParserXml.h"

#include "languages/xml/ParserDtd.h"

#include "parsing/HtmlTokenizer.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>
#include <unordered_map>

namespace olv::languages {

using codemodel::ObjectBlock;
using namespace parsing;

namespace {

// End tags that closed nothing are remembered this many at most: enough for any misnesting a
// person writes, and a file of nothing but stray end tags stays linear.
constexpr std::size_t kMaxUnclosed = 1024;
// An entity reference's name is this many tokens at most ("&#x2014;" is four with "&" and ";").
constexpr int kMaxEntityTokens = 16;

// The HTML element names whose rules the parser applies, by their lower-case spelling.
enum HtmlTag : int {
    kTagOther,
    kTagP,
    kTagLi,
    kTagDd,
    kTagDt,
    kTagHeading,
    kTagOption,
    kTagOptgroup,
    kTagTd,
    kTagTh,
    kTagTr,
    kTagTableSection, // tbody, thead, tfoot
    kTagTable,
    kTagButton,
    kTagCaption,
    kTagHtml,
    kTagUl,
    kTagOl,
    kTagDl,
    kTagSelect,
    kTagAnchor,
    kTagRuby,         // rb, rp, rt, rtc: end where their parent ends, like p
    kTagScope,        // applet, marquee, object, template: ends every scope
    kTagDivOrAddress, // blocks that end a paragraph and let a list item see past them
    kTagClosesP,      // another block that ends an open paragraph (article, pre, section ...)
    kTagSpecial,      // another element of HTML's "special" category
    kTagVoid,         // a void element the dictionary has no word for (base, col, wbr ...)
    kTagSpecialVoid   // a void element of the special category with a dictionary word
};

std::string lowerText(const TokenDictionary& dictionary, Token name)
{
    std::string text = dictionary.toString(name).str();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

HtmlTag htmlTagOf(std::string_view lower)
{
    static const std::unordered_map<std::string_view, HtmlTag> kTags = [] {
        std::unordered_map<std::string_view, HtmlTag> tags = {
            {"p", kTagP},
            {"li", kTagLi},
            {"dd", kTagDd},
            {"dt", kTagDt},
            {"h1", kTagHeading},
            {"h2", kTagHeading},
            {"h3", kTagHeading},
            {"h4", kTagHeading},
            {"h5", kTagHeading},
            {"h6", kTagHeading},
            {"option", kTagOption},
            {"optgroup", kTagOptgroup},
            {"td", kTagTd},
            {"th", kTagTh},
            {"tr", kTagTr},
            {"tbody", kTagTableSection},
            {"thead", kTagTableSection},
            {"tfoot", kTagTableSection},
            {"table", kTagTable},
            {"button", kTagButton},
            {"caption", kTagCaption},
            {"html", kTagHtml},
            {"ul", kTagUl},
            {"ol", kTagOl},
            {"dl", kTagDl},
            {"select", kTagSelect},
            {"a", kTagAnchor},
            {"rb", kTagRuby},
            {"rp", kTagRuby},
            {"rt", kTagRuby},
            {"rtc", kTagRuby},
            {"applet", kTagScope},
            {"marquee", kTagScope},
            {"object", kTagScope},
            {"template", kTagScope},
        };
        for (const char* name :
             {"address", "article", "aside",     "blockquote", "center", "details", "dialog",
              "dir",     "div",     "fieldset",  "figcaption", "figure", "footer",  "form",
              "header",  "hgroup",  "main",      "menu",       "nav",    "pre",     "section",
              "summary", "listing", "plaintext", "xmp",        "hr"})
            tags.emplace(name, kTagClosesP);
        for (const char* name :
             {"area",     "body",  "br",     "colgroup", "embed",    "frameset", "head",
              "iframe",   "img",   "input",  "link",     "meta",     "noembed",  "noframes",
              "noscript", "param", "script", "style",    "textarea", "title"})
            tags.emplace(name, kTagSpecial);
        for (const char* name :
             {"base", "basefont", "bgsound", "col", "frame", "keygen", "source", "track", "wbr"})
            tags.emplace(name, kTagVoid);
        return tags;
    }();
    const auto it = kTags.find(lower);
    return it == kTags.end() ? kTagOther : it->second;
}

bool isSpecial(HtmlTag tag)
{
    return tag != kTagOther && tag != kTagOption && tag != kTagOptgroup && tag != kTagAnchor &&
           tag != kTagRuby;
}

// Elements whose end tag may be left out: an end tag of an element around them ends them too.
bool endsWithItsParent(HtmlTag tag)
{
    switch (tag) {
    case kTagP:
    case kTagLi:
    case kTagDd:
    case kTagDt:
    case kTagOption:
    case kTagOptgroup:
    case kTagRuby:
        return true;
    default:
        return false;
    }
}

// Start tags that end an open paragraph (in button scope), as browsers read them.
bool closesParagraph(HtmlTag tag)
{
    switch (tag) {
    case kTagP:
    case kTagLi:
    case kTagDd:
    case kTagDt:
    case kTagHeading:
    case kTagTable:
    case kTagUl:
    case kTagOl:
    case kTagDl:
    case kTagDivOrAddress:
    case kTagClosesP:
        return true;
    default:
        return false;
    }
}

} // namespace

Ref<Object> ParserXml::parse()
{
    if (!m_input || !m_input->getDictionary() || !m_input->getTokens())
        throw IllegalStateException("nothing to parse: the parser was given no tokenized input with its "
                                    "dictionary and tokens");
    try {
        setInput(m_input.get());
        m_reader = XmlTokenReader(m_tokenReader, m_dictionary.get());
        using K = workspace::FileKind;
        const K kind = m_kind != K::None ? m_kind : m_sourceFile ? m_sourceFile->getTypeCode() : K::None;
        m_html = kind < K::Xml || kind > K::Xsl;
        auto document = make<HtmlDocument>(m_name);
        document->setDictionary(m_dictionary.get());
        document->setLineFirst(0);
        m_layout = std::make_shared<MarkupLayout>();
        // A document has about one node in every sixteen tokens.
        m_layout->reserve(static_cast<std::size_t>(m_input->getTokens()->getCount()) / 16);
        m_layout->setBefore(document.get(), Token(), 0);
        m_blanksNoted = false;
        m_result = document;
        parseContainer(document.get());
        // The blanks at the end of the file are the document's last.
        noteBlanks();
        giveEndTag(document.get());
        document->setLineCount(m_reader.getLineCount() + 1);
        document->setSource(m_input, std::move(m_layout));
        m_unclosed.clear();
        m_pendingEnds.clear();
        m_closeTo.reset();
        m_entities.clear();
        m_includedElements.clear();
        m_listNesting.clear();
        return document;
    } catch (...) {
        m_result.reset();
        m_stack->containers.clear();
        m_place->current.reset();
        m_unclosed.clear();
        m_pendingEnds.clear();
        m_closeTo.reset();
        m_entities.clear();
        m_includedElements.clear();
        m_listNesting.clear();
        m_layout.reset();
        throw;
    }
}

void ParserXml::noteBlanks()
{
    // Noted once: until a node takes them, the parser may stand here again, or have read on
    // past a tag whose element is made later (a start tag that first ends others).
    if (m_blanksNoted || !m_tokenReader)
        return;
    // The blanks are the raw tokens from the read index on, taken as they stand in the array.
    int count = 0;
    while (XmlTokenReader::isBlank(XmlTokenReader::rawAt(*m_tokenReader, count)))
        ++count;
    const int start = m_tokenReader->getReadIndex();
    if (count == 0)
        m_blanks = Token();
    else if (count == 1)
        m_blanks = XmlTokenReader::rawAt(*m_tokenReader, 0);
    else
        m_blanks = m_reader.internGroup(m_tokenReader->getTokens()->tokens().subspan(
                                            static_cast<std::size_t>(start), static_cast<std::size_t>(count)),
                                        0);
    m_blanksEnd = start + count;
    m_blanksNoted = true;
}

void ParserXml::giveBlanks(const Object* node)
{
    if (m_layout && node)
        m_layout->setBefore(node, m_blanks, m_blanksEnd);
    m_blanks = Token();
    m_blanksNoted = false;
}

void ParserXml::giveEndTag(const Object* element, Token tag)
{
    if (m_layout && element)
        m_layout->setEndTag(element, m_blanks, tag);
    m_blanks = Token();
    m_blanksNoted = false;
}

int ParserXml::wordOf(Token name) const
{
    if (name.isKeyword())
        return name.getId();
    if (!name.isIdentifier() || !m_dictionary || !m_dictionary->getKeywords())
        return 0;
    const auto index = static_cast<std::size_t>(name.getId());
    if (index >= m_words.size())
        m_words.resize(std::max(index + 1, m_words.size() * 2), -1);
    int& word = m_words[index];
    if (word < 0) {
        const std::string_view text = m_dictionary->getText(name);
        const Token found =
            m_dictionary->getKeywords()->findToken(text, TextIndex::hash(text), true, Token::kKeyword);
        word = found.isKeyword() ? found.getId() : 0;
    }
    return word;
}

Ref<Object> ParserXml::nextObject()
{
    ObjectBlock* container = current();
    noteBlanks();
    if (m_closeTo) {
        if (container == m_closeTo.get())
            m_closeTo.reset();
        return nullptr;
    }
    if (!m_pendingStart.isEmpty()) {
        const Token name = m_pendingStart;
        m_pendingStart = Token();
        return openElement(name);
    }
    const auto pending = std::find_if(m_pendingEnds.rbegin(), m_pendingEnds.rend(),
                                      [container](const Ref<XmlElement>& e) { return e.get() == container; });
    if (pending != m_pendingEnds.rend()) {
        m_pendingEnds.erase(std::next(pending).base());
        return nullptr;
    }
    const Token t = m_reader.peekPlain();
    if (t.isEmpty())
        return nullptr;
    if (container == m_subset && isCloseBracket(t)) {
        // The subset is printed with its DOCTYPE, as written.
        giveBlanks(nullptr);
        m_reader.nextPlain();
        return nullptr;
    }
    if (t.isOperator()) {
        switch (t.getId()) {
        case kHtmlLess:
        case kHtmlEndTagOpen: {
            // A "<" or "</" starts a tag only where a name follows at once; else it is text.
            int at = 0;
            while (XmlTokenReader::isBlank(XmlTokenReader::rawAt(*m_tokenReader, at)))
                ++at;
            if (!XmlTokenReader::isWord(XmlTokenReader::rawAt(*m_tokenReader, at + 1)))
                break;
            m_reader.nextPlain();
            setCurrentLine(m_reader.getLineCount());
            return t.getId() == kHtmlLess ? startTag() : endTag();
        }
        case kHtmlCommentOpen:
            return comment();
        case kHtmlPiOpen:
            m_reader.nextPlain();
            return processingInstruction();
        case kHtmlDeclOpen:
            m_reader.nextPlain();
            return declaration();
        case kHtmlSectionOpen:
            m_reader.nextPlain();
            return section();
        case kHtmlSectionClose: {
            // Only a section ends at "]]>"; anywhere else it is text.
            const auto* element = asKindOf<XmlElement>(container);
            if (element && element->getType() == XmlElement::kDeclaration) {
                giveEndTag(element);
                m_reader.nextPlain();
                return nullptr;
            }
            break;
        }
        default:
            break;
        }
    }
    return text();
}

EntityDef* ParserXml::findEntity(Token name) const
{
    const auto it = m_entities.find(name.getWord());
    return it == m_entities.end() ? nullptr : it->second.entity;
}

bool ParserXml::isSurelyIncluded() const
{
    // Inside a section whose keyword is not INCLUDE, or names an entity this file does not
    // say is INCLUDE, a declaration may be left out when the DTD is read.
    for (codemodel::ObjectTokenized* node = current(); node; node = node->getParent()) {
        const auto* section = asKindOf<XmlElement>(node);
        if (!section || section->getType() != XmlElement::kDeclaration || section->getPropertyCount() > 0)
            continue;
        Token keyword = section->getTag();
        if (const std::span<const Token> parts = m_dictionary->getGroupTokens(keyword);
            parts.size() >= 2 && parts[0].isOperator(kHtmlPercent)) {
            const EntityDef* entity = findEntity(parts[1]);
            const Token value = entity ? entity->getValue() : Token();
            const std::span<const Token> words = m_dictionary->getGroupTokens(value);
            keyword = words.size() == 1 ? words[0] : value;
        }
        if (wordOf(keyword) != kHtmlWordInclude)
            return false;
    }
    return true;
}

ElementDef* ParserXml::findIncludedElement(Token name) const
{
    const auto it = m_includedElements.find(name.getWord());
    return it == m_includedElements.end() || !isSurelyIncluded() ? nullptr : it->second;
}

void ParserXml::addElementDef(ElementDef* element)
{
    if (element && !element->getName().isEmpty() && isSurelyIncluded())
        m_includedElements.try_emplace(element->getName().getWord(), element);
}

void ParserXml::addEntity(EntityDef* entity)
{
    if (!entity || entity->getName().isEmpty())
        return;
    // The first declaration of a name holds, but one that may be left out gives way to a later
    // one that is not.
    const bool included = isSurelyIncluded();
    auto [it, added] = m_entities.try_emplace(entity->getName().getWord(), DeclaredEntity{entity, included});
    if (!added && !it->second.included && included)
        it->second = DeclaredEntity{entity, true};
}

int ParserXml::listNesting(EntityAttrListDef* list) const
{
    const auto it = m_listNesting.find(list);
    return it == m_listNesting.end() ? 0 : it->second;
}

void ParserXml::setListNesting(EntityAttrListDef* list, int depth)
{
    m_listNesting[list] = depth;
}

void ParserXml::parseSubset(XmlElement* doctype)
{
    ObjectBlock* outer = m_subset;
    m_subset = doctype;
    struct Restore {
        ObjectBlock*& subset;
        ObjectBlock* outer;
        ~Restore() { subset = outer; }
    } restore{m_subset, outer};
    parseBlock(doctype);
}

Ref<XmlElement> ParserXml::addElement(std::uint8_t type, Token tag)
{
    auto element = make<XmlElement>(type);
    element->setDictionary(m_dictionary.get());
    element->setTag(tag);
    element->setLineFirst(getCurrentLine());
    if (ObjectBlock* container = current())
        container->addChild(element.get());
    giveBlanks(element.get());
    return element;
}

Ref<Object> ParserXml::startTag()
{
    Token name = m_reader.nextName();
    if (m_html)
        name = wholeTagName(name);
    if (m_html)
        if (XmlElement* ended = impliedEnd(name, wordOf(name))) {
            // The elements up to `ended` end first; the tag opens once its parent is current.
            if (ended != current())
                m_closeTo = ended;
            m_pendingStart = name;
            return nullptr;
        }
    return openElement(name);
}

Ref<Object> ParserXml::openElement(Token name)
{
    const Ref<XmlElement> element = addElement(XmlElement::kStartTag, name);
    const int word = m_html ? wordOf(name) : 0;
    const bool content = readAttributes(*element, word);
    if (m_html && (word == kHtmlWordScript || word == kHtmlWordStyle)) {
        if (content)
            readRawText(*element, word == kHtmlWordScript);
        return element;
    }
    if (content)
        parseBlock(element.get());
    return element;
}

bool ParserXml::readAttributes(XmlElement& element, int word)
{
    // The attributes go to the element together once the tag is read: one list made.
    m_attributes.clear();
    const bool content = readTagRest(element, word);
    if (!m_attributes.empty())
        element.addAttributes(m_attributes);
    return content;
}

bool ParserXml::readTagRest(XmlElement& element, int word)
{
    // A tag the file ends in prints back as written.
    const auto cut = [&] {
        if (m_layout)
            m_layout->setCutTag(&element, m_reader.getPosition());
        return false;
    };
    while (true) {
        Token t = m_reader.nextToken();
        if (t.isEmpty())
            return cut();
        if (t.isOperator(kHtmlGreater) || t.isOperator(kHtmlPiClose)) {
            if (m_html && isVoid(element.getTag(), word)) {
                element.setType(XmlElement::kEmpty);
                return false;
            }
            return true;
        }
        if (t.isOperator(kHtmlSlash)) {
            t = m_reader.nextToken();
            if (t.isEmpty())
                return cut();
            if (t.isOperator(kHtmlGreater)) {
                element.setType(XmlElement::kEmpty);
                if (m_layout)
                    m_layout->setSelfClosed(&element);
                return false;
            }
        }
        const Token name = XmlTokenReader::isWord(t) ? m_reader.qualifyName(t) : t;
        Token value;
        if (m_reader.peekPlain().isOperator(kHtmlEquals)) {
            m_reader.nextPlain();
            // "a=>" has an empty value: the ">" still ends the tag.
            const Token next = m_reader.peekPlain();
            if (!next.isEmpty() && !next.isOperator(kHtmlGreater)) {
                value = m_reader.nextToken();
                if (m_dictionary->getGroupType(value) != kGroupQuoted)
                    value = m_reader.readUnquoted(value, kHtmlGreater);
            }
        }
        m_attributes.push_back(name);
        m_attributes.push_back(value);
    }
}

Ref<Object> ParserXml::endTag()
{
    const int start = m_reader.getPosition();
    const Token name = m_reader.nextName();
    if (name.isEmpty() || !m_reader.hasMoreTokens()) {
        // An end tag the file ends in stands after what is open, as written.
        const Object* open = current();
        if (m_layout && open) {
            const TokenArray* tokens = m_tokenReader->getTokens();
            const int end = m_reader.getPosition();
            m_layout->setEndTagAfter(
                open, m_blanks,
                tokens && end > start
                    ? m_reader.internGroup(tokens->tokens().subspan(static_cast<std::size_t>(start),
                                                                    static_cast<std::size_t>(end - start)),
                                           0)
                    : Token());
        }
        giveBlanks(nullptr);
        return nullptr;
    }
    skipToTagEnd();
    // The tag as written after its "</", which prints back unchanged; files repeat their end
    // tags, which share one group each.
    Token written;
    if (const TokenArray* tokens = m_tokenReader->getTokens(); tokens && m_reader.getPosition() > start)
        written = m_reader.internGroup(
            tokens->tokens().subspan(static_cast<std::size_t>(start),
                                     static_cast<std::size_t>(m_reader.getPosition() - start)),
            0);
    const int word = m_html ? wordOf(name) : 0;
    if (!(m_html && isVoid(name, word))) {
        auto* element = asKindOf<XmlElement>(current());
        if (element && element->getType() == XmlElement::kStartTag && sameTag(element->getTag(), name)) {
            giveEndTag(element, written);
            return nullptr;
        }
        if (XmlElement* ancestor = openElementOf(name)) {
            // The current element ends now, the ancestor once everything inside it has; the
            // tag stands in the file right after the current element. In HTML the paragraphs
            // and items between end with it; other elements go on taking content.
            if (m_layout && element)
                m_layout->setEndTagAfter(element, m_blanks, written);
            giveBlanks(nullptr);
            m_pendingEnds.push_back(Ref<XmlElement>(ancestor));
            if (m_html)
                for (codemodel::ObjectTokenized* up = current()->getParent(); up && up != ancestor;
                     up = up->getParent())
                    if (auto* between = asKindOf<XmlElement>(up);
                        between && endsWithItsParent(htmlTagOf(lowerText(*m_dictionary, between->getTag()))))
                        m_pendingEnds.push_back(Ref<XmlElement>(between));
            if (element) {
                if (m_unclosed.size() >= kMaxUnclosed)
                    m_unclosed.erase(m_unclosed.begin());
                m_unclosed.push_back(Ref<XmlElement>(element));
            }
            return nullptr;
        }
        const auto left = std::find_if(m_unclosed.rbegin(), m_unclosed.rend(),
                                       [&](const Ref<XmlElement>& e) { return sameTag(e->getTag(), name); });
        if (left != m_unclosed.rend())
            m_unclosed.erase(std::next(left).base());
    }
    // Browsers read "</br>" as a break; the layout keeps it written as an end tag.
    const bool brk = m_html && lowerText(*m_dictionary, name) == "br";
    const Ref<XmlElement> stray = addElement(brk ? XmlElement::kEmpty : XmlElement::kStrayEndTag, name);
    if (m_layout)
        m_layout->setEndTag(stray.get(), Token(), written);
    return stray;
}

void ParserXml::skipToTagEnd()
{
    // An end tag's ">" and whatever stands before it; a tag left open ends where markup starts.
    for (Token t = m_reader.peekPlain(); !t.isEmpty(); t = m_reader.peekPlain()) {
        if (t.isOperator(kHtmlLess) || t.isOperator(kHtmlEndTagOpen) || t.isOperator(kHtmlCommentOpen) ||
            t.isOperator(kHtmlDeclOpen) || t.isOperator(kHtmlPiOpen))
            return;
        m_reader.nextToken();
        if (t.isOperator(kHtmlGreater))
            return;
    }
}

Token ParserXml::wholeTagName(Token name)
{
    // As browsers read a tag: its name runs to white space, "/" or ">" ("<a@b.c>" names one
    // element a@b.c).
    std::vector<Token> parts{name};
    for (Token next = XmlTokenReader::rawAt(*m_tokenReader, 0);
         !next.isEmpty() && !XmlTokenReader::isBlank(next) && !next.isOperator(kHtmlGreater) &&
         !next.isOperator(kHtmlSlash);
         next = XmlTokenReader::rawAt(*m_tokenReader, 0))
        parts.push_back(m_tokenReader->nextToken());
    return parts.size() == 1 ? name : m_reader.internGroup(parts, kGroupName);
}

XmlElement* ParserXml::openElementOf(Token name) const
{
    const ObjectBlock* container = current();
    for (codemodel::ObjectTokenized* up = container ? container->getParent() : nullptr; up;
         up = up->getParent())
        if (auto* element = asKindOf<XmlElement>(up);
            element && element->getType() == XmlElement::kStartTag && sameTag(element->getTag(), name))
            return element;
    return nullptr;
}

bool ParserXml::sameTag(Token a, Token b) const
{
    if (a == b)
        return true;
    if (!m_html || a.isEmpty() || b.isEmpty())
        return false;
    const String x = m_dictionary->toString(a);
    const String y = m_dictionary->toString(b);
    return x.view().size() == y.view().size() &&
           std::equal(x.view().begin(), x.view().end(), y.view().begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) ==
                      std::tolower(static_cast<unsigned char>(q));
           });
}

bool ParserXml::isVoid(Token name, int word) const
{
    if (const HtmlKeyword* keyword = word ? getHtmlKeyword(word) : nullptr; keyword && keyword->hasNoEndTag())
        return true;
    return htmlTagOf(lowerText(*m_dictionary, name)) == kTagVoid;
}

XmlElement* ParserXml::impliedEnd(Token name, int) const
{
    const auto tagOf = [this](const XmlElement& e) {
        return htmlTagOf(lowerText(*m_dictionary, e.getTag()));
    };
    // The innermost open element that `target` picks before one `boundary` picks, or none.
    const auto findOpen = [&](auto target, auto boundary) -> XmlElement* {
        for (codemodel::ObjectTokenized* node = current(); node; node = node->getParent()) {
            auto* open = asKindOf<XmlElement>(node);
            if (!open || open->getType() != XmlElement::kStartTag)
                return nullptr;
            const HtmlTag openTag = tagOf(*open);
            if (target(openTag))
                return open;
            if (boundary(openTag))
                return nullptr;
        }
        return nullptr;
    };
    const auto defaultScope = [](HtmlTag t) {
        return t == kTagTable || t == kTagTd || t == kTagTh || t == kTagCaption || t == kTagHtml ||
               t == kTagScope;
    };
    const auto buttonScope = [&](HtmlTag t) {
        return defaultScope(t) || t == kTagButton;
    };
    // A list item looks for an open one of its kind as far as a block other than div,
    // address or p.
    const auto listScope = [](HtmlTag t) {
        return isSpecial(t) && t != kTagDivOrAddress && t != kTagP;
    };

    auto* top = asKindOf<XmlElement>(current());
    if (!top || top->getType() != XmlElement::kStartTag)
        return nullptr;
    const HtmlTag topTag = tagOf(*top);
    const HtmlTag tag = htmlTagOf(lowerText(*m_dictionary, name));
    switch (tag) {
    case kTagHeading:
        if (topTag == kTagHeading)
            return top;
        break;
    case kTagOption:
        return topTag == kTagOption ? top : nullptr;
    case kTagOptgroup:
        return topTag == kTagOption || topTag == kTagOptgroup ? top : nullptr;
    case kTagLi:
        if (XmlElement* item = findOpen([](HtmlTag t) { return t == kTagLi; }, listScope))
            return item;
        break;
    case kTagDd:
    case kTagDt:
        if (XmlElement* item = findOpen([](HtmlTag t) { return t == kTagDd || t == kTagDt; }, listScope))
            return item;
        break;
    case kTagTd:
    case kTagTh:
    case kTagTr:
    case kTagTableSection:
    case kTagCaption: {
        // The outermost open part of the table that the new part cannot sit in: a cell for a
        // cell, the row for a row, the section or row for a section or caption.
        XmlElement* part = nullptr;
        for (codemodel::ObjectTokenized* node = top; node; node = node->getParent()) {
            auto* open = asKindOf<XmlElement>(node);
            if (!open || open->getType() != XmlElement::kStartTag)
                break;
            const HtmlTag openTag = tagOf(*open);
            if (openTag == kTagTable)
                break;
            const bool cell = tag == kTagTd || tag == kTagTh;
            if (openTag == kTagTd || openTag == kTagTh || (openTag == kTagTr && !cell) ||
                ((openTag == kTagTableSection || openTag == kTagCaption) && !cell && tag != kTagTr))
                part = open;
            if (openTag == kTagTr && cell)
                break;
        }
        return part;
    }
    case kTagButton:
        return findOpen([](HtmlTag t) { return t == kTagButton; }, defaultScope);
    case kTagAnchor:
        // Anchors do not nest: an open one ends, as far as the cell or caption around it.
        return findOpen([](HtmlTag t) { return t == kTagAnchor; }, defaultScope);
    default:
        break;
    }
    if (!closesParagraph(tag))
        return nullptr;
    return findOpen([](HtmlTag t) { return t == kTagP; }, buttonScope);
}

Ref<Object> ParserXml::processingInstruction()
{
    const int start = m_reader.getPosition();
    const Ref<XmlElement> element = addElement(XmlElement::kProcessingInstruction, m_reader.nextName());
    // The instruction as written, from its target through its "?>", prints back unchanged: its
    // data is no list of attributes.
    struct KeepSource {
        ParserXml& parser;
        XmlElement& element;
        int start;
        ~KeepSource()
        {
            const TokenArray* tokens = parser.m_tokenReader->getTokens();
            const int end = parser.m_reader.getPosition();
            if (tokens && end > start)
                element.setSource(parser.m_dictionary->addTokenGroup(
                    tokens->tokens().subspan(static_cast<std::size_t>(start),
                                             static_cast<std::size_t>(end - start)),
                    0));
        }
    } keep{*this, *element, start};
    while (true) {
        const Token t = m_reader.nextToken();
        if (t.isEmpty() || t.isOperator(kHtmlGreater) || t.isOperator(kHtmlPiClose))
            break;
        if (m_reader.peekPlain().isOperator(kHtmlEquals)) {
            m_reader.nextPlain();
            element->addAttribute(t, m_reader.nextToken());
        } else {
            element->addAttribute(Token(), t);
        }
    }
    return element;
}

Ref<Object> ParserXml::declaration()
{
    // The declaration's blanks go to what it adds to the container, with where it ends: a
    // declaration of a DTD prints back as written.
    ObjectBlock* container = current();
    const int count = container ? container->getChildCount() : 0;
    const Token blanks = m_blanks;
    const int start = m_blanksEnd;
    giveBlanks(nullptr);
    auto declarations = make<ParserDtd>(this);
    Ref<Object> made = declarations->parseDeclaration();
    if (m_layout && container && container->getChildCount() > count) {
        const Object* added = container->getChild(count);
        m_layout->setBefore(added, blanks, start);
        m_layout->setEnd(added, m_reader.getPosition());
    } else if (m_layout && container) {
        m_layout->addHidden(container, {count, blanks, start, m_reader.getPosition()});
    }
    return made;
}

Ref<Object> ParserXml::section()
{
    const Ref<XmlElement> element = addElement(XmlElement::kDeclaration, Token());
    element->setTag(make<ParserDtd>(this)->nextDtdToken());
    if (m_reader.peekPlain().isOperator(kHtmlOpenBracket))
        m_reader.nextPlain();
    if (m_layout)
        m_layout->setSection(element.get(), m_reader.getPosition());
    if (wordOf(element->getTag()) != kHtmlWordCdata) {
        parseBlock(element.get());
        return element;
    }
    // A CDATA section is character data up to its "]]>", markup and all.
    TokenParser& raw = *m_tokenReader;
    std::vector<Token> tokens;
    Token t = raw.nextToken();
    for (; !t.isEmpty() && !t.isOperator(kHtmlSectionClose); t = raw.nextToken())
        tokens.push_back(t);
    if (m_layout && !t.isEmpty())
        m_layout->setEndTag(element.get(), Token());
    if (!tokens.empty()) {
        auto text = make<ObjectText>();
        text->setDictionary(m_dictionary.get());
        text->setText(tokens.size() == 1 ? tokens[0] : m_dictionary->addTokenGroup(tokens, 0));
        element->addChild(text.get());
    }
    return element;
}

Ref<Object> ParserXml::comment()
{
    m_comment = make<codemodel::ObjectComment>();
    m_comment->setDictionary(m_dictionary.get());
    m_comment->addComment(m_reader.nextToken());
    if (ObjectBlock* container = current())
        container->addChild(m_comment.get());
    giveBlanks(m_comment.get());
    return m_comment;
}

bool ParserXml::isCloseBracket(Token t) const
{
    // "]" is no operator of the dictionary: a stray character.
    return t.isSymbol() && m_dictionary->getText(t) == "]";
}

Ref<Object> ParserXml::text()
{
    setCurrentLine(m_reader.getLineCount());
    TokenParser& raw = *m_tokenReader;
    while (XmlTokenReader::isBlank(XmlTokenReader::rawAt(raw, 0)))
        raw.nextToken();
    // The text's tokens are those of the token array from `first` on until an entity reference
    // is grouped; from then on they are copied, the reference's group in its place.
    const TokenArray* array = raw.getTokens();
    const std::span<const Token> all = array ? array->tokens() : std::span<const Token>();
    const int first = raw.getReadIndex();
    std::vector<Token>& tokens = m_text;
    tokens.clear();
    bool copied = array == nullptr;
    std::size_t significant = 0;
    int afterSignificant = raw.getReadIndex();
    const bool inSubset = current() != nullptr && current() == m_subset;
    for (Token t = XmlTokenReader::rawAt(raw, 0); !t.isEmpty(); t = XmlTokenReader::rawAt(raw, 0)) {
        const bool started = raw.getReadIndex() > first;
        if (started && inSubset && isCloseBracket(t))
            break;
        if (started && t.isOperator()) {
            const int id = t.getId();
            // Markup ends the text; a "<" or "</" without a name after it is text.
            if (id == kHtmlCommentOpen || id == kHtmlDeclOpen || id == kHtmlPiOpen || id == kHtmlSectionOpen)
                break;
            if ((id == kHtmlLess || id == kHtmlEndTagOpen) &&
                XmlTokenReader::isWord(XmlTokenReader::rawAt(raw, 1)))
                break;
        }
        raw.nextToken();
        if (XmlTokenReader::isBlank(t)) {
            if (copied)
                tokens.push_back(t);
            continue;
        }
        if (t.isOperator(kHtmlAmpersand)) {
            // "&", a name and ";" written together are one entity reference; else "&" is text.
            int n = 0;
            while (n < kMaxEntityTokens) {
                const Token part = XmlTokenReader::rawAt(raw, n);
                if (!(XmlTokenReader::isWord(part) || part.isNumber() || part.isOperator(kHtmlHash) ||
                      part.isOperator(kHtmlDot) || part.isOperator(kHtmlMinus) ||
                      part.isOperator(kHtmlColon)))
                    break;
                ++n;
            }
            if (n > 0 && XmlTokenReader::rawAt(raw, n).isOperator(kHtmlSemicolon)) {
                // "&" (just read) through ";" stand together in the token array.
                const auto from = static_cast<std::size_t>(raw.getReadIndex() - 1);
                const Token reference = m_reader.internGroup(
                    raw.getTokens()->tokens().subspan(from, static_cast<std::size_t>(n) + 2), kGroupEntity);
                if (!copied) {
                    tokens.assign(all.begin() + first, all.begin() + static_cast<std::ptrdiff_t>(from));
                    copied = true;
                }
                for (int i = 0; i <= n; ++i)
                    raw.nextToken();
                tokens.push_back(reference);
            } else if (copied) {
                tokens.push_back(t);
            }
        } else if (copied) {
            tokens.push_back(t);
        }
        afterSignificant = raw.getReadIndex();
        significant = copied ? tokens.size() : static_cast<std::size_t>(afterSignificant - first);
    }
    // The white space after the text stays for what follows.
    const std::span<const Token> text = copied ? std::span<const Token>(tokens).first(significant)
                                               : all.subspan(static_cast<std::size_t>(first), significant);
    m_reader.moveTo(afterSignificant);
    auto node = make<ObjectText>();
    node->setDictionary(m_dictionary.get());
    node->setText(text.size() == 1 ? text[0] : m_dictionary->addTokenGroup(text, 0));
    if (ObjectBlock* container = current())
        container->addChild(node.get());
    giveBlanks(node.get());
    return node;
}

void ParserXml::readRawText(XmlElement& element, bool script)
{
    TokenParser& raw = *m_tokenReader;
    const int endWord = script ? kHtmlWordScript : kHtmlWordStyle;
    noteBlanks();
    while (XmlTokenReader::isBlank(XmlTokenReader::rawAt(raw, 0)))
        raw.nextToken();
    std::vector<Token> tokens;
    std::size_t significant = 0;
    // As browsers read it: only the element's own end tag ends the text, so "</" elsewhere
    // (in a string, say) is part of it.
    for (Token t = XmlTokenReader::rawAt(raw, 0); !t.isEmpty(); t = XmlTokenReader::rawAt(raw, 0)) {
        if (t.isOperator(kHtmlEndTagOpen) && wordOf(XmlTokenReader::rawAt(raw, 1)) == endWord)
            break;
        raw.nextToken();
        tokens.push_back(t);
        if (!XmlTokenReader::isBlank(t))
            significant = tokens.size();
    }
    // The blanks after the text are those before the end tag; a text of blanks alone has none.
    const std::vector<Token> after(tokens.begin() + static_cast<std::ptrdiff_t>(significant), tokens.end());
    tokens.resize(significant);
    if (!tokens.empty()) {
        Ref<ObjectText> content = script ? Ref<ObjectText>(make<ObjectScript>()) : make<ObjectText>();
        content->setDictionary(m_dictionary.get());
        content->setText(m_dictionary->addTokenGroup(tokens, script ? kGroupComment : 0));
        element.addChild(content.get());
        giveBlanks(content.get());
        if (!after.empty()) {
            m_blanks = after.size() == 1 ? after[0] : m_reader.internGroup(after, 0);
            m_blanksNoted = true;
        }
    }
    if (XmlTokenReader::rawAt(raw, 0).isOperator(kHtmlEndTagOpen)) {
        m_reader.nextPlain();
        pushContainer(&element);
        struct Restore {
            ParserXml& parser;
            ~Restore() { parser.popContainer(); }
        } restore{*this};
        endTag();
    }
}

} // namespace olv::languages

template class olv::ClassRecord<olv::languages::ParserXml>;
