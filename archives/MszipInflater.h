// The cabinet's MSZIP block decoder: each data block is a complete deflate stream (RFC 1951)
// behind the two bytes "CK", whose back-references may reach into the previous block's
// output. It decodes straight into the caller's 32,768-byte window from index 0, leaving the
// bytes there as the next block's history.
//
// A damaged block answers -1: a bad stored length, an invalid or incomplete code, block type
// 3, distance codes 30 and 31, a distance table that cannot be built, bits wanted past the
// block's compressed bytes, or output past the end of the window.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace olv::archives {

inline constexpr int kMszipWindowSize = 32768;

// One entry of a decoding table. `op`: 0 to 13 a length or distance base with that many extra
// bits, 15 end of block, 16 a literal byte, 17 to 32 a sub-table indexed with (op - 16)
// further bits at `value`, 99 an invalid code.
struct HuffmanEntry {
    std::uint8_t op = 99;
    std::uint8_t bits = 0;
    std::uint16_t value = 0;
};

// The tables of one code: the root table of `bits` index bits at entry 0, its sub-tables
// after it. Empty when every code length was 0.
struct HuffmanTable {
    std::vector<HuffmanEntry> entries;
};

inline constexpr int kHuffmanOk = 0;
inline constexpr int kHuffmanIncomplete = 1;
inline constexpr int kHuffmanOversubscribed = 2;

// Canonical decoding tables for the code lengths. Symbols below `simple` decode as literals
// (below 256) or end of block; the others as base[symbol - simple] with extra[symbol - simple]
// extra bits, and symbols past those tables as invalid. `bits` is the wished root size and
// comes back as the one used. Answers kHuffmanOk, kHuffmanIncomplete (code space left over
// while the longest length is above 1) or kHuffmanOversubscribed.
int buildHuffmanTable(std::span<const unsigned> lengths, unsigned simple, std::span<const std::uint16_t> base,
                      std::span<const std::uint16_t> extra, HuffmanTable& table, int& bits);

// Decodes one MSZIP block into the window; `produced` (when given) receives the bytes
// written. Answers the bytes of the block read, the two signature bytes included (which are
// not compared), or -1 for a damaged block.
int inflateMszipBlock(std::span<const std::uint8_t> block, std::uint8_t* window, int* produced = nullptr);

} // namespace olv::archives
