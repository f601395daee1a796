/*
 * Hands out elements of one size from power-of-two aligned blocks and finds an element's block and
 * index again from its address alone. alloc() pops the free list, which addBlock() refills when it
 * runs dry, and markUsed() sets the element's used byte; free() undoes this through markFree().
 * takeFree() and putFree() move elements between the free list and a thread cache without touching
 * used bytes or counts, and the cache's owner then calls markUsed() and markFree() itself, outside
 * m_mutex. The mutex guards the free list and the growth of the block chain.
 */
#include "FixedMemory.h"

#include "AddressSanitizer.h"
#include "Assert.h"
#include "GlobalMemory.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>

namespace olv {

namespace {

// Tells a real block header from other bytes: findBlock() demands it, addBlock() writes it after
// the other fields and the destructor clears it.
constexpr std::uint64_t kBlockMagic = 0xB10C'F1ED'0DDB'10C5ULL;
// The used map starts at this offset, so MemoryBlock's fields must fit below it; new fields there
// eat into this room.
constexpr std::size_t kHeaderBytes = 64;
// The default block: its section, header included, fills 16 KiB.
constexpr std::size_t kDefaultBlockBytes = 16384 - MemoryPool::kSectionHeaderSize;

// Next multiple of 16: 0 stays 0, 1 gives 16, 16 stays 16, 17 gives 32.
std::size_t round16(std::size_t n)
{
    return (n + 15) & ~std::size_t(15);
}

} // namespace

struct FixedMemory::MemoryBlock::Track {
    const char* file;
    std::int64_t line;
};

// Ten elements of 32 bytes take 64 + 16 + 320 = 400 bytes; tracking adds a record for each. The
// elements come last, which lets the constructor get their offset by subtraction. Negative
// arguments count as 0.
std::size_t FixedMemory::MemoryBlock::getByteSize(int blockSize, int elementSize, bool tracking)
{
    const auto n = static_cast<std::size_t>(std::max(blockSize, 0));
    return kHeaderBytes + round16(n) + (tracking ? n * sizeof(Track) : 0) +
           n * std::size_t(std::max(elementSize, 0));
}

std::size_t FixedMemory::MemoryBlock::getByteSize() const
{
    return getByteSize(int(m_count), int(m_elementSize), m_pool->isTracking());
}

std::atomic<std::uint8_t>* FixedMemory::MemoryBlock::usedMap() const
{
    return reinterpret_cast<std::atomic<std::uint8_t>*>(
        reinterpret_cast<std::byte*>(const_cast<MemoryBlock*>(this)) + kHeaderBytes);
}

// The map's length is rounded to 16 so that the records, and the elements after them, start
// aligned.
FixedMemory::MemoryBlock::Track* FixedMemory::MemoryBlock::trackRecords() const
{
    return reinterpret_cast<Track*>(reinterpret_cast<std::byte*>(usedMap()) + round16(m_count));
}

bool FixedMemory::MemoryBlock::isUsed(int index) const
{
    return index >= 0 && std::uint32_t(index) < m_count &&
           usedMap()[index].load(std::memory_order_relaxed) != 0;
}

int FixedMemory::MemoryBlock::getUsedCount() const
{
    int n = 0;
    for (std::uint32_t i = 0; i < m_count; ++i)
        n += usedMap()[i].load(std::memory_order_relaxed) != 0;
    return n;
}

// Scans upwards from the byte after `index`; -1 or less starts at 0, which is how
// getFirstUsedIndex() begins a walk.
int FixedMemory::MemoryBlock::getNextUsedIndex(int index) const
{
    for (std::uint32_t i = std::uint32_t(std::max(index + 1, 0)); i < m_count; ++i)
        if (usedMap()[i].load(std::memory_order_relaxed))
            return int(i);
    return -1;
}

void* FixedMemory::MemoryBlock::getElement(int index) const
{
    return index >= 0 && std::uint32_t(index) < m_count ? m_elements + std::size_t(index) * m_elementSize
                                                        : nullptr;
}

// Multiplies instead of dividing, then multiplies back to refuse addresses inside an element. With
// 48-byte elements the reciprocal is 89478486: offset 96 gives 2 and 2 * 48 matches, while offset
// 100 also gives 2 but fails the match and answers -1.
int FixedMemory::MemoryBlock::indexOf(const void* p) const
{
    const auto* b = static_cast<const std::byte*>(p);
    if (b < m_elements)
        return -1;
    const auto offset = static_cast<std::uint64_t>(b - m_elements);
    const auto index = static_cast<std::uint32_t>((offset * m_reciprocal) >> 32);
    if (index >= m_count || std::uint64_t(index) * m_elementSize != offset)
        return -1;
    return int(index);
}

FixedMemory::FixedMemory(const char* name, std::size_t dataSize, int elementsPerBlock, bool tracking,
                         MemoryPool* heap)
    : m_name(name ? name : ""), m_dataSize(static_cast<std::uint32_t>(dataSize)),
      m_elementSize(static_cast<std::uint32_t>(round16(std::max<std::size_t>(dataSize, 1)))),
      m_tracking(tracking), m_heap(heap ? heap : &globalMemory())
{
    if (elementsPerBlock <= 0) {
        // An element costs its own bytes, its used byte and perhaps a track record. The 16 taken
        // off below covers the rounding of the used map.
        const std::size_t perElement = m_elementSize + 1 + (tracking ? sizeof(MemoryBlock::Track) : 0);
        elementsPerBlock =
            int(std::max<std::size_t>(1, (kDefaultBlockBytes - kHeaderBytes - 16) / perElement));
    }
    m_elementsPerBlock = static_cast<std::uint32_t>(elementsPerBlock);
    const std::size_t bytes = MemoryBlock::getByteSize(elementsPerBlock, int(m_elementSize), tracking);
    // The alignment exceeds the block's data size, so clearing the low bits of an element's
    // address lands on its own block's header.
    m_blockAlign = std::bit_ceil(bytes + MemoryPool::kSectionHeaderSize);
    m_elementsOffset = bytes - std::size_t(m_elementsPerBlock) * m_elementSize;
    // Rounded up on purpose: for 48-byte elements a reciprocal rounded down to 89478485 would turn
    // offset 96 into index 1 instead of 2.
    m_reciprocal = ((std::uint64_t(1) << 32) + m_elementSize - 1) / m_elementSize;
}

FixedMemory::~FixedMemory()
{
    MemoryBlock* b = m_firstBlock.exchange(nullptr);
    while (b) {
        // The link and the size are read while the header still belongs to this pool; after
        // freeSection() it does not.
        MemoryBlock* next = b->m_next;
        const std::size_t bytes = b->getByteSize();
        // Free elements are still poisoned, and the heap must get the bytes back usable.
        unpoisonMemory(b, bytes);
        b->m_magic = 0;
        m_heap->freeSection(b);
        if (m_heap->isGlobal())
            static_cast<GlobalMemory*>(m_heap)->countBlock(-long(bytes));
        b = next;
    }
}

void* FixedMemory::operator new(std::size_t size)
{
    FixedMemory& pools = globalMemory().getPoolOfPools();
    // The pool of pools has elements of exactly one size, so a larger derived class cannot be made
    // with this operator.
    OLV_ASSERT(size == std::size_t(pools.getElementDataSize()));
    return pools.alloc();
}

void FixedMemory::operator delete(void* p)
{
    globalMemory().getPoolOfPools().free(p);
}

// Call with m_mutex held, as alloc() and takeFree() do. When the heap has no room it throws before
// the pool has changed.
void FixedMemory::addBlock()
{
    const std::size_t bytes =
        MemoryBlock::getByteSize(int(m_elementsPerBlock), int(m_elementSize), m_tracking);
    void* data = m_heap->allocSection(bytes, static_cast<std::uint32_t>(m_elementSize), m_blockAlign);
    if (!data)
        throw std::bad_alloc();
    auto* b = static_cast<MemoryBlock*>(data);
    b->m_pool = this;
    b->m_count = m_elementsPerBlock;
    b->m_elementSize = m_elementSize;
    b->m_reciprocal = m_reciprocal;
    b->m_elements = static_cast<std::byte*>(data) + m_elementsOffset;
    for (std::uint32_t i = 0; i < m_elementsPerBlock; ++i)
        b->usedMap()[i].store(0, std::memory_order_relaxed);
    if (m_tracking)
        std::fill_n(b->trackRecords(), m_elementsPerBlock, MemoryBlock::Track{nullptr, 0});
    // Under the address sanitizer, touching an element before markUsed() opens it is reported.
    poisonMemory(b->m_elements, std::size_t(m_elementsPerBlock) * m_elementSize);
    // Handed out lowest address first.
    for (std::uint32_t i = m_elementsPerBlock; i-- > 0;)
        m_free.push_back(b->m_elements + std::size_t(i) * m_elementSize);
    // findBlock() and getFirstBlock() read without the mutex, so the fields and the used map are
    // filled first, then the mark is set, and the block joins the chain last.
    b->m_next = m_firstBlock.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    __atomic_store_n(&b->m_magic, kBlockMagic, __ATOMIC_RELEASE);
    m_firstBlock.store(b, std::memory_order_release);
    m_blockCount.fetch_add(1, std::memory_order_relaxed);
    if (m_heap->isGlobal())
        static_cast<GlobalMemory*>(m_heap)->countBlock(long(bytes));
}

// Reads a block header that may not be one: sanitizers must not see it as a bad access.
__attribute__((no_sanitize("address", "thread"))) FixedMemory::MemoryBlock*
FixedMemory::findBlock(const void* p) const
{
    // The header lies on the block's boundary at or below `p`, in the committed reserve or in
    // the outside section that holds `p`.
    const std::byte* low = m_heap->getBase();
    // For a pointer outside the reserve, `low` becomes the bound of the outside section holding
    // it; the count is tested first to spare the search.
    if (!m_heap->inReserve(p) && (m_heap->getOutsideCount() == 0 || !(low = m_heap->findOutside(p))))
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t(m_blockAlign) - 1);
    // Masking can land below the region: with 0x4000 alignment and a region starting at 0x5000,
    // 0x5800 masks to 0x4000, which must not be read.
    if (at < reinterpret_cast<std::uintptr_t>(low))
        return nullptr;
    auto* b = reinterpret_cast<MemoryBlock*>(at);
    if (b->m_magic != kBlockMagic || b->m_pool != this)
        return nullptr;
    return b;
}

bool FixedMemory::isElement(const void* p) const
{
    MemoryBlock* b = findBlock(p);
    return b && b->indexOf(p) >= 0;
}

bool FixedMemory::getTrackData(const void* element, TrackData& data) const
{
    MemoryBlock* b = findBlock(element);
    const int index = b ? b->indexOf(element) : -1;
    // An untracked block has elements where the records would be, so m_tracking is tested before
    // the record is read.
    if (!m_tracking || index < 0 || !b->isUsed(index))
        return false;
    const MemoryBlock::Track& t = b->trackRecords()[index];
    data.file = t.file;
    data.line = int(t.line);
    return true;
}

void FixedMemory::fault(const char* what, const void* p) const
{
    char text[256];
    std::snprintf(text, sizeof text, "%s %p in pool %s", what, p, m_name);
    assertionFailed(text, __FILE__, __LINE__);
}

// Also runs outside m_mutex for thread caches. Each element has a byte of its own, so threads
// handling different elements write different bytes.
bool FixedMemory::markUsed(void* p, const char* file, int line)
{
    // Only the pool's own free elements come here: block and index follow from the address.
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    auto* b = reinterpret_cast<MemoryBlock*>(at & ~(std::uintptr_t(m_blockAlign) - 1));
    const auto offset = std::uint64_t(at - reinterpret_cast<std::uintptr_t>(b) - m_elementsOffset);
    const auto index = static_cast<std::uint32_t>((offset * m_reciprocal) >> 32);
    std::atomic<std::uint8_t>& used = b->usedMap()[index];
    if (index >= m_elementsPerBlock || used.load(std::memory_order_relaxed)) {
        fault("allocation of an element not free", p);
        return false;
    }
    // Opens the requested size, not the rounded one: in a 24-byte pool the last 8 bytes of the 32
    // stay poisoned, so an overrun is caught.
    unpoisonMemory(p, m_dataSize);
    if (m_tracking)
        b->trackRecords()[index] = MemoryBlock::Track{file, line};
    used.store(1, std::memory_order_relaxed);
    return true;
}

// Unlike markUsed(), gets a pointer from a caller, so it goes through the full checks of
// findBlock() and indexOf() before changing anything.
bool FixedMemory::markFree(void* p)
{
    MemoryBlock* b = findBlock(p);
    const int index = b ? b->indexOf(p) : -1;
    if (index < 0) {
        fault(m_heap->contains(p) ? "free of a pointer of another pool (wrong size?)"
                                  : "free of a foreign pointer",
              p);
        return false;
    }
    if (!b->usedMap()[index].load(std::memory_order_relaxed)) {
        fault("double free of", p);
        return false;
    }
    b->usedMap()[index].store(0, std::memory_order_relaxed);
    if (m_tracking)
        b->trackRecords()[index] = MemoryBlock::Track{nullptr, 0};
    poisonMemory(p, m_elementSize);
    return true;
}

void* FixedMemory::alloc()
{
    return alloc(nullptr, 0);
}

void* FixedMemory::alloc(const char* file, int line)
{
    void* p;
    {
        std::lock_guard guard(m_mutex);
        if (m_free.empty())
            addBlock();
        p = m_free.back();
        m_free.pop_back();
        // A refused element has already left the free list and is not put back.
        if (!markUsed(p, file, line))
            return nullptr;
        m_allocCount.fetch_add(1, std::memory_order_release);
    }
    return p;
}

bool FixedMemory::free(void* p)
{
    if (!p)
        return false;
    std::lock_guard guard(m_mutex);
    if (!markFree(p))
        return false;
    // Pushed at the end that alloc() pops from, so the element freed last is reused first.
    m_free.push_back(p);
    m_freeCount.fetch_add(1, std::memory_order_release);
    return true;
}

// Adds at most one block and may return fewer than `max`: with 10 elements left, a request for 16
// gets 10.
int FixedMemory::takeFree(void** out, int max)
{
    std::lock_guard guard(m_mutex);
    if (m_free.empty())
        addBlock();
    const int n = std::min<int>(max, int(m_free.size()));
    for (int i = 0; i < n; ++i) {
        out[i] = m_free.back();
        m_free.pop_back();
    }
    return n;
}

// Checks nothing: the items must be this pool's and have their used bytes at 0.
void FixedMemory::putFree(void* const* items, int n)
{
    std::lock_guard guard(m_mutex);
    m_free.insert(m_free.end(), items, items + n);
}

long FixedMemory::getAllocCount() const
{
    long n = m_allocCount.load(std::memory_order_acquire);
    // Allocations through a thread cache are counted there, those through alloc() here; a pool
    // with no slot has just its own count.
    if (m_cacheSlot >= 0)
        n += globalMemory().getCachedAllocs(m_cacheSlot);
    return n;
}

long FixedMemory::getFreeCount() const
{
    long n = m_freeCount.load(std::memory_order_acquire);
    if (m_cacheSlot >= 0)
        n += globalMemory().getCachedFrees(m_cacheSlot);
    return n;
}

long FixedMemory::getElementCount() const
{
    // Frees first: every free counted was preceded by its allocation, so the difference
    // never goes below zero.
    const long frees = getFreeCount();
    return getAllocCount() - frees;
}

} // namespace olv
