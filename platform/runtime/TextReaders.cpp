/*
 * Cuts text up in two ways: LineNumberReader pulls bytes from a stream through one buffer, and
 * StringTokenizer moves a position along a text it holds. Every line read goes through peekByte,
 * which alone refills the buffer. The tokenizer's calls share skipDelimiters, but only nextToken
 * moves the position.
 */
#include "TextReaders.h"

#include "Throwable.h"

namespace olv {

LineNumberReader::LineNumberReader(Ref<InputStream> in) : m_in(std::move(in)), m_buf(4096)
{
    if (!m_in)
        throw NullPointerException("line reader over no stream");
}

// Answers the next byte without consuming it, or -1 at the end. A read of 0 bytes just tries
// again; after a negative one the stream is not read any more.
int LineNumberReader::peekByte()
{
    while (m_pos == m_count) {
        if (m_eof)
            return -1;
        const int n = m_in->read(m_buf.data(), static_cast<int>(m_buf.size()));
        if (n < 0) {
            m_eof = true;
            return -1;
        }
        m_pos = 0;
        m_count = static_cast<std::size_t>(n);
    }
    return m_buf[m_pos];
}

bool LineNumberReader::isEndOfFile()
{
    return peekByte() < 0;
}

String LineNumberReader::readLine()
{
    std::string line;
    if (peekByte() < 0)
        return String();
    // The bytes up to the line's end are taken a buffer's worth at a time.
    while (peekByte() >= 0) {
        const std::uint8_t* start = m_buf.data() + m_pos;
        const std::uint8_t* end = m_buf.data() + m_count;
        const std::uint8_t* p = start;
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        line.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
        m_pos += static_cast<std::size_t>(p - start);
        // The line goes on past the buffer: the loop condition refills it, or ends the line if the
        // stream is over.
        if (p == end)
            continue;
        ++m_pos;
        // *p is tested before peekByte, which may overwrite the buffer; peeking also joins a CR LF
        // split across two reads.
        if (*p == '\r' && peekByte() == '\n')
            ++m_pos;
        break;
    }
    ++m_lineNumber;
    return String(std::move(line));
}

StringTokenizer::StringTokenizer(String text, String delimiters)
    : m_text(std::move(text)), m_delimiters(std::move(delimiters))
{}

namespace {

bool isDelimiter(const String& delimiters, char c)
{
    return delimiters.indexOf(c) >= 0;
}

int skipDelimiters(const String& text, const String& delimiters, int pos)
{
    while (pos < text.length() && isDelimiter(delimiters, text.charAt(pos)))
        ++pos;
    return pos;
}

} // namespace

bool StringTokenizer::hasMoreTokens() const
{
    return skipDelimiters(m_text, m_delimiters, m_pos) < m_text.length();
}

String StringTokenizer::nextToken()
{
    return nextToken(m_delimiters);
}

String StringTokenizer::nextToken(const String& delimiters)
{
    const int start = skipDelimiters(m_text, delimiters, m_pos);
    int end = start;
    while (end < m_text.length() && !isDelimiter(delimiters, m_text.charAt(end)))
        ++end;
    // Steps over the ending delimiter, so a next call with another set does not meet it: "a)1"
    // read with ")" leaves the position at 2, on the "1".
    m_pos = end < m_text.length() ? end + 1 : end;
    return m_text.substring(start, end);
}

int StringTokenizer::countTokens() const
{
    int count = 0;
    int pos = m_pos;
    for (;;) {
        pos = skipDelimiters(m_text, m_delimiters, pos);
        if (pos >= m_text.length())
            return count;
        ++count;
        while (pos < m_text.length() && !isDelimiter(m_delimiters, m_text.charAt(pos)))
            ++pos;
    }
}

} // namespace olv
