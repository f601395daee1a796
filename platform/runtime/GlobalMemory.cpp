#include "GlobalMemory.h"

#include "Assert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace olv {

namespace {

// Address space reserved for the pools' blocks (committed only as they fill).
constexpr std::size_t kReserve = std::size_t(32) << 30;
// Elements a thread keeps per size class before it gives half back to the pool.
constexpr int kCacheCapacity = 32;

constexpr std::uint64_t kGeneralLive = 0x61110CA7'EDB10C55ULL;
constexpr std::uint64_t kGeneralFreed = 0xF4EED0'0DEADB10CULL;

// In front of every general allocation: its size, and a mark that catches frees of anything else.
struct alignas(16) GeneralHeader {
    std::uint64_t size;
    std::uint64_t magic;
};

// One more of a count that only this thread writes: a plain store that readers see whole.
void bump(std::atomic<long>& counter, long by = 1)
{
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_release);
}

} // namespace

struct GlobalMemory::ThreadCache {
    struct Slot {
        void* items[kCacheCapacity];
        int count = 0;
        std::atomic<long> allocs{0};
        std::atomic<long> frees{0};
    };
    Slot slots[kSizeClassCount];
    std::atomic<long> allocBytes{0};
    std::atomic<long> freeBytes{0};
};

// Gives a thread's cache back when the thread ends; later allocations of that thread take the
// pools' locked path.
struct GlobalMemory::CacheHolder {
    ThreadCache* cache = nullptr;
    ~CacheHolder()
    {
        if (cache)
            globalMemory().retire(cache);
        threadCache() = deadCache();
    }
};

GlobalMemory::GlobalMemory()
    : MemoryPool(kReserve), m_poolOfPools("FixedMemory", sizeof(FixedMemory), 0, false, this)
{
    m_global = true;
    for (int i = 0; i < kSizeClassCount; ++i) {
        const std::size_t size = std::size_t(i + 1) * kSizeClassStep;
        std::snprintf(m_poolNames[i], sizeof m_poolNames[i], "Object%zu", size);
        std::snprintf(m_poolNames[kSizeClassCount + i], sizeof m_poolNames[i], "String%zu", size);
        m_objectPools[i] = ::new (m_poolOfPools.alloc()) FixedMemory(m_poolNames[i], size, 0, false, this);
        m_objectPools[i]->setCacheSlot(i);
        m_stringPools[i] =
            ::new (m_poolOfPools.alloc()) FixedMemory(m_poolNames[kSizeClassCount + i], size, 0, false, this);
    }
}

GlobalMemory& globalMemory()
{
    static GlobalMemory* memory = new GlobalMemory;
    return *memory;
}

GlobalMemory::ThreadCache*& GlobalMemory::threadCache()
{
    static thread_local ThreadCache* cache = nullptr;
    return cache;
}

GlobalMemory::ThreadCache* GlobalMemory::makeCache()
{
    static thread_local CacheHolder holder;
    auto* cache = new ThreadCache;
    {
        std::lock_guard guard(m_cachesMutex);
        m_caches.push_back(cache);
    }
    holder.cache = cache;
    threadCache() = cache;
    return cache;
}

void GlobalMemory::retire(ThreadCache* cache)
{
    {
        std::lock_guard guard(m_cachesMutex);
        for (int i = 0; i < kSizeClassCount; ++i) {
            ThreadCache::Slot& slot = cache->slots[i];
            if (slot.count)
                m_objectPools[i]->putFree(slot.items, slot.count);
            slot.count = 0;
            m_retiredAllocs[i].fetch_add(slot.allocs.load(std::memory_order_relaxed));
            m_retiredFrees[i].fetch_add(slot.frees.load(std::memory_order_relaxed));
        }
        m_retiredObjectBytes[0].fetch_add(cache->allocBytes.load(std::memory_order_relaxed));
        m_retiredObjectBytes[1].fetch_add(cache->freeBytes.load(std::memory_order_relaxed));
        m_caches.erase(std::find(m_caches.begin(), m_caches.end(), cache));
    }
    delete cache;
}

void GlobalMemory::countFamily(Family family, long calls, long bytes, bool free)
{
    Counts& c = m_counts[family];
    if (free) {
        c.freeCalls.fetch_add(calls, std::memory_order_release);
        c.freeBytes.fetch_add(bytes, std::memory_order_release);
    } else {
        c.allocCalls.fetch_add(calls, std::memory_order_release);
        c.allocBytes.fetch_add(bytes, std::memory_order_release);
    }
}

void GlobalMemory::addTotal(long bytes)
{
    const long total = m_total.fetch_add(bytes, std::memory_order_acq_rel) + bytes;
    long peak = m_peak.load(std::memory_order_relaxed);
    while (total > peak && !m_peak.compare_exchange_weak(peak, total, std::memory_order_relaxed))
        ;
}

void GlobalMemory::countBlock(long bytes)
{
    countFamily(BlockFamily, 1, bytes < 0 ? -bytes : bytes, bytes < 0);
    addTotal(bytes);
}

void GlobalMemory::badFree(const char* what, const void* p) const
{
    char text[200];
    std::snprintf(text, sizeof text, "%s %p in the global memory", what, p);
    assertionFailed(text, __FILE__, __LINE__);
}

void* GlobalMemory::alloc(std::size_t size)
{
    auto* h = static_cast<GeneralHeader*>(std::malloc(sizeof(GeneralHeader) + size));
    if (!h)
        throw std::bad_alloc();
    h->size = size;
    h->magic = kGeneralLive;
    countFamily(GlobalFamily, 1, long(size), false);
    addTotal(long(size));
    const std::size_t units = (size + 3) / 4;
    if (units < std::size_t(kCountedSizes)) {
        m_sizeCounts[units].fetch_add(1, std::memory_order_relaxed);
    } else {
        std::lock_guard guard(m_largeSizesMutex);
        m_largeSizes.add(int(std::min<std::size_t>(units, 0x7FFFFFFF)), 1);
    }
    return h + 1;
}

void GlobalMemory::free(void* p)
{
    if (!p)
        return;
    GeneralHeader* h = static_cast<GeneralHeader*>(p) - 1;
    if ((reinterpret_cast<std::uintptr_t>(p) & 15) != 0 || h->magic != kGeneralLive) {
        badFree(h->magic == kGeneralFreed ? "double free of" : "free of a foreign pointer", p);
        return;
    }
    h->magic = kGeneralFreed;
    const std::size_t size = h->size;
    countFamily(GlobalFamily, 1, long(size), true);
    addTotal(-long(size));
    const std::size_t units = (size + 3) / 4;
    if (units < std::size_t(kCountedSizes)) {
        m_sizeCounts[units].fetch_sub(1, std::memory_order_relaxed);
    } else {
        std::lock_guard guard(m_largeSizesMutex);
        m_largeSizes.add(int(std::min<std::size_t>(units, 0x7FFFFFFF)), -1);
    }
    std::free(h);
}

void* GlobalMemory::allocObject(std::size_t size)
{
    const int sizeClass = sizeClassOf(size);
    if (sizeClass < 0) {
        void* p = std::malloc(size);
        if (!p)
            throw std::bad_alloc();
        countFamily(ObjectFamily, 1, long(size), false);
        return p;
    }
    FixedMemory* pool = m_objectPools[sizeClass];
    ThreadCache* cache = threadCache();
    if (!cache)
        cache = makeCache();
    if (cache == deadCache()) {
        void* p = pool->alloc();
        countFamily(ObjectFamily, 1, long(size), false);
        return p;
    }
    ThreadCache::Slot& slot = cache->slots[sizeClass];
    if (slot.count == 0)
        slot.count = pool->takeFree(slot.items, kCacheCapacity / 2);
    void* p = slot.items[--slot.count];
    if (!pool->markUsed(p))
        return nullptr;
    bump(slot.allocs);
    bump(cache->allocBytes, long(size));
    return p;
}

void GlobalMemory::freeObject(void* p, std::size_t size)
{
    if (!p)
        return;
    const int sizeClass = sizeClassOf(size);
    if (sizeClass < 0) {
        if (contains(p)) {
            badFree("free with a size above the largest class of a pool element", p);
            return;
        }
        countFamily(ObjectFamily, 1, long(size), true);
        std::free(p);
        return;
    }
    FixedMemory* pool = m_objectPools[sizeClass];
    ThreadCache* cache = threadCache();
    if (!cache)
        cache = makeCache();
    if (cache == deadCache()) {
        if (pool->free(p))
            countFamily(ObjectFamily, 1, long(size), true);
        return;
    }
    if (!pool->markFree(p))
        return;
    ThreadCache::Slot& slot = cache->slots[sizeClass];
    if (slot.count == kCacheCapacity) {
        pool->putFree(slot.items + kCacheCapacity / 2, kCacheCapacity / 2);
        slot.count = kCacheCapacity / 2;
    }
    slot.items[slot.count++] = p;
    bump(slot.frees);
    bump(cache->freeBytes, long(size));
}

long GlobalMemory::getCachedAllocs(int slot) const
{
    std::lock_guard guard(m_cachesMutex);
    long n = m_retiredAllocs[slot].load(std::memory_order_acquire);
    for (const ThreadCache* c : m_caches)
        n += c->slots[slot].allocs.load(std::memory_order_acquire);
    return n;
}

long GlobalMemory::getCachedFrees(int slot) const
{
    std::lock_guard guard(m_cachesMutex);
    long n = m_retiredFrees[slot].load(std::memory_order_acquire);
    for (const ThreadCache* c : m_caches)
        n += c->slots[slot].frees.load(std::memory_order_acquire);
    return n;
}

GlobalMemory::FamilyCounts GlobalMemory::getCounts(Family family) const
{
    const Counts& c = m_counts[family];
    long freeCalls = c.freeCalls.load(std::memory_order_acquire);
    long freeBytes = c.freeBytes.load(std::memory_order_acquire);
    auto cached = [&](bool frees, long& calls, long& bytes) {
        std::lock_guard guard(m_cachesMutex);
        for (int i = 0; i < kSizeClassCount; ++i)
            calls += (frees ? m_retiredFrees[i] : m_retiredAllocs[i]).load(std::memory_order_acquire);
        bytes += m_retiredObjectBytes[frees ? 1 : 0].load(std::memory_order_acquire);
        for (const ThreadCache* t : m_caches) {
            for (const ThreadCache::Slot& s : t->slots)
                calls += (frees ? s.frees : s.allocs).load(std::memory_order_acquire);
            bytes += (frees ? t->freeBytes : t->allocBytes).load(std::memory_order_acquire);
        }
    };
    // Frees first, then allocations: a free is always counted after its allocation, so what
    // is read as in use never goes below zero.
    if (family == ObjectFamily)
        cached(true, freeCalls, freeBytes);
    long allocCalls = c.allocCalls.load(std::memory_order_acquire);
    long allocBytes = c.allocBytes.load(std::memory_order_acquire);
    if (family == ObjectFamily)
        cached(false, allocCalls, allocBytes);
    return {allocCalls, freeCalls, allocBytes - freeBytes};
}

SparseArray GlobalMemory::getAllocCounts() const
{
    SparseArray counts;
    for (int i = 0; i < kCountedSizes; ++i)
        if (long n = m_sizeCounts[i].load(std::memory_order_relaxed); n > 0)
            counts.set(i, n);
    std::lock_guard guard(m_largeSizesMutex);
    for (const auto& [index, n] : m_largeSizes.entries())
        counts.set(index, n);
    return counts;
}

bool GlobalMemory::getMemoryInfo(std::uint64_t address, MemoryBasicInformation& info) const
{
    return queryMemoryRegion(readMemoryMaps(), loadedImagePaths(), address, info);
}

std::vector<MemoryBasicInformation> GlobalMemory::getMemoryRegions() const
{
    return walkMemoryRegions(readMemoryMaps(), loadedImagePaths());
}

void* globalAlloc(std::size_t size)
{
    return globalMemory().alloc(size);
}

void globalFree(void* p)
{
    globalMemory().free(p);
}

void* globalAllocObject(std::size_t size)
{
    return globalMemory().allocObject(size);
}

void globalFreeObject(void* p, std::size_t size)
{
    globalMemory().freeObject(p, size);
}

} // namespace olv
