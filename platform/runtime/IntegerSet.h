// A set of unsigned 32-bit values kept as sorted, disjoint inclusive ranges: the address ranges
// of an image's sections and tables, and the branch-target offsets of a function. Overlapping
// ranges merge when added, so a value lies in at most one range and a look-up is a bisection.
#pragma once

#include <cstdint>
#include <vector>

namespace olv {

class IntegerSet {
public:
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t last = 0; // inclusive
    };

    // Adds [first, last]; nothing when last is below first. Ranges it overlaps merge with it.
    void addRange(std::uint32_t first, std::uint32_t last);
    void add(std::uint32_t value) { addRange(value, value); }
    int getRangeCount() const { return static_cast<int>(m_ranges.size()); }
    // The range at the index (ascending); false outside the set's ranges.
    bool getRange(int index, std::uint32_t& first, std::uint32_t& last) const;
    // The index of the range that holds the value, or -1.
    int findRange(std::uint32_t value) const;
    bool contains(std::uint32_t value) const { return findRange(value) >= 0; }
    // Takes out the range at the index; nothing outside the set's ranges. Kept unused: part of
    // the set's interface; no caller yet.
    void removeRangeIndex(int index);
    bool isEmpty() const { return m_ranges.empty(); }
    const std::vector<Range>& ranges() const { return m_ranges; }

private:
    std::vector<Range> m_ranges;
};

} // namespace olv
