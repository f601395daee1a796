/*
 * Builds an archive in memory and puts it on disk in one step. The constructor checks the target
 * path, writes and size changes then alter only m_bytes, and commit hands them to the disk; after
 * that checkOpen refuses changes, while getData still works. The folder walk neither commits nor
 * moves m_offset, which is left to the deriving writer and its callers.
 */
#include "archives/ArchiveOutputFile.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"

#include <climits>
#include <cstring>

namespace olv::archives {

// Attributes of -1 mean nothing is there: fine for the file, which is then new, but not for its
// folder. The checks only catch failures early; commit can still throw if the disk has changed
// since.
ArchiveOutputFile::ArchiveOutputFile(const String& path) : m_path(path)
{
    const FileSystem& fs = globalFileSystem();
    const int attributes = fs.getAttributes(path);
    if (attributes != -1 && (attributes & kAttrDirectory))
        throw IOException("cannot write " + path + ": it is a folder");
    if (attributes != -1 && (attributes & kAttrReadOnly))
        throw IOException("cannot write " + path + ": the file is read-only");
    String folder = Path::getPath(path);
    if (folder.isEmpty())
        folder = ".";
    const int folderAttributes = fs.getAttributes(folder);
    if (folderAttributes == -1 || !(folderAttributes & kAttrDirectory))
        throw IOException("cannot write " + path + ": no folder " + folder);
    if (folderAttributes & kAttrReadOnly)
        throw IOException("cannot write " + path + ": the folder " + folder + " is read-only");
}

void ArchiveOutputFile::checkOpen() const
{
    if (m_committed)
        throw IOException("archive " + m_path + " is already written");
}

void ArchiveOutputFile::checkRoom(std::size_t more) const
{
    // Subtracting from the limit cannot wrap, as adding to the size could; m_bytes never exceeds
    // INT_MAX. With 2147483600 bytes held, 47 more fit and 48 are refused.
    if (more > static_cast<std::size_t>(INT_MAX) - m_bytes.size())
        throw IOException("archive " + m_path + " would exceed 2 GiB");
}

void ArchiveOutputFile::grow(int size)
{
    if (size > getSize())
        setSize(size);
}

void ArchiveOutputFile::commit()
{
    checkOpen();
    // The flag is set only once the write has succeeded, so after a failure the object stays open
    // and commit can be called again.
    writeFileAtomically(m_path, m_bytes);
    m_committed = true;
}

std::uint8_t* ArchiveOutputFile::getMutableData()
{
    checkOpen();
    // Any later growth may move the bytes, so fetch this pointer again after a write, grow or
    // setSize.
    return m_bytes.data();
}

void ArchiveOutputFile::setSize(int size)
{
    checkOpen();
    if (size < 0)
        throw IllegalArgumentException(String::format("archive size %d", size));
    m_bytes.resize(static_cast<std::size_t>(size));
}

void ArchiveOutputFile::write(const void* buffer, int len)
{
    write(buffer, 0, len);
}

void ArchiveOutputFile::write(int byte)
{
    const auto b = static_cast<std::uint8_t>(byte);
    write(&b, 0, 1);
}

void ArchiveOutputFile::write(const void* buffer, int offset, int len)
{
    checkOpen();
    if (offset < 0 || len < 0 || (!buffer && len > 0))
        throw IndexOutOfBoundsException(
            String::format("ArchiveOutputFile::write: offset %d, length %d", offset, len));
    checkRoom(static_cast<std::size_t>(len));
    // The source must not lie within m_bytes: a vector cannot insert a range of its own elements.
    const auto* p = static_cast<const std::uint8_t*>(buffer) + offset;
    m_bytes.insert(m_bytes.end(), p, p + len);
}

// The references taken here are dropped on return, so the pointer lasts only while the caller
// keeps the object alive.
OutputStream* queryOutputStream(Object* outputFile)
{
    return outputFile ? queryInterface<OutputStream>(Ref<Object>(outputFile)).get() : nullptr;
}

FileContent::FileContent(workspace::DataFile* file)
{
    if (!file)
        throw NullPointerException("no file to read");
    m_stream = file->openInputStream();
    if (!m_stream)
        throw IOException("cannot open " + file->getPath() + " for reading");
    m_view = queryInterface<IByteArray>(m_stream.get());
    // m_bytes points into the view's data, which is why the stream and the view are kept as
    // members. Null data is accepted for an empty file only.
    if (m_view) {
        const std::uint8_t* data = m_view->getData();
        const int size = m_view->getSize();
        if (size > 0 && !data)
            throw IOException("cannot read " + file->getPath());
        m_bytes = {data, static_cast<std::size_t>(std::max(size, 0))};
        return;
    }
    m_copy = readAll(*m_stream);
    // The span must be taken after m_copy is filled, and m_copy must not change afterwards.
    m_bytes = m_copy;
}

FolderArchiveWriter::FolderArchiveWriter(const String& path) : m_file(make<ArchiveOutputFile>(path)) {}

// The starting folder gets no entry of its own. With an empty prefix, a sub-folder "src" holding
// a.c gives the entry "src/" and then, one level down, "src/a.c".
void FolderArchiveWriter::writeFileSet(workspace::FileSet* folder, const String& prefix)
{
    if (LinkedListObject* files = folder->getFiles())
        for (int i = 0; i < files->size(); ++i) {
            Ref<workspace::DataFile> file(files->getAs<workspace::DataFile>(i));
            try {
                writeEntry(file.get(), prefix + file->getFileName());
            } catch (const IOException&) {
                throw;
            } catch (const Throwable& e) {
                // Whatever keeps a file out fails the archive as an I/O error that names it.
                throw IOException("cannot write " + file->getPath() + " into " + m_file->getPath() + ": " +
                                  e.getMessage());
            }
        }
    if (LinkedListObject* sets = folder->getFileSets())
        for (int i = 0; i < sets->size(); ++i) {
            Ref<workspace::FileSet> set(sets->getAs<workspace::FileSet>(i));
            const String path = prefix + set->getDirName() + "/";
            writeFolderEntry(set.get(), path);
            writeFileSet(set.get(), path);
        }
}

} // namespace olv::archives

// The header declares this instantiation extern, so it has to be defined once, here, for the
// program to link.
template class olv::ClassRecord<olv::archives::ArchiveOutputFile>;
