/*
 * Turns the raw bytes of a debugger's output into decoded lines, stopping also at a prompt that no
 * line end follows. nextByte() refills m_buffer from the stream, readLine() gathers bytes until
 * something ends the line, and decodeLine() makes UTF-8 text of them. m_buffer, m_pos and
 * m_pending carry unread bytes from one call to the next, and m_pos never passes the buffer's
 * size. Without a stream from setStream() the reading ends at once.
 */
#include "build/debugger/PromptLineReader.h"

#include "platform/runtime/Utf8.h"

#include <algorithm>
#include <cstring>

namespace olv::build {

namespace {

void appendEscaped(std::string& out, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

bool isControl(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

} // namespace

void PromptLineReader::setStream(Ref<InputStream> in)
{
    m_in = std::move(in);
    m_buffer.clear();
    m_pos = 0;
    m_pending = -1;
    m_eof = false;
    m_end = End::Newline;
}

int PromptLineReader::available()
{
    // A byte kept back after a lone CR counts too: 5 bytes in the buffer, m_pos at 3 and one
    // pending give 3. Unread bytes are reported even when the end flag is set.
    const std::size_t buffered = m_buffer.size() - m_pos + (m_pending >= 0 ? 1 : 0);
    if (buffered > 0)
        return static_cast<int>(std::min<std::size_t>(buffered, 1 << 30));
    if (m_eof || !m_in) {
        m_eof = true;
        return -1;
    }
    const int ready = m_in->available();
    if (ready < 0)
        m_eof = true;
    return ready;
}

int PromptLineReader::nextByte()
{
    if (m_pos < m_buffer.size())
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    if (m_eof || !m_in)
        return -1;
    // As much as is there, at least one byte (waiting for it).
    const int ready = std::clamp(m_in->available(), 1, 65536);
    m_buffer.resize(static_cast<std::size_t>(ready));
    const int n = m_in->read(m_buffer.data(), ready);
    // An end or a failed read leaves the buffer empty; the end flag is set by readLine() when it
    // gets the -1.
    if (n <= 0) {
        m_buffer.clear();
        m_pos = 0;
        return -1;
    }
    // Cut to what read() delivered, or the filler bytes of the resize above would pass for output.
    m_buffer.resize(static_cast<std::size_t>(n));
    m_pos = 1;
    return static_cast<unsigned char>(m_buffer[0]);
}

bool PromptLineReader::isPrompt(const std::string& text) const
{
    if (text == m_prompt.view())
        return true;
    if (!m_bracketPrompt || text.size() <= 3 || text.front() == ' ' || text.back() != ']')
        return false;
    // At least one digit must stand between the brackets: "main[1]" has "[" at 4 and 6 > 6 is
    // false, so it goes on, while "main[]" gives 6 > 5 and is refused.
    const std::size_t open = text.rfind('[');
    if (open == std::string::npos || open == 0 || open + 2 > text.size() - 1)
        return false;
    for (std::size_t i = open + 1; i + 1 < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return text.find_first_of("=:") == std::string::npos;
}

String PromptLineReader::readLine()
{
    std::string raw;
    // Stands only when the length limit ends the loop; the other ways out replace it.
    m_end = End::Piece;
    for (;;) {
        int c = m_pending >= 0 ? std::exchange(m_pending, -1) : nextByte();
        // Text gathered before the end is still returned, so a last line without a line end is not
        // lost.
        if (c < 0) {
            m_eof = true;
            m_end = End::EndOfStream;
            break;
        }
        if (c == '\r') {
            const int next = nextByte();
            if (next >= 0 && next != '\n')
                m_pending = next;
            m_end = End::Newline;
            break;
        }
        if (c == '\n') {
            m_end = End::Newline;
            break;
        }
        // Tested before the blank is added, since isPrompt() compares the text without it.
        if (c == ' ' && isPrompt(raw)) {
            raw += ' ';
            m_end = End::Prompt;
            break;
        }
        raw += static_cast<char>(c);
        // The bytes up to the next line end, or up to a blank that may end a prompt (one after
        // ">" or "]"), are taken at once from the buffer.
        if (m_pending < 0 && m_pos < m_buffer.size() && raw.size() < kMaxLine) {
            const char* begin = m_buffer.data() + m_pos;
            const char* end = begin + std::min(m_buffer.size() - m_pos, kMaxLine - raw.size());
            const char* stop = end;
            if (const void* lf = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)))
                stop = static_cast<const char*>(lf);
            if (const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(stop - begin)))
                stop = static_cast<const char*>(cr);
            // The blank stays in the buffer, so that the next round reads it alone and puts it to
            // isPrompt(). The loop below does the same for a blank after "]".
            if (raw == ">" && begin < stop && *begin == ' ')
                stop = begin;
            for (const char* q = begin; q < stop;) {
                const void* bracket = std::memchr(q, ']', static_cast<std::size_t>(stop - q));
                if (!bracket)
                    break;
                q = static_cast<const char*>(bracket) + 1;
                if (q < stop && *q == ' ') {
                    stop = q;
                    break;
                }
            }
            raw.append(begin, static_cast<std::size_t>(stop - begin));
            m_pos += static_cast<std::size_t>(stop - begin);
        }
        if (raw.size() >= kMaxLine) {
            // A piece ends before a UTF-8 sequence that it would cut in two.
            for (std::size_t k = raw.size(); k > 0 && raw.size() - k < 3; --k) {
                const auto b = static_cast<unsigned char>(raw[k - 1]);
                if (b < 0x80)
                    break;
                if (b >= 0xC0) {
                    // With raw ending in E2 82, three bytes are needed and two are there, so both
                    // go back before the unread bytes and open the next piece. Left here, they
                    // would make decodeLine() take the whole piece for Windows-1252.
                    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                    if (raw.size() - (k - 1) < need) {
                        m_buffer.insert(m_pos, raw, k - 1, std::string::npos);
                        raw.resize(k - 1);
                    }
                    break;
                }
            }
            break;
        }
    }
    return decodeLine(std::move(raw));
}

String PromptLineReader::decodeLine(std::string&& raw)
{
    // Most lines are plain printable ASCII (and TABs), which stay as they are. (No early exit:
    // the loop runs over whole vectors.)
    unsigned special = 0;
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        special |= static_cast<unsigned>(c >= 0x7F) |
                   (static_cast<unsigned>(c < 0x20) & static_cast<unsigned>(c != '\t'));
    }
    if (special == 0)
        return String(std::move(raw));
    return decodeLine(std::string_view(raw));
}

String PromptLineReader::decodeLine(std::string_view raw)
{
    const bool utf8 = isValidUtf8(raw);
    std::string out;
    out.reserve(raw.size());
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        // From 0xA0 up, a Windows-1252 byte equals its Unicode code point: E9 becomes C3 A9. Lower
        // ones need the table, and a byte with no character there is written as "\xNN".
        if (isControl(c))
            appendEscaped(out, c);
        else if (c < 0x80 || utf8)
            out += ch;
        else if (c >= 0xA0)
            appendUtf8(out, c);
        else if (const char16_t mapped = windows1252HighCharacter(c))
            appendUtf8(out, mapped);
        else
            appendEscaped(out, c);
    }
    return String(std::move(out));
}

} // namespace olv::build
