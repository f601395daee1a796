// Growable blocks for bytes of many megabytes: whole files read into memory, inflated
// archive members. Past 1 MiB a block is anonymous memory that the system may back with huge
// pages (a page fault per 2 MiB instead of per 4 KiB, which dominates the cost of filling
// fresh memory) and that grows by remapping its pages instead of copying them; the pages of
// the last such block let go serve the next one (the system may take them back meanwhile).
// Smaller blocks live on the heap. Bytes a block grows by are zero.
#pragma once

#include "Streams.h"

#include <cstddef>
#include <cstdint>

namespace olv {

// Asks the system to back the whole 2 MiB pages inside [p, p + n) with huge pages when they
// are first touched: for a large buffer held elsewhere (a vector's, say) before it is filled.
// Only advice, as for LargeBytes.
void adviseHugePagesWithin(void* p, std::size_t n);

class LargeBytes {
public:
    LargeBytes() = default;
    ~LargeBytes();
    LargeBytes(LargeBytes&& other) noexcept;
    LargeBytes& operator=(LargeBytes&& other) noexcept;
    LargeBytes(const LargeBytes&) = delete;
    LargeBytes& operator=(const LargeBytes&) = delete;

    std::uint8_t* data() { return m_data; }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    // Throws OutOfMemoryError when the memory cannot be had.
    void resize(std::size_t size);
    void reserve(std::size_t capacity);
    // Takes the bytes up to `size` (within the capacity) as written through data().
    void setFilledSize(std::size_t size);
    void clear() { m_size = 0; }

private:
    void release();

    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_zeroFrom = 0; // bytes from here to the capacity were never written
    bool m_mapped = false;
};

// A LargeBytes as a runtime byte array: the owner that in-memory files point into.
class LargeByteArray : public Extends<LargeByteArray, Object, IGrowableByteArray> {
public:
    static constexpr const char* s_className = "LargeByteArray";
    LargeByteArray() = default;

    const std::uint8_t* getData() override { return m_bytes.data(); }
    int getSize() override { return static_cast<int>(m_bytes.size()); }
    std::uint8_t* getMutableData() override { return m_bytes.data(); }
    // Sizes past 2 GiB cannot be asked for through an int.
    void setSize(int size) override;
    LargeBytes& bytes() { return m_bytes; }

private:
    LargeBytes m_bytes;
};

} // namespace olv

extern template class olv::ClassRecord<olv::LargeByteArray>;
