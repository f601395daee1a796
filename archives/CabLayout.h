// Where the records of a cabinet lie: the header with its reserve sizes and neighbour names,
// the folder records and the entry records, read once with every offset and count checked
// against the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace olv::archives {

struct CabFolderInfo {
    std::uint32_t recordOffset = 0;
    std::uint32_t dataOffset = 0; // of its first "Data" record
    std::uint16_t blockCount = 0;
    std::uint16_t compressType = 0;
};

struct CabEntryInfo {
    std::uint32_t recordOffset = 0;
    std::uint32_t size = 0;
    std::uint32_t folderOffset = 0;
    std::uint16_t folderIndex = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint16_t attribs = 0;
    std::string name; // as stored
};

struct CabLayout {
    std::uint16_t flags = 0;
    std::uint16_t headerReserved = 0;
    std::uint8_t folderReserved = 0;
    std::uint8_t dataReserved = 0;
    std::uint32_t headerReservedOffset = 0;
    std::string prevCab;
    std::string prevDisk;
    std::string nextCab;
    std::string nextDisk;
    std::vector<CabFolderInfo> folders;
    std::vector<CabEntryInfo> entries;
    std::uint32_t entriesEnd = 0; // the offset after the last entry record
};

// True when the bytes start with "MSCF".
bool isCabinet(std::span<const std::uint8_t> bytes);

// The cabinet's records. A header, reserve area, name, folder or entry record that does not
// lie wholly inside the bytes throws EFormat saying which and where.
CabLayout readCabLayout(std::span<const std::uint8_t> bytes);

// The zero-terminated text at the offset; throws EFormat when no zero ends it inside the
// bytes.
std::string readCabText(std::span<const std::uint8_t> bytes, std::size_t offset, const char* what);

// An entry's name in UTF-8: names without the UTF-8 attribute are Latin-1, as cabinet
// readers take them.
std::string cabNameToUtf8(const CabEntryInfo& entry);

// The checksum of a "Data" record: its compressed bytes and then its two size words, XORed
// as little-endian dwords; the last one to three bytes of a run count from the high byte.
std::uint32_t cabDataChecksum(std::span<const std::uint8_t> data, std::span<const std::uint8_t> sizes);

} // namespace olv::archives
