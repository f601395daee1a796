#include "rcs/RcsOutput.h"

#include <algorithm>
#include <climits>

namespace olv::rcs {

RcsOutput::~RcsOutput()
{
    try {
        flush();
    } catch (...) {
        // A failing stream is reported by the explicit flush that writers make before this.
    }
}

void RcsOutput::setOutput(OutputStream* out)
{
    flush();
    m_out = out;
}

void RcsOutput::writeDoubled(char quote, std::string_view text, bool addLineEnd)
{
    std::size_t from = 0;
    for (std::size_t at = text.find(quote); at != std::string_view::npos; at = text.find(quote, at + 1)) {
        m_buffer.append(text, from, at + 1 - from);
        m_buffer.push_back(quote);
        from = at + 1;
    }
    m_buffer.append(text.substr(from));
    // A line end inside a string is part of its text for every reader, so it is LF alone.
    if (addLineEnd && !text.empty())
        m_buffer.push_back('\n');
}

void RcsOutput::writeAtString(std::string_view s, bool addLineEnd)
{
    writeAt();
    writeDoubled('@', s, addLineEnd);
    writeAt();
}

void RcsOutput::pass()
{
    if (!m_out) {
        m_buffer.clear();
        return;
    }
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        const int n = static_cast<int>(std::min<std::size_t>(m_buffer.size() - done, INT_MAX));
        m_out->write(m_buffer.data() + done, n);
        done += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
}

void RcsOutput::drain()
{
    if (m_buffer.size() >= 65536)
        pass();
}

void RcsOutput::flush()
{
    pass();
    if (m_out)
        m_out->flush();
}

void RcsOutput::abandon()
{
    m_out = nullptr;
    m_buffer.clear();
}

} // namespace olv::rcs
