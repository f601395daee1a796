// A growable array of int kept as an ascending set without duplicates: the jump targets of
// bytecode, and the branch and table targets of executable analysis.
#pragma once

#include <vector>

namespace olv {

class IntArray {
public:
    int size() const { return static_cast<int>(m_values.size()); }
    bool isEmpty() const { return m_values.empty(); }
    int get(int index) const { return m_values.at(static_cast<std::size_t>(index)); }
    const std::vector<int>& values() const { return m_values; }

    // The index of the value; else the one's complement of the index it would be inserted at
    // (-1 for an empty array).
    int binarySearch(int value) const;
    // Inserts the value at its place unless it is there; answers its index.
    int addSorted(int value);

private:
    std::vector<int> m_values;
};

} // namespace olv
