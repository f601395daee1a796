/*
 * Turns LZW codes into pixel values, keeping each string as a link to its prefix plus one last
 * byte. readBytes drives the work: it hands out the current string, then reads a code, which
 * either resets the table or goes to takeCode to become the next string and add one table entry. A
 * string that does not fit the caller's buffer is continued by the next call. The decoder sets the
 * reader's code width whenever the table crosses a power of two, so the two must stay in step for
 * every code read.
 */
#include "binformats/LzwDecoder.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace olv::binformats {

namespace {

// The size as given, checked before any code is derived from it.
int checkedCodeSize(int codeSize)
{
    if (codeSize < LzwDecoder::kMinCodeSize || codeSize > LzwDecoder::kMaxCodeSize)
        throw IllegalArgumentException(
            String::format("LZW minimum code size %d is outside 2 to 8", codeSize));
    return codeSize;
}

} // namespace

// The size is checked before it is used as a shift, and the later members build on the earlier
// ones, so their declaration order matters. Size 8 gives clear code 256, end code 257 and first
// free code 258.
LzwDecoder::LzwDecoder(LzwStreamReader* reader, int codeSize)
    : m_reader(reader), m_codeSize(checkedCodeSize(codeSize)), m_clearCode(1 << m_codeSize),
      m_endCode(m_clearCode + 1), m_firstFree(m_clearCode + 2)
{
    if (!reader)
        throw NullPointerException("no LZW code reader");
    // These one-byte strings are filled in once: resetTable only moves m_nextFree back, and
    // addString writes no entry below m_firstFree.
    for (int c = 0; c < m_clearCode; ++c) {
        m_suffix[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
        m_first[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
        m_length[static_cast<std::size_t>(c)] = 1;
    }
    resetTable();
}

LzwDecoder::~LzwDecoder() = default;

void LzwDecoder::resetTable()
{
    m_nextFree = m_firstFree;
    m_width = m_codeSize + 1;
    m_limit = 1 << m_width;
    // No previous code means that the next code adds no entry.
    m_previous = -1;
    m_reader->setWidth(m_width);
}

void LzwDecoder::addString(int prefix, std::uint8_t last)
{
    // A full table stays as it is, and codes go on at 12 bits until a clear.
    if (m_nextFree >= kTableSize)
        return;
    const auto at = static_cast<std::size_t>(m_nextFree);
    const auto p = static_cast<std::size_t>(prefix);
    m_prefix[at] = static_cast<std::uint16_t>(prefix);
    m_suffix[at] = last;
    m_first[at] = m_first[p];
    m_length[at] = static_cast<std::uint16_t>(m_length[p] + 1);
    // With code size 2 the width starts at 3 and the limit at 8; adding entry 7 makes m_nextFree
    // 8, so the next code is read with 4 bits.
    if (++m_nextFree >= m_limit && m_width < LzwBitStream::kMaxWidth) {
        ++m_width;
        m_limit <<= 1;
        m_reader->setWidth(m_width);
    }
}

bool LzwDecoder::takeCode(int code)
{
    if (code > m_nextFree) {
        m_error = String::format("LZW code %d is above the next free code %d", code, m_nextFree);
        return false;
    }
    int c = code;
    std::uint8_t tail = 0;
    bool kwkwk = false;
    if (code == m_nextFree) {
        // The string the encoder has only just made: the previous one and its own first byte.
        if (m_previous < 0) {
            m_error = String::format("LZW code %d after a clear has no string", code);
            return false;
        }
        // If code 1 came first at code size 2, the next free code is 6. Code 6 then gives the
        // string 1, 1, and the addString call below stores just that as entry 6.
        c = m_previous;
        tail = m_first[static_cast<std::size_t>(m_previous)];
        kwkwk = true;
    }
    const int length = m_length[static_cast<std::size_t>(c)];
    // The prefix links run from the last byte to the first, so the string is filled from its end.
    for (int i = length - 1; i >= 0; --i) {
        m_string[static_cast<std::size_t>(i)] = m_suffix[static_cast<std::size_t>(c)];
        c = m_prefix[static_cast<std::size_t>(c)];
    }
    m_stringLength = length;
    if (kwkwk)
        m_string[static_cast<std::size_t>(m_stringLength++)] = tail;
    m_handedOut = 0;
    // The new entry is the previous string plus the first byte of this one, so it can be added
    // only once this string is known.
    if (m_previous >= 0)
        addString(m_previous, m_string[0]);
    m_previous = code;
    return true;
}

int LzwDecoder::readBytes(std::uint8_t* buffer, int count)
{
    int placed = 0;
    while (placed < count) {
        if (m_handedOut < m_stringLength) {
            const int n = std::min(count - placed, m_stringLength - m_handedOut);
            std::memcpy(buffer + placed, m_string.data() + m_handedOut, static_cast<std::size_t>(n));
            placed += n;
            m_handedOut += n;
            continue;
        }
        const int code = m_reader->readCode();
        if (code < 0) {
            m_error = "GIF image data ends early";
            // Bytes already placed remain in the buffer, but the call as a whole fails.
            return -1;
        }
        if (code == m_clearCode) {
            resetTable();
        } else if (code == m_endCode) {
            m_reader->endOfCodes();
            resetTable();
        } else if (!takeCode(code)) {
            return -1;
        }
    }
    return placed;
}

int LzwDecoder::readPixels(std::uint8_t* buffer, int count, int bitsPerPixel)
{
    if (!buffer)
        throw NullPointerException("no pixel buffer");
    if (count <= 0)
        return 0;
    if (bitsPerPixel != 4)
        return readBytes(buffer, count);
    // Four bits a pixel: the first of each pair in the high nibble, as the image model and the
    // GIF writer take them.
    std::vector<std::uint8_t> values(static_cast<std::size_t>(count));
    const int n = readBytes(values.data(), count);
    if (n < 0)
        return n;
    // Values 1, 2, 3 become the bytes 0x12 and 0x30. The buffer needs (count + 1) / 2 bytes, while
    // the answer still counts pixels.
    for (int i = 0; i < n; i += 2) {
        const int high = values[static_cast<std::size_t>(i)] & 0x0F;
        const int low = i + 1 < n ? values[static_cast<std::size_t>(i) + 1] & 0x0F : 0;
        buffer[i / 2] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return n;
}

int LzwDecoder::read(std::uint8_t* buffer, int offset, int length)
{
    // Tested here because a null pointer plus an offset would pass the test in readPixels.
    if (!buffer)
        throw NullPointerException("no pixel buffer");
    return readPixels(buffer + offset, length, 8);
}

void LzwDecoder::skipToEnd()
{
    // Drops what is left of the current string, so no later read hands it out. The entries added
    // below carry 0 as their last byte, as only their number matters for the code width.
    m_stringLength = m_handedOut = 0;
    for (;;) {
        const int code = m_reader->readCode();
        if (code < 0 || code == m_endCode) {
            m_reader->endOfCodes();
            resetTable();
            return;
        }
        if (code == m_clearCode)
            resetTable();
        else if (code <= m_nextFree && (code < m_nextFree || m_previous >= 0)) {
            // Table growth must follow, or the code widths of what comes next go wrong.
            if (m_previous >= 0 && m_nextFree < kTableSize)
                addString(m_previous, 0);
            m_previous = code;
        } else {
            resetTable();
            return;
        }
    }
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::LzwDecoder>;
