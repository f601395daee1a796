// TextIndex: an open-addressing index from texts to the small integers under which their
// owner keeps them (dictionary entries, numbers). It keeps its own packed copy of every text,
// so a look-up reads one slot and one run of bytes, never the owner's objects, and cannot be
// led astray when an owner changes or moves what it keeps. Hashes fold ASCII case, so one
// index serves exact and case-blind look-ups. Indexes are 0 or more, or below -1 for what an
// owner keeps apart (-1 marks a free slot).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace olv {

// ASCII case-blind equality, as the dictionaries' case-blind matching uses.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

class TextIndex {
public:
    // Eight bytes at a time, ASCII capitals folded to small letters, the last one to eight
    // bytes as a number that is zero above them; the length is mixed in, so that the zeros
    // cannot make two texts alike.
    static std::uint32_t hash(std::string_view text)
    {
        const char* p = text.data();
        std::size_t n = text.size();
        std::uint64_t h = kMultiplier ^ n;
        for (; n > 8; p += 8, n -= 8)
            h = mix(h, foldCase(load<std::uint64_t>(p)));
        // The tail by reads that overlap, which or the same bytes into the same places.
        if (n == 8)
            h = mix(h, foldCase(load<std::uint64_t>(p)));
        else if (n >= 4)
            h = mix(h, foldCase(load<std::uint32_t>(p) | std::uint64_t{load<std::uint32_t>(p + n - 4)}
                                                             << 8 * (n - 4)));
        else if (n > 0)
            h = mix(h, foldCase(static_cast<unsigned char>(p[0]) |
                                std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 * (n / 2) |
                                std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 8 * (n - 1)));
        return finish(h);
    }
    // The same hash of a text that may be read up to seven bytes past its end (the tokenizer's
    // padded input): the tail is one read, its bytes past the text masked off.
    static std::uint32_t hashPadded(std::string_view text)
    {
        static_assert(std::endian::native == std::endian::little, "both hashes place the tail's bytes alike");
        const char* p = text.data();
        std::size_t n = text.size();
        std::uint64_t h = kMultiplier ^ n;
        if (n == 0)
            return finish(h);
        for (; n > 8; p += 8, n -= 8)
            h = mix(h, foldCase(load<std::uint64_t>(p)));
        return finish(mix(h, foldCase(load<std::uint64_t>(p) & ~std::uint64_t{0} >> (64 - 8 * n))));
    }

    // The first index inserted with this text that `accept(index)` takes, or -1. Ignoring
    // case, a text spelled exactly as asked is preferred to another spelling.
    template <class Accept>
    int find(std::string_view text, std::uint32_t hash, bool ignoreCase, Accept&& accept) const
    {
        if (m_count == 0)
            return -1;
        int inexact = -1;
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.index == kFree)
                return inexact;
            if (slot.hash != hash || slot.length != text.size())
                continue;
            const std::string_view stored(m_arena.data() + slot.offset, slot.length);
            if (sameBytes(stored.data(), text.data(), text.size())) {
                if (accept(slot.index))
                    return slot.index;
            } else if (ignoreCase && inexact < 0 && equalsIgnoreAsciiCase(stored, text) &&
                       accept(slot.index)) {
                inexact = slot.index;
            }
        }
    }
    int find(std::string_view text, std::uint32_t hash) const
    {
        return find(text, hash, false, [](int) { return true; });
    }
    // The first index inserted with exactly this text, whatever it is, or -1; then `vacant`
    // names the slot where an insert of the text would go (see insertAt).
    int findExact(std::string_view text, std::uint32_t hash, std::size_t& vacant) const
    {
        vacant = kNoSlot;
        if (m_slots.empty())
            return -1;
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.index == kFree) {
                vacant = i;
                return -1;
            }
            if (slot.hash == hash && slot.length == text.size() &&
                sameBytes(m_arena.data() + slot.offset, text.data(), text.size()))
                return slot.index;
        }
    }

    // Adds a text under an index; indexes must be inserted in increasing order. Answers where
    // the index keeps its copy (see stored). Throws IllegalStateException past 4 GiB of text.
    std::uint32_t insert(std::string_view text, std::uint32_t hash, int index);
    // The same for a text that findExact has just missed, at the slot it named, when nothing
    // was inserted since.
    std::uint32_t insertAt(std::size_t vacant, std::string_view text, std::uint32_t hash, int index);
    // Makes this index a copy of `other` in which every index i of `other` reads map(i).
    template <class Map>
    void assignMapped(const TextIndex& other, Map&& map)
    {
        *this = other;
        for (Slot& slot : m_slots)
            if (slot.index != kFree)
                slot.index = map(slot.index);
    }
    // The copy of a text inserted at `offset`, valid until the next insert or clear.
    std::string_view stored(std::uint32_t offset, std::uint32_t length) const
    {
        return {m_arena.data() + offset, length};
    }
    void clear();
    int size() const { return m_count; }
    // Room for `count` texts without growing on the way; how many there is room for.
    void reserve(std::size_t count);
    std::size_t capacity() const { return m_slots.size() / 2; }

    static constexpr std::size_t kNoSlot = SIZE_MAX;

private:
    static constexpr std::int32_t kFree = -1;
    static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;

    template <class T>
    static T load(const char* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static std::uint64_t mix(std::uint64_t h, std::uint64_t word)
    {
        return ((h << 23 | h >> 41) ^ word) * kMultiplier;
    }
    // The table masks the low bits, which a product takes from the low bits alone.
    static std::uint32_t finish(std::uint64_t h)
    {
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<std::uint32_t>(h);
    }
    // Sets bit 5 of every byte from 'A' to 'Z': the high bits of the two sums tell a byte's
    // seven low bits from 'A' up and past 'Z' (no carry crosses a byte); bytes from 0x80 stay.
    static std::uint64_t foldCase(std::uint64_t w)
    {
        const std::uint64_t low = w & 0x7F * kOnes;
        const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
        const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
        return w | (fromA & ~pastZ & ~w & 0x80 * kOnes) >> 2;
    }

    // Most texts here are short names: compared eight bytes at a time, without a call, the
    // ragged tail by reads that overlap what was compared, as the hash reads it.
    static bool sameBytes(const char* a, const char* b, std::size_t n)
    {
        if (n >= 8) {
            for (; n > 8; a += 8, b += 8, n -= 8)
                if (load<std::uint64_t>(a) != load<std::uint64_t>(b))
                    return false;
            return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
        }
        if (n >= 4)
            return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
                   load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
        for (; n > 0; ++a, ++b, --n)
            if (*a != *b)
                return false;
        return true;
    }

    struct Slot {
        std::uint32_t hash;
        std::int32_t index;
        std::uint32_t offset;
        std::uint32_t length;
    };
    void place(const Slot& slot);
    void grow();
    // To `size` slots, a power of two.
    void rehash(std::size_t size);
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    int m_count = 0;
    std::string m_arena;
};

} // namespace olv
