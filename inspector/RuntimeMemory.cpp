// The memory source of the running program: the runtime's global memory, its pools, its section
// heap and the region map of /proc/self/maps.
#include "inspector/MemorySource.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/GlobalMemory.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace olv::inspector {

namespace {

// Narrows a runtime counter to the interface's int by saturating: 3,000,000,000 becomes
// 2,147,483,647 instead of wrapping to a negative count.
int clampInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The handle is taken for a FixedMemory address without a check, so it must be a non-null pool
// handle that this source gave out.
const FixedMemory& poolOf(PoolHandle pool)
{
    return *static_cast<const FixedMemory*>(pool);
}

const FixedMemory::MemoryBlock& blockOf(BlockHandle block)
{
    return *static_cast<const FixedMemory::MemoryBlock*>(block);
}

// The kernel's page above the user space, which the maps reader leaves out: found in the maps
// file by its name.
bool readVsyscall(MappedRegion& region)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        static const std::string name = "[vsyscall]";
        if (!line.ends_with(name))
            continue;
        // The first two fields of a maps line are the range and the permissions. A range
        // "1000-2000" is cut at the dash and read as hexadecimal, giving start 0x1000 and end
        // 0x2000, the end being exclusive. The region may be partly filled when the result is
        // false, so callers go by the result.
        std::istringstream fields(line);
        std::string range;
        fields >> range >> region.perms;
        const auto dash = range.find('-');
        if (dash == std::string::npos)
            return false;
        region.start = std::stoull(range.substr(0, dash), nullptr, 16);
        region.end = std::stoull(range.substr(dash + 1), nullptr, 16);
        region.path = "[vsyscall]";
        return region.end > region.start;
    }
    // Reached when no line carries the name, and also when the file did not open, since the first
    // getline then fails.
    return false;
}

// Answers from the live runtime in two ways. Counters, pools and blocks are read directly at each
// call, while heap and region queries are answered from copies that beginHeapWalk and
// beginRegionWalk take. There is one set of copies for the one shared object, so only one walk of
// each kind can be under way at a time.
class RuntimeMemory : public MemorySource {
public:
    int peakBytes() const override { return clampInt(globalMemory().getPeak()); }
    FamilyCounters counters(AllocFamily family) const override
    {
        // The cast goes by number, so AllocFamily and GlobalMemory::Family must keep their
        // enumerators in the same order.
        const GlobalMemory::FamilyCounts c =
            globalMemory().getCounts(static_cast<GlobalMemory::Family>(family));
        return {clampInt(c.allocCalls), clampInt(c.freeCalls), clampInt(c.bytesInUse)};
    }
    PoolHandle poolOfPools() const override { return &globalMemory().getPoolOfPools(); }
    PoolHandle stringSizeClass(int index) const override { return globalMemory().getStringPools().at(index); }
    PoolHandle objectSizeClass(int index) const override { return globalMemory().getObjectPools().at(index); }
    std::vector<std::pair<int, int>> allocCounts() const override
    {
        std::vector<std::pair<int, int>> counts;
        // A local object, so that the entries the loop walks outlive it.
        const SparseArray sizes = globalMemory().getAllocCounts();
        for (const auto& [index, count] : sizes.entries())
            counts.emplace_back(index, clampInt(count));
        return counts;
    }
    PoolHandle classPool(const ClassHelper& cls) const override { return cls.getAllocator(); }

    PoolCounters poolCounters(PoolHandle pool) const override
    {
        // The numbers are fetched one by one with no lock held here, so while other threads
        // allocate they may belong to slightly different moments.
        const FixedMemory& p = poolOf(pool);
        PoolCounters c;
        c.name = p.getName() ? p.getName() : "";
        c.tracking = p.isTracking() ? 1 : 0;
        c.allocCalls = clampInt(p.getAllocCount());
        c.freeCalls = clampInt(p.getFreeCount());
        c.elementSize = p.getElementSize();
        c.elementDataSize = p.getElementDataSize();
        c.elementCount = clampInt(p.getElementCount());
        c.blockCount = p.getBlockCount();
        c.blockSize = p.getBlockSize();
        return c;
    }
    // Blocks are only ever put in front of a pool's chain and stay until the pool goes, so a
    // walk from the first block sees a chain that does not change under it.
    BlockHandle firstBlock(PoolHandle pool) const override { return poolOf(pool).getFirstBlock(); }
    // A block carries its own link, size and use marks, so the pool is ignored here and in the
    // block queries down to elementAt.
    BlockHandle nextBlock(PoolHandle, BlockHandle block) const override { return blockOf(block).getNext(); }
    std::uint64_t blockByteSize(PoolHandle, BlockHandle block) const override
    {
        return blockOf(block).getByteSize();
    }
    int blockUsedCount(PoolHandle, BlockHandle block) const override { return blockOf(block).getUsedCount(); }
    int firstUsedIndex(PoolHandle, BlockHandle block) const override
    {
        return blockOf(block).getFirstUsedIndex();
    }
    int nextUsedIndex(PoolHandle, BlockHandle block, int index) const override
    {
        return blockOf(block).getNextUsedIndex(index);
    }
    void* elementAt(PoolHandle, BlockHandle block, int index) const override
    {
        return blockOf(block).getElement(index);
    }
    bool isElement(PoolHandle pool, const void* p) const override { return poolOf(pool).isElement(p); }
    bool trackData(PoolHandle pool, const void* element, String* file, int* line) const override
    {
        const FixedMemory& p = poolOf(pool);
        // Without an element the question is only whether the pool tracks, and file and line stay
        // untouched. They also stay untouched when the element has no recorded site.
        if (!element)
            return p.isTracking();
        FixedMemory::TrackData data;
        if (!p.getTrackData(element, data))
            return false;
        if (file)
            *file = data.file ? data.file : "";
        if (line)
            *line = data.line;
        return true;
    }

    // The heap changes under other threads: a walk reads a copy taken under its lock.
    void beginHeapWalk() const override
    {
        m_sections.clear();
        m_index.clear();
        for (auto& list : m_freeLists)
            list.clear();
        GlobalMemory& heap = globalMemory();
        {
            // Sections and free lists are copied under one hold of the lock so that they agree
            // with each other. Each section's numbers are copied too: after the lock is released
            // the handle serves only as a lookup key and is not dereferenced, as the section may
            // be gone by then.
            auto guard = heap.lock();
            for (auto* s = heap.getFirstSection(); s; s = heap.getNextSection(s))
                m_sections.push_back(
                    {s,
                     {MemoryPool::getSectionSize(s), static_cast<int>(MemoryPool::getSectionId(s)),
                      MemoryPool::isFree(s), MemoryPool::getDataSize(s)}});
            // No list can hold more sections than the heap has, so the section count bounds each
            // loop even if the links formed a ring: with 5 sections it stops after 5 entries. The
            // section copy must therefore be filled first.
            for (int list = 0; list < kFreeLists; ++list)
                for (auto* s = heap.getFirstFreeSection(list);
                     s && m_freeLists[list].size() < m_sections.size(); s = MemoryPool::getNextFreeSection(s))
                    m_freeLists[list].push_back(s);
        }
        for (std::size_t i = 0; i < m_sections.size(); ++i)
            m_index[m_sections[i].first] = i;
        m_freeNext.clear();
        // A list A, B, C stores A to B and B to C; C gets no entry, which nextFreeLink reports as
        // the end. Writing i + 1 < size also keeps an empty list from underflowing.
        for (const auto& list : m_freeLists)
            for (std::size_t i = 0; i + 1 < list.size(); ++i)
                m_freeNext[list[i]] = list[i + 1];
        // Read after the lock is released, so the statistics may already include changes newer
        // than the copied sections.
        m_stats.commitSize = heap.getCommitSize();
        m_stats.averageSearch = heap.getAverageSearchCount();
        m_stats.maxSearch = heap.getMaxSearchCount();
        m_stats.lastSearch = heap.getLastSearchCount();
        m_stats.splits = heap.getSplitCount();
        m_stats.merges = heap.getMergeCount();
    }
    // The copy is kept, so sections and statistics can still be asked for until the next walk
    // replaces it.
    void endHeapWalk() const override {}
    SectionHandle firstSection() const override
    {
        return m_sections.empty() ? nullptr : m_sections.front().first;
    }
    SectionHandle nextSection(SectionHandle section) const override
    {
        // The last section and a handle not in the copy both give none.
        const auto at = m_index.find(section);
        return at == m_index.end() || at->second + 1 >= m_sections.size() ? nullptr
                                                                          : m_sections[at->second + 1].first;
    }
    SectionInfo sectionInfo(SectionHandle section) const override
    {
        const auto at = m_index.find(section);
        return at == m_index.end() ? SectionInfo{} : m_sections[at->second].second;
    }
    SectionHandle firstFreeSection(int list) const override
    {
        return list >= 0 && list < kFreeLists && !m_freeLists[list].empty() ? m_freeLists[list].front()
                                                                            : nullptr;
    }
    std::uintptr_t nextFreeLink(SectionHandle section) const override
    {
        const auto at = m_freeNext.find(section);
        // This source ends a list with 0 and does not use kFreeListEnd.
        return at == m_freeNext.end() ? 0 : reinterpret_cast<std::uintptr_t>(at->second);
    }
    HeapStatistics heapStatistics() const override { return m_stats; }

    // A walk reads the maps file once; a query outside a walk reads it anew.
    void beginRegionWalk() const override
    {
        m_maps = readMemoryMaps();
        m_images = loadedImagePaths();
        m_hasVsyscall = readVsyscall(m_vsyscall);
        // Set last, once the copies are complete, because regionAt trusts them as soon as it sees
        // the flag.
        m_walking = true;
    }
    void endRegionWalk() const override
    {
        m_walking = false;
        m_maps.clear();
    }
    bool regionAt(std::uint64_t address, RegionInfo& info) const override
    {
        // A lone query wraps itself in a walk. The inner call finds m_walking set and skips this
        // branch, so the recursion is one level deep.
        if (!m_walking) {
            beginRegionWalk();
            const bool found = regionAt(address, info);
            endRegionWalk();
            return found;
        }
        MemoryBasicInformation mbi;
        // Above the user space only the vsyscall page is known. Any other address there is
        // answered with false, not with a free gap, and that tells a caller the map has ended.
        if (address >= kUserAddressLimit) {
            if (!m_hasVsyscall || address < m_vsyscall.start || address >= m_vsyscall.end)
                return false;
            mbi = describeRegion(m_vsyscall, m_images);
        } else if (!queryMemoryRegion(m_maps, m_images, address, mbi)) {
            return false;
        }
        // Filled by position, so the order must follow the fields of RegionInfo; several share a
        // type, and a swap would still compile.
        info = {mbi.baseAddress, mbi.allocationBase, mbi.allocationProtect,
                mbi.regionSize,  mbi.state,          mbi.protect,
                mbi.type};
        return true;
    }

    // Sizes must not be negative, since the cast would turn them into huge ones. freeObject needs
    // the size given to allocObject.
    void* allocObject(int size) override { return globalAllocObject(static_cast<std::size_t>(size)); }
    void freeObject(void* p, int size) override { globalFreeObject(p, static_cast<std::size_t>(size)); }
    void* allocGlobal(int size) override { return globalAlloc(static_cast<std::size_t>(size)); }
    void freeGlobal(void* p) override { globalFree(p); }

private:
    // The copies are mutable because the walk calls are const in the interface. This vector keeps
    // the heap's own section order.
    mutable std::vector<std::pair<SectionHandle, SectionInfo>> m_sections;
    // Section handle to its position in m_sections, which spares nextSection and sectionInfo a
    // search.
    mutable std::unordered_map<SectionHandle, std::size_t> m_index;
    mutable std::vector<SectionHandle> m_freeLists[kFreeLists];
    mutable std::unordered_map<SectionHandle, SectionHandle> m_freeNext;
    mutable HeapStatistics m_stats;
    mutable std::vector<MappedRegion> m_maps;
    mutable std::set<std::string> m_images;
    mutable MappedRegion m_vsyscall;
    mutable bool m_hasVsyscall = false;
    mutable bool m_walking = false;
};

} // namespace

MemorySource& runtimeMemory()
{
    // Created on the first call and never deleted, so nodes that keep a pointer to it can still
    // use it while static objects are destroyed at exit.
    static RuntimeMemory* memory = new RuntimeMemory;
    return *memory;
}

} // namespace olv::inspector
