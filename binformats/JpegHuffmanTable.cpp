/*
 * Turns the code counts and symbols of a DHT segment into tables that resolve a Huffman code by
 * index. define() checks the counts and files the symbols by code length; build() then numbers the
 * codes canonically and derives the 8-bit lookup, the code ranges and, from those, the two prefix
 * tables. define() does not fill the lookups, so build() has to run after it before they are read.
 */
#include "binformats/JpegHuffmanTable.h"

#include "binformats/JpegEntropyDecoder.h"

namespace olv::binformats {

bool JpegHuffmanTable::define(int tableClass, std::span<const std::uint8_t, 16> counts,
                              std::span<const std::uint8_t> symbols)
{
    // Clearing first means that each early return below leaves the slot undefined.
    clear();
    // Canonical codes fit when, at every length, the codes given so far leave room: a code
    // reaching 2^L would alias a longer code or run off the lookup.
    std::uint32_t total = 0;
    std::uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        code += counts[length - 1];
        total += counts[length - 1];
        // Two codes of length 1 bring code to 2, which just fits; doubled to 4, it leaves no room,
        // so one code of length 2 makes 5 > 4 and is refused.
        if (code > (1u << length) || total > 256)
            return false;
        code <<= 1;
    }
    if (total > symbols.size())
        return false;
    // Runs on across the lengths; the check of total keeps it inside symbols, and surplus symbols
    // are ignored.
    std::size_t next = 0;
    for (int length = 1; length <= 16; ++length)
        for (int i = 0; i < counts[length - 1]; ++i)
            m_symbols[length - 1].push_back(symbols[next++]);
    m_tableClass = tableClass;
    m_defined = true;
    return true;
}

void JpegHuffmanTable::clear()
{
    for (auto& list : m_symbols)
        list.clear();
    m_defined = false;
    m_tableClass = 0;
    lookLength.fill(0);
    lookSymbol.fill(0);
    fast.fill(0);
    maxCode.fill(-1);
    minCode.fill(0);
}

void JpegHuffmanTable::build()
{
    // The loop below writes only the entries a code covers, so those of an earlier table must go
    // first.
    fast.fill(0);
    lookLength.fill(0);
    lookSymbol.fill(0);
    std::uint32_t code = 0;
    for (int length = 1; length <= 8; ++length) {
        // A code of length 3 leaves five bits free and so fills 32 entries: 101 takes 160 to 191.
        const int spread = 1 << (8 - length);
        for (int symbol : m_symbols[length - 1]) {
            // define() keeps every code below 2^length, so the entries stay inside the lookup.
            const std::uint32_t first = code * spread;
            for (int i = 0; i < spread && first + i < 256; ++i) {
                lookLength[first + i] = static_cast<std::uint8_t>(length);
                lookSymbol[first + i] = static_cast<std::uint8_t>(symbol);
            }
            ++code;
        }
        code <<= 1;
    }
    code = 0;
    for (int length = 1; length <= 16; ++length) {
        const auto count = static_cast<std::uint32_t>(m_symbols[length - 1].size());
        if (count == 0) {
            // No code is as low as -1, so the search in fastEntry() passes this length by.
            maxCode[length - 1] = -1;
        } else {
            minCode[length - 1] = static_cast<int>(code);
            maxCode[length - 1] = static_cast<int>(code + count - 1);
            code += count;
        }
        code <<= 1;
    }
    // The order matters: fastEntry() reads the lookup and ranges made above, and fastAcEntry()
    // reads the finished fast table.
    for (std::uint32_t prefix = 0; prefix < fast.size(); ++prefix)
        fast[prefix] = fastEntry(prefix);
    for (std::uint32_t prefix = 0; prefix < fastAc.size(); ++prefix)
        fastAc[prefix] = fastAcEntry(prefix);
}

std::int32_t JpegHuffmanTable::fastAcEntry(std::uint32_t prefix) const
{
    const int entry = fast[prefix];
    const int length = entry >> 8, rs = entry & 0xFF, size = rs & 15;
    if (entry == 0 || size == 0 || length + size > kFastBits)
        return kNotWhole;
    // With length 3 and rs 0x12 (run 1, size 2), the value bits are prefix >> 5 & 3; a value of 2
    // packs to 0x20105, using 5 bits.
    const int bits = static_cast<int>(prefix >> (kFastBits - length - size)) & ((1 << size) - 1);
    // The value as the 16-bit coefficient it becomes.
    const auto value = static_cast<std::int16_t>(jpegExtend(bits, size));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(value)) << 16) |
           (rs >> 4) << 8 | (length + size);
}

std::uint16_t JpegHuffmanTable::fastEntry(std::uint32_t prefix) const
{
    int code = static_cast<int>(prefix >> (kFastBits - 8));
    if (const int length = lookLength[static_cast<std::size_t>(code)])
        return static_cast<std::uint16_t>(length << 8 | lookSymbol[static_cast<std::size_t>(code)]);
    for (int length = 9; length <= kFastBits; ++length) {
        code = code * 2 + static_cast<int>((prefix >> (kFastBits - length)) & 1);
        if (code <= maxCode[length - 1]) {
            const std::vector<int>& symbols = m_symbols[length - 1];
            // Symbols are stored in code order, so the distance from the length's first code is
            // the list position.
            const int index = code - minCode[length - 1];
            if (index < 0 || index >= static_cast<int>(symbols.size()))
                return 0;
            return static_cast<std::uint16_t>(length << 8 | symbols[static_cast<std::size_t>(index)]);
        }
    }
    return 0;
}

} // namespace olv::binformats
