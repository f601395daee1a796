// The byte layout of compound files (structured storage): header fields, allocation-table
// values and directory-entry fields, as offsets; all of them little-endian.
#pragma once

#include "platform/runtime/ByteOrder.h"

#include <cstdint>

namespace olv::archives::stg {

inline constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Allocation-table values; every other value is the next unit of a chain.
inline constexpr std::int32_t kFree = -1;
inline constexpr std::int32_t kEndOfChain = -2;
inline constexpr std::int32_t kFatSector = -3;
inline constexpr std::int32_t kDifatSector = -4;
// "No entry" in the sibling and child fields.
inline constexpr std::int32_t kNoEntry = -1;

inline constexpr int kHeaderSize = 512;
inline constexpr int kHeaderFatSlots = 109;
inline constexpr int kEntrySize = 128;
inline constexpr int kMaxNameUnits = 31;

// Header fields.
inline constexpr int kGuid = 8;
inline constexpr int kMinorVersion = 24;
inline constexpr int kDllVersion = 26;
inline constexpr int kByteOrder = 28;
inline constexpr int kSectorShift = 30;
inline constexpr int kMiniSectorShift = 32;
inline constexpr int kFatCount = 44;
inline constexpr int kDirStart = 48;
inline constexpr int kMiniStreamMax = 56;
inline constexpr int kMiniFatStart = 60;
inline constexpr int kMiniFatCount = 64;
inline constexpr int kDiFatStart = 68;
inline constexpr int kDiFatCount = 72;
inline constexpr int kFatChain = 76;

inline constexpr std::uint16_t kPlainVersion = 3;
inline constexpr std::uint16_t kCompressedVersion = 9;

// Directory-entry fields.
inline constexpr int kNameLength = 64;
inline constexpr int kType = 66;
inline constexpr int kNodeColor = 67;
inline constexpr int kLeftSibling = 68;
inline constexpr int kRightSibling = 72;
inline constexpr int kChild = 76;
inline constexpr int kEntryGuid = 80;
inline constexpr int kUserFlags = 96;
inline constexpr int kCreateTime = 100;
inline constexpr int kModifyTime = 108;
inline constexpr int kSectorStart = 116;
inline constexpr int kStreamSize = 120;
inline constexpr int kReserved = 124;
inline constexpr int kPadding = 126;

// Entry types and colours.
inline constexpr int kTypeInvalid = 0;
inline constexpr int kTypeStorage = 1;
inline constexpr int kTypeStream = 2;
inline constexpr int kTypeLockBytes = 3;
inline constexpr int kTypeProperty = 4;
inline constexpr int kTypeRoot = 5;
inline constexpr int kBlackNode = 1;

// user_flags of a stream stored deflated.
inline constexpr std::uint32_t kDeflatedFlag = 8;

// Sector numbers and entry links are signed in the file: negative values are the markers above.
inline std::int32_t loadInt(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(loadLE32(p));
}
inline void storeInt(std::uint8_t* p, std::int32_t v)
{
    storeLE32(p, static_cast<std::uint32_t>(v));
}

} // namespace olv::archives::stg
