// MemoryPool: a heap of sections inside one address range reserved from the system and
// committed from its start as it fills. Where the address space is limited, the reserve may be
// smaller than asked, or none; a heap that overflows to the system then takes the sections that
// no longer fit from the C library (outside sections, without a header, not walked). Sections lie in address
// order, each with a header (size, id, data size, free flag); free sections sit on 32 lists by size and merge
// with free neighbours. The fixed pools take their blocks from it, and the inspector walks it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace olv {

class MemoryPool {
public:
    struct Section;

    static constexpr int kFreeListCount = 32;
    // The bytes of a section's header, in front of its data.
    static constexpr std::size_t kSectionHeaderSize = 32;
    // Sections are multiples of this, and their data starts on it.
    static constexpr std::size_t kSectionAlign = 16;

    // Reserves `reserveBytes` of address space; nothing is committed yet. With a `floorBytes`
    // below it, a reservation the system refuses (or one above a quarter of the process's
    // address-space limit) is tried again at half the size, down to the floor. With
    // `overflowToSystem`, sections the reserve cannot hold come from the C library.
    explicit MemoryPool(std::size_t reserveBytes, std::size_t floorBytes = 0, bool overflowToSystem = false);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // The data of a new section of at least `dataSize` bytes, or none when the reserve is full.
    // `align` (a power of two, at least 16) places the data on that boundary.
    void* allocSection(std::size_t dataSize, std::uint32_t id, std::size_t align = kSectionAlign);
    // Frees the section whose data starts at `data`. A pointer that is not such a section, or a
    // section already free, stops a debug build and is ignored otherwise.
    void freeSection(void* data);
    // The section whose data starts at `data`, or none.
    Section* findSection(const void* data) const;

    // Inspection. Walks and reads of sections must hold lock(): other threads allocate.
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(m_mutex); }
    Section* getFirstSection() const;
    // The next section in address order, or none after the last.
    Section* getNextSection(const Section* section) const;
    static bool isFree(const Section* section);
    static std::uint32_t getSectionSize(const Section* section);
    static std::uint32_t getSectionId(const Section* section);
    // The bytes asked for; 0 for a free section.
    static std::uint32_t getDataSize(const Section* section);
    static void* getSectionData(const Section* section);
    // The first section of free list `index` (0 to 31), or none. Lists hold sections of
    // [64 << index, 128 << index) bytes; the last list holds every larger one.
    Section* getFirstFreeSection(int index) const;
    // The next section of the same free list, or none.
    static Section* getNextFreeSection(const Section* section);
    static int freeListOf(std::size_t sectionSize);

    std::size_t getCommitSize() const { return m_commitSize.load(std::memory_order_relaxed); }
    std::size_t getReserveSize() const { return m_reserveSize; }
    // True for the global memory, whose blocks are counted.
    bool isGlobal() const { return m_global; }
    const std::byte* getBase() const { return m_base; }
    // True when the address lies in the committed part of the reserve.
    bool inReserve(const void* p) const
    {
        const auto* b = static_cast<const std::byte*>(p);
        return b >= m_base && b < m_base + m_commitSize.load(std::memory_order_acquire);
    }
    // True when the address lies in the committed reserve or in a section outside it.
    bool contains(const void* p) const
    {
        return inReserve(p) || (m_outsideCount.load(std::memory_order_acquire) != 0 && findOutside(p));
    }
    // The start of the outside section holding `p`, or none.
    const std::byte* findOutside(const void* p) const;
    // Sections taken from the C library because the reserve could not hold them, and their bytes.
    int getOutsideCount() const { return m_outsideCount.load(std::memory_order_relaxed); }
    std::size_t getOutsideBytes() const;
    // The process's address-space limit (RLIMIT_AS) in bytes; 0 when there is none.
    static std::size_t getAddressSpaceLimit();

    // Sections looked at per allocation: average, maximum, and for the last allocation.
    double getAverageSearchCount() const;
    int getMaxSearchCount() const { return m_maxSearch.load(std::memory_order_relaxed); }
    int getLastSearchCount() const { return m_lastSearch.load(std::memory_order_relaxed); }
    int getSplitCount() const { return m_splitCount.load(std::memory_order_relaxed); }
    int getMergeCount() const { return m_mergeCount.load(std::memory_order_relaxed); }

    // One row per section, in address order: a copy taken under the lock.
    struct SectionInfo {
        const void* address;
        std::uint32_t size;
        std::uint32_t id;
        std::uint32_t dataSize;
        bool free;
    };
    std::vector<SectionInfo> getSections() const;

protected:
    bool m_global = false;

private:
    struct Outside {
        std::byte* start;
        std::size_t size;
    };
    void reserve(std::size_t reserveBytes, std::size_t floorBytes);
    void* allocOutside(std::size_t dataSize, std::size_t align);
    bool freeOutside(void* data);
    Section* takeFit(std::size_t size, std::size_t align, int& searched);
    Section* giveFrontToBefore(Section* s, Section* before, std::size_t front);
    Section* grow(std::size_t size);
    void link(Section* s);
    void unlink(Section* s);
    Section* split(Section* s, std::size_t size);
    Section* sectionAt(std::size_t offset) const;
    Section* nextOf(const Section* s) const;
    Section* prevOf(const Section* s) const;

    mutable std::mutex m_mutex;
    std::byte* m_base = nullptr;
    std::size_t m_reserveSize = 0;
    std::atomic<std::size_t> m_commitSize{0};
    // The end of the last section (sections fill [base, top)).
    std::size_t m_top = 0;
    // Where the last section starts.
    std::size_t m_lastOffset = 0;
    Section* m_freeLists[kFreeListCount] = {};
    std::atomic<long long> m_allocations{0};
    std::atomic<long long> m_searchTotal{0};
    std::atomic<int> m_maxSearch{0};
    std::atomic<int> m_lastSearch{0};
    std::atomic<int> m_splitCount{0};
    std::atomic<int> m_mergeCount{0};
    bool m_overflow = false;
    // Outside sections by start address, under their own lock: contains() looks here from
    // every thread's frees once there are any.
    mutable std::mutex m_outsideMutex;
    std::vector<Outside> m_outside;
    std::atomic<int> m_outsideCount{0};
};

} // namespace olv
