/*
 * Keeps written details of a document beside its tree, looked up by node address alone. The
 * setters for a node go through entryOf, which makes a missing entry, while the getters go through
 * find, which adds nothing and leads to an empty token, -1 or false for an unknown node. Entries
 * stay in the vector in the order they were made, and the slot table only leads to them, so it can
 * be rebuilt at any time. Entries are not taken out, so the layout holds only while the nodes it
 * was filled with live.
 */
#include "languages/xml/MarkupLayout.h"

#include <algorithm>
#include <bit>

namespace olv::languages {

// Gives the node's slot, or the free slot where it would go. The table must not be empty and must
// keep a free slot, or the search for an unknown node would not end.
std::size_t MarkupLayout::slotOf(const Object* node) const
{
    // Objects are at least 16 bytes apart: the low bits say nothing.
    const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node) >> 4);
    const std::size_t mask = m_slots.size() - 1;
    // The top bits of the product are the best mixed.
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift) & mask;
    while (m_slots[slot] != 0 && m_entries[m_slots[slot] - 1].node != node)
        slot = (slot + 1) & mask;
    return slot;
}

const MarkupLayout::Entry* MarkupLayout::find(const Object* node) const
{
    if (m_slots.empty())
        return nullptr;
    const std::uint32_t index = m_slots[slotOf(node)];
    return index == 0 ? nullptr : &m_entries[index - 1];
}

void MarkupLayout::resizeSlots(std::size_t size)
{
    m_slots.assign(size, 0);
    // Must be set before slotOf runs below. With 64 slots the shift is 58, which leaves the top
    // six bits of the product: 0 to 63.
    m_shift = 64 - std::countr_zero(m_slots.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_slots[slotOf(m_entries[i].node)] = static_cast<std::uint32_t>(i + 1);
}

void MarkupLayout::reserve(std::size_t nodes)
{
    m_entries.reserve(nodes);
    // 100 nodes ask for 200 slots and get 256; 20 nodes get the least, 64. The table is never made
    // smaller here.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(64, nodes * 2));
    if (size > m_slots.size())
        resizeSlots(size);
}

// The reference holds until another entry is added, since the vector may then move.
MarkupLayout::Entry& MarkupLayout::entryOf(const Object* node)
{
    // Kept at most half full, so that a search ends soon at a free slot.
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        resizeSlots(std::max<std::size_t>(64, m_slots.size() * 2));
    // Taken after the table has grown, because resizing would leave this reference dangling;
    // push_back below moves only the entries. With 64 slots the 32nd entry still fits (32 * 2 =
    // 64) and the 33rd doubles the table.
    std::uint32_t& index = m_slots[slotOf(node)];
    if (index == 0) {
        m_entries.push_back(Entry{});
        m_entries.back().node = node;
        index = static_cast<std::uint32_t>(m_entries.size());
    }
    return m_entries[index - 1];
}

void MarkupLayout::setBefore(const Object* node, Token blanks, int start)
{
    Entry& entry = entryOf(node);
    entry.before = blanks;
    entry.start = start;
}

Token MarkupLayout::getBefore(const Object* node) const
{
    const Entry* entry = find(node);
    return entry ? entry->before : Token();
}

int MarkupLayout::getStart(const Object* node) const
{
    const Entry* entry = find(node);
    return entry ? entry->start : -1;
}

void MarkupLayout::setEnd(const Object* node, int end)
{
    entryOf(node).end = end;
}

int MarkupLayout::getEnd(const Object* node) const
{
    const Entry* entry = find(node);
    return entry ? entry->end : -1;
}

void MarkupLayout::setEndTag(const Object* element, Token blanks, Token tag)
{
    // The flag is set even for an empty tag, so a written end tag without tokens differs from one
    // left out.
    entryOf(element).own = {blanks, tag, true};
}

bool MarkupLayout::hasEndTag(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->own.written;
}

Token MarkupLayout::getBeforeEndTag(const Object* element) const
{
    const Entry* entry = find(element);
    return entry ? entry->own.blanks : Token();
}

Token MarkupLayout::getEndTag(const Object* element) const
{
    const Entry* entry = find(element);
    return entry ? entry->own.tag : Token();
}

void MarkupLayout::setEndTagAfter(const Object* element, Token blanks, Token tag)
{
    entryOf(element).after = {blanks, tag, true};
}

bool MarkupLayout::hasEndTagAfter(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->after.written;
}

Token MarkupLayout::getBeforeEndTagAfter(const Object* element) const
{
    const Entry* entry = find(element);
    return entry ? entry->after.blanks : Token();
}

Token MarkupLayout::getEndTagAfter(const Object* element) const
{
    const Entry* entry = find(element);
    return entry ? entry->after.tag : Token();
}

void MarkupLayout::setSelfClosed(const Object* element)
{
    entryOf(element).selfClosed = true;
}

bool MarkupLayout::isSelfClosed(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->selfClosed;
}

void MarkupLayout::setCutTag(const Object* element, int end)
{
    Entry& entry = entryOf(element);
    entry.cutTag = true;
    // The same field setEnd and setSection write: the last of these calls decides what getEnd
    // gives.
    entry.end = end;
}

bool MarkupLayout::isCutTag(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->cutTag;
}

void MarkupLayout::setSection(const Object* element, int headEnd)
{
    Entry& entry = entryOf(element);
    entry.section = true;
    entry.end = headEnd;
}

bool MarkupLayout::isSection(const Object* element) const
{
    const Entry* entry = find(element);
    return entry && entry->section;
}

void MarkupLayout::addHidden(const Object* container, Hidden hidden)
{
    // Kept apart from the entries: a container with hidden declarations alone has no entry.
    m_hidden[container].push_back(hidden);
}

const std::vector<MarkupLayout::Hidden>* MarkupLayout::getHidden(const Object* container) const
{
    const auto it = m_hidden.find(container);
    return it == m_hidden.end() ? nullptr : &it->second;
}

} // namespace olv::languages
