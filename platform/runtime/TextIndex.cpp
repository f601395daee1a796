#include "TextIndex.h"

#include "String.h"
#include "Throwable.h"

#include <algorithm>
#include <utility>

namespace olv {

void TextIndex::place(const Slot& slot)
{
    std::size_t i = slot.hash & m_mask;
    while (m_slots[i].index != kFree)
        i = (i + 1) & m_mask;
    m_slots[i] = slot;
}

// Equal hashes must keep their insertion order (the first spelling wins a case-blind look-up).
// Along a run of filled slots an earlier entry of a hash always lies before a later one, so
// walking the old table from an empty slot, runs whole and in order, keeps that order without
// sorting.
void TextIndex::grow()
{
    rehash(std::max<std::size_t>(16, m_slots.size() * 2));
}

void TextIndex::reserve(std::size_t count)
{
    std::size_t size = std::max<std::size_t>(16, m_slots.size());
    while (size < count * 2)
        size *= 2;
    if (size > m_slots.size())
        rehash(size);
}

void TextIndex::rehash(std::size_t size)
{
    const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size, Slot{0, kFree, 0, 0}));
    m_mask = size - 1;
    const std::size_t n = old.size();
    std::size_t start = 0;
    while (start < n && old[start].index != kFree)
        ++start;
    for (std::size_t k = 0; k < n; ++k) {
        const Slot& s = old[(start + k) & (n - 1)];
        if (s.index != kFree)
            place(s);
    }
}

std::uint32_t TextIndex::insert(std::string_view text, std::uint32_t hash, int index)
{
    if (m_arena.size() + text.size() > UINT32_MAX)
        throw IllegalStateException("more than 4 GiB of indexed text");
    // Kept at most half full, so that misses (most look-ups of a keyword table) end soon.
    if (static_cast<std::size_t>(m_count + 1) * 2 > m_slots.size())
        grow();
    const Slot slot{hash, index, static_cast<std::uint32_t>(m_arena.size()),
                    static_cast<std::uint32_t>(text.size())};
    m_arena.append(text);
    place(slot);
    ++m_count;
    return slot.offset;
}

std::uint32_t TextIndex::insertAt(std::size_t vacant, std::string_view text, std::uint32_t hash, int index)
{
    if (vacant == kNoSlot || static_cast<std::size_t>(m_count + 1) * 2 > m_slots.size() ||
        m_arena.size() + text.size() > UINT32_MAX)
        return insert(text, hash, index);
    const Slot slot{hash, index, static_cast<std::uint32_t>(m_arena.size()),
                    static_cast<std::uint32_t>(text.size())};
    m_arena.append(text);
    m_slots[vacant] = slot;
    ++m_count;
    return slot.offset;
}

void TextIndex::clear()
{
    m_slots.clear();
    m_mask = 0;
    m_count = 0;
    m_arena.clear();
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace olv
