// The text of project and workspace files. Such files were written on Windows in the code page
// of their machine, sometimes saved as UTF-16 or with a UTF-8 mark: decodeProjectText turns
// any of these into UTF-8 without dropping a byte, so names keep their text. readProjectFile
// reads one file a workspace names, read-only and only when it is a regular file of bounded
// size: a workspace may name a device, a pipe or a folder.
#pragma once

#include "platform/runtime/String.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace olv::build {

// A UTF-8 mark is dropped; a UTF-16 text (little- or big-endian, by its mark) becomes UTF-8,
// unpaired halves U+FFFD; bytes that are not UTF-8 are read as Windows-1252 (its five unused
// codes as the C1 controls of the same number). Valid UTF-8 stays as it is.
void decodeProjectText(std::vector<std::uint8_t>& bytes);

struct ProjectFileRead {
    std::vector<std::uint8_t> bytes;
    // Empty when the bytes were read; else why not ("it is a folder", "No such file ...").
    String error;
    // The file's identity, when it could be opened.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Files larger than this are not read as project files.
inline constexpr std::int64_t kMaxProjectFileBytes = std::int64_t{1} << 30;

// The bytes of the file at the path, or why they cannot be read.
ProjectFileRead readProjectFile(const String& path);

} // namespace olv::build
