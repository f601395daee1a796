// Whole-file reads and writes for the runtime's own files (archives, settings records).
#pragma once

#include "String.h"

#include <cstdint>
#include <span>
#include <vector>

namespace olv {

// The whole content of a file. Throws IOException when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const String& path);
// The bytes of the file `name` inside the open folder `folder` (AT_FDCWD: `name` is a path),
// read into `buffer`, which grows as needed and is never cut back, so that a reader of many
// files allocates once and needs no fstat for each; `path` names the file in errors. Opened
// with openat, a walk's file is not looked up by its whole path again. The bytes start on a
// page boundary inside the buffer: the system's copy into memory a few bytes past a page
// boundary of the source runs at a third of its speed.
std::span<const std::uint8_t> readFileBytesAt(int folder, const String& name, const String& path,
                                              std::vector<std::uint8_t>& buffer);
// Replaces the file with these bytes so that a crash leaves either the old or the new
// content: written to a temporary file beside it, flushed, then renamed over it. A device or
// pipe named as the target (/dev/null) is written to in place.
void writeFileAtomically(const String& path, std::span<const std::uint8_t> bytes);
// The same, the new file getting exactly these permission bits (0600 for a file of secrets)
// from the moment it is made, whatever the replaced one had.
void writeFileAtomically(const String& path, std::span<const std::uint8_t> bytes, unsigned mode);

// Makes the folder and every missing one above it, each new one open to its owner only
// (0700), as folders of the user's own settings and data are made. Throws IOException naming
// the folder that cannot be made.
void makePrivateFolders(const String& path);

} // namespace olv
