// The tree of a RIFF file (WAVE, AVI, WebP and the like): the root over the file's bytes, a
// node per LIST holding its sub-chunks, and a binary view per other chunk. Chunk contents are
// not interpreted.
#pragma once

#include "platform/runtime/ObjectByteArray.h"

#include <cstdint>

namespace olv::binformats {

// The root: the name given to the parse; the form type ("WAVE", "AVI ") is not shown.
class ObjectRiff : public Extends<ObjectRiff, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectRiff";
};

// A LIST chunk, named by its list type and holding its sub-chunks.
class ObjectList : public Extends<ObjectList, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectList";

    ObjectList() = default;

    // The size the file declares for the data after the list type (the chunk size - 4, so
    // below 0 for a chunk too small to hold its type), and where that data starts.
    std::int64_t getSize() const { return m_size; }
    std::uint32_t getOffset() const { return m_offset; }
    void setSize(std::int64_t size) { m_size = size; }
    void setOffset(std::uint32_t offset) { m_offset = offset; }
    // The list type, a blank and the size: "INFO 26".
    String toString() const override;

private:
    std::int64_t m_size = 0;
    std::uint32_t m_offset = 0;
};

// Any other chunk: a view of the data bytes there are. The text keeps the declared size even
// when the file ends before it.
class ObjectChunk : public Extends<ObjectChunk, ObjectBinaryVector> {
public:
    static constexpr const char* s_className = "ObjectChunk";

    ObjectChunk() = default;
    ObjectChunk(String id, const std::uint8_t* data, std::uint32_t offset, std::uint32_t length,
                std::uint32_t declaredSize, Ref<Interface> owner)
        : Extends(std::move(id), data, offset, length, std::move(owner)), m_declaredSize(declaredSize)
    {}

    std::uint32_t getDeclaredSize() const { return m_declaredSize; }
    // The identifier, a blank and the declared data size: "data 1024".
    String toString() const override;

private:
    std::uint32_t m_declaredSize = 0;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ObjectRiff>;
extern template class olv::ClassRecord<olv::binformats::ObjectList>;
extern template class olv::ClassRecord<olv::binformats::ObjectChunk>;
