/*
 * Serves allocations from sections laid end to end in a reserved address range. allocSection
 * searches the free lists through takeFit, calls grow to commit more when nothing fits, splits off
 * what it does not need and, if allowed, falls back to the C library. freeSection merges a section
 * with its free neighbours and links the result again. Each header holds its own size and that of
 * the section before, and these must agree with m_top and m_lastOffset after every change.
 * Sections and lists are changed under m_mutex; the outside list has a lock of its own.
 */
#include "MemoryPool.h"

#include "AddressSanitizer.h"
#include "Assert.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace olv {

namespace {

// Header marks for a section in use and a free one; findSection takes any other value to mean that
// no section starts there.
constexpr std::uint32_t kSectionLive = 0x5EC71076;
constexpr std::uint32_t kSectionFree = 0x5EC7F4EE;
// The smallest section: a header and room for the free list's back link.
constexpr std::size_t kMinSection = 64;
// The reserve is committed in steps of this.
constexpr std::size_t kCommitStep = std::size_t(1) << 20;

// `to` must be a power of two, as the mask relies on it: 100 rounded to 16 is 115 with the low
// four bits cleared, 112.
std::size_t roundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) & ~(to - 1);
}

} // namespace

// Both sizes count the header too, so adding size leads to the next section and subtracting
// prevSize to the one before. A prevSize of 0 marks the first section. dataSize is what the caller
// asked for, and nextFree has meaning only on a free list.
struct MemoryPool::Section {
    std::uint32_t size;
    std::uint32_t prevSize;
    std::uint32_t id;
    std::uint32_t dataSize;
    std::uint32_t magic;
    std::uint32_t list;
    Section* nextFree;
    // Free sections keep their back link at the start of their data.
    Section*& prevFree()
    {
        return *reinterpret_cast<Section**>(reinterpret_cast<std::byte*>(this) + kSectionHeaderSize);
    }
};
// The header's size is a multiple of kSectionAlign, so a section that starts on 16 bytes also has
// its data on 16 bytes.
static_assert(sizeof(MemoryPool::Section) == MemoryPool::kSectionHeaderSize);

MemoryPool::MemoryPool(std::size_t reserveBytes, std::size_t floorBytes, bool overflowToSystem)
    : m_overflow(overflowToSystem)
{
    // Without a floor, the floor equals the full size, so reserve makes one attempt and never
    // halves.
    reserve(roundUp(reserveBytes, kCommitStep),
            roundUp(std::min(floorBytes ? floorBytes : reserveBytes, reserveBytes), kCommitStep));
}

std::size_t MemoryPool::getAddressSpaceLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return std::size_t(limit.rlim_cur);
}

// Under an address-space limit the reserve takes a quarter of it at most: the rest of the
// program (libraries, stacks, the C library's heap) needs the remainder.
void MemoryPool::reserve(std::size_t size, std::size_t floor)
{
    // Halving stops at the floor even if that is still above a quarter of the limit. With 4 GiB
    // asked, a floor of 512 MiB and a limit of 8 GiB, one halving gives 2 GiB, which is the
    // quarter.
    if (const std::size_t limit = getAddressSpaceLimit(); limit && floor < size)
        while (size / 2 >= floor && size > limit / 4)
            size /= 2;
    // Each refusal halves the size, rounded up to a commit step, until half would fall below the
    // floor. From 5 MiB with a floor of 1 MiB the attempts are 5, 3, 2 and 1 MiB. If all fail,
    // m_base stays null and grow always refuses.
    for (; size >= floor && size != 0; size = size / 2 >= floor ? roundUp(size / 2, kCommitStep) : 0) {
        // PROT_NONE claims addresses only; touching them faults until grow opens them with
        // mprotect.
        void* p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            continue;
        m_base = static_cast<std::byte*>(p);
        m_reserveSize = size;
        // What the sections hold (pools with their lists, objects with their members) points to
        // the C library's heap: the leak checker must look in here too.
        registerLeakRoot(m_base, m_reserveSize);
        return;
    }
}

MemoryPool::~MemoryPool()
{
    // Sections still in use are released as raw memory along with the pool, so no pointer to them
    // may outlive it.
    for (const Outside& o : m_outside)
        std::free(o.start);
    if (!m_base)
        return;
    unregisterLeakRoot(m_base, m_reserveSize);
    ::munmap(m_base, m_reserveSize);
}

// A section the reserve cannot hold, from the C library: the outside list keeps its extent.
void* MemoryPool::allocOutside(std::size_t dataSize, std::size_t align)
{
    void* p = nullptr;
    // A request for 0 bytes still takes 16, so the extent is never empty and findOutside can match
    // its start.
    const std::size_t size = roundUp(std::max<std::size_t>(dataSize, 1), kSectionAlign);
    if (::posix_memalign(&p, align, size) != 0)
        return nullptr;
    std::lock_guard guard(m_outsideMutex);
    auto* start = static_cast<std::byte*>(p);
    // Inserting in address order keeps the list sorted for the binary searches in freeOutside and
    // findOutside.
    const auto at = std::lower_bound(m_outside.begin(), m_outside.end(), start,
                                     [](const Outside& o, const std::byte* s) { return o.start < s; });
    m_outside.insert(at, Outside{start, size});
    // The count lets contains and freeSection skip this lock while there are no outside sections.
    m_outsideCount.store(int(m_outside.size()), std::memory_order_release);
    return p;
}

bool MemoryPool::freeOutside(void* data)
{
    std::unique_lock guard(m_outsideMutex);
    const auto at = std::lower_bound(m_outside.begin(), m_outside.end(), static_cast<std::byte*>(data),
                                     [](const Outside& o, const std::byte* s) { return o.start < s; });
    if (at == m_outside.end() || at->start != data)
        return false;
    // The entry goes before the memory does: once freed, the same address may be handed to another
    // thread, whose new entry would then stand beside the old one.
    m_outside.erase(at);
    m_outsideCount.store(int(m_outside.size()), std::memory_order_release);
    guard.unlock();
    std::free(data);
    return true;
}

const std::byte* MemoryPool::findOutside(const void* p) const
{
    const auto* b = static_cast<const std::byte*>(p);
    std::lock_guard guard(m_outsideMutex);
    // Finds the first extent that starts after `p`; only the one before it can hold `p`. With
    // extents at 100 (32 bytes) and 200 (16 bytes), 110 gives 100, while 150 lies past 132 and
    // gives none.
    auto at = std::upper_bound(m_outside.begin(), m_outside.end(), b,
                               [](const std::byte* s, const Outside& o) { return s < o.start; });
    if (at == m_outside.begin())
        return nullptr;
    --at;
    return b < at->start + at->size ? at->start : nullptr;
}

std::size_t MemoryPool::getOutsideBytes() const
{
    std::lock_guard guard(m_outsideMutex);
    std::size_t bytes = 0;
    for (const Outside& o : m_outside)
        bytes += o.size;
    return bytes;
}

// Each list covers a doubling of size. For 192 bytes, 192 >> 6 is 3, which is two bits wide, so
// the list is 1, for 128 to 255 bytes. Sizes below 64 go to list 0.
int MemoryPool::freeListOf(std::size_t sectionSize)
{
    const int bits = std::bit_width(sectionSize >> 6);
    return bits <= 0 ? 0 : bits - 1 >= kFreeListCount ? kFreeListCount - 1 : bits - 1;
}

MemoryPool::Section* MemoryPool::sectionAt(std::size_t offset) const
{
    return reinterpret_cast<Section*>(m_base + offset);
}

MemoryPool::Section* MemoryPool::nextOf(const Section* s) const
{
    const std::size_t next = reinterpret_cast<const std::byte*>(s) - m_base + s->size;
    // m_top ends the walk; beyond it there are no headers to read.
    return next < m_top ? sectionAt(next) : nullptr;
}

MemoryPool::Section* MemoryPool::prevOf(const Section* s) const
{
    return s->prevSize ? reinterpret_cast<Section*>(reinterpret_cast<std::byte*>(const_cast<Section*>(s)) -
                                                    s->prevSize)
                       : nullptr;
}

// Puts the section at the head of its list, so the one freed last is tried first. The back link
// overwrites the first bytes of the old data.
void MemoryPool::link(Section* s)
{
    const int list = freeListOf(s->size);
    s->magic = kSectionFree;
    s->dataSize = 0;
    s->list = static_cast<std::uint32_t>(list);
    s->nextFree = m_freeLists[list];
    s->prevFree() = nullptr;
    if (m_freeLists[list])
        m_freeLists[list]->prevFree() = s;
    m_freeLists[list] = s;
}

// Callers take a section off its list before changing its size, since the size decides the list.
// The free mark stays until allocSection replaces it.
void MemoryPool::unlink(Section* s)
{
    if (s->prevFree())
        s->prevFree()->nextFree = s->nextFree;
    else
        m_freeLists[s->list] = s->nextFree;
    if (s->nextFree)
        s->nextFree->prevFree() = s->prevFree();
    s->nextFree = nullptr;
}

// Cuts `s` (not on a list) after `size` bytes; the rest becomes a free section.
MemoryPool::Section* MemoryPool::split(Section* s, std::size_t size)
{
    auto* rest = reinterpret_cast<Section*>(reinterpret_cast<std::byte*>(s) + size);
    rest->size = static_cast<std::uint32_t>(s->size - size);
    rest->prevSize = static_cast<std::uint32_t>(size);
    rest->id = 0;
    s->size = static_cast<std::uint32_t>(size);
    // The section behind must learn its new distance back; without one, the rest is now the last
    // section. Cutting 256 bytes after 96 leaves a rest of 160, with prevSize 96, and the next
    // section's prevSize becomes 160.
    if (Section* after = nextOf(rest))
        after->prevSize = rest->size;
    else
        m_lastOffset = reinterpret_cast<std::byte*>(rest) - m_base;
    link(rest);
    m_splitCount.fetch_add(1, std::memory_order_relaxed);
    return rest;
}

// A free section, off its list, whose data can start on `align` with `size` bytes of section;
// a piece in front of that start stays free, or, too small for a section, joins the section
// before. Blocks that nearly fill their alignment (the fixed pools') so follow each other
// without a gap: skipping to the next boundary instead left a free piece of the block's size
// behind each, which no such block fits and every later request of their size looked at.
MemoryPool::Section* MemoryPool::takeFit(std::size_t size, std::size_t align, int& searched)
{
    // The first list can hold sections smaller than `size`, as it spans a range, so each candidate
    // is still measured; larger lists follow when none fits.
    for (int list = freeListOf(size); list < kFreeListCount; ++list) {
        for (Section* s = m_freeLists[list]; s; s = s->nextFree) {
            ++searched;
            const auto start = reinterpret_cast<std::uintptr_t>(s);
            std::uintptr_t data = roundUp(start + kSectionHeaderSize, align);
            // The bytes between the section's start and the header that puts the data on the
            // boundary. For a start on a multiple of 64 and align 64, the data goes to 64 and its
            // header to 32, so front is 32.
            std::size_t front = data - kSectionHeaderSize - start;
            // Free sections never lie side by side: the one before is in use, or there is none.
            Section* before = prevOf(s);
            const bool joinsBefore = front != 0 && front < kMinSection && before &&
                                     before->magic == kSectionLive &&
                                     std::size_t(before->size) + front <= 0xFFFFFFF0u;
            // With no live section before to take the small piece, the data moves one boundary on:
            // with align 64, a front of 32 becomes 96.
            if (front != 0 && front < kMinSection && !joinsBefore) {
                data += align;
                front += align;
            }
            if (front + size > s->size)
                continue;
            unlink(s);
            if (joinsBefore) {
                s = giveFrontToBefore(s, before, front);
            } else if (front) {
                Section* rest = split(s, front);
                // split links the rest as free, but it is the part being handed out, so it comes
                // off again and the front piece goes on a list instead.
                unlink(rest);
                link(s);
                s = rest;
            }
            return s;
        }
    }
    return nullptr;
}

// Moves the start of `s` (free, off its list) `front` bytes on; they join `before`, the section
// in front of it.
MemoryPool::Section* MemoryPool::giveFrontToBefore(Section* s, Section* before, std::size_t front)
{
    // Read before the new header is written: with a front of 16, the 32-byte header at the new
    // place overlaps the old one.
    const std::uint32_t size = s->size - static_cast<std::uint32_t>(front);
    before->size += static_cast<std::uint32_t>(front);
    auto* moved = reinterpret_cast<Section*>(reinterpret_cast<std::byte*>(s) + front);
    moved->size = size;
    moved->prevSize = before->size;
    moved->id = 0;
    moved->nextFree = nullptr;
    if (Section* after = nextOf(moved))
        after->prevSize = moved->size;
    else
        m_lastOffset = reinterpret_cast<std::byte*>(moved) - m_base;
    return moved;
}

// Adds free space of at least `size` bytes at the top, up to the next step of commitment.
MemoryPool::Section* MemoryPool::grow(std::size_t size)
{
    size = roundUp(std::max(size, kMinSection), kSectionAlign);
    // Leaves room for rounding up to a commit step, so the new section's size still fits 32 bits.
    if (!m_base || size > 0xFFFFFFFFu - kCommitStep || m_top + size > m_reserveSize)
        return nullptr;
    // The new section takes everything up to the next step: the first request, however small, adds
    // 1 MiB if the reserve is that large.
    const std::size_t top = std::min(roundUp(m_top + size, kCommitStep), m_reserveSize);
    const std::size_t commit = m_commitSize.load(std::memory_order_relaxed);
    if (top > commit) {
        if (::mprotect(m_base + commit, top - commit, PROT_READ | PROT_WRITE) != 0)
            return nullptr;
        // Published only once the pages are accessible, because inReserve reads it without
        // m_mutex.
        m_commitSize.store(top, std::memory_order_release);
    }
    Section* last = m_top ? sectionAt(m_lastOffset) : nullptr;
    Section* s = sectionAt(m_top);
    s->size = static_cast<std::uint32_t>(top - m_top);
    s->prevSize = last ? last->size : 0;
    s->id = 0;
    m_lastOffset = m_top;
    m_top = top;
    // A free last section is joined with the new space, so a request may use the old tail and the
    // new bytes together.
    if (last && last->magic == kSectionFree && std::size_t(last->size) + s->size <= 0xFFFFFFF0u) {
        unlink(last);
        last->size += s->size;
        m_lastOffset = reinterpret_cast<std::byte*>(last) - m_base;
        m_mergeCount.fetch_add(1, std::memory_order_relaxed);
        s = last;
    }
    link(s);
    return s;
}

void* MemoryPool::allocSection(std::size_t dataSize, std::uint32_t id, std::size_t align)
{
    if (align < kSectionAlign)
        align = kSectionAlign;
    // Header included: 100 bytes of data need 132, rounded to 144, while 10 bytes need 42 and get
    // the minimum of 64.
    const std::size_t size = roundUp(std::max(dataSize + kSectionHeaderSize, kMinSection), kSectionAlign);
    // Keeps the section size, with header and rounding, within 32 bits. Such a request gets none,
    // even when the pool may overflow.
    if (dataSize > 0xFFFF0000u)
        return nullptr;
    std::unique_lock guard(m_mutex);
    int searched = 0;
    Section* s = takeFit(size, align, searched);
    // The extra bytes cover the largest front piece that takeFit may have to leave to reach the
    // boundary.
    if (!s && grow(size + align + kMinSection))
        s = takeFit(size, align, searched);
    if (!s) {
        // Released first, so the C library call and the outside list's lock don't hold up other
        // users of the sections.
        guard.unlock();
        return m_overflow ? allocOutside(dataSize, align) : nullptr;
    }
    // A remainder too small for a section stays in this one: 192 bytes taken for 144 keep all 192,
    // so size can exceed what dataSize calls for.
    if (s->size - size >= kMinSection)
        split(s, size);
    if (std::size_t(reinterpret_cast<std::byte*>(s) - m_base) + s->size == m_top)
        m_lastOffset = reinterpret_cast<std::byte*>(s) - m_base;
    s->magic = kSectionLive;
    s->id = id;
    s->dataSize = static_cast<std::uint32_t>(dataSize);
    s->nextFree = nullptr;
    m_allocations.fetch_add(1, std::memory_order_relaxed);
    m_searchTotal.fetch_add(searched, std::memory_order_relaxed);
    m_lastSearch.store(searched, std::memory_order_relaxed);
    // A plain load and store are enough, because allocations in the reserve hold m_mutex here; the
    // atomics serve readers that don't take it.
    if (searched > m_maxSearch.load(std::memory_order_relaxed))
        m_maxSearch.store(searched, std::memory_order_relaxed);
    return reinterpret_cast<std::byte*>(s) + kSectionHeaderSize;
}

// The range and alignment tests come first, so that the header in front of `data` can be read at
// all. Free sections are returned too, which lets freeSection detect a second free. The caller
// holds the lock.
MemoryPool::Section* MemoryPool::findSection(const void* data) const
{
    const auto* b = static_cast<const std::byte*>(data);
    if (!m_base || b < m_base + kSectionHeaderSize || b >= m_base + m_top ||
        (reinterpret_cast<std::uintptr_t>(b) & (kSectionAlign - 1)) != 0)
        return nullptr;
    auto* s = reinterpret_cast<Section*>(const_cast<std::byte*>(b) - kSectionHeaderSize);
    return s->magic == kSectionLive || s->magic == kSectionFree ? s : nullptr;
}

void MemoryPool::freeSection(void* data)
{
    if (!data)
        return;
    // Addresses in the reserve never touch the outside lock. A pointer unknown to both falls
    // through to findSection, which finds no section for it.
    if (!inReserve(data) && m_outsideCount.load(std::memory_order_acquire) != 0 && freeOutside(data))
        return;
    std::lock_guard guard(m_mutex);
    Section* s = findSection(data);
    if (!s || s->magic != kSectionLive) {
        OLV_ASSERT(!"free of a pointer that is not a section in use");
        return;
    }
    s->id = 0;
    // Sizes are 32-bit: neighbours that would pass that stay apart.
    auto fits = [](const Section* a, const Section* b) {
        return std::size_t(a->size) + b->size <= 0xFFFFFFF0u;
    };
    // The next section is absorbed before the one in front, so the second merge carries both. With
    // 128 free, 96 being freed and 64 free, the section becomes 160 and then 288.
    if (Section* next = nextOf(s); next && next->magic == kSectionFree && fits(s, next)) {
        unlink(next);
        s->size += next->size;
        m_mergeCount.fetch_add(1, std::memory_order_relaxed);
    }
    if (Section* prev = prevOf(s); prev && prev->magic == kSectionFree && fits(prev, s)) {
        unlink(prev);
        prev->size += s->size;
        m_mergeCount.fetch_add(1, std::memory_order_relaxed);
        s = prev;
    }
    // Looks past the merged section, whose size the follower must now record; if nothing follows,
    // the merged section is the last.
    if (Section* next = nextOf(s))
        next->prevSize = s->size;
    else
        m_lastOffset = reinterpret_cast<std::byte*>(s) - m_base;
    link(s);
}

// Until the first grow, m_top is 0 and there is no header to read.
MemoryPool::Section* MemoryPool::getFirstSection() const
{
    return m_top ? sectionAt(0) : nullptr;
}

MemoryPool::Section* MemoryPool::getNextSection(const Section* section) const
{
    return section ? nextOf(section) : nullptr;
}

bool MemoryPool::isFree(const Section* section)
{
    return section->magic == kSectionFree;
}

std::uint32_t MemoryPool::getSectionSize(const Section* section)
{
    return section->size;
}

std::uint32_t MemoryPool::getSectionId(const Section* section)
{
    return section->id;
}

std::uint32_t MemoryPool::getDataSize(const Section* section)
{
    return section->dataSize;
}

void* MemoryPool::getSectionData(const Section* section)
{
    return reinterpret_cast<std::byte*>(const_cast<Section*>(section)) + kSectionHeaderSize;
}

MemoryPool::Section* MemoryPool::getFirstFreeSection(int index) const
{
    return index >= 0 && index < kFreeListCount ? m_freeLists[index] : nullptr;
}

// A section in use has a null nextFree, so asking from one gives none.
MemoryPool::Section* MemoryPool::getNextFreeSection(const Section* section)
{
    return section ? section->nextFree : nullptr;
}

double MemoryPool::getAverageSearchCount() const
{
    const long long n = m_allocations.load(std::memory_order_relaxed);
    // Before the first allocation the average is 0, which avoids dividing by zero.
    return n ? double(m_searchTotal.load(std::memory_order_relaxed)) / double(n) : 0.0;
}

std::vector<MemoryPool::SectionInfo> MemoryPool::getSections() const
{
    // Takes the lock itself, so a caller already holding lock() must not call this: the mutex is
    // not recursive.
    std::lock_guard guard(m_mutex);
    std::vector<SectionInfo> rows;
    for (Section* s = getFirstSection(); s; s = nextOf(s))
        rows.push_back({getSectionData(s), s->size, s->id, s->dataSize, isFree(s)});
    return rows;
}

} // namespace olv
