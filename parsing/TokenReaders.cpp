/*
 * Turns a token array into the stream the parsers consume: a raw cursor, a filter over it and a
 * rewindable buffer. The filter pulls from the cursor, so the cursor's line count already includes
 * a token that was only peeked at. The buffer pulls from neither; its owner fills it through add,
 * which leaves the new token counted as handed out.
 */
#include "parsing/TokenReaders.h"

#include <algorithm>

namespace olv::parsing {

int TokenParser::linesOf(Token token) const
{
    if (token.isNewline())
        return 1;
    if (!token.isString() || !m_dictionary)
        return 0;
    const std::string_view text = m_dictionary->getText(token);
    if (text.find('\n') == std::string_view::npos && text.find('\r') == std::string_view::npos)
        return 0;
    // Every row the literal runs over: those a backslash joins in C, those of a Java text block
    // or a C# verbatim string. A CR LF is one line end.
    int ends = 0;
    // For "a\r\nb\r" the first CR is passed over because an LF follows, then that LF and the final
    // CR count: 2.
    for (std::size_t i = 0; i < text.size(); ++i)
        ends += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ? 1 : 0;
    return ends;
}

Token TokenParser::peekAt(int n) const
{
    // Widened first, so a large n cannot overflow the sum.
    const long long index = static_cast<long long>(m_readIndex) + n;
    return n >= 0 && index < count() ? m_tokens->get(static_cast<int>(index)) : Token();
}

int TokenParser::ungetTokens(int n)
{
    // Never before the first token, whatever the caller asks.
    for (int i = 0; i < n && m_readIndex > 0; ++i)
        m_lineCount -= linesOf(m_tokens->get(--m_readIndex));
    return n;
}

Token SkipWhiteSpaceTokenParser::peekToken()
{
    if (!m_current.isEmpty())
        return m_current;
    m_gapFlags = 0;
    if (!m_source)
        return Token();
    while (m_source->hasMoreTokens()) {
        const Token t = m_source->nextToken();
        if (t.isWhiteSpace()) {
            m_gapFlags |= kGapWhiteSpace;
        } else if (t.isLineContinuation()) {
            m_gapFlags |= kGapContinuation;
        } else if (t.isNewline()) {
            // The first line end gives 1; a second finds that bit set and gives 9, even with
            // blanks in between. Further ones keep 9.
            m_gapFlags =
                static_cast<std::uint8_t>((m_gapFlags & ~kGapEmptyLine) |
                                          ((m_gapFlags & kGapNewline) ? kGapEmptyLine : 0) | kGapNewline);
        } else {
            m_current = t;
            return t;
        }
    }
    m_current = Token();
    return Token();
}

Token SkipWhiteSpaceTokenParser::nextToken()
{
    const Token t = peekToken();
    // At the end of input this stores the empty token, so an ungetToken right after answers false.
    m_last = t;
    m_current = Token();
    return t;
}

bool SkipWhiteSpaceTokenParser::ungetToken()
{
    m_current = m_last;
    return !m_last.isEmpty();
}

bool SkipWhiteSpaceTokenParser::hasMoreOnLine()
{
    return !peekToken().isEmpty() && !(m_gapFlags & kGapNewline);
}

bool SkipWhiteSpaceTokenParser::isAtLineEnd()
{
    const bool follows = !peekToken().isEmpty();
    // After a continuation and a line end both flags are set: this answers false, and
    // hasMoreOnLine answers false too.
    return !(follows && (!(m_gapFlags & kGapNewline) || (m_gapFlags & kGapContinuation)));
}

int BufferedTokenParser::ungetTokens(int n)
{
    m_readPosition = std::max(0, m_readPosition - std::max(0, n));
    return n;
}

void BufferedTokenParser::mark()
{
    // A line start among the tokens read ahead stays known: the next statement may begin there.
    const int lineStartAhead = m_lineStart >= m_readPosition ? m_lineStart - m_readPosition : -1;
    if (m_readPosition >= count()) {
        m_buffer.clear();
        m_readPosition = 0;
        m_mark = 0;
    } else if (m_readPosition < m_sizeLimit) {
        // Below the limit nothing is erased, so ungetTokens can still step back behind the mark.
        m_mark = m_readPosition;
    } else {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + m_readPosition);
        m_readPosition = 0;
        m_mark = 0;
    }
    // With limit 100, read position 120 and line start 122 of 125 tokens, the erase leaves
    // position 0 and line start 2.
    m_lineStart = lineStartAhead >= 0 && m_readPosition + lineStartAhead < count()
                      ? m_readPosition + lineStartAhead
                      : -1;
}

void BufferedTokenParser::reset()
{
    if (m_mark >= 0 && m_readPosition >= m_mark) {
        m_readPosition = m_mark;
        // A mark serves one reset; another needs a new mark.
        m_mark = -1;
    }
}

void BufferedTokenParser::add(Token token, bool firstOnLine)
{
    if (token.isEmpty())
        return;
    if (m_readPosition >= count())
        m_buffer.push_back(token);
    else
        m_buffer.insert(m_buffer.begin() + m_readPosition, token);
    if (firstOnLine)
        m_lineStart = m_readPosition;
    ++m_readPosition;
}

void BufferedTokenParser::removeBefore(int n)
{
    // A negative n becomes 0 and removes nothing.
    n = std::clamp(n, 0, m_readPosition);
    m_buffer.erase(m_buffer.begin() + (m_readPosition - n), m_buffer.begin() + m_readPosition);
    m_readPosition -= n;
}

} // namespace olv::parsing

// The header declares these instantiations extern, so they are defined here.
template class olv::ClassRecord<olv::parsing::TokenParser>;
template class olv::ClassRecord<olv::parsing::SkipWhiteSpaceTokenParser>;
template class olv::ClassRecord<olv::parsing::BufferedTokenParser>;
