#include "binformats/JpegEntropyDecoder.h"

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

} // namespace

void JpegEntropyDecoder::setInput(std::span<const std::uint8_t> input, JpegHuffmanTable* tables)
{
    m_input = input;
    m_position = 0;
    m_bitCount = 0;
    m_bitBuffer = 0;
    m_previousDc = {};
    m_dry = false;
    m_realBits = 0;
    m_unitStartedDry = false;
    for (int i = 0; i < 8; ++i) {
        m_tables[i] = &tables[i];
        tables[i].build();
    }
}

void JpegEntropyDecoder::fillBits()
{
    while (m_bitCount < 25) {
        if (!m_dry) {
            const std::size_t size = m_input.size();
            if (m_position < size) {
                const std::uint8_t b = m_input[m_position];
                if (b != 0xFF) {
                    ++m_position;
                    m_bitBuffer = (m_bitBuffer << 8) | b;
                    m_bitCount += 8;
                    continue;
                }
                // 0xFF 0x00 is a data byte 0xFF; any other byte after 0xFF makes a marker, and
                // the reader stays on its 0xFF.
                if (m_position + 1 < size && m_input[m_position + 1] == 0x00) {
                    m_position += 2;
                    m_bitBuffer = (m_bitBuffer << 8) | 0xFF;
                    m_bitCount += 8;
                    continue;
                }
            }
            m_dry = true;
            m_realBits = m_bitCount;
        }
        // At a marker or the end of the data the bits held move to the top, zeros below.
        m_bitBuffer <<= (32 - m_bitCount);
        m_bitCount = 32;
    }
}

void JpegEntropyDecoder::startUnit()
{
    if (m_bitCount == 0 && !m_dry)
        fillBits();
    m_unitStartedDry = m_dry && m_realBits <= 0;
}

int JpegEntropyDecoder::decodeLongSymbol(const JpegHuffmanTable& table, int code)
{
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
    // A fixed size, so that the clearing is a few vector stores.
    std::memset(block, 0, 64 * sizeof(std::int16_t));
    block[0] = narrow(decodeDc(scanComponent, dcSelector));
    const JpegHuffmanTable& ac = table(4 + acSelector);
    for (int k = 1; k < 64;) {
        const int rs = decodeSymbol(ac);
        const int r = rs >> 4;
        const int s = rs & 15;
        if (s != 0) {
            k += r;
            if (k > 63)
                throw JpegException(jpeg::kCorrupt0000);
            if (s > kMaxAcSize)
                throw JpegException(jpeg::kCorrupt0002);
            block[k++] = narrow(jpegExtend(getBits(s), s));
        } else if (r == 15) {
            k += 16;
            if (k > 64)
                throw JpegException(jpeg::kCorrupt0000);
        } else if (rs == 0) {
            break;
        } else {
            throw JpegException(jpeg::kInvalidRrrr);
        }
    }
}

void JpegEntropyDecoder::restart()
{
    const std::size_t at = m_position;
    if (at + 1 >= m_input.size() || m_input[at] != 0xFF || m_input[at + 1] < 0xD0 || m_input[at + 1] > 0xD7)
        throw JpegException(jpeg::kRestartExpected);
    m_position = at + 2;
    m_bitCount = 0;
    m_bitBuffer = 0;
    m_previousDc = {};
    m_dry = false;
    m_realBits = 0;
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
