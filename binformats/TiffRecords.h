// The record types of namespace "Tiff" through which a TIFF file's header, directories and
// entries are shown, the names of the TIFF 6.0 tags, and the sizes of the field types.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <cstdint>

namespace olv::binformats {

struct TiffRecords {
    ObjectFields* fileHeader;
    ObjectFields* directory;
    ObjectFields* imageEntry;
    ObjectFields* photometricInterpretation;
};

// Declares the records and enumerations once per process (later calls change nothing).
void registerTiffRecords();
// The records, declared on first use.
const TiffRecords& tiffRecords();

// The TIFF 6.0 name of a tag: 254 to 342, 512 to 532 and 33432 are named, except the numbers
// TIFF 6.0 leaves unassigned there; every other number gives the empty string.
String tiffTagName(int tag);

namespace tiff {

inline constexpr int kHeaderSize = 8;
inline constexpr int kEntrySize = 12;
inline constexpr std::uint16_t kMagic = 42;

// The bytes one value of a field type takes (TIFF 6.0 types 1 to 12, and 13 for directory
// offsets), or 0 for a type this reader does not know.
int fieldTypeSize(int type);

} // namespace tiff

} // namespace olv::binformats
