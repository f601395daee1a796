// The record types of namespace "Zip" through which the structure view shows a ZIP archive
// (every field little-endian), and the signatures that start its records.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <cstdint>

namespace olv::archives {

namespace zipsig {
inline constexpr std::uint32_t kLocalHeader = 0x04034B50;
inline constexpr std::uint32_t kCentralHeader = 0x02014B50;
inline constexpr std::uint32_t kDigitalSignature = 0x05054B50;
inline constexpr std::uint32_t kZip64End = 0x06064B50;
inline constexpr std::uint32_t kZip64Locator = 0x07064B50;
inline constexpr std::uint32_t kEnd = 0x06054B50;
inline constexpr std::uint32_t kSpanning = 0x30304B50; // "PK00"
inline constexpr std::uint32_t kDataDescriptor = 0x08074B50;
} // namespace zipsig

// Fixed parts of the records.
inline constexpr int kZipLocalHeaderSize = 30;
inline constexpr int kZipCentralHeaderSize = 46;
inline constexpr int kZipEndSize = 22;
inline constexpr int kZipZip64EndSize = 56;
inline constexpr int kZipZip64LocatorSize = 20;

// Bits of general_purpose_bit_flag.
namespace zipflag {
inline constexpr std::uint16_t kEncrypted = 0x0001;
inline constexpr std::uint16_t kDataDescriptor = 0x0008;
inline constexpr std::uint16_t kUtf8 = 0x0800;
} // namespace zipflag

struct ZipRecords {
    ObjectFields* fileHeader;
    ObjectFields* extraHeader;
    ObjectFields* dataDescriptor;
    ObjectFields* centralDir;
    ObjectFields* digitalSignature;
    ObjectFields* zip64EndOfCentralDir;
    ObjectFields* zip64EndOfCentralDirLocator;
    ObjectFields* endOfCentralDir;
};

// The eight records, declared in this order and entered into the namespace on first use.
const ZipRecords& registerZipRecords();

} // namespace olv::archives
