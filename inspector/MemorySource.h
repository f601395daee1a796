// What the inspector's memory nodes read of the object runtime's memory managers: allocation
// counters, fixed pools and their blocks, the section heap, the region map, and the allocators
// the memory test times. The nodes read through this interface only, so that the tests can
// hand them a fake manager with known pools, sections and regions; the program uses the
// runtime's own managers (runtimeMemory()).
#pragma once

#include "platform/runtime/String.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace olv {
class ClassHelper;
}

namespace olv::inspector {

// Handles of a fixed pool, one of its blocks, and a heap section: the runtime's own addresses.
using PoolHandle = const void*;
using BlockHandle = const void*;
using SectionHandle = const void*;

enum class AllocFamily { Global, Block, String, Object };

struct FamilyCounters {
    int calls = 0;
    int frees = 0;
    int bytes = 0;
};

// The numbers of a fixed pool.
struct PoolCounters {
    String name;
    int tracking = 0; // the tracking flag byte: allocation sites are recorded
    int allocCalls = 0;
    int freeCalls = 0;
    int elementSize = 0;
    int elementDataSize = 0;
    int elementCount = 0; // elements in use
    int blockCount = 0;
    int blockSize = 0; // elements per block
};

struct SectionInfo {
    std::uint64_t size = 0;
    int id = 0;
    bool free = false;
    std::uint64_t dataSize = 0;
};

struct HeapStatistics {
    std::uint64_t commitSize = 0;
    double averageSearch = 0;
    int maxSearch = 0;
    int lastSearch = 0;
    int splits = 0;
    int merges = 0;
};

// One region of the address space, with the fields and constants of the Windows region record.
struct RegionInfo {
    std::uint64_t base = 0;
    std::uint64_t allocationBase = 0;
    std::uint32_t allocationProtect = 0;
    std::uint64_t size = 0;
    std::uint32_t state = 0;
    std::uint32_t protect = 0;
    std::uint32_t type = 0;
};

inline constexpr std::uint32_t kMemCommit = 0x1000, kMemReserve = 0x2000, kMemFree = 0x10000;
inline constexpr std::uint32_t kMemImage = 0x1000000, kMemMapped = 0x40000, kMemPrivate = 0x20000;
inline constexpr std::uint32_t kPageNoAccess = 0x01, kPageGuard = 0x100;

// The end value of a free list's links (all bits set).
inline constexpr std::uintptr_t kFreeListEnd = ~std::uintptr_t(0);

inline constexpr int kSizeClasses = 128;
inline constexpr int kFreeLists = 32;

class MemorySource {
public:
    virtual ~MemorySource() = default;

    // ---- counters and pool tables ----
    virtual int peakBytes() const = 0;
    virtual FamilyCounters counters(AllocFamily family) const = 0;
    // The pool whose elements are the runtime's fixed pools.
    virtual PoolHandle poolOfPools() const = 0;
    // Entry i (0 to 127) of the string or object size-class table.
    virtual PoolHandle stringSizeClass(int index) const = 0;
    virtual PoolHandle objectSizeClass(int index) const = 0;
    // The non-zero counts of global allocations by size in 4-byte units: (index, count),
    // ascending by index.
    virtual std::vector<std::pair<int, int>> allocCounts() const = 0;
    // The class's own allocator, or none.
    virtual PoolHandle classPool(const ClassHelper& cls) const = 0;

    // ---- a fixed pool and its blocks ----
    virtual PoolCounters poolCounters(PoolHandle pool) const = 0;
    virtual BlockHandle firstBlock(PoolHandle pool) const = 0;
    virtual BlockHandle nextBlock(PoolHandle pool, BlockHandle block) const = 0;
    // The bytes the block takes for the pool's block size and element size.
    virtual std::uint64_t blockByteSize(PoolHandle pool, BlockHandle block) const = 0;
    virtual int blockUsedCount(PoolHandle pool, BlockHandle block) const = 0;
    // Used element indexes: the first, and the next after an index; negative when none.
    virtual int firstUsedIndex(PoolHandle pool, BlockHandle block) const = 0;
    virtual int nextUsedIndex(PoolHandle pool, BlockHandle block, int index) const = 0;
    virtual void* elementAt(PoolHandle pool, BlockHandle block, int index) const = 0;
    virtual bool isElement(PoolHandle pool, const void* p) const = 0;
    // Whether the pool records allocation sites; asked with an element, the element's site.
    virtual bool trackData(PoolHandle pool, const void* element, String* file, int* line) const = 0;

    // ---- the section heap ----
    // Called around a walk over the sections and free lists: a source whose sections change
    // under other threads takes its copy of them here.
    virtual void beginHeapWalk() const {}
    virtual void endHeapWalk() const {}
    virtual SectionHandle firstSection() const = 0;
    virtual SectionHandle nextSection(SectionHandle section) const = 0;
    virtual SectionInfo sectionInfo(SectionHandle section) const = 0;
    // The first section of free list 0 to 31, none when the list is empty.
    virtual SectionHandle firstFreeSection(int list) const = 0;
    // The raw link of a free section to the next of its list: 0 or kFreeListEnd end it.
    virtual std::uintptr_t nextFreeLink(SectionHandle section) const = 0;
    virtual HeapStatistics heapStatistics() const = 0;

    // ---- the region map ----
    // The region holding the address (or the free gap from it); false when there is none.
    virtual bool regionAt(std::uint64_t address, RegionInfo& info) const = 0;
    // Called around a walk over the regions, so that a source may read the map once for it.
    virtual void beginRegionWalk() const {}
    virtual void endRegionWalk() const {}

    // ---- the allocators the memory test times ----
    virtual void* allocObject(int size) = 0;
    virtual void freeObject(void* p, int size) = 0;
    virtual void* allocGlobal(int size) = 0;
    virtual void freeGlobal(void* p) = 0;
};

// The runtime's own managers.
MemorySource& runtimeMemory();

} // namespace olv::inspector
