// The parsed model of a PNG file: its bytes, and where the chunks that rendering needs stand in
// them. It has no record children; the chunks are its content.
#pragma once

#include "binformats/PngRecords.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/ObjectByteArray.h"

#include <vector>

namespace olv::binformats {

// One whole chunk inside parsed bytes: length, type, data and CRC. Empty when absent.
class PngChunk {
public:
    PngChunk() = default;
    // `bytes` must hold 12 + the length the chunk gives; the walk that finds chunks checks it.
    explicit PngChunk(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    explicit operator bool() const { return !m_bytes.empty(); }
    // The first byte of the chunk (its length field), or null.
    const std::uint8_t* pointer() const { return m_bytes.data(); }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }
    std::uint32_t length() const { return static_cast<std::uint32_t>(m_bytes.size() - png::kChunkOverhead); }
    std::uint32_t type() const { return loadBE32(m_bytes.data() + 4); }
    std::span<const std::uint8_t> data() const { return m_bytes.subspan(8, length()); }
    bool crcMatches() const { return png::chunkCrcMatches(m_bytes); }

private:
    std::span<const std::uint8_t> m_bytes;
};

class ObjectPng : public Extends<ObjectPng, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectPng";

    ObjectPng() = default;
    ~ObjectPng() override;

    const PngChunk& getImageHeader() const { return m_imageHeader; }
    const PngChunk& getPalette() const { return m_palette; }
    const PngChunk& getGamma() const { return m_gamma; }
    const PngChunk& getStandardRGB() const { return m_standardRGB; }
    // Every IDAT chunk, in file order.
    const std::vector<PngChunk>& getImageData() const { return m_imageData; }
    // Kept beside the chunks above so that rendering can apply transparency and check the
    // trailer's CRC.
    const PngChunk& getTransparency() const { return m_transparency; }
    const PngChunk& getImageTrailer() const { return m_imageTrailer; }

    // A later chunk of a kept type replaces the earlier one; IDAT chunks accumulate.
    void setImageHeader(PngChunk chunk) { m_imageHeader = chunk; }
    void setPalette(PngChunk chunk) { m_palette = chunk; }
    void setGamma(PngChunk chunk) { m_gamma = chunk; }
    void setStandardRGB(PngChunk chunk) { m_standardRGB = chunk; }
    void addImageData(PngChunk chunk) { m_imageData.push_back(chunk); }
    void setTransparency(PngChunk chunk) { m_transparency = chunk; }
    void setImageTrailer(PngChunk chunk) { m_imageTrailer = chunk; }

private:
    PngChunk m_imageHeader;
    PngChunk m_palette;
    PngChunk m_gamma;
    PngChunk m_standardRGB;
    std::vector<PngChunk> m_imageData;
    PngChunk m_transparency;
    PngChunk m_imageTrailer;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::ObjectPng>;
