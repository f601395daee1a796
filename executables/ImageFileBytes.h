// The bytes of an image file read where its reader looks. An image's debug sections often make
// up most of the file, yet its tree shows only headers, directories and the sections the image
// model keeps: those ranges are read by position into one block as large as the file, and the
// rest only when someone asks for every byte. Bytes once read are a private copy: a file
// changed or cut while it is open never changes or faults what was read.
#pragma once

#include "platform/runtime/LargeBytes.h"
#include "platform/runtime/Streams.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace olv::executables {

class ImageFileBytes : public Extends<ImageFileBytes, Object, IByteArray> {
public:
    static constexpr const char* s_className = "ImageFileBytes";
    // `size` is the file's length when opened (at most 2 GB); bytes are read in chunks of
    // 2^chunkBits.
    ImageFileBytes(Ref<IPositionedRead> file, std::uint32_t size, unsigned chunkBits = 16);

    // Every byte: what was not read yet is read now (for readers that look anywhere).
    const std::uint8_t* getData() override;
    int getSize() override { return static_cast<int>(m_size); }

    // The block the bytes are read into. Only the ranges passed to load() hold the file's
    // bytes; the others hold whatever the memory held until they are loaded.
    const std::uint8_t* block() const { return m_block; }
    // Reads [offset, offset + length), cut at the end, unless already read. IOException when
    // the file no longer holds those bytes.
    void load(std::uint64_t offset, std::uint64_t length) const
    {
        if (length == 0 || offset >= m_size || m_whole.load(std::memory_order_acquire))
            return;
        const std::uint64_t end = offset + length < m_size ? offset + length : m_size;
        if (!isLoaded(offset >> m_chunkBits, (end - 1) >> m_chunkBits))
            loadChunks(offset >> m_chunkBits, (end - 1) >> m_chunkBits);
    }

private:
    bool isLoaded(std::uint64_t first, std::uint64_t last) const;
    void loadChunks(std::uint64_t first, std::uint64_t last) const;

    Ref<IPositionedRead> m_file;
    // Pages of a large block are the system's (or the last block's) until written: a range
    // never read takes no memory.
    LargeBytes m_bytes;
    std::uint8_t* m_block = nullptr;
    std::uint32_t m_size = 0;
    unsigned m_chunkBits;
    // One bit per 64 KiB chunk read; set under the lock once its bytes are in place.
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_loaded;
    mutable std::mutex m_lock;
    mutable std::atomic<bool> m_whole{false};
};

} // namespace olv::executables

extern template class olv::ClassRecord<olv::executables::ImageFileBytes>;
