// One chain of units (sectors or mini sectors) of a compound file, in chain order, over the
// table that links them. Streams and the directory are chains.
#pragma once

#include "archives/StgFat.h"

namespace olv::archives {

class StgSectorChain : public Extends<StgSectorChain, StgBase> {
public:
    static constexpr const char* s_className = "StgSectorChain";

    StgSectorChain() = default;
    explicit StgSectorChain(Ref<StgFat> table) : m_table(std::move(table)) {}

    // Adds a unit at the end of the chain and answers it. Throws IOException when the chain's
    // last unit is not marked as its end (a damaged file).
    virtual std::int32_t appendUnit();
    // The bytes of unit i for reading, valid until the file next grows; none when i lies
    // outside the chain. Appends a unit first when i is the chain's length and `append` is set.
    const std::uint8_t* getUnitData(int i, bool append = false);
    // The bytes of unit i for writing (appending a unit when i is the length), valid until
    // the file next grows.
    std::uint8_t* getWritableUnit(int i);
    // Data offset of unit i, -1 when i is outside the chain.
    std::int64_t getUnitOffset(int i) const;
    // Appends units to this chain and copies the first `size` bytes of the source into them.
    // The source's units must be at least as large as this chain's.
    void copyFrom(StgSectorChain& source, std::int64_t size);
    // Frees the units beyond those that `size` bytes need.
    void truncate(std::int64_t size);

    StgFat* getTable() const { return m_table.get(); }
    const std::vector<std::int32_t>& getUnits() const { return m_units; }
    std::vector<std::int32_t>& units() { return m_units; }
    int getLength() const { return static_cast<int>(m_units.size()); }
    // Bytes the chain holds.
    std::int64_t getCapacity() const;

    // One view per unit, over a copy of its bytes.
    bool hasChildren() override { return true; }
    Ref<VectorObject> getChildren() override;

protected:
    std::vector<std::int32_t> m_units;
    Ref<StgFat> m_table;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::StgSectorChain>;
