/*
 * Bisects a sorted vector both to find values and to place new ones, so insertion keeps it
 * ascending and free of duplicates.
 */
#include "platform/runtime/IntArray.h"

#include <algorithm>

namespace olv {

int IntArray::binarySearch(int value) const
{
    const auto it = std::lower_bound(m_values.begin(), m_values.end(), value);
    const int index = static_cast<int>(it - m_values.begin());
    // In {2, 5}, looking up 4 gives ~1, which is -2.
    return it != m_values.end() && *it == value ? index : ~index;
}

int IntArray::addSorted(int value)
{
    const int found = binarySearch(value);
    if (found >= 0)
        return found;
    const int index = ~found;
    m_values.insert(m_values.begin() + index, value);
    return index;
}

} // namespace olv
