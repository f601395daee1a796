#include "languages/xml/MarkupGuard.h"

#include "languages/xml/XmlModel.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace olv::languages {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80 || c == '_' ||
           c == ':';
}

// Reads a document's text as its parsers read it: a tag's blanks between its parts are one
// separator (as is the place right after a quoted value), none beside "=", after "<" or before
// ">" and "/>"; in comments, CDATA sections, instructions, quoted values and character data
// every character stands.
class MarkupReader {
public:
    explicit MarkupReader(std::string_view text, std::size_t at = 0) : m_text(text), m_at(at) {}

    std::size_t position() const { return m_at; }
    bool atEnd() { return peek() < 0; }

    // The next character as read (a tag's separator as one blank); -1 at the end.
    int peek()
    {
        settle();
        if (m_separator)
            return ' ';
        return m_at < m_text.size() ? static_cast<unsigned char>(m_text[m_at]) : -1;
    }

    void next()
    {
        settle();
        if (m_at >= m_text.size())
            return;
        const char c = m_text[m_at];
        if (m_separator) {
            m_separator = false;
            skipBlanks();
            return;
        }
        step(c);
        ++m_at;
    }

private:
    enum class Mode { Text, Tag, Quoted, Until };

    bool startsWith(std::string_view word) const { return m_text.substr(m_at).starts_with(word); }

    void skipBlanks()
    {
        while (m_at < m_text.size() && isBlank(m_text[m_at]))
            ++m_at;
    }

    // Inside a tag a run of blanks reads as one blank where it separates two parts, else as
    // nothing; it stands at its first blank.
    void settle()
    {
        // A quoted value ends its attribute: what follows at once is the next one's.
        if (m_afterQuote) {
            m_afterQuote = false;
            if (m_at < m_text.size() && !isBlank(m_text[m_at]) && m_text[m_at] != '>' &&
                m_text[m_at] != '/' && m_text[m_at] != '=') {
                m_separator = true;
                return;
            }
        }
        if (m_mode != Mode::Tag || m_separator || m_at >= m_text.size() || !isBlank(m_text[m_at]))
            return;
        std::size_t end = m_at;
        while (end < m_text.size() && isBlank(m_text[end]))
            ++end;
        const char before = m_at > 0 ? m_text[m_at - 1] : '<';
        const char after = end < m_text.size() ? m_text[end] : '>';
        if (before == '=' || before == '<' || before == '/' || after == '=' || after == '>' ||
            (after == '/' && end + 1 < m_text.size() && m_text[end + 1] == '>')) {
            m_at = end;
            return;
        }
        m_separator = true;
    }

    void step(char c)
    {
        switch (m_mode) {
        case Mode::Text:
            if (startsWith("<!--"))
                until("-->", 4);
            else if (startsWith("<![CDATA["))
                until("]]>", 9);
            else if (startsWith("<?"))
                until("?>", 2);
            else if (startsWith("<!"))
                until(">", 2);
            else if (c == '<' && m_at + 1 < m_text.size() &&
                     (isLetter(m_text[m_at + 1]) ||
                      (m_text[m_at + 1] == '/' && m_at + 2 < m_text.size() && isLetter(m_text[m_at + 2]))))
                m_mode = Mode::Tag;
            break;
        case Mode::Tag:
            if (c == '>') {
                m_mode = Mode::Text;
            } else if (c == '"' || c == '\'') {
                m_mode = Mode::Quoted;
                m_quote = c;
            }
            break;
        case Mode::Quoted:
            if (c == m_quote) {
                m_mode = Mode::Tag;
                m_afterQuote = true;
            }
            break;
        case Mode::Until:
            if (m_at + 1 >= m_untilEnd)
                m_mode = Mode::Text;
            break;
        }
    }

    // A construct read as it stands through its end (or the end of the text); its opening
    // `skip` characters are never its end.
    void until(std::string_view end, std::size_t skip)
    {
        const std::size_t found = m_text.find(end, m_at + skip);
        m_untilEnd = found == std::string_view::npos ? m_text.size() : found + end.size();
        m_mode = Mode::Until;
        if (m_at + 1 >= m_untilEnd)
            m_mode = Mode::Text;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    Mode m_mode = Mode::Text;
    char m_quote = 0;
    std::size_t m_untilEnd = 0;
    bool m_separator = false;
    bool m_afterQuote = false;
};

// A few characters of the text from the place on, line ends as blanks.
String excerpt(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return "(the end)";
    std::string part(text.substr(at, 40));
    std::replace_if(
        part.begin(), part.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    return String(std::move(part));
}

} // namespace

std::optional<codemodel::FormatDifference> MarkupGuard::check(Object* node,
                                                              std::span<const std::uint8_t> printed)
{
    HtmlDocument* document = findDocument(node);
    const TokenizeObject* source = document ? document->getSource() : nullptr;
    const MarkupLayout* layout = document ? document->getLayout() : nullptr;
    const int startToken = !layout ? -1 : node == document ? 0 : layout->getStart(node);
    if (!source || !source->getTokens() || !source->getDictionary() || startToken < 0) {
        // Without the file's text (a tree loaded from an archive) or the node's place in it,
        // nothing says the print keeps the file's blanks and end tags.
        codemodel::FormatDifference unknown;
        unknown.subject = "document";
        const auto* block = asKindOf<codemodel::ObjectBlock>(node);
        unknown.line = block && block->getLineFirst() >= 0 ? block->getLineFirst() + 1 : 1;
        unknown.source = "(the file as written, which was not read in this session)";
        unknown.printed = "(the tree alone)";
        return unknown;
    }

    std::string text;
    std::size_t start = 0;
    const TokenArray& tokens = *source->getTokens();
    for (int i = 0; i < tokens.getCount(); ++i) {
        if (i == startToken)
            start = text.size();
        text.append(source->getDictionary()->getText(tokens.get(i)));
    }
    if (startToken >= tokens.getCount())
        start = text.size();

    const std::string_view print(reinterpret_cast<const char*>(printed.data()), printed.size());
    MarkupReader original(text, start);
    MarkupReader copy(print);
    // A node's print ends where the node does; the whole document's ends with the file.
    const bool whole = node == document;
    for (;;) {
        const int a = original.peek();
        const int b = copy.peek();
        if (b < 0 && (!whole || a < 0))
            return std::nullopt;
        if (a != b)
            break;
        original.next();
        copy.next();
    }
    codemodel::FormatDifference difference;
    difference.subject = "document";
    const std::size_t at = original.position();
    difference.line =
        1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    difference.source = excerpt(text, at);
    difference.printed = excerpt(print, copy.position());
    return difference;
}

} // namespace olv::languages
