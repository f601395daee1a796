// Converting a revision archive into the other storage format: an RCS text archive into a
// compound-file archive and back. The whole history goes along (administration, logs,
// symbols, locks, every stored text), so that every revision rebuilds the same from either.
#pragma once

#include "platform/runtime/String.h"

#include <optional>

namespace olv::workspace {
class DataFile;
}

namespace olv::rcs {

enum class ArchiveFormat { RcsText, CompoundFile };

// The format of an archive file by its content: RCS text when it starts with "head" in any
// letter case, a compound file when it is one with a "DeltaArchive" stream; none for
// anything else, a file that cannot be read included.
std::optional<ArchiveFormat> archiveFormatOf(workspace::DataFile* file);

// Writes the archive `source` (of either format) as a new archive of `format` at `targetPath`.
// The new archive is written beside the target as the target's path and "_lock", and renamed
// into place only when complete; on any failure that file is removed, and the source and the
// target path are left as they were. A target that holds a file with content is refused, and
// so is a "_lock" file that exists already (ERcsArchive).
void convertArchive(workspace::DataFile* source, const String& targetPath, ArchiveFormat format);

} // namespace olv::rcs
