// Writing a workspace folder as a tar archive that tar and Python's tarfile read: POSIX
// ustar headers with their checksum, each file's mode and modification time, the folder's
// sub-folders (a folder entry each, then what they hold) under their relative paths, and
// the two zero end blocks. A name longer than the 100-byte field is split into the ustar
// prefix when it can be, else carried by a pax "path" record.
#pragma once

#include "archives/ArchiveOutputFile.h"

namespace olv::workspace {
class DataFile;
class FileSet;
} // namespace olv::workspace

namespace olv::archives {

// The state of one "tar" run.
class TarWriter : public FolderArchiveWriter {
public:
    // Throws IOException when nothing can be written at the path.
    explicit TarWriter(const String& path);

    // The file's header and bytes.
    void writeEntry(workspace::DataFile* file, const String& path) override;
    void writeFolderEntry(workspace::FileSet* folder, const String& path) override;
    // The end blocks; then the archive replaces the chosen file.
    void finish();

private:
    struct Header {
        String path;
        std::uint32_t mode = 0;
        std::uint64_t size = 0;
        std::int64_t mtime = 0;
        char type = '0';
    };
    void writeHeader(const Header& header);
    void writeBlock(const std::string& name, const std::string& prefix, const Header& header, char type,
                    std::uint64_t size);
    void writeData(std::span<const std::uint8_t> bytes);
};

// Writes the folder as a tar archive at the path, replacing what was there only once
// complete.
void writeTarFile(workspace::FileSet* folder, const String& path);

} // namespace olv::archives
