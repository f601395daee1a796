// The entropy decoders of a JPEG scan (T.81 Annexes F and G): a bit reader that stops at
// markers, Huffman symbols, EXTEND, the sequential block decoder and the four progressive
// ones. Each turns the bits of one 8x8 block into quantised coefficients in zigzag order.
#pragma once

#include "binformats/JpegHuffmanTable.h"

#include "platform/runtime/Object.h"
#include "platform/runtime/Throwable.h"

#include <array>
#include <cstdint>
#include <span>

namespace olv::binformats {

// The texts of the decoding failures.
namespace jpeg {
inline constexpr const char* kUnexpectedEnd = "Unexpected end of file";
inline constexpr const char* kCorrupt0000 = "Image data corrupt(0000).";
inline constexpr const char* kCorrupt0002 = "Image data corrupt(0002).";
inline constexpr const char* kInvalidRrrr = "Image data corrupt: invalid rrrr value for ssss=0.";
inline constexpr const char* kTableNotFound = "Required huffman table not found.";
inline constexpr const char* kNoOutputBuffer = "Huffman decoder: output buffer has not been initialized";
inline constexpr const char* kRefineSize =
    "Size of AC new coef for later stages of succesive approx. should always be 1";
inline constexpr const char* kRestartExpected = "Restart marker expected";
} // namespace jpeg

// A failure of the entropy-coded data.
class JpegException : public Extends<JpegException, Exception> {
public:
    static constexpr const char* s_className = "JpegException";
    using Extends::Extends;
};

// The value of `s` bits as T.81's EXTEND gives it; 0 for s = 0.
inline int jpegExtend(int v, int s)
{
    if (s == 0)
        return 0;
    // A value whose top bit is clear stands for v - (2^s - 1); without a branch, as the
    // sign of a coefficient is a coin toss.
    return v + (((v >> (s - 1)) - 1) & (1 - (1 << s)));
}

class JpegEntropyDecoder : public Extends<JpegEntropyDecoder, Object> {
public:
    static constexpr const char* s_className = "JpegEntropyDecoder";

    // Reads the entropy-coded bytes of `input` and uses the eight tables (DC 0 to 3, then AC
    // 0 to 3), building each.
    void setInput(std::span<const std::uint8_t> input, JpegHuffmanTable* tables);

    // The sequential block decoder.
    virtual void decodeBlock(std::int16_t* block, int scanComponent, int dcSelector, int acSelector);
    // Expects a restart marker and starts the bit reader and the DC predictions again.
    virtual void restart();

    // Where the next byte would be read, and how many are left.
    std::size_t getPosition() const { return m_position; }
    int available() const { return static_cast<int>(m_input.size() - m_position); }
    // Marks the start of an MCU: one that starts with every bit of the scan's data used and
    // still needs bits fails with "Unexpected end of file" instead of decoding the zero bits
    // supplied past the data.
    void startUnit();

    int getBits(int n)
    {
        if (n == 0)
            return 0;
        if (m_bitCount < n)
            fillBits();
        const int v = static_cast<int>((m_bitBuffer >> (m_bitCount - n)) & ((1u << n) - 1));
        consume(n);
        return v;
    }
    int decodeSymbol(const JpegHuffmanTable& table)
    {
        if (m_bitCount < 8)
            fillBits();
        const int code = static_cast<int>((m_bitBuffer >> (m_bitCount - 8)) & 0xFF);
        if (const int length = table.lookLength[static_cast<std::size_t>(code)]) {
            consume(length);
            return table.lookSymbol[static_cast<std::size_t>(code)];
        }
        return decodeLongSymbol(table, code);
    }
    void fillBits();

protected:
    // A symbol whose code is longer than the 8 bits `code` the lookup saw.
    int decodeLongSymbol(const JpegHuffmanTable& table, int code);
    const JpegHuffmanTable& table(int slot) const { return *m_tables[slot]; }
    void consume(int n)
    {
        m_bitCount -= n;
        if (m_dry) {
            m_realBits -= n;
            if (m_realBits < 0 && m_unitStartedDry)
                throw JpegException(jpeg::kUnexpectedEnd);
        }
    }
    // Decodes a DC difference and adds it to the component's prediction.
    int decodeDc(int scanComponent, int dcSelector);

    std::span<const std::uint8_t> m_input;
    std::size_t m_position = 0;
    int m_bitCount = 0;
    std::uint64_t m_bitBuffer = 0;
    std::array<int, 4> m_previousDc{};
    std::array<JpegHuffmanTable*, 8> m_tables{};
    // Set once a marker or the end of the data has been reached: from then on zero bits are
    // supplied, of which the first m_realBits of those held were read from the data.
    bool m_dry = false;
    int m_realBits = 0;
    bool m_unitStartedDry = false;
};

class JpegDcFirstDecoder : public Extends<JpegDcFirstDecoder, JpegEntropyDecoder> {
public:
    static constexpr const char* s_className = "JpegDcFirstDecoder";
    explicit JpegDcFirstDecoder(int al) : m_al(al) {}
    void decodeBlock(std::int16_t* block, int scanComponent, int dcSelector, int acSelector) override;

private:
    int m_al;
};

class JpegDcRefineDecoder : public Extends<JpegDcRefineDecoder, JpegEntropyDecoder> {
public:
    static constexpr const char* s_className = "JpegDcRefineDecoder";
    // The scan checked that the previous approximation is al + 1: one bit is refined.
    explicit JpegDcRefineDecoder(int al) : m_al(al) {}
    void decodeBlock(std::int16_t* block, int scanComponent, int dcSelector, int acSelector) override;

private:
    int m_al;
};

class JpegAcFirstDecoder : public Extends<JpegAcFirstDecoder, JpegEntropyDecoder> {
public:
    static constexpr const char* s_className = "JpegAcFirstDecoder";
    JpegAcFirstDecoder(int al, int ss, int se) : m_al(al), m_ss(ss), m_se(se) {}
    void decodeBlock(std::int16_t* block, int scanComponent, int dcSelector, int acSelector) override;
    void restart() override;
    int getEndOfBandRun() const { return m_eobRun; }

private:
    int m_al;
    int m_ss;
    int m_se;
    int m_eobRun = 0;
};

class JpegAcRefineDecoder : public Extends<JpegAcRefineDecoder, JpegEntropyDecoder> {
public:
    static constexpr const char* s_className = "JpegAcRefineDecoder";
    JpegAcRefineDecoder(int al, int ss, int se) : m_al(al), m_ss(ss), m_se(se) {}
    void decodeBlock(std::int16_t* block, int scanComponent, int dcSelector, int acSelector) override;
    void restart() override;

private:
    void refineNonZero(std::int16_t& coefficient);
    int m_al;
    int m_ss;
    int m_se;
    int m_eobRun = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::JpegException>;
extern template class olv::ClassRecord<olv::binformats::JpegEntropyDecoder>;
extern template class olv::ClassRecord<olv::binformats::JpegDcFirstDecoder>;
extern template class olv::ClassRecord<olv::binformats::JpegDcRefineDecoder>;
extern template class olv::ClassRecord<olv::binformats::JpegAcFirstDecoder>;
extern template class olv::ClassRecord<olv::binformats::JpegAcRefineDecoder>;
