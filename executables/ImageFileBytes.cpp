#include "executables/ImageFileBytes.h"

#include <algorithm>

namespace olv::executables {

ImageFileBytes::ImageFileBytes(Ref<IPositionedRead> file, std::uint32_t size, unsigned chunkBits)
    : m_file(std::move(file)), m_size(size), m_chunkBits(chunkBits)
{
    const std::uint64_t chunks = ((std::uint64_t(size) >> chunkBits) + 1);
    m_loaded = std::make_unique<std::atomic<std::uint64_t>[]>(chunks / 64 + 1);
    m_bytes.reserve(std::max<std::size_t>(size, 1));
    m_block = m_bytes.data();
}

const std::uint8_t* ImageFileBytes::getData()
{
    if (m_size != 0 && !m_whole.load(std::memory_order_acquire)) {
        loadChunks(0, (std::uint64_t(m_size) - 1) >> m_chunkBits);
        m_whole.store(true, std::memory_order_release);
    }
    return m_block;
}

bool ImageFileBytes::isLoaded(std::uint64_t first, std::uint64_t last) const
{
    // A word of the map at a time: the chunks of [first, last] that fall in it must all be set.
    for (std::uint64_t word = first / 64; word <= last / 64; ++word) {
        const unsigned from = word == first / 64 ? first % 64 : 0;
        const unsigned to = word == last / 64 ? last % 64 : 63;
        const std::uint64_t mask = (~std::uint64_t(0) >> (63 - to)) & (~std::uint64_t(0) << from);
        if ((m_loaded[word].load(std::memory_order_acquire) & mask) != mask)
            return false;
    }
    return true;
}

void ImageFileBytes::loadChunks(std::uint64_t first, std::uint64_t last) const
{
    const std::lock_guard lock(m_lock);
    auto loaded = [&](std::uint64_t chunk) {
        return (m_loaded[chunk / 64].load(std::memory_order_relaxed) >> (chunk % 64)) & 1;
    };
    // Each run of chunks not yet read in one positioned read.
    for (std::uint64_t chunk = first; chunk <= last;) {
        if (loaded(chunk)) {
            ++chunk;
            continue;
        }
        std::uint64_t end = chunk;
        while (end <= last && !loaded(end))
            ++end;
        const std::uint64_t from = chunk << m_chunkBits;
        const std::uint64_t to = std::min<std::uint64_t>(end << m_chunkBits, m_size);
        m_file->readAt(static_cast<std::int64_t>(from), m_block + from, static_cast<std::size_t>(to - from));
        for (; chunk < end; ++chunk)
            m_loaded[chunk / 64].fetch_or(std::uint64_t(1) << (chunk % 64), std::memory_order_release);
    }
}

} // namespace olv::executables

template class olv::ClassRecord<olv::executables::ImageFileBytes>;
