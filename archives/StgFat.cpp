/*
 * Manages the allocation tables of a compound file, in which the entry of each unit names the next
 * unit of its chain, and checks the chains read from them. loadFatSectors must run first: it finds
 * the table's own sectors and resets the free lists, which getFreeList then builds one table
 * sector at a time when asked. Allocation takes a unit from those lists, marks it as a chain's end
 * and only then is it linked. StgMiniFat reuses this for mini sectors, with its table in ordinary
 * sectors and its units inside the mini stream. StgChainCheck records which chain uses which unit,
 * to tell loops and sharing apart.
 */
#include "archives/StgFat.h"

#include "archives/ObjectStg.h"
#include "archives/StgLayout.h"
#include "archives/StgStream.h"

#include <algorithm>
#include <tuple>

namespace olv::archives {

using namespace stg;

namespace {

String describeValue(std::int32_t v)
{
    switch (v) {
    case kFree:
        return "a free entry";
    case kFatSector:
        return "a FAT sector's mark";
    case kDifatSector:
        return "a FAT-extension sector's mark";
    default:
        return String::format("the value %d", v);
    }
}

} // namespace

// A negative limit becomes 0, so that the two owner tables are empty and no unit passes the range
// test. In both tables -1 means that no chain has reached the unit.
StgChainCheck::StgChainCheck(std::int64_t limit, const char* unitWord, const char* areaText)
    : m_limit(std::max<std::int64_t>(limit, 0)), m_unitWord(unitWord), m_areaText(areaText),
      m_owners(static_cast<std::size_t>(m_limit), -1), m_runOnOwners(static_cast<std::size_t>(m_limit), -1)
{}

// The answer indexes m_names and m_tables alike. An owner marked as a table may not share a unit
// with another owner, while two that are not may.
int StgChainCheck::addOwner(String name, bool table)
{
    m_names.push_back(std::move(name));
    m_tables.push_back(table);
    return static_cast<int>(m_names.size()) - 1;
}

// Records a unit that the owner really reads. The first to claim it stays in m_owners: if owners 0
// and 1 both claim unit 7, the slot keeps 0 and the share {0, 1, 7} is noted.
void StgChainCheck::claim(std::int32_t unit, int owner)
{
    const auto index = static_cast<std::size_t>(owner);
    const String& name = m_names[index];
    if (unit < 0 || unit >= m_limit)
        throw EFormat(String::format("%s: %s %d lies past the end of the %s (%lld %ss)", name.c_str(),
                                     m_unitWord, unit, m_areaText, static_cast<long long>(m_limit),
                                     m_unitWord));
    std::int32_t& slot = m_owners[static_cast<std::size_t>(unit)];
    const std::int32_t runOn = m_runOnOwners[static_cast<std::size_t>(unit)];
    // Both tables are asked, as a chain may have claimed its first units and only followed the
    // later ones, and it can loop back into either part.
    if (slot == owner || runOn == owner)
        throw EFormat(String::format("%s: its chain loops at %s %d", name.c_str(), m_unitWord, unit));
    if (slot < 0) {
        slot = owner;
        // An earlier chain ran on through this stream's unit: both read it.
        if (runOn >= 0)
            addShared(runOn, owner, unit);
        return;
    }
    addShared(slot, owner, unit);
}

// Records a unit that lies in the chain beyond what its owner claims. False tells the caller to
// stop walking: another chain has been here already, and the rest from this unit on is that
// chain's rest.
bool StgChainCheck::follow(std::int32_t unit, int owner)
{
    const String& name = m_names[static_cast<std::size_t>(owner)];
    if (unit < 0 || unit >= m_limit)
        throw EFormat(String::format("%s: %s %d lies past the end of the %s (%lld %ss)", name.c_str(),
                                     m_unitWord, unit, m_areaText, static_cast<long long>(m_limit),
                                     m_unitWord));
    const std::int32_t slot = m_owners[static_cast<std::size_t>(unit)];
    std::int32_t& runOn = m_runOnOwners[static_cast<std::size_t>(unit)];
    if (slot == owner || runOn == owner)
        throw EFormat(String::format("%s: its chain loops at %s %d", name.c_str(), m_unitWord, unit));
    if (slot >= 0 && m_tables[static_cast<std::size_t>(slot)])
        throw EFormat(String::format("%s %d is used twice: by %s and by %s", m_unitWord, unit,
                                     m_names[static_cast<std::size_t>(slot)].c_str(), name.c_str()));
    if (slot >= 0) {
        addShared(slot, owner, unit);
        return false;
    }
    // Two chains that both merely run on through a unit are not noted as sharing it, as neither
    // has claimed it.
    if (runOn >= 0)
        return false;
    runOn = owner;
    return true;
}

void StgChainCheck::addShared(int slot, int owner, std::int32_t unit)
{
    const auto index = static_cast<std::size_t>(owner);
    const String& name = m_names[index];
    const auto first = static_cast<std::size_t>(slot);
    if (m_tables[first] || m_tables[index])
        throw EFormat(String::format("%s %d is used twice: by %s and by %s", m_unitWord, unit,
                                     m_names[first].c_str(), name.c_str()));
    // Owners claim their units one after the other: a chain that reaches an earlier one's unit
    // follows that chain's rest, which ended, so sharing cannot hide a loop. Chains that share
    // more units than there are would make opening a hostile file as slow as the product of
    // its streams and its sectors.
    if (static_cast<std::int64_t>(m_shared.size()) >= m_limit)
        throw EFormat(String::format("%s: the chains share more %ss than the %s holds", name.c_str(),
                                     m_unitWord, m_areaText));
    m_shared.push_back({slot, owner, unit});
}

// Puts the shares into words, grouped by pair of chains. With the unit word "sector", units 4, 5,
// 6 and 9 shared by A and B give "sectors 4-6 and 9 are shared by A and B".
String StgChainCheck::describeShared() const
{
    // A hostile file may pair thousands of chains: the first few pairs are named.
    constexpr int kPairsNamed = 8;
    // Sorting by pair and then by unit brings each pair's shares together, which the grouping
    // needs, and puts consecutive units side by side, which the runs need.
    std::vector<Shared> shared = m_shared;
    std::sort(shared.begin(), shared.end(), [](const Shared& a, const Shared& b) {
        return std::tie(a.first, a.second, a.unit) < std::tie(b.first, b.second, b.unit);
    });
    StringBuffer text;
    int pairs = 0;
    for (std::size_t i = 0; i < shared.size();) {
        std::size_t next = i;
        while (next < shared.size() && shared[next].first == shared[i].first &&
               shared[next].second == shared[i].second)
            ++next;
        // Pairs past the eighth are still counted, for the closing remark: 11 pairs give 8 named
        // and "3 more".
        if (++pairs > kPairsNamed) {
            i = next;
            continue;
        }
        if (text.length() > 0)
            text.append("; ");
        text.append(m_unitWord).append(next - i > 1 ? "s " : " ");
        // Runs of consecutive units as "first-last".
        for (std::size_t k = i; k < next;) {
            std::size_t end = k;
            while (end + 1 < next && shared[end + 1].unit == shared[end].unit + 1)
                ++end;
            if (k > i)
                text.append(end + 1 == next ? " and " : ", ");
            text.append(String::valueOf(shared[k].unit));
            if (end > k)
                text.append("-").append(String::valueOf(shared[end].unit));
            k = end + 1;
        }
        text.append(next - i > 1 ? " are" : " is")
            .append(" shared by ")
            .append(m_names[static_cast<std::size_t>(shared[i].first)])
            .append(" and ")
            .append(m_names[static_cast<std::size_t>(shared[i].second)]);
        i = next;
    }
    if (pairs > kPairsNamed)
        text.append(
            String::format("; and %d more pairs of chains share %ss", pairs - kPairsNamed, m_unitWord));
    return text.toString();
}

// An entry takes 4 bytes, so a 512-byte sector describes 128 units. The unit size may differ from
// the sector size, as it does for mini sectors.
StgFat::StgFat(ObjectStg* owner, int sectorSize, int unitSize)
    : m_owner(owner), m_sectorSize(sectorSize), m_unitSize(unitSize), m_perSector(sectorSize / 4)
{}

ObjectStg& StgFat::getOwner() const
{
    ObjectStg* owner = m_owner.get();
    if (!owner)
        throw IllegalStateException("the compound file of this table is closed");
    return *owner;
}

std::int64_t StgFat::getUnitOffset(std::int32_t unit) const
{
    return getOwner().sectorOffset(unit);
}

// Answers -1 outside the table, which getFatSectorData passes on and getEntry and setEntry turn
// into their exceptions.
std::int32_t StgFat::getFatSector(int k) const
{
    return k >= 0 && k < static_cast<int>(m_fatSectors.size()) ? m_fatSectors[static_cast<std::size_t>(k)]
                                                               : -1;
}

int StgFat::getFatSectorCount() const
{
    return static_cast<int>(m_fatSectors.size());
}

// The number of units the table can describe, which need not be the number the file holds: 2 table
// sectors of 128 entries cover units 0 to 255.
std::int64_t StgFat::getUnitLimit() const
{
    return static_cast<std::int64_t>(getFatSectorCount()) * m_perSector;
}

void StgFat::ensureUnit(std::int32_t unit)
{
    ObjectStg& stg = getOwner();
    const std::int64_t need = stg.sectorOffset(unit) + m_sectorSize;
    if (need > stg.getDataSize())
        stg.growData(need);
}

void StgFat::loadFatSectors(StgChainCheck& check)
{
    ObjectStg& stg = getOwner();
    // Read as unsigned, so that a negative count in the header becomes a huge one and is refused
    // before memory is reserved for it.
    const std::uint32_t count = static_cast<std::uint32_t>(stg.getHeaderInt(kFatCount));
    const std::int64_t sectors = stg.getSectorCount();
    if (count > static_cast<std::uint64_t>(sectors))
        throw EFormat(String::format("header: fat_count %u is more than the %lld sectors of the file", count,
                                     static_cast<long long>(sectors)));
    m_fatSectors.clear();
    m_extensionSectors.clear();
    m_fatSectors.reserve(count);
    const auto take = [&](std::int32_t sector, std::size_t k) {
        if (sector < 0 || sector >= sectors)
            throw EFormat(
                String::format("FAT sector %zu lies at sector %d, outside the %lld sectors of the file", k,
                               sector, static_cast<long long>(sectors)));
        // Each sector gets an owner of its own, marked as a table, so a sector listed twice, or
        // one that also serves as an extension sector, is refused here.
        check.claim(sector, check.addOwner(String::format("FAT sector %zu", k), true));
        m_fatSectors.push_back(sector);
    };
    for (std::uint32_t k = 0; k < count && k < kHeaderFatSlots; ++k)
        take(stg.getHeaderInt(kFatChain + 4 * static_cast<int>(k)), k);
    // FAT sectors beyond the header's 109 are listed in the FAT-extension chain: n - 1
    // sector numbers per sector, then the next extension sector.
    std::int32_t next = stg.getHeaderInt(kDiFatStart);
    // With 512-byte sectors an extension sector lists 127 FAT sectors. For a count of 300 the
    // header gives 109, the first extension sector 127 and the second the last 64. An extension
    // chain that loops is caught by the claim, since the repeated sector already belongs to a
    // table.
    while (m_fatSectors.size() < count) {
        if (next < 0 || next >= sectors)
            throw EFormat(String::format("FAT extension: sector %d lies outside the %lld sectors of the file "
                                         "while %zu of %u FAT sectors are found",
                                         next, static_cast<long long>(sectors), m_fatSectors.size(), count));
        check.claim(next, check.addOwner(
                              String::format("FAT extension sector %zu", m_extensionSectors.size()), true));
        m_extensionSectors.push_back(next);
        const std::uint8_t* p = stg.bytesAt(stg.sectorOffset(next), m_sectorSize, "FAT extension sector");
        for (int i = 0; i < m_perSector - 1 && m_fatSectors.size() < count; ++i)
            take(loadInt(p + 4 * i), m_fatSectors.size());
        next = loadInt(p + 4 * (m_perSector - 1));
    }
    // A FAT or extension sector whose own entry reads free must still never be handed out.
    m_reserved.clear();
    // This has to wait until the list of FAT sectors is complete, because getEntry looks the
    // entries up through it. The limit is tested first, as getEntry throws for a sector that the
    // table does not describe.
    for (const auto* list : {&m_fatSectors, &m_extensionSectors})
        for (std::int32_t s : *list)
            if (static_cast<std::int64_t>(s) >= getUnitLimit() || getEntry(s) == kFree)
                m_reserved.push_back(s);
    // isReserved searches this list by halving, which needs it sorted.
    std::sort(m_reserved.begin(), m_reserved.end());
    m_freeLists.assign(m_fatSectors.size(), {});
    m_freeListBuilt.assign(m_fatSectors.size(), false);
    m_firstWithFree = 0;
}

bool StgFat::isReserved(std::int32_t unit) const
{
    return std::binary_search(m_reserved.begin(), m_reserved.end(), unit);
}

std::int64_t StgFat::getFatSectorData(int k) const
{
    const std::int32_t sector = getFatSector(k);
    return sector < 0 ? -1 : getOwner().sectorOffset(sector);
}

std::int32_t StgFat::getEntry(std::int32_t unit) const
{
    // With 128 entries per sector, unit 300 is entry 44 of table sector 2, at byte 176 of that
    // sector.
    const int k = unit / m_perSector;
    const std::int64_t at = unit < 0 ? -1 : getFatSectorData(k);
    if (at < 0)
        throw EFormat(String::format("%s: no table sector describes unit %d",
                                     getClass()->getClassName().c_str(), unit));
    return loadInt(getOwner().bytesAt(at + 4 * (unit % m_perSector), 4, "allocation table"));
}

// Writes the table alone and leaves the free lists as they are. A caller that takes or frees a
// unit must keep the list of its table sector in step, as allocate and freeUnits do.
void StgFat::setEntry(std::int32_t unit, std::int32_t value)
{
    const std::int64_t at = unit < 0 ? -1 : getFatSectorData(unit / m_perSector);
    if (at < 0)
        throw IllegalStateException(String::format("no table sector describes unit %d", unit));
    storeInt(getOwner().writableBytesAt(at + 4 * (unit % m_perSector), 4), value);
}

// Answers how many units table sector k has free. Asking for the sector just past the last one is
// allowed and adds it, so this call can make the file grow.
int StgFat::getFreeList(int k)
{
    if (k < 0 || k > getFatSectorCount())
        throw IllegalArgumentException(String::format("table sector %d of %d", k, getFatSectorCount()));
    if (k < static_cast<int>(m_freeListBuilt.size()) && m_freeListBuilt[static_cast<std::size_t>(k)])
        return static_cast<int>(m_freeLists[static_cast<std::size_t>(k)].size());
    // The sector must exist before its entries are read below, and adding it raises the count that
    // getFatSectorData goes by.
    if (k == getFatSectorCount())
        addFatSector(k);
    if (static_cast<int>(m_freeLists.size()) <= k) {
        m_freeLists.resize(static_cast<std::size_t>(k) + 1);
        m_freeListBuilt.resize(static_cast<std::size_t>(k) + 1, false);
    }
    const std::uint8_t* p = getOwner().bytesAt(
        getFatSectorData(k), static_cast<std::int64_t>(m_perSector) * 4, "allocation table");
    std::vector<std::uint16_t>& list = m_freeLists[static_cast<std::size_t>(k)];
    list.clear();
    // Highest index first, so that taking from the end gives the lowest.
    for (int i = m_perSector - 1; i >= 0; --i)
        if (loadInt(p + 4 * i) == kFree && !isReserved(k * m_perSector + i))
            list.push_back(static_cast<std::uint16_t>(i));
    m_freeListBuilt[static_cast<std::size_t>(k)] = true;
    return static_cast<int>(list.size());
}

// Finds the first table sector with at least min free units. The loop includes the index just past
// the end, where getFreeList adds a sector, so new room is made only after the present sectors
// have been tried.
int StgFat::findFatSectorWithFree(int min)
{
    for (int k = m_firstWithFree; k <= getFatSectorCount(); ++k) {
        if (getFreeList(k) >= min)
            return k;
        // Moves the starting point past leading sectors that are full, so that later searches skip
        // them; freeUnits moves it back when one of them gets a free unit again.
        if (k == m_firstWithFree && getFreeList(k) == 0)
            ++m_firstWithFree;
    }
    return -1;
}

std::int32_t StgFat::allocate(int hintK)
{
    int k = -1;
    // The hint is the table sector of the unit before the new one, which keeps a chain together
    // where there is room. A hint of -1 goes straight to the search.
    if (hintK >= 0 && hintK < getFatSectorCount() && getFreeList(hintK) > 0)
        k = hintK;
    else
        k = findFatSectorWithFree(1);
    if (k < 0)
        throw IOException("compound file: no free unit can be made");
    std::vector<std::uint16_t>& list = m_freeLists[static_cast<std::size_t>(k)];
    const int i = list.back();
    list.pop_back();
    const std::int64_t unit = static_cast<std::int64_t>(k) * m_perSector + i;
    if (unit > INT32_MAX)
        throw IOException("compound file: unit numbers are used up");
    // The new unit is a complete chain of one from here on, and its entry no longer reads free, so
    // a list built from the table later will not offer it again.
    setEntry(static_cast<std::int32_t>(unit), kEndOfChain);
    ensureUnit(static_cast<std::int32_t>(unit));
    return static_cast<std::int32_t>(unit);
}

// Adds a unit after the last one of a chain, and answers -1 if the given unit does not end a
// chain. The new unit is allocated, and so ended, before the link to it is written; if allocate
// throws, the old chain still ends where it did.
std::int32_t StgFat::extendChain(std::int32_t last)
{
    if (last < 0 || getEntry(last) != kEndOfChain)
        return -1;
    const std::int32_t unit = allocate(last / m_perSector);
    setEntry(last, unit);
    return unit;
}

// Frees the chain's units from the given position on and ends what is left. For the chain 3, 4, 9
// and from 1, units 4 and 9 become free and unit 3 gets the end mark. With from 0 nothing is left
// to end, and whatever names the chain's start is the caller's to change.
void StgFat::freeUnits(const std::vector<std::int32_t>& chain, std::size_t from)
{
    for (std::size_t p = from; p < chain.size(); ++p) {
        const std::int32_t unit = chain[p];
        const int k = unit / m_perSector;
        if (unit < 0 || k >= getFatSectorCount())
            continue;
        // Built from the table before the entry changes, so that the sector's other free
        // entries stay known and this one is listed once.
        getFreeList(k);
        setEntry(unit, kFree);
        m_freeLists[static_cast<std::size_t>(k)].push_back(static_cast<std::uint16_t>(unit % m_perSector));
        m_firstWithFree = std::min(m_firstWithFree, k);
    }
    if (from > 0 && from < chain.size())
        setEntry(chain[from - 1], kEndOfChain);
}

// Follows a chain from its start and collects its units. With a check, the first claimed units are
// claimed and later ones only followed, or the whole chain is claimed if that number is negative:
// with 2, the chain 5, 6, 7 claims 5 and 6 and follows 7. A negative start gives an empty chain
// and no error.
void StgFat::buildChain(std::int32_t start, std::vector<std::int32_t>& chain, StgChainCheck* check,
                        const String& what, std::int64_t claimed) const
{
    const int owner = check ? check->addOwner(what) : -1;
    const std::int64_t limit = check ? check->getLimit() : getUnitLimit();
    std::int32_t value = start;
    std::int64_t steps = 0;
    while (value >= 0) {
        if (check && (claimed < 0 || std::int64_t(chain.size()) < claimed))
            check->claim(value, owner);
        else if (check && !check->follow(value, owner))
            return;
        else if (!check && (value >= limit || ++steps > limit))
            throw EFormat(
                String::format("%s: chain leaves the table or loops at unit %d", what.c_str(), value));
        chain.push_back(value);
        value = getEntry(value);
    }
    if (!chain.empty() && value != kEndOfChain)
        throw EFormat(String::format("%s: chain ends in %s after unit %d, not in an end-of-chain mark",
                                     what.c_str(), describeValue(value).c_str(), chain.back()));
}

std::int32_t StgFat::addFatSector(int k)
{
    if (k != getFatSectorCount())
        throw IllegalArgumentException(
            String::format("FAT sector %d added after %d", k, getFatSectorCount()));
    // Nothing is entered in m_fatSectors until the sector's contents and its place in the header
    // or an extension sector are written.
    ObjectStg& stg = getOwner();
    // FAT sector k lies at the first sector it describes, which nothing can use yet.
    const std::int64_t at = static_cast<std::int64_t>(m_perSector) * k;
    // The sector after it is tested too, since a new extension sector may have to go there.
    if (at + 1 > INT32_MAX || isReserved(static_cast<std::int32_t>(at)) ||
        isReserved(static_cast<std::int32_t>(at + 1)))
        throw IOException(String::format("compound file: FAT sector %d cannot be placed", k));
    const auto sector = static_cast<std::int32_t>(at);
    ensureUnit(sector);
    std::uint8_t* p = stg.writableBytesAt(stg.sectorOffset(sector), m_sectorSize);
    // Bytes of 0xFF make the entries read -1, the mark of a free unit. The first entry describes
    // this very sector and is marked as used by the table.
    std::fill(p, p + m_sectorSize, 0xFF);
    storeInt(p, kFatSector);
    if (k < kHeaderFatSlots) {
        stg.setHeaderInt(kFatChain + 4 * k, sector);
    } else {
        // With 128 entries per sector, FAT sector 240 is number 131 after the header's 109, which
        // puts it in slot 4 of extension sector 1.
        const int slot = (k - kHeaderFatSlots) % (m_perSector - 1);
        const auto j = static_cast<std::size_t>((k - kHeaderFatSlots) / (m_perSector - 1));
        if (j == m_extensionSectors.size()) {
            // A new extension sector goes right after the new FAT sector, which describes it.
            addExtensionSector(sector + 1);
            // The address is asked for anew, as adding the extension sector may have grown the
            // data and moved it, which would leave p pointing at the old place.
            storeInt(stg.writableBytesAt(stg.sectorOffset(sector) + 4, 4), kDifatSector);
        }
        storeInt(stg.writableBytesAt(stg.sectorOffset(m_extensionSectors[j]) + 4 * slot, 4), sector);
    }
    m_fatSectors.push_back(sector);
    stg.setHeaderInt(kFatCount, static_cast<std::int32_t>(m_fatSectors.size()));
    if (m_freeLists.size() < m_fatSectors.size()) {
        m_freeLists.resize(m_fatSectors.size());
        m_freeListBuilt.resize(m_fatSectors.size(), false);
    }
    return sector;
}

void StgFat::addExtensionSector(std::int32_t sector)
{
    ObjectStg& stg = getOwner();
    ensureUnit(sector);
    std::uint8_t* p = stg.writableBytesAt(stg.sectorOffset(sector), m_sectorSize);
    std::fill(p, p + m_sectorSize, 0xFF);
    // The last slot holds the number of the next extension sector, and this one is the last for
    // now.
    storeInt(p + 4 * (m_perSector - 1), kEndOfChain);
    // The link goes into the header for the first extension sector and into the previous one's
    // last slot after that, so it must be written before the new sector joins the list.
    if (m_extensionSectors.empty())
        stg.setHeaderInt(kDiFatStart, sector);
    else
        storeInt(stg.writableBytesAt(stg.sectorOffset(m_extensionSectors.back()) + 4 * (m_perSector - 1), 4),
                 sector);
    m_extensionSectors.push_back(sector);
    stg.setHeaderInt(kDiFatCount, static_cast<std::int32_t>(m_extensionSectors.size()));
}

StgMiniFat::StgMiniFat() = default;

StgMiniFat::StgMiniFat(ObjectStg* owner, int sectorSize, int miniSectorSize)
    : Extends(owner, sectorSize, miniSectorSize)
{}

StgMiniFat::~StgMiniFat() = default;

void StgMiniFat::setMiniStream(Ref<StgStream> stream)
{
    m_miniStream = std::move(stream);
}

// Counts the mini sectors that the mini stream has room for, and 0 if there is no mini stream:
// 1024 bytes hold 16 of 64 bytes.
std::int64_t StgMiniFat::getCapacity() const
{
    return m_miniStream ? m_miniStream->getCapacity() / m_unitSize : 0;
}

std::int64_t StgMiniFat::getUnitOffset(std::int32_t unit) const
{
    // With 64-byte mini sectors and 512-byte sectors, mini sector 20 starts at byte 1280 of the
    // mini stream, which is byte 256 of its sector 2.
    const std::int64_t p = static_cast<std::int64_t>(unit) * m_unitSize;
    const std::int64_t i = p / m_sectorSize;
    if (unit < 0 || !m_miniStream || i >= m_miniStream->getLength())
        throw IOException(String::format("mini sector %d lies beyond the mini stream", unit));
    return m_miniStream->getUnitOffset(static_cast<int>(i)) + p % m_sectorSize;
}

std::int32_t StgMiniFat::getFatSector(int k) const
{
    return k >= 0 && k < static_cast<int>(m_chain.size()) ? m_chain[static_cast<std::size_t>(k)] : -1;
}

int StgMiniFat::getFatSectorCount() const
{
    return static_cast<int>(m_chain.size());
}

void StgMiniFat::ensureUnit(std::int32_t unit)
{
    if (!m_miniStream)
        throw IllegalStateException("compound file: a mini sector is needed, but there is no mini stream");
    const std::int64_t sector = static_cast<std::int64_t>(unit) * m_unitSize / m_sectorSize;
    if (sector < m_miniStream->getLength())
        return;
    // Room for a mini sector comes from lengthening the mini stream: mini sector 20 of that size
    // needs a stream of at least 3 sectors.
    while (sector >= m_miniStream->getLength())
        m_miniStream->appendUnit();
    // Other readers take the mini stream's extent from the root entry's size.
    ObjectStg& stg = getOwner();
    stg.setEntryInt(m_miniStream->getEntryIndex(), kStreamSize,
                    static_cast<std::int32_t>(m_miniStream->getCapacity()));
}

// Adds a sector to the end of the mini FAT, taken from the ordinary FAT like a sector of a stream.
// The first one is named in the header, and later ones are linked behind the last.
std::int32_t StgMiniFat::addFatSector(int)
{
    ObjectStg& stg = getOwner();
    StgFat& fat = *stg.getFat();
    std::int32_t sector = -1;
    if (m_chain.empty()) {
        sector = fat.allocate(-1);
        stg.setHeaderInt(kMiniFatStart, sector);
    } else {
        sector = fat.extendChain(m_chain.back());
        if (sector < 0)
            throw IOException("compound file: the mini FAT's chain is damaged");
    }
    m_chain.push_back(sector);
    stg.setHeaderInt(kMiniFatCount, stg.getHeaderInt(kMiniFatCount) + 1);
    std::uint8_t* p = stg.writableBytesAt(stg.sectorOffset(sector), m_sectorSize);
    // No entry is set aside here, unlike in a new FAT sector: these entries describe mini sectors,
    // not the sector they are stored in.
    std::fill(p, p + m_sectorSize, 0xFF);
    if (m_freeLists.size() < m_chain.size()) {
        m_freeLists.resize(m_chain.size());
        m_freeListBuilt.resize(m_chain.size(), false);
    }
    return sector;
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::StgBase>;
template class olv::ClassRecord<olv::archives::StgFat>;
template class olv::ClassRecord<olv::archives::StgMiniFat>;
