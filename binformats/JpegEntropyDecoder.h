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

    // What the sequential decoder keeps track of: by default the coefficients and the reported
    // positions; the structure walk needs only the positions (the block is left as it is),
    // the pixels only the coefficients (positions are then where this reader has fetched to),
    // or those dequantised: each times its quantiser as a 16-bit product, in natural order.
    enum class Output { CoefficientsAndPositions, Positions, Coefficients, Dequantized };
    void setOutput(Output output) { m_output = output; }
    Output getOutput() const { return m_output; }
    // For Dequantized: the 64 quantisers (zigzag order) of each scan component; until they are
    // given, the values are kept as they are.
    void setQuantizers(const std::array<const std::int16_t*, 4>& quantizers) { m_quantizers = quantizers; }
    // Without the structure walk having checked the data, a restart is taken only where the
    // walk's reader would stand on the marker too; elsewhere it fails (decoding coefficients).
    void setStrictRestarts() { m_strictRestarts = true; }

    // The sequential block decoder.
    virtual void decodeBlock(std::int16_t* block, int scanComponent, int dcSelector, int acSelector);
    // What decodeBlock does for the Dequantized output, called directly.
    void decodeDequantized(std::int16_t* block, int scanComponent, int dcSelector, int acSelector);
    // Expects a restart marker and starts the bit reader and the DC predictions again.
    virtual void restart();

    // Where the next byte would be read, and how many are left. The reader fetches bytes well
    // ahead of the bits it has used; positions are those of a reader that tops up to 25 bits
    // a byte at a time whenever a symbol finds fewer than 8 bits or a value fewer than it
    // needs: the tile offsets of the structure are measured that way.
    std::size_t getPosition() const;
    int available() const { return static_cast<int>(m_input.size() - getPosition()); }
    // Marks the start of an MCU: one that starts with every bit of the scan's data used and
    // still needs bits fails with "Unexpected end of file" instead of decoding the zero bits
    // supplied past the data.
    void startUnit();

    int getBits(int n)
    {
        if (n == 0)
            return 0;
        prepare(n);
        const int v = peek(n);
        consume(n);
        return v;
    }
    int decodeSymbol(const JpegHuffmanTable& table)
    {
        prepare(8);
        const int entry = table.fast[static_cast<std::size_t>(peek(JpegHuffmanTable::kFastBits))];
        if (entry == 0)
            return decodeLongSymbol(table);
        consume(entry >> 8);
        return entry & 0xFF;
    }

protected:
    // A symbol whose code the fast lookup does not resolve, read as the 8-bit lookup and then
    // a bit at a time.
    int decodeLongSymbol(const JpegHuffmanTable& table);
    const JpegHuffmanTable& table(int slot) const { return *m_tables[slot]; }

    // Before reading `n` bits (a symbol counts as 8): enough bits held for any code and value,
    // and the reported reader topped up as it would be.
    void prepare(int n)
    {
        if (m_held < kMinHeld)
            refill();
        if (m_shownHeld < n)
            m_shownHeld += (32 - m_shownHeld) & ~7;
    }
    int peek(int n) const { return static_cast<int>(m_bits >> (64 - n)); }
    void consume(int n)
    {
        // A unit that started past the data fails on its first bit.
        if (m_unitStartedDry)
            throw JpegException(jpeg::kUnexpectedEnd);
        skip(n);
    }
    void skip(int n)
    {
        m_bits <<= n;
        m_held -= n;
        m_shownHeld -= n;
    }
    // Fills the bit buffer to more than 56 bits: whole words where no 0xFF byte stands, else a
    // byte at a time; 0xFF 0x00 is a data byte 0xFF, and at a marker or the end of the data
    // zero bits follow.
    void refill();
    // The AC coefficients of a block whose DC value is in place, dequantised.
    void dequantizeAfterDc(std::int16_t* block, int scanComponent, const JpegHuffmanTable& ac);
    // Decodes a DC difference and adds it to the component's prediction.
    int decodeDc(int scanComponent, int dcSelector);
    // The AC coefficients of a sequential block, from zigzag index 1 on.
    template <bool kPositions, bool kCoefficients, bool kDequantize = false>
    void decodeAc(std::int16_t* block, const JpegHuffmanTable& ac, const std::int16_t* quantizer = nullptr);

    // Held after a top-up: enough for the longest code and the largest value after it.
    static constexpr int kMinHeld = 32;

    std::span<const std::uint8_t> m_input;
    std::size_t m_position = 0;
    // The bits held, first bit at the top; below them only zeros.
    std::uint64_t m_bits = 0;
    int m_held = 0;
    // The bits the reported reader holds (at most 32, never more than this one).
    int m_shownHeld = 0;
    // Set once a marker or the end of the data has been reached: from then on zero bits are
    // supplied, m_padBits of those held.
    bool m_dry = false;
    int m_padBits = 0;
    bool m_unitStartedDry = false;
    std::array<int, 4> m_previousDc{};
    std::array<JpegHuffmanTable*, 8> m_tables{};
    Output m_output = Output::CoefficientsAndPositions;
    bool m_strictRestarts = false;
    std::array<const std::int16_t*, 4> m_quantizers{};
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
