// LzwDecoder: the GIF flavour of LZW (variable code width from the minimum code size + 1 up to
// 12, clear and end codes, a 4096-entry table) turned into pixel values. The table is kept as
// prefix/suffix arrays, so a string costs no copy until it is handed out.
//
// Bad data is reported, never passed over: a code above the next free one, a first code after
// a clear that has no string yet, or codes that end early make read answer -1 with getError()
// saying which.
#pragma once

#include "binformats/Decoder.h"
#include "binformats/LzwBitStream.h"

#include <array>
#include <cstdint>

namespace olv::binformats {

class LzwDecoder : public Extends<LzwDecoder, Decoder> {
public:
    static constexpr const char* s_className = "LzwDecoder";
    static constexpr int kTableSize = 4096;
    // The minimum code sizes GIF allows.
    static constexpr int kMinCodeSize = 2;
    static constexpr int kMaxCodeSize = 8;

    // Throws IllegalArgumentException for a code size outside 2..8.
    LzwDecoder(LzwStreamReader* reader, int codeSize);
    ~LzwDecoder() override;

    // Places `count` pixel values into buffer, packed at 8 or 4 bits each (4 bits: the first
    // pixel of a pair in the high nibble, an odd last one alone in a byte). Answers the count
    // placed, or -1 when the codes end or turn invalid. A null buffer throws NullPointerException.
    int readPixels(std::uint8_t* buffer, int count, int bitsPerPixel);
    // Decoder: 8-bit pixel values.
    int read(std::uint8_t* buffer, int offset, int length) override;
    // Reads and drops codes up to the end code or the end of the data.
    void reset() override { skipToEnd(); }
    void skipToEnd();

    // Why the last read stopped short; empty when it did not.
    const String& getError() const { return m_error; }

private:
    void resetTable();
    void addString(int prefix, std::uint8_t last);
    // Makes the code's string the current one; false (with the error set) for a bad code.
    bool takeCode(int code);
    int readBytes(std::uint8_t* buffer, int count);

    Ref<LzwStreamReader> m_reader;
    int m_codeSize;
    int m_clearCode;
    int m_endCode;
    int m_firstFree;
    int m_width = 0;
    int m_limit = 0;
    int m_nextFree = 0;
    int m_previous = -1;
    String m_error;

    std::array<std::uint16_t, kTableSize> m_prefix{};
    std::array<std::uint8_t, kTableSize> m_suffix{};
    std::array<std::uint8_t, kTableSize> m_first{};
    std::array<std::uint16_t, kTableSize> m_length{};
    // The current string and how much of it was handed out.
    std::array<std::uint8_t, kTableSize + 1> m_string{};
    int m_stringLength = 0;
    int m_handedOut = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::LzwDecoder>;
