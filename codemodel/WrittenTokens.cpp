#include "codemodel/WrittenTokens.h"

#include "platform/runtime/AsciiChar.h"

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

// Whether writing `next` right after `text` would change how either is read.
bool needsBlank(const std::string& text, std::string_view next)
{
    if (text.empty() || next.empty())
        return false;
    const char last = text.back();
    const char first = next.front();
    if (isWordByte(last) && (isWordByte(first) || first == '"' || first == '\''))
        return true; // "int x", and L"x" or u8'c' must not grow a prefix
    if ((last == '"' || last == '\'') && isWordByte(first))
        return true; // a user-defined literal's suffix would join
    if (last == '"' && first == '"')
        return true; // "a" "b": strings the compiler joins, apart as written
    return isPunctuatorChar(last) && isPunctuatorChar(first);
}

class Writer {
public:
    explicit Writer(const TokenDictionary& d) : m_d(d) {}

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
        if ((m_blank && !m_text.empty()) || needsBlank(m_text, text))
            m_text += ' ';
        m_blank = false;
        m_text.append(text);
    }

    const TokenDictionary& m_d;
    std::string m_text;
    bool m_blank = false;
};

} // namespace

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

} // namespace olv::codemodel
