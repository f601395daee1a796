#include "codemodel/WrittenTokens.h"

#include "parsing/CodeKeywordTables.h"
#include "platform/runtime/AsciiChar.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace olv::codemodel {

namespace {

// The group kinds the C-family parser gives what stood between "(" and ")" and between "[" and
// "]"; their tokens are kept without the brackets.
constexpr int kParenthesesGroup = 22;
constexpr int kBracketsGroup = 23;
// Deeper groups than any parser makes are left out rather than followed.
constexpr int kMaxDepth = 256;

bool isPunctuatorChar(char c)
{
    return std::string_view("+-*/%<>=!&|^~?:.#").find(c) != std::string_view::npos;
}

// Whether the text ends in a string or character literal's prefix word: "L", "u8", "R" and the like.
bool isLiteralPrefix(const std::string& text)
{
    std::size_t start = text.size();
    while (start > 0 && isWordByte(text[start - 1]))
        --start;
    static constexpr std::string_view kPrefixes[] = {"L", "u", "U", "u8", "R", "LR", "uR", "UR", "u8R"};
    const std::string_view word = std::string_view(text).substr(start);
    return std::find(std::begin(kPrefixes), std::end(kPrefixes), word) != std::end(kPrefixes);
}

// Whether writing `next` right after `text` would change how either is read.
bool needsBlank(const std::string& text, std::string_view next)
{
    if (text.empty() || next.empty())
        return false;
    const char last = text.back();
    const char first = next.front();
    if ((first == '"' || first == '\'') && isLiteralPrefix(text))
        return false; // L"x", u8'c': the prefix read apart from its literal, written together
    if (isWordByte(last) && (isWordByte(first) || first == '"' || first == '\''))
        return true; // "int x", and "x" or 'c' must not grow a prefix
    if ((last == '"' || last == '\'') && isWordByte(first))
        return true; // a user-defined literal's suffix would join
    if (last == '"' && first == '"')
        return true; // "a" "b": strings the compiler joins, apart as written
    if (next.starts_with("...")) {
        // "0 ... 3": a number would take the dots after it ("0...3" reads as one number).
        std::size_t start = text.size();
        while (start > 0 && isWordByte(text[start - 1]))
            --start;
        if (start < text.size() && std::isdigit(static_cast<unsigned char>(text[start])))
            return true;
    }
    return isPunctuatorChar(last) && isPunctuatorChar(first);
}

class Writer {
public:
    // `spaced`: a declaration's layout, "const char *s = 0, int n" (a blank after a comma, around
    // "=", before a declarator's stars and between ")" and a word), where the tokens hold no
    // blanks of their own.
    explicit Writer(const TokenDictionary& d, bool spaced = false) : m_d(d), m_spaced(spaced) {}

    void token(Token t, int depth)
    {
        if (depth > kMaxDepth || t.isEmpty())
            return;
        if (t.isWhiteSpace() || t.isNewline() || t.isLineContinuation() || t.isComment()) {
            m_blank = !m_text.empty();
            return;
        }
        if (!t.isGroup()) {
            piece(m_d.getText(t));
            return;
        }
        const std::span<const Token> inner = m_d.getGroupTokens(t);
        if (!inner.empty() && inner.front().isComment()) {
            m_blank = !m_text.empty(); // a line comment and the rest of its line
            return;
        }
        const int kind = m_d.getGroupType(t);
        if (kind == kParenthesesGroup)
            piece("(");
        else if (kind == kBracketsGroup)
            piece("[");
        for (const Token each : inner)
            token(each, depth + 1);
        if (kind == kParenthesesGroup)
            piece(")");
        else if (kind == kBracketsGroup)
            piece("]");
    }

    String take() { return String(std::move(m_text)); }

private:
    void piece(std::string_view text)
    {
        if (text.empty())
            return;
        if ((m_blank && !m_text.empty()) || needsBlank(m_text, text) || spacedBefore(text))
            m_text += ' ';
        m_blank = false;
        m_text.append(text);
    }

    bool spacedBefore(std::string_view text) const
    {
        if (!m_spaced || m_text.empty() || text == ",")
            return false;
        const char last = m_text.back();
        if (last == ',' || last == '=' || text == "=")
            return true;
        if (last == ')' && isWordByte(text.front()))
            return true; // "throw() BOOST_OVERRIDE", "__attribute__((unused)) int x"
        return (text == "*" || text == "&" || text == "&&") && (isWordByte(last) || last == '>');
    }

    const TokenDictionary& m_d;
    const bool m_spaced;
    std::string m_text;
    bool m_blank = false;
};

} // namespace

bool closesInBranches(const TokenDictionary* dictionary, std::span<const Token> tokens)
{
    // The C-family parser's group of a preprocessor line.
    constexpr int kDirectiveGroup = 30;
    int open = 0;       // "#if" lines of the group whose "#endif" is still to come
    int otherOpen = -1; // inside branches whose "#if" stands before the group: those opened there
    for (const Token t : tokens) {
        if (!dictionary || !t.isGroup() || dictionary->getGroupType(t) != kDirectiveGroup) {
            if (otherOpen < 0 && open > 0 && t.isOperator(parsing::kOpCloseParen))
                return true;
            continue;
        }
        const std::span<const Token> line = dictionary->getGroupTokens(t);
        std::string word = line.empty() ? std::string() : std::string(dictionary->getText(line.front()));
        if (word == "#" && line.size() > 1)
            word += dictionary->getText(line[1]);
        const bool opens = word.starts_with("#if");
        const bool ends = word == "#endif";
        if (otherOpen >= 0)
            otherOpen += opens ? 1 : ends ? -1 : 0;
        else if (opens)
            ++open;
        else if (ends && open > 0)
            --open;
        else if (open == 0 && (word == "#else" || word.starts_with("#elif")))
            otherOpen = 0;
    }
    return false;
}

std::vector<Token> groupWords(const TokenDictionary* dictionary, Token token)
{
    if (dictionary && token.isGroup() && dictionary->getGroupType(token) == 0) {
        const std::span<const Token> words = dictionary->getGroupTokens(token);
        return {words.begin(), words.end()};
    }
    return token.isEmpty() ? std::vector<Token>() : std::vector<Token>{token};
}

bool holdsWord(const TokenDictionary* dictionary, Token words, std::string_view word)
{
    const std::vector<Token> all = groupWords(dictionary, words);
    return dictionary &&
           std::any_of(all.begin(), all.end(), [&](Token t) { return dictionary->getText(t) == word; });
}

String writtenText(const TokenDictionary* dictionary, Token token)
{
    return writtenText(dictionary, std::span<const Token>(&token, 1));
}

String writtenText(const TokenDictionary* dictionary, std::span<const Token> tokens)
{
    if (!dictionary)
        return String();
    Writer writer(*dictionary);
    for (const Token t : tokens)
        writer.token(t, 0);
    return writer.take();
}

String spacedText(const TokenDictionary* dictionary, Token token)
{
    return spacedText(dictionary, std::span<const Token>(&token, 1));
}

String spacedText(const TokenDictionary* dictionary, std::span<const Token> tokens)
{
    if (!dictionary)
        return String();
    Writer writer(*dictionary, true);
    for (const Token t : tokens)
        writer.token(t, 0);
    return writer.take();
}

} // namespace olv::codemodel
