// A memory manager made up by a test: pools with blocks at chosen addresses, heap sections and
// free lists, a region map, class pools, and allocators that check every free against its
// allocation. Handles are the made-up addresses; only elements given storage can be read.
#pragma once

#include "inspector/MemorySource.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

namespace olv::inspector::testing {

// The building methods fill maps and counters, and the MemorySource overrides answer from them, so
// a test sets up its layout first and then runs the code under test. A pool handle is the address
// of a real Pool object, while block and section handles are just numbers used as map keys and are
// not dereferenced here. The allocators are the exception: they hand out real malloc memory and
// record it.
class FakeMemory : public MemorySource {
public:
    // Slots decide which elements exist; byteSize is only reported back and need not agree with
    // them.
    struct Block {
        std::uint64_t byteSize = 0;
        // One slot per element: the element's address, or none when the slot is free.
        std::vector<void*> slots;
    };
    // A tracked element's file and line are kept in sites under the element's address. They are
    // consulted only while tracking is true.
    struct Pool {
        PoolCounters counters;
        std::vector<std::uintptr_t> blocks; // addresses in chain order
        bool tracking = false;
        std::map<const void*, std::pair<String, int>> sites;
    };
    // A nextFree of zero becomes a null handle in ObjectHeapMemory::getChildren, so a section left
    // at the default ends its free list.
    struct Section {
        SectionInfo info;
        std::uintptr_t nextFree = 0;
    };

    // ---- building ----
    Pool& addPool(const String& name, int dataSize, int blockSize)
    {
        // Pools are held by pointer so that the returned reference, and handles made from it, stay
        // valid when m_pools grows.
        auto pool = std::make_unique<Pool>();
        pool->counters.name = name;
        pool->counters.elementDataSize = dataSize;
        // Starts equal to the data size. A test wanting padding between elements must change it
        // before addBlock, which uses it to place them.
        pool->counters.elementSize = dataSize;
        pool->counters.blockSize = blockSize;
        Pool& p = *pool;
        m_pools.push_back(std::move(pool));
        return p;
    }
    // A block at the address with `used` slots taken (elements without storage, at made-up
    // addresses inside the block) out of the pool's block size.
    Block& addBlock(Pool& pool, std::uintptr_t address, int used, std::uint64_t byteSize = 0)
    {
        // Blocks of all pools share one map keyed by address alone, so each needs an address of
        // its own, different from kPoolBlock too.
        Block& block = m_blocks[address];
        block.byteSize = byteSize;
        block.slots.assign(static_cast<std::size_t>(pool.counters.blockSize), nullptr);
        // Elements start 16 bytes into the block: at address 0x2000 with an element size of 32,
        // the first two are 0x2010 and 0x2030. Slots past the used ones stay null, meaning free.
        for (int i = 0; i < used && i < pool.counters.blockSize; ++i)
            block.slots[i] = reinterpret_cast<void*>(
                address + 16 + static_cast<std::uintptr_t>(i) * pool.counters.elementSize);
        pool.blocks.push_back(address);
        pool.counters.blockCount = static_cast<int>(pool.blocks.size());
        pool.counters.elementCount += used;
        return block;
    }
    // The pool becomes an element of the pool of pools.
    void listPool(Pool& pool)
    {
        // The single block of the pool of pools is made on first use. Its slots are not presized
        // but grow by one for each listed pool.
        if (m_poolOfPools.blocks.empty()) {
            m_poolOfPools.counters.blockSize = 1 << 20;
            m_blocks[kPoolBlock].slots.clear();
            m_poolOfPools.blocks.push_back(kPoolBlock);
        }
        m_blocks[kPoolBlock].slots.push_back(&pool);
    }
    // The index goes straight into a fixed array, so it must be from 0 to kSizeClasses - 1; the
    // same holds for the string classes.
    void setObjectSizeClass(int index, Pool* pool) { m_objectClasses[index] = pool; }
    void setStringSizeClass(int index, Pool* pool) { m_stringClasses[index] = pool; }
    // Classes are told apart by the address of their ClassHelper, which must therefore be the same
    // object in the later lookup.
    void setClassPool(const ClassHelper& cls, Pool* pool) { m_classPools[&cls] = pool; }
    void setCounters(AllocFamily family, FamilyCounters c) { m_families[static_cast<int>(family)] = c; }
    void setPeak(int peak) { m_peak = peak; }
    void setAllocCounts(std::vector<std::pair<int, int>> counts) { m_allocCounts = std::move(counts); }
    // The reference lets a test set nextFree and stays valid as more sections are added. Adding
    // the same address again replaces the info but keeps the link.
    Section& addSection(std::uintptr_t address, SectionInfo info)
    {
        Section& s = m_sections[address];
        s.info = info;
        return s;
    }
    void setFreeList(int list, std::uintptr_t first) { m_freeLists[list] = first; }
    void setHeapStatistics(HeapStatistics stats) { m_heap = stats; }
    // Regions are keyed by base, so a second one with the same base replaces the first.
    void addRegion(RegionInfo region) { m_regions[region.base] = region; }
    // Every answer of regionAt is this region, whatever the address asked.
    void answerAlways(RegionInfo region)
    {
        // Lets a test check that a walk stops by itself. With base 0 and size 4096,
        // ObjectVirtualMemory counts two regions: the first moves it to 4096, and the second ends
        // there again, so it breaks off.
        m_always = true;
        m_alwaysRegion = region;
    }

    // ---- what the allocators saw ----
    int outstanding() const { return static_cast<int>(m_live.size()); }
    // Counts frees whose pointer was not on record, or whose object size differed from the
    // allocation.
    int wrongFrees() const { return m_wrongFrees; }
    int objectAllocs() const { return m_objectAllocs; }
    int globalAllocs() const { return m_globalAllocs; }
    int regionQueries() const { return m_regionQueries; }

    // ---- MemorySource ----
    int peakBytes() const override { return m_peak; }
    FamilyCounters counters(AllocFamily family) const override
    {
        return m_families[static_cast<int>(family)];
    }
    PoolHandle poolOfPools() const override { return &m_poolOfPools; }
    PoolHandle stringSizeClass(int index) const override { return m_stringClasses[index]; }
    PoolHandle objectSizeClass(int index) const override { return m_objectClasses[index]; }
    std::vector<std::pair<int, int>> allocCounts() const override { return m_allocCounts; }
    PoolHandle classPool(const ClassHelper& cls) const override
    {
        const auto at = m_classPools.find(&cls);
        return at == m_classPools.end() ? nullptr : at->second;
    }
    PoolCounters poolCounters(PoolHandle pool) const override { return poolOf(pool).counters; }
    BlockHandle firstBlock(PoolHandle pool) const override
    {
        const Pool& p = poolOf(pool);
        return p.blocks.empty() ? nullptr : reinterpret_cast<BlockHandle>(p.blocks.front());
    }
    BlockHandle nextBlock(PoolHandle pool, BlockHandle block) const override
    {
        const Pool& p = poolOf(pool);
        // Searches the chain for the block and returns its successor. The last block, or one that
        // is not in this pool, gives null.
        for (std::size_t i = 0; i + 1 < p.blocks.size(); ++i)
            if (p.blocks[i] == reinterpret_cast<std::uintptr_t>(block))
                return reinterpret_cast<BlockHandle>(p.blocks[i + 1]);
        return nullptr;
    }
    std::uint64_t blockByteSize(PoolHandle, BlockHandle block) const override
    {
        return blockOf(block).byteSize;
    }
    int blockUsedCount(PoolHandle, BlockHandle block) const override
    {
        int used = 0;
        for (void* slot : blockOf(block).slots)
            used += slot != nullptr;
        return used;
    }
    int firstUsedIndex(PoolHandle pool, BlockHandle block) const override
    {
        return nextUsedIndex(pool, block, -1);
    }
    int nextUsedIndex(PoolHandle, BlockHandle block, int index) const override
    {
        const auto& slots = blockOf(block).slots;
        // Scanning starts one past the index, so -1 from firstUsedIndex begins at slot 0. With
        // slots 0 and 3 taken the answers run 0, 3, -1.
        for (auto i = static_cast<std::size_t>(index + 1); i < slots.size(); ++i)
            if (slots[i])
                return static_cast<int>(i);
        return -1;
    }
    void* elementAt(PoolHandle, BlockHandle block, int index) const override
    {
        // A free slot gives null, while an index outside the block makes at() throw.
        return blockOf(block).slots.at(static_cast<std::size_t>(index));
    }
    bool isElement(PoolHandle pool, const void* p) const override
    {
        // Only an element's exact start address matches; a pointer into the middle of one does
        // not.
        for (std::uintptr_t address : poolOf(pool).blocks)
            for (void* slot : blockOf(reinterpret_cast<BlockHandle>(address)).slots)
                if (slot == p)
                    return true;
        return false;
    }
    bool trackData(PoolHandle pool, const void* element, String* file, int* line) const override
    {
        const Pool& p = poolOf(pool);
        if (!p.tracking)
            return false;
        // A null element asks only whether the pool tracks at all, so file and line are left
        // untouched.
        if (!element)
            return true;
        const auto at = p.sites.find(element);
        if (at == p.sites.end())
            return false;
        // Either output may be null when the caller does not want it.
        if (file)
            *file = at->second.first;
        if (line)
            *line = at->second.second;
        return true;
    }

    SectionHandle firstSection() const override
    {
        // The map is ordered by address, so sections are walked from the lowest up, regardless of
        // the order in which they were added.
        return m_sections.empty() ? nullptr : reinterpret_cast<SectionHandle>(m_sections.begin()->first);
    }
    SectionHandle nextSection(SectionHandle section) const override
    {
        // Finds the first section strictly above the handle: after 0x3000 comes 0x5000 if nothing
        // lies between.
        auto at = m_sections.upper_bound(reinterpret_cast<std::uintptr_t>(section));
        return at == m_sections.end() ? nullptr : reinterpret_cast<SectionHandle>(at->first);
    }
    SectionInfo sectionInfo(SectionHandle section) const override
    {
        return m_sections.at(reinterpret_cast<std::uintptr_t>(section)).info;
    }
    SectionHandle firstFreeSection(int list) const override
    {
        const auto at = m_freeLists.find(list);
        return at == m_freeLists.end() ? nullptr : reinterpret_cast<SectionHandle>(at->second);
    }
    std::uintptr_t nextFreeLink(SectionHandle section) const override
    {
        // A link to an address never added as a section makes at() throw here or in sectionInfo.
        return m_sections.at(reinterpret_cast<std::uintptr_t>(section)).nextFree;
    }
    HeapStatistics heapStatistics() const override { return m_heap; }

    bool regionAt(std::uint64_t address, RegionInfo& info) const override
    {
        // Counted before any answer, so failed queries are included.
        ++m_regionQueries;
        if (m_always) {
            info = m_alwaysRegion;
            return true;
        }
        // Steps back from the first base above the address to the last one at or below it. With a
        // region at 0x1000 of size 0x1000, 0x1800 is found and 0x2000 is not.
        auto at = m_regions.upper_bound(address);
        if (at == m_regions.begin())
            return false;
        --at;
        // Comparing the offset with the size avoids base plus size, which would wrap for a region
        // reaching the top of the address space.
        if (address - at->second.base >= at->second.size)
            return false;
        info = at->second;
        return true;
    }

    void* allocObject(int size) override
    {
        ++m_objectAllocs;
        void* p = std::malloc(static_cast<std::size_t>(size));
        m_live[p] = size;
        return p;
    }
    void freeObject(void* p, int size) override
    {
        const auto at = m_live.find(p);
        // A mismatch leaves the record in place, so the allocation also remains in outstanding().
        if (at == m_live.end() || at->second != size)
            ++m_wrongFrees;
        else
            m_live.erase(at);
        std::free(p);
    }
    void* allocGlobal(int size) override
    {
        ++m_globalAllocs;
        void* p = std::malloc(static_cast<std::size_t>(size));
        // Global frees carry no size, so -1 stands in for it and marks the entry as unlike any
        // object allocation of a real size.
        m_live[p] = -1;
        return p;
    }
    void freeGlobal(void* p) override
    {
        // erase returns 0 for a pointer that is not on record, and that counts as a wrong free.
        if (m_live.erase(p) != 1)
            ++m_wrongFrees;
        std::free(p);
    }

private:
    static constexpr std::uintptr_t kPoolBlock = 0x1000;
    const Pool& poolOf(PoolHandle pool) const { return *static_cast<const Pool*>(pool); }
    // Throws for a handle that no block was registered under, so a stray handle fails at once
    // instead of reading as an empty block.
    const Block& blockOf(BlockHandle block) const
    {
        return m_blocks.at(reinterpret_cast<std::uintptr_t>(block));
    }

    std::vector<std::unique_ptr<Pool>> m_pools;
    Pool m_poolOfPools;
    std::map<std::uintptr_t, Block> m_blocks;
    Pool* m_objectClasses[kSizeClasses] = {};
    Pool* m_stringClasses[kSizeClasses] = {};
    std::map<const ClassHelper*, Pool*> m_classPools;
    FamilyCounters m_families[4];
    int m_peak = 0;
    std::vector<std::pair<int, int>> m_allocCounts;
    std::map<std::uintptr_t, Section> m_sections;
    std::map<int, std::uintptr_t> m_freeLists;
    HeapStatistics m_heap;
    std::map<std::uint64_t, RegionInfo> m_regions;
    bool m_always = false;
    RegionInfo m_alwaysRegion;
    // Mutable because regionAt is const but still has to count its calls.
    mutable int m_regionQueries = 0;
    // Maps each live allocation to its requested size, or to -1 when it came from allocGlobal.
    std::unordered_map<void*, int> m_live;
    int m_wrongFrees = 0;
    int m_objectAllocs = 0;
    int m_globalAllocs = 0;
};

} // namespace olv::inspector::testing
