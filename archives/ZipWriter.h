// Writing a workspace folder as a ZIP archive that unzip, Python's zipfile and jar read: each
// file deflated (raw deflate, no trailing checksum) with its CRC-32, sizes and modification
// time as DOS date and time; the folder's sub-folders as entries "name/" before what they
// hold, under their paths relative to the folder; names in UTF-8, flagged (bit 11) when not
// ASCII; then the central directory and its end record.
//
// Limits of the 16- and 32-bit fields are refused rather than written wrong: more than
// 65,535 entries, and (through the output file) an archive past 2 GiB. The chosen file is
// replaced only once the archive is complete.
#pragma once

#include "archives/ArchiveOutputFile.h"

#include <vector>

namespace olv::workspace {
class DataFile;
class FileSet;
} // namespace olv::workspace

namespace olv::archives {

// The DOS date (high 16 bits) and time (low 16 bits) of a time in seconds since 1970, in
// local time; times before 1980 become 1980-01-01 00:00.
std::uint32_t dosDateTime(std::int64_t seconds);

// The state of one "compress" run.
class ZipWriter : public FolderArchiveWriter {
public:
    static constexpr std::size_t kMaxEntries = 0xFFFF;

    // Throws IOException when nothing can be written at the path.
    explicit ZipWriter(const String& path);

    // The file deflated, with its CRC-32 and sizes.
    void writeEntry(workspace::DataFile* file, const String& path) override;
    void writeFolderEntry(workspace::FileSet* folder, const String& path) override;
    // The central directory and end record; then the archive replaces the chosen file.
    void finish();

private:
    struct Entry {
        std::string name;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint32_t dosTime = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t size = 0;
        std::uint32_t attributes = 0;
        std::uint32_t offset = 0;
    };
    Entry& beginEntry(const String& path, std::int64_t seconds);
    void writeLocalHeader(const Entry& entry);
    void writeCentralEntry(const Entry& entry);

    std::vector<Entry> m_entries;
};

// Writes the folder as a ZIP archive at the path, replacing what was there only once complete.
void writeZipFile(workspace::FileSet* folder, const String& path);

} // namespace olv::archives
