// TextIndex: an open-addressing index from texts to the small integers under which their
// owner keeps them (dictionary entries, numbers). It keeps its own packed copy of every text,
// so a look-up reads one slot and one run of bytes, never the owner's objects, and cannot be
// led astray when an owner changes or moves what it keeps. Hashes fold ASCII case, so one
// index serves exact and case-blind look-ups.
#pragma once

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
    static std::uint32_t hash(std::string_view text)
    {
        std::uint32_t h = 2166136261u;
        for (const unsigned char c : text)
            h = (h ^ (c >= 'A' && c <= 'Z' ? c + 32u : c)) * 16777619u;
        // FNV's low bits are weak; the table masks them, so mix the high ones in.
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        return h;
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
            if (slot.index < 0)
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

    // Adds a text under an index; indexes must be inserted in increasing order. Throws
    // IllegalStateException past 4 GiB of text.
    void insert(std::string_view text, std::uint32_t hash, int index);
    void clear();
    int size() const { return m_count; }

private:
    // Most texts here are short names: compared eight bytes at a time, without a call.
    static bool sameBytes(const char* a, const char* b, std::size_t n)
    {
        for (; n >= 8; a += 8, b += 8, n -= 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            if (x != y)
                return false;
        }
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
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    int m_count = 0;
    std::string m_arena;
};

} // namespace olv
