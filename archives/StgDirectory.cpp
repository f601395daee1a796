/*
 * Keeps the table that turns a directory entry's index into the offset of its 128 bytes, and hands
 * out and takes back entries. load walks the directory's sector chain, records the used entries
 * and ends by building the free list; allocEntry and releaseEntry then change table and list
 * together. An offset of 0 marks an unused index, and the free list is kept in descending order so
 * that its last element is the lowest.
 */
#include "archives/StgDirectory.h"

#include "archives/ObjectStg.h"
#include "archives/StgLayout.h"

#include <algorithm>
#include <cstring>

namespace olv::archives {

using namespace stg;

std::int64_t StgDirectory::getEntry(int i) const
{
    if (i < 0 || i >= getEntryCount())
        return 0;
    return m_offsets[static_cast<std::size_t>(i)];
}

int StgDirectory::getEntriesPerSector() const
{
    return m_table->getSectorSize() / kEntrySize;
}

int StgDirectory::allocEntry()
{
    const bool reuse = !m_free.empty();
    const int index = reuse ? m_free.back() : getEntryCount();
    const int perSector = getEntriesPerSector();
    // With 512-byte sectors, 4 entries each, index 5 lies in sector 1 of the chain at slot 1, 128
    // bytes in.
    const int position = index / perSector;
    const int slot = index % perSector;
    if (position == getLength()) {
        // Every entry of a new directory sector starts unused, whatever the sector held.
        std::uint8_t* p = getWritableUnit(position);
        std::memset(p, 0, static_cast<std::size_t>(m_table->getSectorSize()));
    }
    // Table and free list change only once the offset is known, so a throw here leaves both as
    // they were.
    const std::int64_t offset = getUnitOffset(position);
    if (offset < 0)
        throw IllegalStateException(
            String::format("directory entry %d lies beyond the directory chain", index));
    if (reuse)
        m_free.pop_back();
    else
        m_offsets.push_back(0);
    m_offsets[static_cast<std::size_t>(index)] = static_cast<std::uint32_t>(offset + slot * kEntrySize);
    return index;
}

void StgDirectory::releaseEntry(int i)
{
    if (i < 0 || i >= getEntryCount())
        return;
    m_offsets[static_cast<std::size_t>(i)] = 0;
    m_free.push_back(i);
    // The lowest free index stays the next one taken.
    std::sort(m_free.begin(), m_free.end(), std::greater<>());
}

void StgDirectory::buildFreeList()
{
    m_free.clear();
    for (int i = getEntryCount() - 1; i >= 0; --i)
        if (m_offsets[static_cast<std::size_t>(i)] == 0)
            m_free.push_back(i);
}

void StgDirectory::load()
{
    ObjectStg& stg = m_table->getOwner();
    const int perSector = getEntriesPerSector();
    m_offsets.clear();
    for (int position = 0; position < getLength(); ++position) {
        const std::int64_t sector = getUnitOffset(position);
        for (int slot = 0; slot < perSector; ++slot) {
            const std::int64_t offset = sector + slot * kEntrySize;
            const std::uint8_t* e = stg.bytesAt(offset, kEntrySize, "directory entry");
            const int nameLength = loadLE16(e + kNameLength);
            if (nameLength == 0)
                continue;
            const int index = position * perSector + slot;
            if (nameLength > 2 * (kMaxNameUnits + 1))
                throw EFormat(String::format(
                    "directory entry %d: name_length %d is longer than the 64-byte name", index, nameLength));
            // The table reaches just to the last used index: with entries 0 and 3 used, 1 and 2
            // are filled with 0 and land on the free list.
            m_offsets.resize(static_cast<std::size_t>(index) + 1, 0);
            m_offsets[static_cast<std::size_t>(index)] = static_cast<std::uint32_t>(offset);
        }
    }
    buildFreeList();
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::StgDirectory>;
