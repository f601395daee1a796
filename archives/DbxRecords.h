// The record types of namespace "Dbx" through which a mailbox file is read and shown (every
// field little-endian), and the constants of its layout.
#pragma once

#include "platform/runtime/ObjectFields.h"

#include <cstdint>

namespace olv::archives {

namespace dbx {
inline constexpr std::uint32_t kSignature = 0xFE12ADCF;
// The first dword of the class id of a mailbox of messages (the other kind holds folders).
inline constexpr std::uint32_t kMessagesClassId = 0x6F74FDC5;
inline constexpr int kHeaderLength = 9404;
inline constexpr int kHeaderRecordSize = 640;
// A block: a 16-byte header and 512 bytes of room for text.
inline constexpr int kBlockStride = 528;
inline constexpr int kBlockHeaderSize = 16;
inline constexpr int kBlockTextRoom = 512;
inline constexpr int kTreeNodeSize = 636;
inline constexpr int kTreeNodeEntries = 51;
inline constexpr int kTreeNodeBodySize = 12;
inline constexpr int kIndexedInfoSize = 12;
// Header fields the readers use.
inline constexpr int kClassIdOffset = 4;
inline constexpr int kTreeRootsOffset = 228;
inline constexpr int kTreeCountsOffset = 196;
inline constexpr int kTreeCount = 3;
// Where the registry key and the folder name of "FileInfo" stand, and where it ends.
inline constexpr int kRegistryKeyOffset = kHeaderLength + 5;
inline constexpr int kFolderNameOffset = kHeaderLength + 261;
inline constexpr int kFileInfoEnd = kHeaderLength + 1560;
} // namespace dbx

struct DbxRecords {
    ObjectFields* fileHeader;
    ObjectFields* fileInfo;
    ObjectFields* foldersFileInfo;
    ObjectFields* treeNodeBody;
    ObjectFields* treeNode;
    ObjectFields* messageBlock;
    ObjectFields* indexedInfo;
};

// The seven records, declared in this order and entered into the namespace on first use.
const DbxRecords& registerDbxRecords();

} // namespace olv::archives
