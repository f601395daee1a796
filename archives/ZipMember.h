// Reading the members of a parsed ZIP archive: stored entries as their bytes lie in the
// archive, deflated ones inflated (raw deflate, RFC 1951) into memory that grows with what
// inflating yields and never past the entry's declared size. Either way the bytes must come
// to exactly the declared size and match the entry's CRC-32.
//
// Every refusal throws EFormat naming the archive, the entry and the reason: headers that
// disagree, "encrypted", "compression method 12", a size past an in-memory file's 2 GiB, a
// wrong CRC or size, damaged deflate data.
#pragma once

#include "archives/ArchiveMember.h"

#include "platform/runtime/Streams.h"

namespace olv::workspace {
class DataFile;
class MemDataFile;
} // namespace olv::workspace

namespace olv::archives {

class ObjectZip;

// The entry's bytes: a stream over them, which has an IByteArray view (readEntry gives the
// array).
Ref<InputStream> openEntryStream(ObjectZip& zip, int index);
// An in-memory file named with the entry's stored name, holding its bytes, parented to the
// archive's "Zip Decompressed" set without being entered in its list.
Ref<workspace::MemDataFile> decompressZipEntry(ObjectZip& zip, int index);

// The "decompress" of a file of a parsed archive (a ZipDataFile under a RootZipFileSet);
// none for any other file.
Ref<workspace::MemDataFile> decompressZipDataFile(workspace::DataFile* file);

} // namespace olv::archives
