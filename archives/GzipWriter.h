// Writing one workspace file as a GZIP file (RFC 1952) of one member: the fixed 10-byte
// header (method 8, no flags, time 0, system "ntfs"), the file's deflate data at level 8,
// then the CRC-32 and the length modulo 2^32 of the file's bytes.
#pragma once

#include "archives/ArchiveOutputFile.h"

namespace olv::workspace {
class DataFile;
}

namespace olv::archives {

// The state of one "gzip" run.
class GzipWriter {
public:
    // Throws IOException when nothing can be written at the path.
    explicit GzipWriter(const String& path);
    // Appends one member holding the file's bytes; failures to read it pass on.
    void writeMember(workspace::DataFile* file);
    // Replaces the chosen file with what was written.
    void commit() { m_file->commit(); }
    ArchiveOutputFile* getFile() const { return m_file.get(); }
    int getOffset() const { return m_offset; }

private:
    Ref<ArchiveOutputFile> m_file;
    int m_offset = 0;
};

// Writes the file as a GZIP file at the path, replacing what was there only once complete.
void writeGzipFile(workspace::DataFile* file, const String& path);

} // namespace olv::archives
