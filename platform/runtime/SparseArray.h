// SparseArray: counts by index where most indexes hold nothing, kept in index order.
#pragma once

#include <map>

namespace olv {

class SparseArray {
public:
    long get(int index) const
    {
        auto it = m_entries.find(index);
        return it == m_entries.end() ? 0 : it->second;
    }
    // Setting 0 removes the entry.
    void set(int index, long value)
    {
        if (value == 0)
            m_entries.erase(index);
        else
            m_entries[index] = value;
    }
    void add(int index, long value) { set(index, get(index) + value); }
    int getCount() const { return static_cast<int>(m_entries.size()); }
    // The indexes that hold a value, in ascending order, with their values.
    const std::map<int, long>& entries() const { return m_entries; }

private:
    std::map<int, long> m_entries;
};

} // namespace olv
