// Decompressing GZIP files as `gzip -dc` does: every member in turn, each checked against
// its CRC-32 and length (and its header CRC when it has one).
//
// A damaged or cut-off member, reserved flag bits or a method other than deflate (8) raise
// EFormat naming the member's offset; nothing half-made is answered. Zero bytes after the
// last member are accepted; other trailing bytes keep the data and leave a warning with
// their offset in the archive log (ArchiveLog.h), as gzip warns.
#pragma once

#include "platform/runtime/LargeBytes.h"

#include <climits>

namespace olv::workspace {
class DataFile;
class MemDataFile;
} // namespace olv::workspace

namespace olv::archives {

// The bytes every member of the GZIP file `bytes` inflates to, one after another. The
// result grows with what inflating yields; past `limit` bytes (an in-memory file's 2 GiB)
// it raises IOException. `name` introduces the messages.
Ref<LargeByteArray> inflateGzip(IByteArray* bytes, const String& name, int limit = INT_MAX);

// The in-memory file holding the decompressed bytes of `file` (whose bytes are given),
// named after its path without the extension and parented to the process-wide "Memory"
// set without being entered in its list.
Ref<workspace::MemDataFile> decompressGzipBytes(workspace::DataFile* file, IByteArray* bytes);

// The bytes of the file through its storage; a file of the disk that its storage cannot
// open is read by its path. None when no bytes can be had.
Ref<IByteArray> openFileBytes(workspace::DataFile* file);

// The same as decompressGzipBytes, reading the file with openFileBytes. None when no bytes
// can be had.
Ref<workspace::MemDataFile> decompressGzipFile(workspace::DataFile* file);

} // namespace olv::archives
