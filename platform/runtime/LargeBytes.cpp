#include "LargeBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <utility>

namespace olv {

namespace {

constexpr std::size_t kMapFrom = 1 << 20;
constexpr std::size_t kHugePage = 2 << 20;

std::size_t roundUp(std::size_t n, std::size_t unit)
{
    return (n + unit - 1) / unit * unit;
}

[[noreturn]] void outOfMemory(std::size_t n)
{
    throw OutOfMemoryError(String::format("cannot hold %zu bytes in memory", n));
}

void adviseHugePages(void* p, std::size_t n)
{
    // Only advice: without transparent huge pages the block works the same, page by page.
    ::madvise(p, n, MADV_HUGEPAGE);
}

// The pages of the last mapped block let go, kept for the next block: a file read into
// memory again, or one after another, then lands in pages the process has rather than in
// pages the system must clear and hand over one fault at a time. Up to kKeepAsTheyAre they
// stay as they are: pages marked free are marked used again one by one when they are next
// written, which costs the next block (a picture shown again) a sixth of its decoding under a
// hypervisor that tracks the pages' state. Larger blocks are marked free, so the system takes
// them back when it runs short.
struct SpareMapping {
    std::mutex lock;
    void* pages = nullptr;
    std::size_t size = 0;
};

SpareMapping& spareMapping()
{
    static SpareMapping* spare = new SpareMapping; // outlives every block, even static ones
    return *spare;
}

constexpr std::size_t kKeepAsTheyAre = std::size_t{256} << 20;

void keepMapping(void* pages, std::size_t size)
{
    if (size > kKeepAsTheyAre)
        ::madvise(pages, size, MADV_FREE);
    SpareMapping& spare = spareMapping();
    std::lock_guard guard(spare.lock);
    std::swap(spare.pages, pages);
    std::swap(spare.size, size);
    if (pages)
        ::munmap(pages, size);
}

// A kept mapping of at least `size` bytes, or none; `size` becomes its whole size.
void* takeMapping(std::size_t& size)
{
    SpareMapping& spare = spareMapping();
    std::lock_guard guard(spare.lock);
    if (!spare.pages || spare.size < size)
        return nullptr;
    size = std::exchange(spare.size, 0);
    return std::exchange(spare.pages, nullptr);
}

} // namespace

void adviseHugePagesWithin(void* p, std::size_t n)
{
    const auto from = roundUp(reinterpret_cast<std::uintptr_t>(p), kHugePage);
    const auto to = (reinterpret_cast<std::uintptr_t>(p) + n) / kHugePage * kHugePage;
    if (from < to)
        adviseHugePages(reinterpret_cast<void*>(from), to - from);
}

LargeBytes::~LargeBytes()
{
    release();
}

LargeBytes::LargeBytes(LargeBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_zeroFrom(std::exchange(other.m_zeroFrom, 0)),
      m_mapped(std::exchange(other.m_mapped, false))
{}

LargeBytes& LargeBytes::operator=(LargeBytes&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_zeroFrom = std::exchange(other.m_zeroFrom, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

void LargeBytes::release()
{
    if (m_mapped)
        keepMapping(m_data, m_capacity);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = m_zeroFrom = 0;
    m_mapped = false;
}

void LargeBytes::reserve(std::size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    if (capacity < kMapFrom) {
        auto* grown = static_cast<std::uint8_t*>(std::realloc(m_data, capacity));
        if (!grown)
            outOfMemory(capacity);
        m_data = grown;
        m_capacity = capacity;
        return;
    }
    std::size_t mapped = roundUp(capacity, kHugePage);
    void* p = nullptr;
    if (m_mapped) {
        p = ::mremap(m_data, m_capacity, mapped, MREMAP_MAYMOVE);
    } else {
        // Heap bytes past the size were never promised to be zero; fresh pages are, kept ones
        // are not.
        p = takeMapping(mapped);
        m_zeroFrom = mapped;
        if (!p) {
            mapped = roundUp(capacity, kHugePage);
            p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            m_zeroFrom = m_size;
        }
        if (p != MAP_FAILED) {
            adviseHugePages(p, mapped);
            if (m_size > 0)
                std::memcpy(p, m_data, m_size);
            std::free(m_data);
        }
    }
    if (p == MAP_FAILED)
        outOfMemory(capacity);
    m_data = static_cast<std::uint8_t*>(p);
    if (m_mapped)
        adviseHugePages(m_data, mapped);
    else
        m_mapped = true;
    m_capacity = mapped;
}

void LargeBytes::resize(std::size_t size)
{
    if (size > m_capacity)
        reserve(std::max(size, m_capacity * 2));
    if (size > m_size) {
        // Mapped pages past m_zeroFrom are still zero; heap bytes never are.
        const std::size_t dirtyEnd = m_mapped ? std::min(size, std::max(m_zeroFrom, m_size)) : size;
        if (dirtyEnd > m_size)
            std::memset(m_data + m_size, 0, dirtyEnd - m_size);
        m_zeroFrom = std::max(m_zeroFrom, size);
    }
    m_size = size;
}

void LargeBytes::setFilledSize(std::size_t size)
{
    if (size > m_capacity)
        throw IndexOutOfBoundsException(
            String::format("%zu bytes filled in a block of %zu", size, m_capacity));
    m_size = size;
    m_zeroFrom = std::max(m_zeroFrom, size);
}

void LargeByteArray::setSize(int size)
{
    if (size < 0)
        throw IllegalArgumentException(String::format("byte array size %d", size));
    m_bytes.resize(static_cast<std::size_t>(size));
}

} // namespace olv

template class olv::ClassRecord<olv::LargeByteArray>;
