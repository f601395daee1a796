/*
 * Keeps ascending inclusive ranges in one vector and bisects them by their upper ends. Adding
 * folds all overlapping ranges into one entry, so an index from findRange holds only until the set
 * changes.
 */
#include "platform/runtime/IntegerSet.h"

#include <algorithm>

namespace olv {

void IntegerSet::addRange(std::uint32_t first, std::uint32_t last)
{
    if (last < first)
        return;
    // The first range that ends at or after `first` may overlap; merge every one that does.
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                               [](const Range& r, std::uint32_t v) { return r.last < v; });
    // Adding 2..6 to {1..3, 5..8} absorbs both and leaves 1..8. Ranges that merely touch, such as
    // 1..3 and 4..6, stay separate.
    auto end = it;
    while (end != m_ranges.end() && end->first <= last) {
        first = std::min(first, end->first);
        last = std::max(last, end->last);
        ++end;
    }
    it = m_ranges.erase(it, end);
    m_ranges.insert(it, Range{first, last});
}

bool IntegerSet::getRange(int index, std::uint32_t& first, std::uint32_t& last) const
{
    if (index < 0 || index >= getRangeCount())
        return false;
    first = m_ranges[static_cast<std::size_t>(index)].first;
    last = m_ranges[static_cast<std::size_t>(index)].last;
    return true;
}

int IntegerSet::findRange(std::uint32_t value) const
{
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), value,
                               [](const Range& r, std::uint32_t v) { return r.last < v; });
    // The range found is the first to end at or after the value; a value in the gap before it
    // belongs to none.
    if (it == m_ranges.end() || it->first > value)
        return -1;
    return static_cast<int>(it - m_ranges.begin());
}

void IntegerSet::removeRangeIndex(int index)
{
    if (index >= 0 && index < getRangeCount())
        m_ranges.erase(m_ranges.begin() + index);
}

} // namespace olv
