// Finds the entries of a ZIP archive the way zip tools do: the end record (searched back from
// the end over any comment), the ZIP64 end record through its locator, then the central
// directory, whose names, methods, flags, CRCs and sizes (ZIP64 extra field 0x0001 applied)
// are the entries'. Each entry's local header must agree with its central entry on name and
// method, and its data must lie inside the archive; an entry that does not carries an error
// and the others stay usable.
//
// Only when no usable central directory is found (an archive cut off before its end) are the
// entries the local headers met walking forward from the start, sizes taken from the local
// header or, for entries written with a data descriptor, from the descriptor found by
// comparing signatures at every byte.
#pragma once

#include "platform/runtime/String.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace olv {
class IPositionedRead;
}

namespace olv::archives {

struct ZipEntryInfo {
    std::string name; // as stored
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0; // DOS time and date
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t headerOffset = 0; // of the local header
    std::uint64_t dataOffset = 0;   // of the first data byte
    std::uint64_t extraOffset = 0;  // of the local extra field
    std::uint16_t extraLength = 0;
    // Why the entry cannot be used (its headers disagree, its data lies outside the archive);
    // empty when it can.
    std::string error;
};

struct ZipDirectory {
    std::vector<ZipEntryInfo> entries;
    bool fromCentralDirectory = false;
};

ZipDirectory readZipEntries(std::span<const std::uint8_t> archive);
// The entries of the central directory of an archive of `size` bytes read by position: only
// the end records, the directory and the local headers are read. None when there is no usable
// central directory: then only all the bytes tell the entries (readZipEntries).
std::optional<ZipDirectory> readZipCentralDirectory(IPositionedRead& file, std::uint64_t size);

// The ZIP64 values of an extra field (block 0x0001): each of the three that is 0xFFFFFFFF in
// the header is replaced, in the order uncompressed size, compressed size, header offset.
// Answers an error text when the block is too short for them.
std::optional<std::string> applyZip64Extra(std::span<const std::uint8_t> extra, std::uint64_t& size,
                                           std::uint64_t& compressedSize, std::uint64_t* headerOffset);

// Where the bytes of an entry written with a data descriptor end, found from `dataOffset`
// without a central directory: the descriptor's offset and length (12 or 16 bytes, 20 or 24
// with ZIP64 sizes), or none when no descriptor agrees with its position.
struct ZipDescriptorHit {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
};
std::optional<ZipDescriptorHit> findZipDataDescriptor(std::span<const std::uint8_t> archive,
                                                      std::uint64_t dataOffset);

} // namespace olv::archives
