/*
 * Packs codes into bytes from the lowest bit up, and loads a stream's bytes for unpacking. On the
 * writing side put places each value above the bits still pending, and drain moves whole bytes to
 * the target, calling the virtual flushBuffer when that is full: the memory writer makes no room
 * there, the stream writer sends its buffer out. A stream writer must be ended with finish, as its
 * destructor writes nothing. On the reading side refill loads the buffer that readCode consumes.
 */
#include "binformats/LzwBitStream.h"

#include "platform/runtime/Throwable.h"

#include <cstring>

namespace olv::binformats {

LzwBitWriter::~LzwBitWriter() = default;

void LzwBitWriter::init(std::uint8_t* target, int capacity)
{
    m_target = target;
    m_capacity = capacity;
    m_count = 0;
    m_accumulator = 0;
    m_pending = 0;
}

void LzwBitWriter::drain()
{
    // A 9-bit 0x101 gives the byte 0x01 and leaves one bit pending, which becomes bit 0 of the
    // next byte. If flushing makes no room, the bits stay in the accumulator for a later drain.
    while (m_pending >= 8) {
        if (m_count >= m_capacity) {
            flushBuffer();
            if (m_count >= m_capacity)
                return;
            continue;
        }
        m_target[m_count++] = static_cast<std::uint8_t>(m_accumulator);
        m_accumulator >>= 8;
        m_pending -= 8;
    }
}

void LzwBitWriter::put(int value)
{
    // Bits beyond 32 would be lost: a full block that nobody empties ends here.
    if (m_pending + m_width > 32)
        throw IllegalStateException("LZW bit writer: target block is full");
    m_accumulator |= std::uint64_t(static_cast<std::uint32_t>(value) & m_mask) << m_pending;
    m_pending += m_width;
    drain();
}

void LzwBitWriter::writeBytes(const std::uint8_t* data, int length)
{
    // A plain copy matches put only for 8-bit values that start on a byte boundary and all fit. A
    // negative length counts as zero.
    if (m_width == 8 && m_pending == 0 && length <= m_capacity - m_count) {
        std::memcpy(m_target + m_count, data, static_cast<std::size_t>(std::max(length, 0)));
        m_count += std::max(length, 0);
        return;
    }
    const int width = m_width;
    setWidth(8);
    for (int i = 0; i < length; ++i)
        put(data[i]);
    setWidth(width);
}

void LzwBitWriter::finish()
{
    drain();
    if (m_count > 0)
        flushBuffer();
}

LzwStreamWriter::LzwStreamWriter(OutputStream* out) : m_out(out)
{
    init(m_buffer, kBufferSize);
}

LzwStreamWriter::~LzwStreamWriter() = default;

void LzwStreamWriter::flushBuffer()
{
    // A failed write reaches the encoder's caller, so no half-written file passes for a whole one.
    const int count = m_count;
    // Reset before the write, so that bytes of a failed write are not sent again by a later flush.
    m_count = 0;
    if (m_out && count > 0)
        m_out->write(m_buffer, 0, count);
}

void LzwStreamWriter::finish()
{
    drain();
    if (m_pending > 0) {
        if (m_count >= m_capacity)
            flushBuffer();
        // Whole bytes first, then the last partial one padded with zeros.
        while (m_pending > 0) {
            if (m_count >= m_capacity)
                flushBuffer();
            m_buffer[m_count++] = static_cast<std::uint8_t>(m_accumulator);
            m_accumulator >>= 8;
            m_pending = std::max(m_pending - 8, 0);
        }
    }
    if (m_count > 0)
        flushBuffer();
    if (m_out)
        m_out->flush();
}

LzwStreamReader::LzwStreamReader(InputStream* in) : m_in(in)
{
    refill();
}

LzwStreamReader::~LzwStreamReader() = default;

void LzwStreamReader::refill()
{
    m_position = 0;
    try {
        // An answer of -1 or 0 leaves m_position at or past m_valid, which readCode takes as the
        // end of the input.
        m_valid = m_in ? m_in->read(m_buffer, 0, kBufferSize) : -1;
    } catch (...) {
        m_valid = 0;
    }
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::LzwBitStream>;
template class olv::ClassRecord<olv::binformats::LzwBitWriter>;
template class olv::ClassRecord<olv::binformats::LzwStreamWriter>;
template class olv::ClassRecord<olv::binformats::LzwStreamReader>;
