// The record types of namespace "Png" through which the structure view shows a PNG file, with
// the enumerations of the image header's coded fields, and the facts about chunks that both
// the views and the renderer rely on (signature, chunk types, CRC).
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <cstdint>
#include <span>

namespace olv::binformats {

struct PngRecords {
    ObjectFields* fileHeader;
    ObjectFields* chunk;
    ObjectFields* imageHeader;
    ObjectFields* palette;
    ObjectFields* imageTrailer;
    ObjectFields* transparency;
    ObjectFields* chroma;
    ObjectFields* gamma;
    ObjectFields* imageData;
    ObjectFields* significantBits;
    ObjectFields* standardRGBColorSpace;
    ObjectFields* unknownChunk;
};

// Declares the records and enumerations once per process (later calls change nothing).
void registerPngRecords();
// The records, declared on first use.
const PngRecords& pngRecords();

namespace png {

inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Length, type and CRC around a chunk's data.
inline constexpr std::uint32_t kChunkOverhead = 12;
// Chunk lengths above this are invalid in PNG and would not fit the walk's int positions.
inline constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

// A chunk type as the big-endian dword of its four letters.
constexpr std::uint32_t chunkType(const char (&name)[5])
{
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16) |
           (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint8_t(name[3]);
}
inline constexpr std::uint32_t IHDR = chunkType("IHDR");
inline constexpr std::uint32_t PLTE = chunkType("PLTE");
inline constexpr std::uint32_t IDAT = chunkType("IDAT");
inline constexpr std::uint32_t IEND = chunkType("IEND");
inline constexpr std::uint32_t tRNS = chunkType("tRNS");
inline constexpr std::uint32_t gAMA = chunkType("gAMA");
inline constexpr std::uint32_t sRGB = chunkType("sRGB");

// True when the bytes start with the PNG signature.
bool hasSignature(std::span<const std::uint8_t> bytes);
// The four letters of a type in file order; bytes that are not printable ASCII show as '?'.
String chunkTypeName(std::uint32_t type);
// Whether the CRC stored after a chunk's data matches its type and data. `chunk` holds the
// whole chunk: length, type, data and CRC.
bool chunkCrcMatches(std::span<const std::uint8_t> chunk);

} // namespace png

} // namespace olv::binformats
