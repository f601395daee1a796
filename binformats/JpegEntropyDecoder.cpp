#include "binformats/JpegEntropyDecoder.h"

#include "binformats/JpegQuantTables.h"

#include "platform/runtime/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace olv::binformats {

namespace {

constexpr int kMaxDcCategory = 11;
constexpr int kMaxAcSize = 10;

// The coefficient as stored: a block holds 16-bit values whatever the data claims.
std::int16_t narrow(int v)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned>(v)));
}

int scaled(int v, int al)
{
    return v * (1 << al);
}

// Puts the bytes of `word` that fit below the `held` bits of `bits`, when none of its eight
// bytes is 0xFF (so that all are data); answers how many, 0 when it has a 0xFF.
int appendWord(std::uint64_t word, std::uint64_t& bits, int held)
{
    if (((~word - 0x0101010101010101u) & word & 0x8080808080808080u) != 0)
        return 0;
    const int bytes = (64 - held) >> 3;
    bits |= (word >> (64 - 8 * bytes)) << (64 - held - 8 * bytes);
    return bytes;
}

} // namespace

void JpegEntropyDecoder::setInput(std::span<const std::uint8_t> input, JpegHuffmanTable* tables)
{
    m_input = input;
    m_position = 0;
    m_bits = 0;
    m_held = 0;
    m_shownHeld = 0;
    m_dry = false;
    m_padBits = 0;
    m_unitStartedDry = false;
    m_previousDc = {};
    for (int i = 0; i < 8; ++i) {
        m_tables[i] = &tables[i];
        tables[i].build();
    }
}

void JpegEntropyDecoder::refill()
{
    const std::uint8_t* data = m_input.data();
    const std::size_t size = m_input.size();
    while (m_held <= 56) {
        if (!m_dry) {
            if (m_position + 8 <= size) {
                if (const int bytes = appendWord(loadBE64(data + m_position), m_bits, m_held)) {
                    m_held += 8 * bytes;
                    m_position += static_cast<std::size_t>(bytes);
                    continue;
                }
            }
            if (m_position < size) {
                const std::uint8_t b = data[m_position];
                const bool stuffed = b == 0xFF && m_position + 1 < size && data[m_position + 1] == 0x00;
                if (b != 0xFF || stuffed) {
                    m_position += stuffed ? 2 : 1;
                    m_bits |= std::uint64_t{b} << (56 - m_held);
                    m_held += 8;
                    continue;
                }
            }
            // Any other byte after 0xFF makes a marker, and the reader stays on its 0xFF.
            m_dry = true;
        }
        m_padBits += 64 - m_held;
        m_held = 64;
    }
}

std::size_t JpegEntropyDecoder::getPosition() const
{
    if (m_output == Output::Coefficients || m_output == Output::Dequantized)
        return m_position;
    // The reported reader holds fewer of the data's bits than this one only while it has not
    // reached the end of the data, and then a whole number of bytes fewer: step back over them.
    const int real = m_held - m_padBits;
    std::size_t at = m_position;
    for (int bytes = (real - m_shownHeld) >> 3; bytes > 0; --bytes)
        at -= at >= 2 && m_input[at - 1] == 0x00 && m_input[at - 2] == 0xFF ? 2 : 1;
    return at;
}

void JpegEntropyDecoder::startUnit()
{
    if (m_held < kMinHeld)
        refill();
    // The reported reader tops up here when it holds nothing.
    if (m_shownHeld == 0)
        m_shownHeld = 32;
    m_unitStartedDry = m_held - m_padBits <= 0;
}

int JpegEntropyDecoder::decodeLongSymbol(const JpegHuffmanTable& table)
{
    int code = peek(8);
    if (const int length = table.lookLength[static_cast<std::size_t>(code)]) {
        consume(length);
        return table.lookSymbol[static_cast<std::size_t>(code)];
    }
    consume(8);
    for (int length = 9; length <= 16; ++length) {
        code = code * 2 + getBits(1);
        if (code <= table.maxCode[length - 1]) {
            const std::vector<int>& symbols = table.getSymbols(length);
            const int index = code - table.minCode[length - 1];
            if (index < 0 || index >= static_cast<int>(symbols.size()))
                break;
            return symbols[index];
        }
    }
    throw JpegException(jpeg::kCorrupt0002);
}

int JpegEntropyDecoder::decodeDc(int scanComponent, int dcSelector)
{
    const int s = decodeSymbol(table(dcSelector));
    if (s > kMaxDcCategory)
        throw JpegException(jpeg::kCorrupt0002);
    const int diff = jpegExtend(getBits(s), s);
    // Predictions are kept modulo 2^16, as the coefficients that carry them.
    int& previous = m_previousDc[scanComponent & 3];
    previous = narrow(previous + diff);
    return previous;
}

void JpegEntropyDecoder::decodeBlock(std::int16_t* block, int scanComponent, int dcSelector, int acSelector)
{
    if (!table(dcSelector).isDefined() || !table(4 + acSelector).isDefined())
        throw JpegException(jpeg::kTableNotFound);
    if (!block)
        throw NullPointerException(jpeg::kNoOutputBuffer);
    const JpegHuffmanTable& ac = table(4 + acSelector);
    if (m_output == Output::Positions) {
        decodeDc(scanComponent, dcSelector);
        decodeAc<true, false>(block, ac);
        return;
    }
    // A copy of a fixed size, so that the clearing is a few vector stores.
    static constexpr std::int16_t kZeros[64] = {};
    std::memcpy(block, kZeros, sizeof kZeros);
    block[0] = narrow(decodeDc(scanComponent, dcSelector));
    if (m_output == Output::Dequantized) {
        dequantizeAfterDc(block, scanComponent, ac);
        return;
    }
    if (m_output == Output::Coefficients)
        decodeAc<false, true>(block, ac);
    else
        decodeAc<true, true>(block, ac);
}

void JpegEntropyDecoder::decodeDequantized(std::int16_t* block, int scanComponent, int dcSelector,
                                           int acSelector)
{
    const JpegHuffmanTable& ac = table(4 + acSelector);
    if (!table(dcSelector).isDefined() || !ac.isDefined())
        throw JpegException(jpeg::kTableNotFound);
    static constexpr std::int16_t kZeros[64] = {};
    std::memcpy(block, kZeros, sizeof kZeros);
    block[0] = narrow(decodeDc(scanComponent, dcSelector));
    dequantizeAfterDc(block, scanComponent, ac);
}

void JpegEntropyDecoder::dequantizeAfterDc(std::int16_t* block, int scanComponent, const JpegHuffmanTable& ac)
{
    // Units of one, in zigzag order, until the quantisers are given.
    static constexpr std::array<std::int16_t, 64> kOnes = [] {
        std::array<std::int16_t, 64> ones{};
        ones.fill(1);
        return ones;
    }();
    const std::int16_t* quantizer = m_quantizers[static_cast<std::size_t>(scanComponent & 3)];
    if (!quantizer)
        quantizer = kOnes.data();
    block[0] = narrow(block[0] * quantizer[0]);
    decodeAc<false, true, true>(block, ac, quantizer);
}

template <bool kPositions, bool kCoefficients, bool kDequantize>
void JpegEntropyDecoder::decodeAc(std::int16_t* block, const JpegHuffmanTable& ac,
                                  const std::int16_t* quantizer)
{
    // The coefficient of zigzag index k, as it is stored.
    const auto put = [&](int k, int value) {
        if constexpr (kDequantize)
            block[kJpegZigzag[static_cast<std::size_t>(k)]] = narrow(value * quantizer[k]);
        else
            block[k] = narrow(value);
    };
    const std::uint16_t* fast = ac.fast.data();
    // The reader's state in locals, which the stores to the block cannot be taken to change;
    // back in the members around anything that uses them. The reported reader is followed
    // by how many bits fewer than this one it holds, which only top-ups change.
    std::uint64_t bits = m_bits;
    int held = m_held;
    int ahead = held - m_shownHeld;
    const auto save = [&] {
        m_bits = bits;
        m_held = held;
        if constexpr (kPositions)
            m_shownHeld = held - ahead;
    };
    const auto load = [&] {
        bits = m_bits;
        held = m_held;
        if constexpr (kPositions)
            ahead = held - m_shownHeld;
    };
    const std::uint8_t* data = m_input.data();
    const std::size_t size = m_input.size();
    // This reader must hold at least what the reported one does after a top-up.
    const auto topUp = [&](int needed) {
        if (held < kMinHeld) {
            // Eight bytes without a 0xFF here; anything else as refill() does it.
            const std::uint64_t word = !m_dry && m_position + 8 <= size ? loadBE64(data + m_position) : ~0ull;
            if (const int bytes = appendWord(word, bits, held)) {
                held += 8 * bytes;
                if constexpr (kPositions)
                    ahead += 8 * bytes;
                m_position += static_cast<std::size_t>(bytes);
            } else {
                save();
                refill();
                load();
            }
        }
        if constexpr (kPositions) {
            const int shown = held - ahead;
            if (shown < needed)
                ahead -= (32 - shown) & ~7;
        }
    };
    const std::int32_t* whole = ac.fastAc.data();
    for (int k = 1; k < 64;) {
        topUp(8);
        // A short code and its value in one step, where the reported reader need not be
        // followed.
        if constexpr (!kPositions && kCoefficients) {
            const std::int32_t entry = whole[bits >> (64 - JpegHuffmanTable::kFastBits)];
            const int at = k + ((entry >> 8) & 127);
            if (at <= 63) {
                bits <<= entry & 31;
                held -= entry & 31;
                put(at, entry >> 16);
                k = at + 1;
                continue;
            }
        }
        int rs;
        if (const int entry = fast[bits >> (64 - JpegHuffmanTable::kFastBits)]) {
            bits <<= entry >> 8;
            held -= entry >> 8;
            rs = entry & 0xFF;
        } else {
            save();
            rs = decodeLongSymbol(ac);
            load();
        }
        const int r = rs >> 4;
        const int s = rs & 15;
        if (s != 0) {
            k += r;
            if (k > 63 || s > kMaxAcSize) {
                save();
                throw JpegException(k > 63 ? jpeg::kCorrupt0000 : jpeg::kCorrupt0002);
            }
            // A code leaves at least 22 bits, enough for any value.
            if constexpr (kPositions)
                topUp(s);
            if constexpr (kCoefficients)
                put(k, jpegExtend(static_cast<int>(bits >> (64 - s)), s));
            bits <<= s;
            held -= s;
            ++k;
        } else if (r == 15) {
            k += 16;
            if (k > 64) {
                save();
                throw JpegException(jpeg::kCorrupt0000);
            }
        } else if (rs == 0) {
            break;
        } else {
            save();
            throw JpegException(jpeg::kInvalidRrrr);
        }
    }
    save();
}

void JpegEntropyDecoder::restart()
{
    // With less than a byte of the data unread, every reader stands where this one does.
    if (m_strictRestarts && m_held - m_padBits >= 8)
        throw JpegException(jpeg::kRestartExpected);
    const std::size_t at = getPosition();
    if (at + 1 >= m_input.size() || m_input[at] != 0xFF || m_input[at + 1] < 0xD0 || m_input[at + 1] > 0xD7)
        throw JpegException(jpeg::kRestartExpected);
    m_position = at + 2;
    m_bits = 0;
    m_held = 0;
    m_shownHeld = 0;
    m_previousDc = {};
    m_dry = false;
    m_padBits = 0;
}

void JpegDcFirstDecoder::decodeBlock(std::int16_t* block, int scanComponent, int dcSelector, int)
{
    if (!table(dcSelector).isDefined())
        throw JpegException(jpeg::kTableNotFound);
    if (!block)
        throw NullPointerException(jpeg::kNoOutputBuffer);
    std::fill(block, block + 64, std::int16_t(0));
    block[0] = narrow(scaled(decodeDc(scanComponent, dcSelector), m_al));
}

void JpegDcRefineDecoder::decodeBlock(std::int16_t* block, int, int, int)
{
    if (!block)
        throw NullPointerException(jpeg::kNoOutputBuffer);
    if (getBits(1))
        block[0] = narrow(block[0] | (1 << m_al));
}

void JpegAcFirstDecoder::decodeBlock(std::int16_t* block, int, int, int acSelector)
{
    if (m_eobRun > 0) {
        --m_eobRun;
        return;
    }
    const JpegHuffmanTable& ac = table(4 + acSelector);
    if (!ac.isDefined())
        throw JpegException(jpeg::kTableNotFound);
    if (!block)
        throw NullPointerException(jpeg::kNoOutputBuffer);
    for (int k = m_ss; k <= m_se; ++k) {
        const int rs = decodeSymbol(ac);
        const int r = rs >> 4;
        const int s = rs & 15;
        if (s != 0) {
            k += r;
            if (k > m_se)
                throw JpegException(jpeg::kCorrupt0000);
            if (s > kMaxAcSize)
                throw JpegException(jpeg::kCorrupt0002);
            block[k] = narrow(scaled(jpegExtend(getBits(s), s), m_al));
        } else if (r == 15) {
            // Sixteen zeros; taking k exactly to the end of the band is allowed.
            k += 15;
            if (k > m_se)
                throw JpegException(jpeg::kCorrupt0000);
        } else {
            m_eobRun = (1 << r) + getBits(r) - 1;
            break;
        }
    }
}

void JpegAcFirstDecoder::restart()
{
    JpegEntropyDecoder::restart();
    m_eobRun = 0;
}

void JpegAcRefineDecoder::refineNonZero(std::int16_t& coefficient)
{
    if (getBits(1) && (coefficient & (1 << m_al)) == 0)
        coefficient = narrow(coefficient >= 0 ? coefficient + (1 << m_al) : coefficient - (1 << m_al));
}

void JpegAcRefineDecoder::decodeBlock(std::int16_t* block, int, int, int acSelector)
{
    const JpegHuffmanTable& ac = table(4 + acSelector);
    if (!ac.isDefined())
        throw JpegException(jpeg::kTableNotFound);
    if (!block)
        throw NullPointerException(jpeg::kNoOutputBuffer);
    const int p1 = 1 << m_al;
    const int m1 = -p1;
    std::array<int, 64> madeNonZero{};
    int newCount = 0;
    int k = m_ss;
    try {
        if (m_eobRun == 0) {
            for (; k <= m_se; ++k) {
                const int rs = decodeSymbol(ac);
                int r = rs >> 4;
                int s = rs & 15;
                if (s != 0) {
                    if (s != 1)
                        throw JpegException(jpeg::kRefineSize);
                    s = getBits(1) ? p1 : m1;
                } else if (r != 15) {
                    m_eobRun = (1 << r) + getBits(r);
                    break;
                }
                // Corrects the coefficients already non-zero and skips r of the zero ones.
                do {
                    std::int16_t& c = block[k];
                    if (c != 0) {
                        refineNonZero(c);
                    } else if (--r < 0) {
                        break;
                    }
                    ++k;
                } while (k <= m_se);
                if (s != 0) {
                    if (k > m_se)
                        throw JpegException(jpeg::kCorrupt0000);
                    block[k] = narrow(s);
                    madeNonZero[newCount++] = k;
                }
            }
        }
        if (m_eobRun > 0) {
            for (; k <= m_se; ++k)
                if (block[k] != 0)
                    refineNonZero(block[k]);
            --m_eobRun;
        }
    } catch (...) {
        for (int i = 0; i < newCount; ++i)
            block[madeNonZero[i]] = 0;
        throw;
    }
}

void JpegAcRefineDecoder::restart()
{
    JpegEntropyDecoder::restart();
    m_eobRun = 0;
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::JpegException>;
template class olv::ClassRecord<olv::binformats::JpegEntropyDecoder>;
template class olv::ClassRecord<olv::binformats::JpegDcFirstDecoder>;
template class olv::ClassRecord<olv::binformats::JpegDcRefineDecoder>;
template class olv::ClassRecord<olv::binformats::JpegAcFirstDecoder>;
template class olv::ClassRecord<olv::binformats::JpegAcRefineDecoder>;
