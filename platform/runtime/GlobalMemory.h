// GlobalMemory: the runtime's memory manager, counted so that it can be inspected. Four
// families of allocations are counted (calls, frees, bytes in use): general ones
// (globalAlloc), the blocks of the fixed pools, string buffers, and objects
// (globalAllocObject, which serves sizes up to 512 bytes from 128 pools, one per 4-byte size
// class). It is itself the section heap (MemoryPool) that the pools' blocks come from, and
// it answers the region query over the process's address space.
//
// Counters are exact under threads: each count is kept by the thread that makes it and summed
// when read, so a reading never tears and never goes below zero.
#pragma once

#include "FixedMemory.h"
#include "MemoryPool.h"
#include "MemoryRegions.h"
#include "SparseArray.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace olv {

class GlobalMemory : public MemoryPool {
public:
    static constexpr int kSizeClassCount = 128;
    // Size class i holds sizes from 4i+1 to 4(i+1).
    static constexpr std::size_t kSizeClassStep = 4;
    static constexpr std::size_t kLargestClass = kSizeClassCount * kSizeClassStep;

    enum Family { GlobalFamily, BlockFamily, StringFamily, ObjectFamily };
    static constexpr int kFamilyCount = 4;

    struct FamilyCounts {
        long allocCalls = 0;
        long freeCalls = 0;
        long bytesInUse = 0;
    };
    using SizeClassTable = std::array<FixedMemory*, kSizeClassCount>;
    // General allocations up to 8 KiB (their 16-byte header included) come from 128 pools of
    // 64-byte steps; larger ones from the C library.
    static constexpr std::size_t kGeneralClassStep = 64;
    static constexpr std::size_t kLargestGeneralClass = kSizeClassCount * kGeneralClassStep;

    GlobalMemory();
    GlobalMemory(const GlobalMemory&) = delete;
    GlobalMemory& operator=(const GlobalMemory&) = delete;

    FamilyCounts getCounts(Family family) const;
    long getBytesInUse(Family family) const { return getCounts(family).bytesInUse; }
    // The most bytes ever in use by general and block allocations together.
    long getPeak() const { return m_peak.load(std::memory_order_relaxed); }

    // The pool whose elements are the runtime's fixed pools.
    FixedMemory& getPoolOfPools() { return m_poolOfPools; }
    // Walks the pools of the pool of pools under its lock.
    template <class F>
    void forEachPool(F&& f)
    {
        auto guard = m_poolOfPools.lock();
        for (auto* b = m_poolOfPools.getFirstBlock(); b; b = b->getNext())
            for (int i = b->getFirstUsedIndex(); i >= 0; i = b->getNextUsedIndex(i))
                f(*static_cast<FixedMemory*>(b->getElement(i)));
    }
    const SizeClassTable& getObjectPools() const { return m_objectPools; }
    const SizeClassTable& getStringPools() const { return m_stringPools; }
    const SizeClassTable& getGeneralPools() const { return m_generalPools; }
    // The size class of a size (0 for 0), or -1 above the largest class.
    static int sizeClassOf(std::size_t size)
    {
        return size > kLargestClass ? -1 : size == 0 ? 0 : static_cast<int>((size - 1) / kSizeClassStep);
    }

    // General allocations in use, per size in 4-byte units (rounded up).
    SparseArray getAllocCounts() const;

    // The region record of the region holding `address`; false at or above the user limit.
    bool getMemoryInfo(std::uint64_t address, MemoryBasicInformation& info) const;
    // Every region of the address space, in one reading of the maps file.
    std::vector<MemoryBasicInformation> getMemoryRegions() const;

    // The runtime's own entry points (below) and the pools call these.
    void* alloc(std::size_t size);
    void free(void* p);
    void* allocObject(std::size_t size);
    void freeObject(void* p, std::size_t size);
    void countBlock(long bytes);
    // Counts for a pool's elements that the thread caches handed out and took back.
    long getCachedAllocs(int slot) const;
    long getCachedFrees(int slot) const;

private:
    struct ThreadCache;
    struct CacheHolder;
    static ThreadCache*& threadCache();
    // The cache of a thread whose cache has been given back.
    static ThreadCache* deadCache() { return reinterpret_cast<ThreadCache*>(std::uintptr_t(1)); }
    ThreadCache* makeCache();
    void retire(ThreadCache* cache);
    void countFamily(Family family, long calls, long bytes, bool free);
    void countGeneral(ThreadCache* cache, std::size_t size, bool free);
    ThreadCache* currentCache();
    void* takeElement(ThreadCache* cache, int slot, FixedMemory* pool);
    bool giveElement(ThreadCache* cache, int slot, FixedMemory* pool, void* p);
    void addTotal(long bytes);
    void badFree(const char* what, const void* p) const;

    FixedMemory m_poolOfPools;
    SizeClassTable m_objectPools{};
    SizeClassTable m_stringPools{};
    SizeClassTable m_generalPools{};
    char m_poolNames[3 * kSizeClassCount][16] = {};

    // The four counts of a family. Thread caches keep their own for objects and general
    // allocations; these hold what was counted outside them and what ended threads left.
    struct Counts {
        std::atomic<long> allocCalls{0};
        std::atomic<long> freeCalls{0};
        std::atomic<long> allocBytes{0};
        std::atomic<long> freeBytes{0};
    };
    Counts m_counts[kFamilyCount];
    std::atomic<long> m_total{0};
    std::atomic<long> m_peak{0};
    // General allocations and frees per size in 4-byte units (counted modulo 2^32, whose
    // difference is the number in use); larger sizes go to a map of their own.
    static constexpr int kCountedSizes = 4096;
    std::atomic<std::uint32_t> m_sizeAllocs[kCountedSizes] = {};
    std::atomic<std::uint32_t> m_sizeFrees[kCountedSizes] = {};
    mutable std::mutex m_largeSizesMutex;
    SparseArray m_largeSizes;

    // The thread caches alive, and the pool counts of those that ended.
    mutable std::mutex m_cachesMutex;
    std::vector<ThreadCache*> m_caches;
    // Cache slots: the object size classes, then the general ones.
    static constexpr int kSlotCount = 2 * kSizeClassCount;
    std::atomic<long> m_retiredAllocs[kSlotCount] = {};
    std::atomic<long> m_retiredFrees[kSlotCount] = {};
};

namespace detail {
extern std::atomic<GlobalMemory*> g_globalMemory;
GlobalMemory& makeGlobalMemory();
} // namespace detail

// The process's memory manager; never destroyed, so it serves until the last thread ends.
inline GlobalMemory& globalMemory()
{
    GlobalMemory* memory = detail::g_globalMemory.load(std::memory_order_acquire);
    return memory ? *memory : detail::makeGlobalMemory();
}

// General memory, counted; globalFree takes back only what globalAlloc gave.
inline void* globalAlloc(std::size_t size)
{
    return globalMemory().alloc(size);
}
inline void globalFree(void* p)
{
    globalMemory().free(p);
}
// Small-object memory by size class; the free must name the size allocated.
inline void* globalAllocObject(std::size_t size)
{
    return globalMemory().allocObject(size);
}
inline void globalFreeObject(void* p, std::size_t size)
{
    globalMemory().freeObject(p, size);
}

} // namespace olv
