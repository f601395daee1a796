// What every archive writer (GZIP, TAR, ZIP) writes into and reads from.
//
// ArchiveOutputFile is the file being made: its bytes grow in memory, are filled in place
// through IGrowableByteArray (headers) or appended through OutputStream (contents, deflated
// data), and replace the chosen file only on commit(), atomically: the old file stays
// whole until the new one is complete. A writer that fails drops the object uncommitted
// and nothing on disk changes. The bytes are bounded by a byte array's 2 GiB.
//
// FileContent is the whole content of a workspace file that goes into an archive.
//
// FolderArchiveWriter is what the TAR and ZIP writers share: the file being made, how far
// it is written, and the walk over a folder that hands each entry to the format.
#pragma once

#include "platform/runtime/Streams.h"

#include <span>
#include <vector>

namespace olv::workspace {
class DataFile;
class FileSet;
} // namespace olv::workspace

namespace olv::archives {

class ArchiveOutputFile : public Extends<ArchiveOutputFile, Object, IGrowableByteArray, OutputStream> {
public:
    static constexpr const char* s_className = "ArchiveOutputFile";

    ArchiveOutputFile() = default;
    // Throws IOException naming the path when no file can be written there: a missing
    // folder, a folder, a read-only file. Nothing is created yet.
    explicit ArchiveOutputFile(const String& path);

    const String& getPath() const { return m_path; }
    // Makes the bytes at least `size` long (new bytes are 0).
    void grow(int size);
    // Writes the bytes to the chosen path, replacing what was there; throws IOException when
    // that fails, with the old file untouched. Later writes throw.
    void commit();

    const std::uint8_t* getData() override { return m_bytes.data(); }
    int getSize() override { return static_cast<int>(m_bytes.size()); }
    std::uint8_t* getMutableData() override;
    void setSize(int size) override;

    // Appends at the end of the bytes.
    void write(const void* buffer, int len) override;
    void write(int byte) override;
    void write(const void* buffer, int offset, int len) override;
    void flush() override {}
    void close() override {}

private:
    void checkOpen() const;
    void checkRoom(std::size_t more) const;

    String m_path;
    std::vector<std::uint8_t> m_bytes;
    bool m_committed = false;
};

// The output file's OutputStream, without taking a reference (the writer owns the file);
// none when the object has no OutputStream.
OutputStream* queryOutputStream(Object* outputFile);

// The whole content of a workspace file: the IByteArray view of its input stream, or what
// the stream reads when it has none. Throws IOException naming the file when it cannot be
// opened or read.
class FileContent {
public:
    explicit FileContent(workspace::DataFile* file);
    std::span<const std::uint8_t> bytes() const { return m_bytes; }

private:
    Ref<InputStream> m_stream;
    Ref<IByteArray> m_view;
    std::vector<std::uint8_t> m_copy;
    std::span<const std::uint8_t> m_bytes;
};

// A writer of a whole folder into one archive; the format writes each file's and
// sub-folder's entry, the walk gives them in the same order for every format.
class FolderArchiveWriter {
public:
    virtual ~FolderArchiveWriter() = default;

    // One file's entry under the path inside the archive.
    virtual void writeEntry(workspace::DataFile* file, const String& path) = 0;
    // One folder's entry under the path (which ends in "/").
    virtual void writeFolderEntry(workspace::FileSet* folder, const String& path) = 0;
    // The folder's own files in list order, then each sub-folder's entry and what it holds,
    // named relative to the folder written first (`prefix` is their path so far).
    void writeFileSet(workspace::FileSet* folder, const String& prefix = String());

    ArchiveOutputFile* getFile() const { return m_file.get(); }
    int getOffset() const { return m_offset; }

protected:
    // Throws IOException when nothing can be written at the path.
    explicit FolderArchiveWriter(const String& path);

    Ref<ArchiveOutputFile> m_file;
    int m_offset = 0;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::ArchiveOutputFile>;
