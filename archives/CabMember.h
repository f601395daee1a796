// Reading the entries of a parsed cabinet. An entry's bytes are its folder's uncompressed
// data from its "folder_offset" on: the folder's data blocks are decoded in order into one
// 32,768-byte window (MSZIP blocks refer back into the previous block's output; stored
// blocks are copied as they lie), those before the entry only for their history. The
// cabinet keeps its place in the folder, so reading a folder's entries in order decodes each
// block once; any other order starts again at the folder's first block.
//
// Every refusal throws EFormat naming the cabinet, the entry and, for a block, its offset: a
// block outside the cabinet, over 32,768 bytes, whose checksum does not match, that does not
// decode or decodes to another count than it declares; an entry past its folder's data; an
// entry continued in another cabinet; a Quantum or LZX folder; a size past an in-memory
// file's 2 GiB. No partial bytes are given as the entry.
#pragma once

#include "archives/ArchiveMember.h"

#include "workspace/MemFileSet.h"

#include "platform/runtime/Streams.h"

namespace olv::archives {

class ObjectCab;

// The entry's bytes: a stream over them, which has an IByteArray view (readEntry gives the
// array).
Ref<InputStream> openEntryStream(ObjectCab& cabinet, int index);

// The "decompress" of a file of a parsed cabinet (a CabDataFile under a RootCabFileSet): an
// in-memory file named with the file's full path, holding the entry's bytes, parented to the
// global "Memory" set without being entered in its list. None for any other file: nothing
// is ever read by a path an entry's name spells.
Ref<workspace::MemDataFile> decompressCabDataFile(workspace::DataFile* file);

} // namespace olv::archives
