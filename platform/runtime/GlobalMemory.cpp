/*
 * Serves general and object allocations from pools by size class, with malloc above the largest
 * class, and keeps the counts. A request picks its class, takes an element from the calling
 * thread's cache slot and marks it used without the pool's mutex; slots trade elements with the
 * pool in batches. A thread's cache pointer is null before first use, then its cache, and
 * deadCache() once the thread is ending, when requests go to the pool directly. Threads write
 * their own counters, and readers add the live caches to the shared totals under m_cachesMutex.
 */
#include "GlobalMemory.h"

#include "Assert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace olv {

namespace {

// Address space reserved for the pools' blocks (committed only as they fill); under an
// address-space limit less, down to the floor, and past it blocks come from the C library.
constexpr std::size_t kReserve = std::size_t(32) << 30;
constexpr std::size_t kReserveFloor = std::size_t(64) << 20;
// Elements a thread keeps per size class before it gives half back to the pool.
constexpr int kCacheCapacity = 32;

// Two marks, so that free() can tell a block already freed from a pointer that never came from
// alloc().
constexpr std::uint64_t kGeneralLive = 0x61110CA7'EDB10C55ULL;
constexpr std::uint64_t kGeneralFreed = 0xF4EED0'0DEADB10CULL;

// In front of every general allocation: its size, and a mark that catches frees of anything else.
struct alignas(16) GeneralHeader {
    // The size asked for, without this header. free() works out the size class from it again.
    std::uint64_t size;
    std::uint64_t magic;
};

// One more of a count that only this thread writes: a plain store that readers see whole.
void bump(std::atomic<long>& counter, long by = 1)
{
    // Not an atomic add: with two writers one increment could be lost. Counters that several
    // threads write use fetch_add instead.
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_release);
}

} // namespace

// Slots below kSizeClassCount serve the object pools and those from there on the general pools;
// the string pools have none. The counters are atomic because other threads read them while the
// owner writes.
struct GlobalMemory::ThreadCache {
    struct Slot {
        // A stack: the first `count` entries are free elements, their used bytes at 0.
        void* items[kCacheCapacity];
        int count = 0;
        // Elements kept at most: fewer of large ones, so that a thread holds little memory.
        int capacity = kCacheCapacity;
        std::atomic<long> allocs{0};
        std::atomic<long> frees{0};
    };
    Slot slots[kSlotCount];
    // The object and general families' counts of this thread.
    Counts objects;
    Counts general;
    // General allocations and frees per size in 4-byte units, made on first use.
    std::atomic<std::atomic<std::uint32_t>*> sizes{nullptr};

    ~ThreadCache() { delete[] sizes.load(); }
    // One array of two halves: allocations at [units], frees at [kCountedSizes + units]. Just the
    // owning thread creates it, and the release store lets a reader that finds the pointer see
    // zeroed counts.
    std::atomic<std::uint32_t>* sizeCounts()
    {
        std::atomic<std::uint32_t>* s = sizes.load(std::memory_order_relaxed);
        if (!s) {
            s = new std::atomic<std::uint32_t>[2 * kCountedSizes]();
            sizes.store(s, std::memory_order_release);
        }
        return s;
    }
};

// Gives a thread's cache back when the thread ends; later allocations of that thread take the
// pools' locked path.
struct GlobalMemory::CacheHolder {
    ThreadCache* cache = nullptr;
    // Runs at thread end. The marker is set after retire(), so a later allocation or free in this
    // thread neither touches the deleted cache nor makes a new one.
    ~CacheHolder()
    {
        if (cache)
            globalMemory().retire(cache);
        threadCache() = deadCache();
    }
};

// Passes `this` as the heap throughout and uses ::new with memory from m_poolOfPools, because both
// the default heap and FixedMemory's own operator new go through globalMemory(), which is not
// ready until this constructor returns.
GlobalMemory::GlobalMemory()
    : MemoryPool(kReserve, kReserveFloor, true),
      m_poolOfPools("FixedMemory", sizeof(FixedMemory), 0, false, this)
{
    // Set before the first alloc() below, so that the blocks of the pool of pools are counted too.
    m_global = true;
    for (int i = 0; i < kSizeClassCount; ++i) {
        const std::size_t size = std::size_t(i + 1) * kSizeClassStep;
        // FixedMemory keeps the pointer, not a copy, so the names live in m_poolNames as long as
        // the pools: objects in the first third, strings in the second, general in the last.
        std::snprintf(m_poolNames[i], sizeof m_poolNames[i], "Object%zu", size);
        std::snprintf(m_poolNames[kSizeClassCount + i], sizeof m_poolNames[i], "String%zu", size);
        m_objectPools[i] = ::new (m_poolOfPools.alloc()) FixedMemory(m_poolNames[i], size, 0, false, this);
        m_objectPools[i]->setCacheSlot(i);
        m_stringPools[i] =
            ::new (m_poolOfPools.alloc()) FixedMemory(m_poolNames[kSizeClassCount + i], size, 0, false, this);
        // A general element costs its size and one used byte, so a 1024-byte class gets 65424 /
        // 1025 = 63 per block; very large classes still get 4.
        const std::size_t general = std::size_t(i + 1) * kGeneralClassStep;
        char* name = m_poolNames[2 * kSizeClassCount + i];
        std::snprintf(name, sizeof m_poolNames[i], "Global%zu", general);
        // Blocks that fill 64 KiB with their header, their used bytes and the section's header.
        const int perBlock = int(std::max<std::size_t>(4, (65536 - 112) / (general + 1)));
        m_generalPools[i] = ::new (m_poolOfPools.alloc()) FixedMemory(name, general, perBlock, false, this);
        // Must match the slot alloc() and free() use, or getAllocCount() would add another pool's
        // numbers.
        m_generalPools[i]->setCacheSlot(kSizeClassCount + i);
    }
}

namespace detail {

std::atomic<GlobalMemory*> g_globalMemory{nullptr};

GlobalMemory& makeGlobalMemory()
{
    // Built once, even when threads race here, and held by a plain pointer, so static destruction
    // at exit does not take it away from code that still frees memory.
    static GlobalMemory* memory = [] {
        auto* m = new GlobalMemory;
        g_globalMemory.store(m, std::memory_order_release);
        return m;
    }();
    return *memory;
}

} // namespace detail

GlobalMemory::ThreadCache*& GlobalMemory::threadCache()
{
    // The runtime is linked into the program: the fastest thread-local access serves.
    static thread_local ThreadCache* cache __attribute__((tls_model("initial-exec"))) = nullptr;
    // A plain pointer has no destructor, so it can still be read after CacheHolder has been
    // destroyed.
    return cache;
}

GlobalMemory::ThreadCache* GlobalMemory::makeCache()
{
    static thread_local CacheHolder holder;
    auto* cache = new ThreadCache;
    // Limits a general slot to about 32 KiB: 32 elements up to 1024 bytes, 16 of 2048, and never
    // fewer than 4. Object slots keep the default.
    for (int i = 0; i < kSizeClassCount; ++i)
        cache->slots[kSizeClassCount + i].capacity =
            int(std::clamp<std::size_t>(32768 / ((i + 1) * kGeneralClassStep), 4, kCacheCapacity));
    {
        // Readers walk m_caches under this mutex; the cache's counts are seen from here on.
        std::lock_guard guard(m_cachesMutex);
        m_caches.push_back(cache);
    }
    // Hands the cache to the holder, whose destructor retires it.
    holder.cache = cache;
    threadCache() = cache;
    return cache;
}

// Moves a thread's free elements to the pools and its counts to the shared totals, then deletes
// the cache.
void GlobalMemory::retire(ThreadCache* cache)
{
    auto add = [](Counts& to, const Counts& from) {
        to.allocCalls.fetch_add(from.allocCalls.load(std::memory_order_relaxed));
        to.freeCalls.fetch_add(from.freeCalls.load(std::memory_order_relaxed));
        to.allocBytes.fetch_add(from.allocBytes.load(std::memory_order_relaxed));
        to.freeBytes.fetch_add(from.freeBytes.load(std::memory_order_relaxed));
    };
    {
        // Held from the first count moved until the cache leaves the list, so a reader finds each
        // count in one place, not twice or nowhere. putFree() takes a pool's mutex inside this
        // one, so code holding a pool's lock() must not call getAllocCount() or getFreeCount() on
        // a cached pool: the opposite order can deadlock.
        std::lock_guard guard(m_cachesMutex);
        for (int i = 0; i < kSlotCount; ++i) {
            ThreadCache::Slot& slot = cache->slots[i];
            if (slot.count)
                (i < kSizeClassCount ? m_objectPools[i] : m_generalPools[i - kSizeClassCount])
                    ->putFree(slot.items, slot.count);
            slot.count = 0;
            m_retiredAllocs[i].fetch_add(slot.allocs.load(std::memory_order_relaxed));
            m_retiredFrees[i].fetch_add(slot.frees.load(std::memory_order_relaxed));
        }
        add(m_counts[ObjectFamily], cache->objects);
        add(m_counts[GlobalFamily], cache->general);
        if (const std::atomic<std::uint32_t>* sizes = cache->sizes.load()) {
            for (int i = 0; i < kCountedSizes; ++i) {
                m_sizeAllocs[i].fetch_add(sizes[i].load(std::memory_order_relaxed));
                m_sizeFrees[i].fetch_add(sizes[kCountedSizes + i].load(std::memory_order_relaxed));
            }
        }
        m_caches.erase(std::find(m_caches.begin(), m_caches.end(), cache));
    }
    // No reader can still hold it: it left the list under the mutex that readers keep while
    // walking.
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
    // A failed exchange reloads `peak`. With a total of 500 over a peak of 400, another thread
    // storing 450 means a retry, while one storing 600 ends the loop.
    while (total > peak && !m_peak.compare_exchange_weak(peak, total, std::memory_order_relaxed))
        ;
}

void GlobalMemory::countBlock(long bytes)
{
    // The sign tells the direction: -16384 is one free of 16384 bytes in the family, and the total
    // goes down by as much.
    countFamily(BlockFamily, 1, bytes < 0 ? -bytes : bytes, bytes < 0);
    addTotal(bytes);
}

void GlobalMemory::badFree(const char* what, const void* p) const
{
    char text[200];
    std::snprintf(text, sizeof text, "%s %p in the global memory", what, p);
    assertionFailed(text, __FILE__, __LINE__);
}

// Only null leads to a new cache; the dead marker is passed on for callers to test.
GlobalMemory::ThreadCache* GlobalMemory::currentCache()
{
    ThreadCache* cache = threadCache();
    return cache ? cache : makeCache();
}

// An element of `pool` through the thread's cache slot, or the pool's locked path when the
// thread's cache is gone.
void* GlobalMemory::takeElement(ThreadCache* cache, int slotIndex, FixedMemory* pool)
{
    // Here the pool counts the allocation itself; below, the slot does. Doing both would count it
    // twice in getAllocCount().
    if (cache == deadCache())
        return pool->alloc();
    ThreadCache::Slot& slot = cache->slots[slotIndex];
    // Fills half the slot, 16 of 32, leaving room for frees before elements must go back.
    // takeFree() throws rather than return none, so the pop below has an element.
    if (slot.count == 0)
        slot.count = pool->takeFree(slot.items, slot.capacity / 2);
    void* p = slot.items[--slot.count];
    if (!pool->markUsed(p))
        return nullptr;
    bump(slot.allocs);
    return p;
}

// The element may come from another thread's allocation; it joins the slot of the thread that
// frees it. One cache's frees can therefore exceed its allocations, and just the sum over the
// caches means anything.
bool GlobalMemory::giveElement(ThreadCache* cache, int slotIndex, FixedMemory* pool, void* p)
{
    if (cache == deadCache())
        return pool->free(p);
    // Checked before the slot is touched, so a refused pointer never gets into the cache to be
    // handed out again.
    if (!pool->markFree(p))
        return false;
    ThreadCache::Slot& slot = cache->slots[slotIndex];
    if (slot.count == slot.capacity) {
        // With a capacity of 32, entries 16 to 31 go back under one lock and 16 stay, so the next
        // frees need no lock.
        const int half = slot.capacity / 2;
        pool->putFree(slot.items + half, slot.count - half);
        slot.count = half;
    }
    slot.items[slot.count++] = p;
    bump(slot.frees);
    return true;
}

void* GlobalMemory::alloc(std::size_t size)
{
    ThreadCache* cache = currentCache();
    const std::size_t total = size + sizeof(GeneralHeader);
    GeneralHeader* h;
    if (size < kLargestGeneralClass && total <= kLargestGeneralClass) {
        // The header counts towards the class, and the -1 keeps an exact fit in its own class: a
        // total of one step is class 0, one byte more is class 1. Size 0 still takes an element,
        // for its header.
        const int sizeClass = int((total - 1) / kGeneralClassStep);
        h = static_cast<GeneralHeader*>(
            takeElement(cache, kSizeClassCount + sizeClass, m_generalPools[sizeClass]));
    } else {
        h = static_cast<GeneralHeader*>(std::malloc(total));
    }
    // Null here means malloc failed or the pool refused the element it was about to hand out.
    if (!h)
        throw std::bad_alloc();
    h->size = size;
    h->magic = kGeneralLive;
    countGeneral(cache, size, false);
    // The caller's pointer starts 16 bytes past the header, which keeps it aligned to 16.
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
    // Read now, since after the release the header is no longer ours to read.
    const std::size_t size = h->size;
    const std::size_t total = size + sizeof(GeneralHeader);
    ThreadCache* cache = currentCache();
    // Must be the same test as in alloc(), or the block would go back to the wrong place.
    if (size < kLargestGeneralClass && total <= kLargestGeneralClass) {
        const int sizeClass = int((total - 1) / kGeneralClassStep);
        // The mark goes first: a freed element's bytes are the pool's (poisoned under asan).
        h->magic = kGeneralFreed;
        if (!giveElement(cache, kSizeClassCount + sizeClass, m_generalPools[sizeClass], h))
            return;
    } else {
        // A size this large came from malloc, so a header lying inside the pools' memory cannot be
        // genuine and must not reach std::free().
        if (contains(h)) {
            badFree("free of a foreign pointer", p);
            return;
        }
        h->magic = kGeneralFreed;
        std::free(h);
    }
    countGeneral(cache, size, true);
}

void GlobalMemory::countGeneral(ThreadCache* cache, std::size_t size, bool free)
{
    addTotal(free ? -long(size) : long(size));
    // Sizes are counted in 4-byte units, rounded up: 0 bytes is unit 0, 1 to 4 bytes unit 1, 5 to
    // 8 bytes unit 2.
    const std::size_t units = (size + 3) / 4;
    if (cache == deadCache()) {
        countFamily(GlobalFamily, 1, long(size), free);
        if (units < std::size_t(kCountedSizes))
            (free ? m_sizeFrees : m_sizeAllocs)[units].fetch_add(1, std::memory_order_release);
    } else {
        Counts& c = cache->general;
        bump(free ? c.freeCalls : c.allocCalls);
        bump(free ? c.freeBytes : c.allocBytes, long(size));
        if (units < std::size_t(kCountedSizes)) {
            std::atomic<std::uint32_t>& n = cache->sizeCounts()[free ? kCountedSizes + units : units];
            n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
    }
    // Large sizes keep one net number per unit count, up for an allocation and down for a free,
    // shared by the threads under a mutex of their own.
    if (units >= std::size_t(kCountedSizes)) {
        std::lock_guard guard(m_largeSizesMutex);
        m_largeSizes.add(int(std::min<std::size_t>(units, 0x7FFFFFFF)), free ? -1 : 1);
    }
}

// Writes no header, so freeObject() depends on its caller to repeat the size.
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
    ThreadCache* cache = currentCache();
    void* p = takeElement(cache, sizeClass, m_objectPools[sizeClass]);
    if (cache == deadCache()) {
        countFamily(ObjectFamily, 1, long(size), false);
    } else if (p) {
        bump(cache->objects.allocCalls);
        bump(cache->objects.allocBytes, long(size));
    }
    return p;
}

// `size` must be the one given to allocObject(): it picks the pool and the bytes counted. A size
// of another class leads to a pool that does not own `p`, and markFree() reports it.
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
    ThreadCache* cache = currentCache();
    if (!giveElement(cache, sizeClass, m_objectPools[sizeClass], p))
        return;
    if (cache == deadCache()) {
        countFamily(ObjectFamily, 1, long(size), true);
    } else {
        bump(cache->objects.freeCalls);
        bump(cache->objects.freeBytes, long(size));
    }
}

// Adds what ended threads left behind to the live caches. The mutex keeps a cache from being
// retired and deleted during the walk.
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
    // Just these two families have counts in the thread caches; for others m_counts is complete
    // and no lock is needed.
    const bool cached = family == ObjectFamily || family == GlobalFamily;
    auto sum = [&](std::atomic<long> Counts::*calls, std::atomic<long> Counts::*bytes, long& n, long& b) {
        const Counts& c = m_counts[family];
        // Under the lock that an ending thread takes to move its counts here from its cache.
        std::unique_lock guard(m_cachesMutex, std::defer_lock);
        if (cached)
            guard.lock();
        n = (c.*calls).load(std::memory_order_acquire);
        b = (c.*bytes).load(std::memory_order_acquire);
        if (!cached)
            return;
        for (const ThreadCache* t : m_caches) {
            // The member pointers pick calls and bytes, of frees or allocations, so one walk
            // serves both sums.
            const Counts& tc = family == ObjectFamily ? t->objects : t->general;
            n += (tc.*calls).load(std::memory_order_acquire);
            b += (tc.*bytes).load(std::memory_order_acquire);
        }
    };
    // Frees first, then allocations: a free is always counted after its allocation, so what
    // is read as in use never goes below zero.
    FamilyCounts counts;
    long freeBytes = 0, allocBytes = 0;
    sum(&Counts::freeCalls, &Counts::freeBytes, counts.freeCalls, freeBytes);
    sum(&Counts::allocCalls, &Counts::allocBytes, counts.allocCalls, allocBytes);
    counts.bytesInUse = allocBytes - freeBytes;
    return counts;
}

SparseArray GlobalMemory::getAllocCounts() const
{
    std::vector<std::uint32_t> frees(kCountedSizes), allocs(kCountedSizes);
    {
        std::lock_guard guard(m_cachesMutex);
        // Pass 0 reads the frees and pass 1 the allocations, so a free is not seen without its
        // allocation.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::uint32_t>& into = pass == 0 ? frees : allocs;
            const int offset = pass == 0 ? kCountedSizes : 0;
            for (int i = 0; i < kCountedSizes; ++i)
                into[i] = (pass == 0 ? m_sizeFrees : m_sizeAllocs)[i].load(std::memory_order_acquire);
            for (const ThreadCache* t : m_caches)
                if (const std::atomic<std::uint32_t>* sizes = t->sizes.load(std::memory_order_acquire))
                    for (int i = 0; i < kCountedSizes; ++i)
                        into[i] += sizes[offset + i].load(std::memory_order_acquire);
        }
    }
    SparseArray counts;
    // The unsigned difference stays right after a counter wraps: allocations wrapped round to 1
    // less 4294967295 frees gives 2. Sizes with nothing in use are left out.
    for (int i = 0; i < kCountedSizes; ++i)
        if (const auto n = static_cast<std::int32_t>(allocs[i] - frees[i]); n > 0)
            counts.set(i, n);
    // These entries are net numbers already, and their indexes start at kCountedSizes, so they do
    // not overwrite those set above.
    std::lock_guard guard(m_largeSizesMutex);
    for (const auto& [index, n] : m_largeSizes.entries())
        counts.set(index, n);
    return counts;
}

bool GlobalMemory::getMemoryInfo(std::uint64_t address, MemoryBasicInformation& info) const
{
    // The maps are read anew for each call, so the answer reflects the mappings at that moment.
    return queryMemoryRegion(readMemoryMaps(), loadedImagePaths(), address, info);
}

std::vector<MemoryBasicInformation> GlobalMemory::getMemoryRegions() const
{
    return walkMemoryRegions(readMemoryMaps(), loadedImagePaths());
}

} // namespace olv
