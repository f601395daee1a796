/*
 * Keeps the ordered list of unit numbers that make up one chain and turns an index in that list
 * into a file offset or a byte pointer. Linking, allocating and freeing are left to the StgFat
 * table, while the bytes come from the ObjectStg that owns the table. Any append may move the
 * file's bytes, so pointers have to be fetched again after one.
 */
#include "archives/StgSectorChain.h"

#include "archives/ObjectStg.h"

#include "platform/runtime/ObjectByteArray.h"

#include <cstring>

namespace olv::archives {

std::int32_t StgSectorChain::appendUnit()
{
    // An empty chain has no last unit to link from, so its first unit is allocated on its own;
    // later ones are linked behind the current last.
    const std::int32_t unit = m_units.empty() ? m_table->allocate(-1) : m_table->extendChain(m_units.back());
    if (unit < 0)
        throw IOException(
            String::format("compound file: the chain that ends at unit %d is damaged", m_units.back()));
    m_units.push_back(unit);
    return unit;
}

std::int64_t StgSectorChain::getUnitOffset(int i) const
{
    if (i < 0 || i >= getLength())
        return -1;
    return m_table->getUnitOffset(m_units[static_cast<std::size_t>(i)]);
}

const std::uint8_t* StgSectorChain::getUnitData(int i, bool append)
{
    if (i < 0 || i > getLength() || (i == getLength() && !append))
        return nullptr;
    // The call is virtual: for a StgStream it also records the first unit in the directory entry.
    // Afterwards i lies inside the chain, so the offset below is valid.
    if (i == getLength())
        appendUnit();
    return m_table->getOwner().bytesAt(getUnitOffset(i), m_table->getUnitSize(), "unit");
}

std::uint8_t* StgSectorChain::getWritableUnit(int i)
{
    if (i < 0 || i > getLength())
        throw IndexOutOfBoundsException(String::format("unit %d of a chain of %d", i, getLength()));
    if (i == getLength())
        appendUnit();
    return m_table->getOwner().writableBytesAt(getUnitOffset(i), m_table->getUnitSize());
}

std::int64_t StgSectorChain::getCapacity() const
{
    // A default-constructed chain has no table and so holds 0 bytes.
    return static_cast<std::int64_t>(m_units.size()) * (m_table ? m_table->getUnitSize() : 0);
}

void StgSectorChain::copyFrom(StgSectorChain& source, std::int64_t size)
{
    const int unit = m_table->getUnitSize();
    const int sourceUnit = source.getTable()->getUnitSize();
    if (sourceUnit < unit || sourceUnit % unit != 0)
        throw IllegalArgumentException("copyFrom: units of the source are smaller than this chain's");
    // Rounded up to whole units of this chain: 100 bytes in 64-byte units need 2. The check below
    // runs before the first append, so a source that is too short leaves this chain unchanged.
    const std::int64_t needed = (size + unit - 1) / unit;
    if (needed > source.getCapacity() / unit)
        throw IOException("copyFrom: the source chain holds fewer bytes than asked for");
    ObjectStg& stg = m_table->getOwner();
    // With 512-byte source units and 64-byte target units the ratio is 8, so target unit 9 is read
    // from source unit 1 at offset 64.
    const int ratio = sourceUnit / unit;
    for (std::int64_t j = 0; j < needed; ++j) {
        // The target first: appending may grow the file and move its bytes.
        std::uint8_t* target = getWritableUnit(getLength());
        const std::int64_t from = source.getUnitOffset(static_cast<int>(j / ratio)) + (j % ratio) * unit;
        std::memmove(target, stg.bytesAt(from, unit, "unit"), static_cast<std::size_t>(unit));
    }
}

void StgSectorChain::truncate(std::int64_t size)
{
    const int unit = m_table->getUnitSize();
    // With 512-byte units, 1536 bytes keep 3 units and 1537 keep 4. The directory entry is not
    // touched here; a caller that empties a stream resets its fields itself.
    const std::size_t keep = size <= 0 ? 0 : static_cast<std::size_t>((size - 1) / unit + 1);
    if (keep >= m_units.size())
        return;
    // The table needs the full list to know which units to release, so the list is shortened only
    // afterwards.
    m_table->freeUnits(m_units, keep);
    m_units.resize(keep);
}

Ref<VectorObject> StgSectorChain::getChildren()
{
    auto children = make<VectorObject>();
    if (!m_table)
        return children;
    ObjectStg& stg = m_table->getOwner();
    const int unit = m_table->getUnitSize();
    // Views over a copy: the file's bytes move when it grows while the views are shown.
    auto copy = newByteArrayStream(getLength() * unit);
    for (int i = 0; i < getLength(); ++i)
        copy->write(stg.bytesAt(getUnitOffset(i), unit, "unit"), unit);
    // The pointers lead into the copy, so it has to live as long as the views and is handed to
    // each of them. The address given to a view is still the unit's offset in the file.
    for (int i = 0; i < getLength(); ++i)
        children->add(make<ObjectBinaryVector>(
            String::format("%s %d", unit == stg.getSectorSize() ? "Sector" : "Mini sector",
                           m_units[static_cast<std::size_t>(i)]),
            copy->getData() + static_cast<std::ptrdiff_t>(i) * unit,
            static_cast<std::uint32_t>(getUnitOffset(i)), static_cast<std::uint32_t>(unit),
            Ref<Interface>(static_cast<IByteArray*>(copy.get()))));
    return children;
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::StgSectorChain>;
