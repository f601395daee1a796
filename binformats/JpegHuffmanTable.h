// One Huffman table slot of a JPEG file: the code lengths and symbols a DHT segment defines,
// and the fast decoding form built from them (T.81 Annex C code assignment).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace olv::binformats {

class JpegHuffmanTable {
public:
    // Why a definition was refused; empty when it was taken.
    static constexpr const char* kBadTable = "Bad Huffman table";

    // Takes a table from a DHT segment: sixteen counts, then the symbols in order of code
    // length. Answers false, leaving the slot undefined, when the counts ask for more than 256
    // symbols or more codes of a length than the length can hold; the symbols must be there.
    bool define(int tableClass, std::span<const std::uint8_t, 16> counts,
                std::span<const std::uint8_t> symbols);
    void clear();
    bool isDefined() const { return m_defined; }
    const std::vector<int>& getSymbols(int length) const { return m_symbols[length - 1]; }

    // Rebuilds the code ranges and both lookups from the symbol lists.
    void build();

    // The code ranges of each length (1 to 16); maxCode is -1 for a length without codes.
    std::array<int, 16> minCode{};
    std::array<int, 16> maxCode{};
    // For every 8-bit prefix, the length and symbol of the code of at most 8 bits it begins
    // with; length 0 when there is none.
    std::array<std::uint8_t, 256> lookLength{};
    std::array<std::uint8_t, 256> lookSymbol{};
    // For every kFastBits-bit prefix, the code length (high byte) and symbol (low byte) that
    // the 8-bit lookup, then the code ranges a bit at a time, find in it; 0 where they need
    // more bits or find no code.
    static constexpr int kFastBits = 10;
    std::array<std::uint16_t, 1 << kFastBits> fast{};
    // For an AC table, the same prefixes with the coefficient where the prefix holds its value
    // bits too: the bits to use (code and value) in bits 0 to 4, the zero run in bits 8 to 14,
    // the value in the upper half; elsewhere kNotWhole, a run that no block has room for.
    static constexpr std::int32_t kNotWhole = 127 << 8;
    std::array<std::int32_t, 1 << kFastBits> fastAc{};

private:
    // The fast lookup's entry for one prefix.
    std::uint16_t fastEntry(std::uint32_t prefix) const;
    std::int32_t fastAcEntry(std::uint32_t prefix) const;
    int m_tableClass = 0;
    bool m_defined = false;
    std::array<std::vector<int>, 16> m_symbols;
};

} // namespace olv::binformats
