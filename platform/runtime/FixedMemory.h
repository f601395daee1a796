// FixedMemory: a pool of elements of one size, taken from a MemoryPool in blocks. Each block
// knows which of its elements are in use, so that the inspector can walk live elements; a
// tracking pool also records the source file and line of each allocation (OLV_FIXED_ALLOC).
// Pools themselves are elements of the runtime's pool of pools (operator new below), so that
// every pool can be listed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace olv {

class MemoryPool;

class FixedMemory {
public:
    // One block of a pool: a header, a byte per element telling whether it is in use, the
    // tracking records of a tracking pool, then the elements. A block's data starts on a
    // boundary of its own power-of-two size, so an element finds its block by masking.
    class MemoryBlock {
    public:
        MemoryBlock* getNext() const { return m_next; }
        FixedMemory* getPool() const { return m_pool; }
        // The bytes of the block's data for that many elements of that size.
        static std::size_t getByteSize(int blockSize, int elementSize, bool tracking = false);
        std::size_t getByteSize() const;
        // Elements in use, counted now.
        int getUsedCount() const;
        // The first element in use, the next one after `index`; -1 when there is none.
        int getFirstUsedIndex() const { return getNextUsedIndex(-1); }
        int getNextUsedIndex(int index) const;
        bool isUsed(int index) const;
        void* getElement(int index) const;
        // The index of the element at `p`, or -1 when `p` is not the start of one.
        int indexOf(const void* p) const;

    private:
        friend class FixedMemory;
        std::atomic<std::uint8_t>* usedMap() const;
        struct Track;
        Track* trackRecords() const;

        std::uint64_t m_magic;
        FixedMemory* m_pool;
        MemoryBlock* m_next;
        std::byte* m_elements;
        std::uint32_t m_count;
        std::uint32_t m_elementSize;
        // ceil(2^32 / element size): the index of an element's offset by one multiply.
        std::uint64_t m_reciprocal;
    };

    struct TrackData {
        const char* file = nullptr;
        int line = 0;
    };

    // `dataSize` bytes per element (rounded up to 16 for alignment); `elementsPerBlock` 0
    // picks a block of about 16 KiB. Blocks come from `heap`, the global memory's when none.
    FixedMemory(const char* name, std::size_t dataSize, int elementsPerBlock = 0, bool tracking = false,
                MemoryPool* heap = nullptr);
    // Gives every block back to the heap: elements still in use die with the pool.
    ~FixedMemory();
    FixedMemory(const FixedMemory&) = delete;
    FixedMemory& operator=(const FixedMemory&) = delete;

    // Pools made with new live in the pool of pools.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    // A new element (its bytes undefined); throws std::bad_alloc when the heap is full.
    void* alloc();
    // The same, recording where it was asked for when the pool is tracking.
    void* alloc(const char* file, int line);
    // Frees an element of this pool. A pointer that is not an element in use (foreign, double
    // free, another pool's) stops a debug build naming the pool, and is ignored otherwise
    // (answering false).
    bool free(void* p);

    const char* getName() const { return m_name; }
    bool isTracking() const { return m_tracking; }
    long getAllocCount() const;
    long getFreeCount() const;
    int getElementSize() const { return static_cast<int>(m_elementSize); }
    int getElementDataSize() const { return static_cast<int>(m_dataSize); }
    // Elements in use.
    long getElementCount() const;
    int getBlockCount() const { return m_blockCount.load(std::memory_order_relaxed); }
    // Elements per block.
    int getBlockSize() const { return static_cast<int>(m_elementsPerBlock); }
    // The first block of the chain (the newest); walks hold lock().
    MemoryBlock* getFirstBlock() const { return m_firstBlock.load(std::memory_order_acquire); }
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(m_mutex); }
    // True when `p` is the start of one of this pool's elements, in use or not.
    bool isElement(const void* p) const;
    // The block holding `p`, or none when `p` is not inside one of this pool's blocks.
    MemoryBlock* findBlock(const void* p) const;
    // Where the element was allocated; false for an untracked pool or an element not in use.
    bool getTrackData(const void* element, TrackData& data) const;

    // For the thread caches of the global memory: up to `max` free elements taken out of the
    // pool (not yet in use), and elements given back unused.
    int takeFree(void** out, int max);
    void putFree(void* const* items, int n);
    // An element handed out from a cache: marked in use and counted by the caller. False when
    // `p` is not a free element of this pool (the fault is reported).
    bool markUsed(void* p, const char* file = nullptr, int line = 0);
    bool markFree(void* p);
    // Counts kept outside the pool (a thread cache's), added to its own.
    void setCacheSlot(int slot) { m_cacheSlot = slot; }
    std::size_t getBlockAlign() const { return m_blockAlign; }

private:
    void addBlock();
    void fault(const char* what, const void* p) const;

    const char* m_name;
    std::uint32_t m_dataSize;
    std::uint32_t m_elementSize;
    std::uint32_t m_elementsPerBlock;
    std::size_t m_blockAlign;
    // Where a block's elements start, and ceil(2^32 / element size): an element's block and index
    // follow from its address without reading the block's header.
    std::size_t m_elementsOffset;
    std::uint64_t m_reciprocal;
    bool m_tracking;
    MemoryPool* m_heap;
    int m_cacheSlot = -1;
    mutable std::mutex m_mutex;
    std::atomic<MemoryBlock*> m_firstBlock{nullptr};
    std::atomic<int> m_blockCount{0};
    std::vector<void*> m_free;
    std::atomic<long> m_allocCount{0};
    std::atomic<long> m_freeCount{0};
};

} // namespace olv

// Allocates from a tracking pool, recording this place.
#define OLV_FIXED_ALLOC(pool) (pool).alloc(__FILE__, __LINE__)
