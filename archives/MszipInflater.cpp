/*
 * Decodes MSZIP blocks, each a deflate stream, into a window the caller keeps between calls.
 * inflateMszipBlock sets up an InflateState and runs inflateBlock until a block marked last;
 * stored data is copied, while fixed and dynamic blocks get their tables from buildHuffmanTable
 * and share inflateCodes. The state carries the bit buffer, the count of used bits and the output
 * position through all of them. Blocks must be decoded in order into the same window, as distances
 * may reach into the bytes left there, and a damaged block can leave it partly overwritten.
 */
#include "archives/MszipInflater.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace olv::archives {

namespace {

// RFC 1951, 3.2.5: length codes 257 to 285, then the two codes that never occur.
constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27, 31,
                                         35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
// The 99 of the last two codes becomes their entry's `op`, which decode treats as invalid.
constexpr std::uint16_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2, 2,
                                          3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
// Distance codes 0 to 29; 30 and 31 lie past these tables and decode as invalid.
constexpr std::uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                           33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint16_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// A dynamic block sends the lengths of its code length code in this order, so that the ones at the
// end can be left out and stay 0.
constexpr std::uint8_t kCodeLengthOrder[] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                             11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr int kMaxCodeLength = 15;
constexpr int kOk = 0;
constexpr int kDamaged = 1;

struct InflateState {
    const std::uint8_t* in = nullptr;
    const std::uint8_t* end = nullptr;
    // Bits not yet used, least significant first; the bits above `bitCount` are always 0.
    std::uint64_t bitBuffer = 0;
    unsigned bitCount = 0;
    // Bits used so far, against the block's compressed bits: past the block's last byte the
    // buffer is filled with zeros so a table lookup may look ahead, but using them is damage.
    std::uint64_t usedBits = 0;
    std::uint64_t limitBits = 0;
    std::uint8_t* window = nullptr;
    unsigned position = 0;
    bool last = false;
    // Holds 288 literal and 32 distance lengths, the most inflateDynamicBlock lets through.
    std::array<unsigned, 320> lengths{};

    bool overrun() const { return usedBits > limitBits; }

    void need(unsigned n)
    {
        while (bitCount < n) {
            if (in < end)
                bitBuffer |= std::uint64_t(*in++) << bitCount;
            // Counts up even when no byte is left, which is how the zero padding comes in; only
            // drop adds to `usedBits`, so looking ahead costs nothing.
            bitCount += 8;
        }
    }
    void drop(unsigned n)
    {
        bitBuffer >>= n;
        bitCount -= n;
        usedBits += n;
    }
    unsigned take(unsigned n)
    {
        need(n);
        // For n = 0 the mask is 0 and so is the answer, which lets inflateCodes call this for
        // bases without extra bits.
        const auto value = static_cast<unsigned>(bitBuffer & ((1u << n) - 1));
        drop(n);
        return value;
    }
    // The next code's entry (never a sub-table link), its bits used; none for an invalid code
    // or an empty table.
    const HuffmanEntry* decode(const HuffmanTable& table, int bits)
    {
        if (table.entries.empty())
            return nullptr;
        need(static_cast<unsigned>(bits));
        const HuffmanEntry* e = &table.entries[bitBuffer & ((1u << bits) - 1)];
        // A link to a sub-table. With 9 root bits and op 18, the 9 bits are used up and the next 2
        // choose one of the four entries from `value` on.
        if (e->op > 16 && e->op != 99) {
            drop(e->bits);
            const unsigned sub = e->op - 16u;
            need(sub);
            e = &table.entries[e->value + (bitBuffer & ((1u << sub) - 1))];
        }
        if (e->op == 99 || e->op > 16)
            return nullptr;
        drop(e->bits);
        return e;
    }
};

// Makes the entry for a symbol without its bit count, which buildHuffmanTable fills in. With
// `simple` 257, symbol 265 has index 8 and gives base 11 with 1 extra bit, so lengths 11 and 12. A
// symbol past the tables keeps the default op 99.
HuffmanEntry entryFor(unsigned symbol, unsigned simple, std::span<const std::uint16_t> base,
                      std::span<const std::uint16_t> extra)
{
    HuffmanEntry e;
    if (symbol < simple) {
        e.op = symbol < 256 ? 16 : 15;
        e.value = static_cast<std::uint16_t>(symbol);
    } else if (symbol - simple < base.size() && symbol - simple < extra.size()) {
        e.op = static_cast<std::uint8_t>(extra[symbol - simple]);
        e.value = base[symbol - simple];
    }
    return e;
}

// The tables of fixed blocks, which are the same for each such block. The literal code fills its
// space exactly: after 24 codes of 7 bits 104 places remain, after 152 of 8 bits 56, and the 112
// of 9 bits take 112 of 112. With 7 root bits, the 9-bit codes go through sub-tables.
struct FixedTables {
    HuffmanTable literals;
    HuffmanTable distances;
    int literalBits = 7;
    int distanceBits = 5;
    FixedTables()
    {
        std::array<unsigned, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8u);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9u);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7u);
        std::fill(lengths.begin() + 280, lengths.end(), 8u);
        buildHuffmanTable(lengths, 257, kLengthBase, kLengthExtra, literals, literalBits);
        // Thirty codes of five bits leave code space over: an incomplete code, accepted.
        const std::array<unsigned, 30> distance = [] {
            std::array<unsigned, 30> d{};
            d.fill(5);
            return d;
        }();
        buildHuffmanTable(distance, 0, kDistanceBase, kDistanceExtra, distances, distanceBits);
    }
};

const FixedTables& fixedTables()
{
    // Built on first use and shared afterwards; the language makes this initialisation happen once
    // even with several threads.
    static const FixedTables tables;
    return tables;
}

int inflateCodes(InflateState& s, const HuffmanTable& literals, int literalBits,
                 const HuffmanTable& distances, int distanceBits)
{
    std::uint8_t* const window = s.window;
    for (;;) {
        const HuffmanEntry* e = s.decode(literals, literalBits);
        // Tested for each symbol, because past the input the padding would go on decoding as if it
        // were data.
        if (!e || s.overrun())
            return kDamaged;
        if (e->op == 16) {
            if (s.position >= kMszipWindowSize)
                return kDamaged;
            window[s.position++] = static_cast<std::uint8_t>(e->value);
            continue;
        }
        if (e->op == 15)
            return kOk;
        unsigned length = e->value + s.take(e->op);
        const HuffmanEntry* d = s.decode(distances, distanceBits);
        if (!d)
            return kDamaged;
        const unsigned distance = d->value + s.take(d->op);
        // Has to precede the copy: it keeps `position` within the window, so the subtraction for
        // `run` below cannot wrap round.
        if (s.overrun() || s.position + length > kMszipWindowSize)
            return kDamaged;
        // A distance reaching before index 0 continues at the window's end: the previous
        // block's output.
        unsigned from = (s.position - distance) & (kMszipWindowSize - 1);
        while (length > 0) {
            // Each run stops where source or target meets the window's end. At position 10 with
            // distance 30 and length 25, `from` is 32748: 20 bytes are copied up to the end, then
            // 5 more from index 0. A distance of 32768 gives `from` equal to `position` and keeps
            // the old bytes there.
            const unsigned run = std::min(length, kMszipWindowSize - std::max(from, s.position));
            std::uint8_t* to = window + s.position;
            const std::uint8_t* src = window + from;
            // memcpy is allowed only for ranges that do not overlap. Otherwise the bytes must go
            // one by one in rising order, since a copy may read what it has just written: distance
            // 1 and length 4 repeat the last byte four times.
            if (from + run <= s.position || from >= s.position + run)
                std::memcpy(to, src, run);
            else
                for (unsigned i = 0; i < run; ++i)
                    to[i] = src[i];
            s.position += run;
            from = (from + run) & (kMszipWindowSize - 1);
            length -= run;
        }
    }
}

int inflateStoredBlock(InflateState& s)
{
    // The buffer is filled by whole bytes, so the remainder modulo 8 is what is left of the
    // current byte. After the 3 header bits of a first block, 5 bits are skipped.
    s.drop(s.bitCount & 7);
    const unsigned length = s.take(16);
    const unsigned complement = s.take(16);
    if ((length ^ 0xFFFFu) != complement || s.overrun() || s.position + length > kMszipWindowSize)
        return kDamaged;
    unsigned left = length;
    // Look-ahead may have moved data bytes into the buffer already; they come first in the output.
    // If any are still wanted afterwards the buffer is empty, and the rest can be copied straight
    // from `in`.
    for (; left > 0 && s.bitCount >= 8; --left) {
        s.window[s.position++] = static_cast<std::uint8_t>(s.bitBuffer);
        s.drop(8);
    }
    if (s.overrun() || left > static_cast<std::size_t>(s.end - s.in))
        return kDamaged;
    std::memcpy(s.window + s.position, s.in, left);
    s.in += left;
    s.position += left;
    // The copy went past drop, so its bits are counted here; the overrun test and the final byte
    // count depend on it.
    s.usedBits += std::uint64_t(left) * 8;
    return kOk;
}

int inflateFixedBlock(InflateState& s)
{
    const FixedTables& fixed = fixedTables();
    return inflateCodes(s, fixed.literals, fixed.literalBits, fixed.distances, fixed.distanceBits);
}

int inflateDynamicBlock(InflateState& s)
{
    const unsigned literalCount = s.take(5) + 257;
    const unsigned distanceCount = s.take(5) + 1;
    const unsigned codeLengthCount = s.take(4) + 4;
    // Keeps the sum of both counts within the 320 places of `lengths`.
    if (literalCount > 288 || distanceCount > 32)
        return kDamaged;
    std::array<unsigned, 19> codeLengths{};
    for (unsigned i = 0; i < codeLengthCount; ++i)
        codeLengths[kCodeLengthOrder[i]] = s.take(3);
    HuffmanTable codeLengthTable;
    int codeLengthBits = 7;
    // Any result other than kHuffmanOk ends the block, so an incomplete code is refused here,
    // unlike for distances below.
    if (int result = buildHuffmanTable(codeLengths, 19, {}, {}, codeLengthTable, codeLengthBits))
        return result;

    const unsigned total = literalCount + distanceCount;
    unsigned previous = 0;
    // Literal and distance lengths form one sequence, and a repeat may run across the border
    // between them; they are split only once all are read.
    for (unsigned i = 0; i < total;) {
        const HuffmanEntry* e = s.decode(codeLengthTable, codeLengthBits);
        if (!e || s.overrun())
            return kDamaged;
        const unsigned symbol = e->value;
        if (symbol < 16) {
            s.lengths[i++] = previous = symbol;
            continue;
        }
        unsigned repeat = 0;
        unsigned value = 0;
        // Symbol 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives
        // 11 to 138 zeros.
        if (symbol == 16) {
            repeat = 3 + s.take(2);
            value = previous;
        } else if (symbol == 17) {
            repeat = 3 + s.take(3);
        } else {
            repeat = 11 + s.take(7);
        }
        if (i + repeat > total)
            return kDamaged;
        std::fill_n(s.lengths.begin() + i, repeat, value);
        i += repeat;
        // After a run of zeros a following symbol 16 repeats 0, not the last length before the
        // run.
        previous = value;
    }

    const std::span<const unsigned> lengths(s.lengths.data(), total);
    HuffmanTable literals;
    int literalBits = 9;
    if (int result = buildHuffmanTable(lengths.first(literalCount), 257, kLengthBase, kLengthExtra, literals,
                                       literalBits))
        return result;
    // An incomplete distance code is accepted (a block with one distance code has one); one
    // that cannot be built is not.
    HuffmanTable distances;
    int distanceBits = 6;
    if (buildHuffmanTable(lengths.subspan(literalCount), 0, kDistanceBase, kDistanceExtra, distances,
                          distanceBits) == kHuffmanOversubscribed)
        return kDamaged;
    return inflateCodes(s, literals, literalBits, distances, distanceBits) == kOk ? kOk : kDamaged;
}

int inflateBlock(InflateState& s)
{
    s.last = s.take(1) != 0;
    switch (s.take(2)) {
    case 0:
        return inflateStoredBlock(s);
    case 1:
        return inflateFixedBlock(s);
    case 2:
        return inflateDynamicBlock(s);
    default:
        // Block type 3 does not exist; the caller treats any value but kOk as damage.
        return 2;
    }
}

} // namespace

int buildHuffmanTable(std::span<const unsigned> lengths, unsigned simple, std::span<const std::uint16_t> base,
                      std::span<const std::uint16_t> extra, HuffmanTable& table, int& bits)
{
    table.entries.clear();
    std::array<unsigned, kMaxCodeLength + 1> count{};
    for (unsigned length : lengths) {
        if (length > kMaxCodeLength)
            return kHuffmanOversubscribed;
        ++count[length];
    }
    int longest = kMaxCodeLength;
    while (longest > 0 && count[longest] == 0)
        --longest;
    // No symbol has a code. The table stays empty and decode answers none, so a block without
    // distance codes is fine until it uses one.
    if (longest == 0) {
        bits = 0;
        return kHuffmanOk;
    }
    int shortest = 1;
    while (count[shortest] == 0)
        ++shortest;
    // A root smaller than the shortest code or larger than the longest would gain nothing. Wishing
    // for 9 with lengths from 2 to 5 gives 5.
    const int root = std::clamp(bits, shortest, longest);
    bits = root;

    // `left` is the number of codes of the current length still free: it doubles with each bit and
    // loses the codes given out. Below 0, more codes are asked for than exist.
    int left = 1;
    for (int length = 1; length <= longest; ++length) {
        left = (left << 1) - static_cast<int>(count[length]);
        if (left < 0)
            return kHuffmanOversubscribed;
    }

    // The symbols in code order: by length, then by symbol.
    std::array<unsigned, kMaxCodeLength + 2> offsets{};
    for (int length = 1; length <= kMaxCodeLength; ++length)
        offsets[length + 1] = offsets[length] + count[length];
    std::vector<std::uint16_t> sorted(offsets[kMaxCodeLength + 1]);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0)
            sorted[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);

    // Codes of up to `root` bits fill the root table, replicated over the index bits they do
    // not use; longer ones go to sub-tables sized to cover the following lengths while code
    // space remains (as zlib's inftrees does).
    table.entries.assign(std::size_t(1) << root, HuffmanEntry{});
    const unsigned mask = (1u << root) - 1;
    unsigned code = 0; // bit-reversed, as the bits arrive
    // No masked code can have this value, so the first code longer than the root opens a
    // sub-table.
    unsigned low = ~0u;
    std::size_t next = 0;
    int current = root;
    for (std::uint16_t symbol : sorted) {
        const int length = static_cast<int>(lengths[symbol]);
        const bool inSub = length > root;
        if (inSub && (code & mask) != low) {
            current = length - root;
            int space = 1 << current;
            // Widens the sub-table while shorter codes leave room in it. With 9 root bits, one
            // code of 10 bits and two of 11, the space goes from 2 to 1, doubles to 2, and 4
            // entries result. `count` holds only codes not yet placed, thanks to the decrement at
            // the loop's end.
            while (current + root < longest) {
                space -= static_cast<int>(count[current + root]);
                if (space <= 0)
                    break;
                ++current;
                space <<= 1;
            }
            next = table.entries.size();
            table.entries.resize(next + (std::size_t(1) << current));
            low = code & mask;
            table.entries[low] = {static_cast<std::uint8_t>(16 + current), static_cast<std::uint8_t>(root),
                                  static_cast<std::uint16_t>(next)};
        }
        const int drop = inSub ? root : 0;
        HuffmanEntry here = entryFor(symbol, simple, base, extra);
        here.bits = static_cast<std::uint8_t>(length - drop);
        const std::size_t start = inSub ? next : 0;
        const unsigned size = 1u << (inSub ? current : root);
        // A code shorter than the index appears at each index that ends in its bits: one of 3 bits
        // fills every eighth entry of the table.
        for (unsigned at = code >> drop; at < size; at += 1u << (length - drop))
            table.entries[start + at] = here;

        // Adds one to a code whose bits are stored in reverse, carrying from its highest bit
        // downwards. For 3 bits the values run 0, 4, 2, 6. A longer next code needs no shift, as
        // its new bits are zeros at the top.
        unsigned step = 1u << (length - 1);
        while (code & step)
            step >>= 1;
        code = step ? (code & (step - 1)) + step : 0;
        --count[length];
    }
    // A single code of one bit leaves space over but still counts as complete.
    return left > 0 && longest != 1 ? kHuffmanIncomplete : kHuffmanOk;
}

int inflateMszipBlock(std::span<const std::uint8_t> block, std::uint8_t* window, int* produced)
{
    if (produced)
        *produced = 0;
    if (block.size() < 2)
        return -1;
    InflateState s;
    s.in = block.data() + 2;
    s.end = block.data() + block.size();
    s.limitBits = std::uint64_t(block.size() - 2) * 8;
    s.window = window;
    do {
        // The second test catches blocks that used padding bits without noticing it themselves.
        if (inflateBlock(s) != kOk || s.overrun())
            return -1;
    } while (!s.last);
    if (produced)
        *produced = static_cast<int>(s.position);
    // A byte used in part counts as read: 17 bits make 3 bytes, and 5 with the signature.
    return static_cast<int>(2 + (s.usedBits + 7) / 8);
}

} // namespace olv::archives
