// Whole-file reads and writes for the runtime's own files (archives, settings records).
#pragma once

#include "String.h"

#include <cstdint>
#include <span>
#include <vector>

namespace olv {

// The whole content of a file. Throws IOException when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const String& path);
// The same into the front of `buffer`, which grows as needed and is never cut back, so that a
// reader of many files allocates once; answers the file's length. The bytes past it are left
// as they were.
std::size_t readFileBytes(const String& path, std::vector<std::uint8_t>& buffer);
// The same for the file `name` inside the open folder `folder` (openat, so that a walk does not
// have the system look up the whole path again for every file); `path` names it in errors.
std::size_t readFileBytesAt(int folder, const String& name, const String& path,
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
