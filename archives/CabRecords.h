// The record types of namespace "Cab" through which a cabinet file is shown (every field
// little-endian), and the sizes and values the readers use.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <cstdint>

namespace olv::archives {

inline constexpr std::uint32_t kCabSignature = 0x4643534D; // "MSCF"
inline constexpr int kCabHeaderSize = 36;
inline constexpr int kCabReservedSize = 4;
inline constexpr int kCabFolderSize = 8;
inline constexpr int kCabEntrySize = 16; // before the name
inline constexpr int kCabDataSize = 8;

namespace cabflag {
inline constexpr std::uint16_t kHasPrev = 1;
inline constexpr std::uint16_t kHasNext = 2;
inline constexpr std::uint16_t kReserve = 4;
} // namespace cabflag

inline constexpr std::uint16_t kCabAttribUtfName = 128;
inline constexpr std::uint16_t kCabContinuedFromPrev = 0xFFFD;

struct CabRecords {
    ObjectFields* header;
    ObjectFields* reserved;
    ObjectFields* folder;
    ObjectFields* entry;
    ObjectFields* data;
};

// The five records, declared in the order "Header", "Reserved", "Folder", "Entry", "Data"
// and entered into the namespace once per process.
const CabRecords& registerCabRecords();

} // namespace olv::archives
