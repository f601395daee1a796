/*
 * Decodes runs through a small state machine over a 4096-byte input buffer. A header sets the
 * state and the bytes left, and read serves the request from that run until it is used up. Since
 * both live in members, a run may span several reads, and its input several refills.
 */
#include "binformats/PackBitsDecoder.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstring>

namespace olv::binformats {

namespace {

[[noreturn]] void unexpectedEnd()
{
    throw EFormat("Unexpected end-of-file.");
}

} // namespace

bool PackBitsDecoder::refill()
{
    if (!m_source)
        return false;
    const int n = m_source->read(m_input.data(), static_cast<int>(m_input.size()));
    if (n <= 0)
        return false;
    m_filled = n;
    m_used = 0;
    return true;
}

int PackBitsDecoder::next()
{
    // Refills only once every buffered byte is used.
    if (m_used == m_filled && !refill())
        return -1;
    return m_input[static_cast<std::size_t>(m_used++)];
}

int PackBitsDecoder::read(std::uint8_t* buffer, int offset, int length)
{
    int placed = 0;
    while (placed < length) {
        if (m_state == State::Header) {
            const int h = next();
            // The end of input is legal here, between runs; bytes already placed are reported
            // first, and -1 comes on the next call.
            if (h < 0)
                return placed == 0 ? -1 : placed;
            const auto header = static_cast<std::int8_t>(h);
            if (header == -128)
                continue;
            if (header < 0) {
                const int repeat = next();
                if (repeat < 0)
                    unexpectedEnd();
                m_repeat = static_cast<std::uint8_t>(repeat);
                // Header -3 gives 1 + 3 = 4 copies.
                m_left = 1 - header;
                m_state = State::Repeat;
            } else {
                // Header 2 announces 3 literal bytes.
                m_left = header + 1;
                m_state = State::Literal;
            }
        }
        // With 5 bytes left and room for 3, this places 3 and leaves 2 for the next read.
        const int n = std::min(m_left, length - placed);
        std::uint8_t* out = buffer + offset + placed;
        if (m_state == State::Repeat) {
            std::memset(out, m_repeat, static_cast<std::size_t>(n));
        } else {
            // Literal bytes go over as they stand in the input, as many at a time as it holds.
            for (int copied = 0; copied < n;) {
                if (m_used == m_filled && !refill())
                    unexpectedEnd();
                const int take = std::min(n - copied, m_filled - m_used);
                std::memcpy(out + copied, m_input.data() + m_used, static_cast<std::size_t>(take));
                m_used += take;
                copied += take;
            }
        }
        placed += n;
        m_left -= n;
        if (m_left == 0)
            m_state = State::Header;
    }
    return placed;
}

void PackBitsDecoder::reset()
{
    // Buffered input stays, so the next read takes the next unread byte as a header.
    m_state = State::Header;
    m_left = 0;
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::PackBitsDecoder>;
