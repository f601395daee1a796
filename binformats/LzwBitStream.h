// Variable-width codes packed least significant bit first, as GIF image data holds them: a
// reader of codes from an input stream, a writer of codes to an output stream, and a writer
// that packs values into a caller's memory block. The width may change between any two codes;
// bits already pending keep their place.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Streams.h"

#include <cstdint>

namespace olv::binformats {

class LzwBitStream : public Extends<LzwBitStream, ObjectRefCount> {
public:
    static constexpr const char* s_className = "LzwBitStream";
    static constexpr int kMaxWidth = 12;

    void setWidth(int n)
    {
        m_width = n;
        m_mask = (1u << n) - 1;
    }
    int getWidth() const { return m_width; }

protected:
    int m_width = 8;
    std::uint32_t m_mask = 0xFF;
};

// Packs values into a block of memory. When the block is full the bytes wait in the
// accumulator (never past its 32 bits: put then throws IllegalStateException).
class LzwBitWriter : public Extends<LzwBitWriter, LzwBitStream> {
public:
    static constexpr const char* s_className = "LzwBitWriter";

    LzwBitWriter() = default;
    ~LzwBitWriter() override;
    void init(std::uint8_t* target, int capacity);
    // Appends the low `width` bits of the value.
    virtual void put(int value);
    // Appends `length` values of 8 bits, one per byte.
    void writeBytes(const std::uint8_t* data, int length);
    // The memory writer keeps its bytes in the caller's block.
    virtual void flushBuffer() {}
    // Moves the whole bytes pending into the target, then flushes when the target holds any.
    virtual void finish();
    int getCount() const { return m_count; }
    int getPendingBits() const { return m_pending; }

protected:
    void drain();

    std::uint64_t m_accumulator = 0;
    int m_pending = 0;
    std::uint8_t* m_target = nullptr;
    int m_capacity = 0;
    int m_count = 0;
};

// Writes codes to an output stream through a 512-byte buffer. Failures of the stream reach the
// caller.
class LzwStreamWriter : public Extends<LzwStreamWriter, LzwBitWriter> {
public:
    static constexpr const char* s_className = "LzwStreamWriter";
    static constexpr int kBufferSize = 512;

    explicit LzwStreamWriter(OutputStream* out);
    ~LzwStreamWriter() override;
    void flushBuffer() override;
    // Writes what is pending, the last partial byte padded with zero bits, and flushes the stream.
    void finish() override;

private:
    Ref<OutputStream> m_out;
    std::uint8_t m_buffer[kBufferSize];
};

// Reads codes from an input stream through a 512-byte buffer.
class LzwStreamReader : public Extends<LzwStreamReader, LzwBitStream> {
public:
    static constexpr const char* s_className = "LzwStreamReader";
    static constexpr int kBufferSize = 512;

    explicit LzwStreamReader(InputStream* in);
    ~LzwStreamReader() override;
    // Reads the next bytes of the stream into the buffer; an exception counts as none.
    virtual void refill();
    // The next code of the current width, or -1 when the input ends first (the bits gathered
    // so far stay pending).
    int readCode()
    {
        while (m_pending < m_width) {
            if (m_position >= m_valid) {
                refill();
                if (m_position >= m_valid)
                    return -1;
            }
            m_accumulator |= std::uint32_t(m_buffer[m_position++]) << m_pending;
            m_pending += 8;
        }
        const int code = static_cast<int>(m_accumulator & m_mask);
        m_accumulator >>= m_width;
        m_pending -= m_width;
        return code;
    }
    // Called when the decoder meets the end code; does nothing.
    virtual void endOfCodes() {}

private:
    Ref<InputStream> m_in;
    std::uint8_t m_buffer[kBufferSize];
    int m_position = 0;
    int m_valid = 0;
    int m_pending = 0;
    std::uint32_t m_accumulator = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::LzwBitStream>;
extern template class olv::ClassRecord<olv::binformats::LzwBitWriter>;
extern template class olv::ClassRecord<olv::binformats::LzwStreamWriter>;
extern template class olv::ClassRecord<olv::binformats::LzwStreamReader>;
