// TextIndex: an open-addressing index from texts to the small integers under which their
// owner keeps them (dictionary entries, number and comment lists). The texts stay with the
// owner; the index keeps only hashes, so it cannot dangle when an owner moves its strings.
// Hashes fold ASCII case, so one index serves exact and case-blind look-ups.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace olv {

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

    // The first index with this hash for which `same(index)` holds, or -1. Indexes with equal
    // hashes come back in the order they were inserted.
    template <class Same> int find(std::uint32_t hash, Same&& same) const
    {
        if (m_count == 0)
            return -1;
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.index < 0)
                return -1;
            if (slot.hash == hash && same(slot.index))
                return slot.index;
        }
    }

    // Adds an index; indexes must be inserted in increasing order.
    void insert(std::uint32_t hash, int index);
    void clear();
    int size() const { return m_count; }

private:
    struct Slot {
        std::uint32_t hash;
        std::int32_t index;
    };
    void place(std::uint32_t hash, int index);
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    int m_count = 0;
};

// ASCII case-blind equality, as the dictionaries' case-blind matching uses.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

} // namespace olv
