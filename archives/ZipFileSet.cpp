/*
 * Answers the workspace's questions about files in a ZIP archive and builds the folder tree that
 * holds them. A ZipDataFile carries an entry index, which is looked up in the archive on each
 * call, so changing the index redirects size, info and stream together. ZipTreeBuilder splits
 * entry paths at '/' and hangs the files in nested file sets below one root.
 */
#include "archives/ZipFileSet.h"

#include "archives/ObjectZip.h"
#include "archives/ZipMember.h"

#include <climits>

namespace olv::archives {

using workspace::DataFile;
using workspace::FileSet;

// Null when the file is no ZipDataFile, the archive is absent or the index finds no entry; callers
// must test for it.
ZipFile* ZipFileSetType::entryOf(DataFile* file) const
{
    auto* zipFile = dynamic_cast<ZipDataFile*>(file);
    ObjectZip* archive = getArchive();
    return zipFile && archive ? archive->getEntry(zipFile->getEntryIndex()) : nullptr;
}

Ref<IFileInfo> ZipFileSetType::getFileInfo(DataFile* file)
{
    auto* zipFile = dynamic_cast<ZipDataFile*>(file);
    if (!zipFile)
        return nullptr;
    const ZipFile* entry = entryOf(file);
    return make<ZipFileInfo>(Ref<ZipDataFile>(zipFile),
                             entry ? static_cast<std::int64_t>(entry->getInfo().size) : 0);
}

int ZipFileSetType::getSize(DataFile* file)
{
    const ZipFile* entry = entryOf(file);
    // The int result cannot carry sizes above 2,147,483,647: a 3 GB entry gives -1 here, while
    // getFileInfo still reports its full 64-bit size.
    if (!entry || entry->getInfo().size > static_cast<std::uint64_t>(INT_MAX))
        return -1;
    return static_cast<int>(entry->getInfo().size);
}

Ref<InputStream> ZipFileSetType::openInputStream(DataFile* file)
{
    auto* zipFile = dynamic_cast<ZipDataFile*>(file);
    ObjectZip* archive = getArchive();
    if (!zipFile || !archive || !archive->getEntry(zipFile->getEntryIndex()))
        return nullptr;
    return openEntryStream(*archive, zipFile->getEntryIndex());
}

ZipTreeBuilder::ZipTreeBuilder(RootZipFileSet& root) : m_root(&root) {}

// Recurses towards the root: for a new "a/b" it first obtains "a", whose parent is the empty path,
// the root.
FileSet* ZipTreeBuilder::folderAt(std::string_view path)
{
    if (path.empty())
        return m_root.get();
    // Entries of one folder mostly follow one another.
    if (m_last && path == m_lastPath)
        return m_last;
    FileSet* folder;
    if (const auto found = m_folders.find(path); found != m_folders.end()) {
        folder = found->second.get();
    } else {
        const std::size_t slash = path.rfind('/');
        FileSet* parent =
            folderAt(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
        Ref<FileSet> made = parent->getOrCreateFileSet(
            String(slash == std::string_view::npos ? path : path.substr(slash + 1)));
        if (!made)
            throw IllegalStateException("cannot make the folder " + String(path));
        // Taken before the move below empties `made`.
        folder = made.get();
        m_folders.emplace(std::string(path), std::move(made));
    }
    // Set after the recursion, which leaves the parent as the last folder.
    m_lastPath = path;
    m_last = folder;
    return folder;
}

// If "a.txt" comes as entry 3 and then 7, the one file kept reads entry 7.
void ZipTreeBuilder::addFile(std::string_view path, int entry)
{
    const std::size_t slash = path.rfind('/');
    FileSet* folder = folderAt(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
    auto file =
        make<ZipDataFile>(String(slash == std::string_view::npos ? path : path.substr(slash + 1)), entry);
    // A name the folder holds already keeps its file, which now reads the later entry.
    if (folder->addDataFile(file) < 0)
        if (auto* held = dynamic_cast<ZipDataFile*>(folder->findDataFileExactly(file->getFileName())))
            held->setEntryIndex(entry);
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::ZipFileSet>;
