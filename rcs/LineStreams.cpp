/*
 * Splits byte streams into lines, writes lines back, and copies texts whole or by line count.
 * Reading goes through one block buffer: peek shows the bytes at hand and take marks them used, so
 * copyRest can follow line reads without losing what is already buffered. The copies ask isEOF
 * after each readLine, because only then is it known whether the line just read had an LF to put
 * back.
 */
#include "rcs/LineStreams.h"

#include "rcs/ERcs.h"

#include <climits>
#include <cstring>

namespace olv::rcs {

std::string_view StreamBytes::peek()
{
    // The buffer is refilled only once it is used up, so a run stays valid until its bytes are
    // taken and peek is called again. A read of 0 or less ends the stream for good.
    if (m_pos == m_end && !m_atEnd && m_in) {
        const int n = m_in->read(m_buffer.data(), static_cast<int>(m_buffer.size()));
        m_pos = 0;
        m_end = n > 0 ? static_cast<std::size_t>(n) : 0;
        m_atEnd = n <= 0;
    }
    return std::string_view(m_buffer.data() + m_pos, m_end - m_pos);
}

// ---- InputLineReader ----

InputLineReader::InputLineReader(InputStream* in) : m_in(in), m_bytes(in) {}

String& InputLineReader::readLine(String& out)
{
    std::string& line = out.str();
    line.clear();
    for (std::string_view run = m_bytes.peek(); !run.empty(); run = m_bytes.peek()) {
        const void* lf = std::memchr(run.data(), '\n', run.size());
        if (lf) {
            const auto n = static_cast<std::size_t>(static_cast<const char*>(lf) - run.data());
            line.append(run.substr(0, n));
            // The LF is taken along with the line but not handed out.
            m_bytes.take(n + 1);
            return out;
        }
        line.append(run);
        m_bytes.take(run.size());
    }
    m_eof = true;
    return out;
}

void InputLineReader::copyRest(OutputStream* out)
{
    for (std::string_view run = m_bytes.peek(); !run.empty(); run = m_bytes.peek()) {
        out->write(run.data(), static_cast<int>(run.size()));
        m_bytes.take(run.size());
    }
}

// ---- OutputLineWriter ----

OutputLineWriter::OutputLineWriter(OutputStream* out) : m_out(out)
{
    if (!m_out)
        m_out = newByteArrayStream();
}

OutputLineWriter::~OutputLineWriter()
{
    // An exception leaving a destructor would end the program.
    try {
        m_out->flush();
    } catch (...) {
        // Writers that care flush explicitly first.
    }
}

void OutputLineWriter::writeLine(const String& line, bool newline)
{
    if (!line.isEmpty())
        m_out->write(line.data(), line.length());
    if (newline)
        m_out->write('\n');
}

Ref<InputStream> OutputLineWriter::getInputStream() const
{
    auto* bytes = dynamic_cast<ByteArrayStream*>(m_out.get());
    return bytes ? bytes->getInputStream() : nullptr;
}

// ---- copies ----

void copyLineStream(LineInputStream* in, LineOutputStream* out)
{
    if (in->isEOF())
        return;
    String line;
    do {
        in->readLine(line);
        out->writeLine(line, !in->isEOF());
    } while (!in->isEOF());
}

void copyByteStream(InputStream* in, OutputStream* out)
{
    std::vector<char> buffer(16384);
    for (;;) {
        const int n = in->read(buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0)
            return;
        out->write(buffer.data(), n);
    }
}

void copyTextLines(LineInputStream* in, LineOutputStream* out, int count)
{
    if (count == -1) {
        copyLineStream(in, out);
        return;
    }
    String line;
    for (int i = 0; i < count; ++i) {
        if (in->isEOF())
            throw ERcsEdit(EditError::ScriptEndsEarly);
        in->readLine(line);
        // With the text "a" and count 2, the first line is already the last, so the copy fails
        // before writing it; with count 1 it is written without an LF.
        const bool last = in->isEOF();
        // The empty line after a final LF is where the text has run out.
        if ((last && line.isEmpty()) || (last && i + 1 < count))
            throw ERcsEdit(EditError::ScriptEndsEarly);
        if (out)
            out->writeLine(line, !last);
    }
}

} // namespace olv::rcs

// LineStreams.h declares these extern, so their code is made here.
template class olv::ClassRecord<olv::rcs::InputLineReader>;
template class olv::ClassRecord<olv::rcs::OutputLineWriter>;
