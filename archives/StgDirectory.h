// The directory of a compound file: the chain of 128-byte entries that name every storage
// and stream, with a table from entry index to the entry's place in the data.
#pragma once

#include "archives/StgSectorChain.h"

namespace olv::archives {

class StgDirectory : public Extends<StgDirectory, StgSectorChain> {
public:
    static constexpr const char* s_className = "StgDirectory";

    StgDirectory() = default;
    explicit StgDirectory(Ref<StgFat> fat) : Extends(std::move(fat)) {}

    // Data offset of entry i's bytes, 0 when it is unused or outside the table. Offsets, not
    // addresses, so that the table survives a move of the data.
    std::int64_t getEntry(int i) const;
    int getEntryCount() const { return static_cast<int>(m_offsets.size()); }
    // Entries that one directory sector holds.
    int getEntriesPerSector() const;
    // Index of a fresh entry: the lowest free one, else a new one at the end (adding and
    // clearing a directory sector when needed).
    int allocEntry();
    // Gives an entry that was allocated and never linked back to the free list.
    void releaseEntry(int i);
    // Rebuilds the free list from the table.
    void buildFreeList();
    // Records every used entry (name_length not 0) of the chain; EFormat for an entry whose
    // name_length is larger than the name field.
    void load();

private:
    std::vector<std::uint32_t> m_offsets;
    std::vector<int> m_free;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::StgDirectory>;
