// The allocation layer of the compound-file engine: the FAT over the file's sectors and the
// mini FAT over the 64-byte units of the mini stream. Both find a unit's bytes, follow and
// extend chains, and take and give back free units, in the bytes of their ObjectStg.
#pragma once

#include "platform/runtime/Collections.h"

#include <cstdint>
#include <vector>

namespace olv::archives {

class ObjectStg;
class StgStream;

// Common base of the engine's tables and chains. They point into an open file's bytes and
// are never saved.
class StgBase : public Extends<StgBase, ObjectCollection> {
public:
    static constexpr const char* s_className = "StgBase";
    static constexpr bool s_persistable = false;
};

// Which chain owns each unit of a table, filled while a file is opened: a unit reached twice
// by one chain is a loop, and a unit past `limit` lies outside the data. Two streams, the
// directory or the mini FAT may share units, as some writers' chains run into each other:
// each is read along its own chain and the shared units are kept to be named. A FAT or
// FAT-extension sector is never shared. Never larger than the units the data can hold.
class StgChainCheck {
public:
    StgChainCheck(std::int64_t limit, const char* unitWord, const char* areaText);
    std::int64_t getLimit() const { return m_limit; }
    // Starts a new owner and answers its number; a table owner's units are never shared.
    int addOwner(String name, bool table = false);
    // Throws EFormat when the unit lies past the limit, when this owner reached it before, when
    // it already has an owner and either of them is a table, or when more units are shared
    // than there are.
    void claim(std::int32_t unit, int owner);
    // A unit of the owner's chain past the bytes its stream holds, where some writers' chains
    // run on into the next stream's. Marks the unit and answers true while the chain is the
    // owner's alone; answers false where it reaches a unit another chain holds (its rest is
    // that chain's, walked by it). Each unit is followed so at most once, whatever the share.
    // Throws EFormat as claim() does for a unit past the limit, a loop or a table's unit.
    bool follow(std::int32_t unit, int owner);
    bool hasShared() const { return !m_shared.empty(); }
    // "sectors 2-3 and 7 are shared by stream Root Entry and stream Big", one clause per pair
    // of owners, joined with "; "; empty when nothing is shared.
    String describeShared() const;

private:
    struct Shared {
        int first;
        int second;
        std::int32_t unit;
    };
    // Keeps a unit two chains read; throws as claim() says.
    void addShared(int slot, int owner, std::int32_t unit);
    std::int64_t m_limit;
    const char* m_unitWord;
    const char* m_areaText;
    std::vector<std::int32_t> m_owners;
    // The owner whose chain ran on through a unit past its stream's bytes.
    std::vector<std::int32_t> m_runOnOwners;
    std::vector<String> m_names;
    std::vector<bool> m_tables;
    std::vector<Shared> m_shared;
};

class StgFat : public Extends<StgFat, StgBase> {
public:
    static constexpr const char* s_className = "StgFat";

    StgFat() = default;
    StgFat(ObjectStg* owner, int sectorSize, int unitSize);

    // Offset in the data of a unit's first byte.
    virtual std::int64_t getUnitOffset(std::int32_t unit) const;
    // Sector number of FAT sector k, -1 when there is none.
    virtual std::int32_t getFatSector(int k) const;
    virtual int getFatSectorCount() const;
    // Makes room in the data for the unit.
    virtual void ensureUnit(std::int32_t unit);
    // Creates FAT sector k (the next one) and answers its sector number.
    virtual std::int32_t addFatSector(int k);

    int getSectorSize() const { return m_sectorSize; }
    int getUnitSize() const { return m_unitSize; }
    int getEntriesPerSector() const { return m_perSector; }
    ObjectStg& getOwner() const;

    // Reads the FAT sector numbers from the header and the FAT-extension sectors, claiming
    // them in the check. Throws EFormat for a count or sector the file cannot hold.
    void loadFatSectors(StgChainCheck& check);
    const std::vector<std::int32_t>& getExtensionSectors() const { return m_extensionSectors; }

    // Data offset of FAT sector k's entries, -1 when it does not exist.
    std::int64_t getFatSectorData(int k) const;
    // The entry of a unit; EFormat when no FAT sector describes it.
    std::int32_t getEntry(std::int32_t unit) const;
    void setEntry(std::int32_t unit, std::int32_t value);
    // Number of free entries of FAT sector k, built from the table on first use; creates the
    // sector when k is the count.
    int getFreeList(int k);
    // The first FAT sector with at least `min` free entries (making one past the last when
    // all are full), -1 when none.
    int findFatSectorWithFree(int min);
    // A new unit set to end of chain, taken from FAT sector hintK when it has room (hintK
    // negative: no hint), else from the lowest sector with room.
    std::int32_t allocate(int hintK);
    // A new unit linked after `last`, -1 when last is not the end of a chain.
    std::int32_t extendChain(std::int32_t last);
    // Frees the units of the chain from position `from` on; the unit before them ends it.
    void freeUnits(const std::vector<std::int32_t>& chain, std::size_t from);
    // Appends to `chain` the units reached from `start`. With a check (while opening) the
    // first `claimed` units (all when negative) are claimed and the rest followed, ending
    // where they reach another chain; without one the chain is bounded by the table's units.
    // A chain that loops, leaves the table or ends other than at end of chain throws EFormat.
    void buildChain(std::int32_t start, std::vector<std::int32_t>& chain, StgChainCheck* check,
                    const String& what, std::int64_t claimed = -1) const;

protected:
    // Units the table describes: the bound of chains built without a check.
    virtual std::int64_t getUnitLimit() const;
    // Whether a unit may never be handed out though its entry reads free (a FAT sector that
    // another program forgot to mark).
    bool isReserved(std::int32_t unit) const;

    Weak<ObjectStg> m_owner;
    int m_sectorSize = 512;
    int m_unitSize = 512;
    int m_perSector = 128;
    std::vector<std::vector<std::uint16_t>> m_freeLists;
    std::vector<bool> m_freeListBuilt;
    // No FAT sector below this one has a free entry.
    int m_firstWithFree = 0;

private:
    void addExtensionSector(std::int32_t sector);

    std::vector<std::int32_t> m_fatSectors;
    std::vector<std::int32_t> m_extensionSectors;
    std::vector<std::int32_t> m_reserved;
};

// The mini FAT: its sectors are the chain from mini_fat_start, its units the 64-byte pieces
// of the mini stream (the root entry's stream).
class StgMiniFat : public Extends<StgMiniFat, StgFat> {
public:
    static constexpr const char* s_className = "StgMiniFat";

    StgMiniFat();
    StgMiniFat(ObjectStg* owner, int sectorSize, int miniSectorSize);
    ~StgMiniFat() override;

    std::int64_t getUnitOffset(std::int32_t unit) const override;
    std::int32_t getFatSector(int k) const override;
    int getFatSectorCount() const override;
    void ensureUnit(std::int32_t unit) override;
    std::int32_t addFatSector(int k) override;

    std::vector<std::int32_t>& getChain() { return m_chain; }
    void setMiniStream(Ref<StgStream> stream);
    // Mini units the mini stream holds now.
    std::int64_t getCapacity() const;

protected:
    std::int64_t getUnitLimit() const override { return getCapacity(); }

private:
    std::vector<std::int32_t> m_chain;
    Ref<StgStream> m_miniStream;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::StgBase>;
extern template class olv::ClassRecord<olv::archives::StgFat>;
extern template class olv::ClassRecord<olv::archives::StgMiniFat>;
