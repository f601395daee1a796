/*
 * Carries out the workspace tree's folder and file operations on the real disk: listing, creating,
 * moving, renaming, copying and deleting. Listing goes from expand through refresh and scan to
 * scanFolder, which adds a node for each accepted entry that has none yet. Creations, moves and
 * renames change the tree first, because a node's path follows from its place there, and undo the
 * tree change when the disk refuses. The disk paths must therefore be read before the tree is
 * touched. The named variants keep a node's disk location when it moves within the tree.
 */
#include "workspace/FileSetType.h"

#include "workspace/NamedNodes.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace olv::workspace {

namespace {

// What the names given for the disk operations name.
constexpr const char* kNameUse = "a file or folder";

// Runs a disk change; an error is shown to the user and answered as false.
template <class F>
bool shownOnFailure(F&& change)
{
    // Only a Throwable becomes false; any other exception passes through to the caller.
    try {
        change();
        return true;
    } catch (const Throwable& e) {
        e.showErrorMessage();
        return false;
    }
}

// The file a scan is adding on this thread: its path, and the node made for it once that
// asked. Adding a file refreshes its status; the listing already says the file exists, and
// its time is read when first asked for, so a folder is listed without a stat per file.
struct ListedFile {
    // A reference, so the string must outlive this object; scanFolder declares it just before.
    const String& path;
    // Null until isListed matches a file by path; from then on a pointer comparison is enough and
    // the path is not built again.
    const DataFile* node = nullptr;
};
// Null except while a ListingScope lives. Being per thread, a scan here does not affect what
// another thread is told about its files.
thread_local ListedFile* t_listed = nullptr;

// Marks the file as listed while it is added.
class ListingScope {
public:
    explicit ListingScope(ListedFile& listed) { t_listed = &listed; }
    // Also runs when adding the file throws; otherwise the pointer would go on naming a dead stack
    // object. It resets to null and not to an earlier value, so scopes must not nest.
    ~ListingScope() { t_listed = nullptr; }
    ListingScope(const ListingScope&) = delete;
    ListingScope& operator=(const ListingScope&) = delete;
};

// True only for the file the current scan is adding on this thread. A different file asked about
// meanwhile fails the path comparison and is looked up on disk as usual.
bool isListed(DataFile* file)
{
    if (!t_listed)
        return false;
    if (t_listed->node == file)
        return true;
    if (file->getPath() != t_listed->path)
        return false;
    t_listed->node = file;
    return true;
}

} // namespace

// Lower-cased copies compared by bytes order the names as compareToIgnoreCase does.
void sortInTreeOrder(std::vector<FolderEntry>& entries)
{
    // Each name is lower-cased once here, not at each comparison of the sort.
    std::vector<std::pair<std::string, FolderEntry>> keyed;
    keyed.reserve(entries.size());
    // std::move is only a cast: the entry is moved inside emplace_back, after its key has been
    // computed.
    for (FolderEntry& entry : entries)
        keyed.emplace_back(entry.name.toLowerCase().str(), std::move(entry));
    // Names with equal keys are ordered by their own bytes: "Makefile" and "makefile" share the
    // key "makefile", and 'M' (0x4D) sorts before 'm' (0x6D). This must agree with the order of
    // the child lists, or new nodes would no longer go at the end.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : a.second.name.str() < b.second.name.str();
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        entries[i] = std::move(keyed[i].second);
}

// Accepts what can be one single path component. A slash would reach into another folder, "." and
// ".." name existing ones, and a NUL would end the path early in a C call.
bool isPlainName(const String& name)
{
    // On Linux a backslash is an ordinary character of a name ("back\\slash" is one file).
    return !name.isEmpty() && name != "." && name != ".." && name.indexOf('/') < 0 && name.indexOf('\0') < 0;
}

// Callers run this first, so that a bad name throws before the tree or the disk has changed.
void requirePlainName(const String& name, const char* what)
{
    if (!isPlainName(name))
        throw IllegalArgumentException("\"" + name + "\" is not a valid name for " + what);
}

void FileSetType::addFileType(const String& extension)
{
    m_filter.add(Ref<Object>(FileType::forExtension(extension)));
}

// An empty filter accepts everything; otherwise a name without an extension is refused. Only the
// extension of the file name is lower-cased, so a filter entry must hold lower case to match.
bool FileSetType::acceptsFile(const String& fileName)
{
    if (m_filter.isEmpty())
        return true;
    const String extension = Path::getExtension(fileName).toLowerCase();
    if (extension.isEmpty())
        return false;
    for (const Ref<Object>& entry : m_filter)
        if (static_cast<FileType*>(entry.get())->getExtension() == extension)
            return true;
    return false;
}

Ref<IFileInfo> FileSetType::getFileInfo(DataFile* file)
{
    return globalFileSystem().getFileInfo(file->getPath());
}

// Answers -1 without file info. Sizes beyond int are capped, not wrapped: 3,000,000,000 bytes are
// answered as 2,147,483,647.
int FileSetType::getSize(DataFile* file)
{
    Ref<IFileInfo> info = getFileInfo(file);
    if (!info)
        return -1;
    return static_cast<int>(std::min<std::int64_t>(info->getSize(), INT_MAX));
}

// A file whose attributes cannot be had (-1) counts as read-only.
bool FileSetType::isReadOnly(DataFile* file)
{
    const int attributes = globalFileSystem().getAttributes(file->getPath());
    return attributes == -1 || (attributes & kAttrReadOnly) != 0;
}

bool FileSetType::fileSetExists(FileSet* set)
{
    return !set->getDirName().isEmpty() && globalFileSystem().exists(set->getPath());
}

bool FileSetType::fileExists(DataFile* file)
{
    if (file->getFileName().isEmpty())
        return false;
    return isListed(file) || globalFileSystem().exists(file->getPath());
}

// Null means either that the file is just being listed or that the disk has no info on it.
Ref<Date> FileSetType::getLastModified(DataFile* file)
{
    if (isListed(file))
        return nullptr;
    Ref<IFileInfo> info = getFileInfo(file);
    return info ? info->getLastModified() : nullptr;
}

void FileSetType::makeWritable(DataFile* file)
{
    const String path = file->getPath();
    const int attributes = globalFileSystem().getAttributes(path);
    // The test for -1 must come first: -1 has all bits set, so the mask alone would take a missing
    // file for a read-only one.
    if (attributes != -1 && (attributes & kAttrReadOnly))
        globalFileSystem().setAttributes(path, kAttrNormal);
}

void FileSetType::makeReadOnly(DataFile* file)
{
    const String path = file->getPath();
    const int attributes = globalFileSystem().getAttributes(path);
    if (attributes != -1 && !(attributes & kAttrReadOnly))
        globalFileSystem().setAttributes(path, kAttrReadOnly);
}

// Deletes only the disk file; the node stays in its folder. A file already gone skips the disk
// part but still gets its time and status updated.
void FileSetType::deleteFile(DataFile* file)
{
    const String path = file->getPath();
    const int attributes = globalFileSystem().getAttributes(path);
    if (attributes != -1) {
        // The read-only mark is taken off first so that it cannot stand in the way of the
        // deletion.
        if (attributes & kAttrReadOnly)
            globalFileSystem().setAttributes(path, kAttrNormal);
        globalFileSystem().deleteFile(path);
    }
    file->setLastModified(make<Date>());
    // Comes after the deletion, so that the status is worked out from the new state of the disk.
    file->refreshStatus();
}

void FileSetType::setFileTimes(DataFile* file, std::int64_t created, std::int64_t accessed,
                               std::int64_t modified)
{
    const Date c(created), a(accessed), m(modified);
    globalFileSystem().setFileTimes(file->getPath(), &c, &a, &m);
}

Ref<InputStream> FileSetType::openInputStream(DataFile* file)
{
    return globalFileSystem().openInputStream(file->getPath());
}

Ref<OutputStream> FileSetType::openOutputStream(DataFile* file)
{
    return globalFileSystem().openOutputStream(file->getPath(), kOpenCreate);
}

// Answers true when the path already exists, so callers can use it to make sure of a folder before
// moving something into it.
bool FileSetType::createDirectory(FileSet* set)
{
    const String path = set->getPath();
    if (path.isEmpty())
        return false;
    if (globalFileSystem().exists(path))
        return true;
    return shownOnFailure([&] { globalFileSystem().makeDirectories(path); });
}

bool FileSetType::scan(FileSet* set, bool addSubsets, bool recursive)
{
    std::vector<std::string> chain;
    return scanFolder(set, addSubsets, recursive, chain);
}

// Adds the entries of one folder and, when recursive, goes down into each child folder. The
// results of the child scans are not passed up. The chain holds the real paths of the folders now
// being scanned, outermost first.
bool FileSetType::scanFolder(FileSet* set, bool addSubsets, bool recursive, std::vector<std::string>& chain)
{
    const String path = set->getPath();
    if (path.isEmpty())
        return false;
    // A recursive scan does not descend into a folder it is already inside (a link back up).
    if (recursive) {
        char real[PATH_MAX];
        // Links are resolved so that one folder has one spelling: with /w/a/up linking to /w, the
        // chain is /w, /w/a when "up" resolves to /w, and the scan stops there. When realpath
        // fails, the path is used as it stands.
        const std::string canonical = ::realpath(path.c_str(), real) ? std::string(real) : path.str();
        // Returns before anything is pushed, so there is nothing to pop.
        if (std::find(chain.begin(), chain.end(), canonical) != chain.end())
            return true;
        chain.push_back(canonical);
    }
    // In the tree's order each new node goes at the end of its list: no insertion shifts the
    // nodes already listed.
    std::vector<FolderEntry> entries = globalFileSystem().listNames(path);
    sortInTreeOrder(entries);
    for (const FolderEntry& entry : entries) {
        if (!entry.directory) {
            // The lookup counts case, so "makefile" gets its own node beside "Makefile".
            if (acceptsFile(entry.name) && !set->findDataFileExactly(entry.name)) {
                const String filePath = joinPath(path, entry.name);
                ListedFile listed{filePath};
                // Lives only to the end of this block, so it covers just the adding of this one
                // file.
                const ListingScope scope(listed);
                set->getOrCreateDataFile(entry.name);
            }
            continue;
        }
        // Without addSubsets no child folder is visited, even when recursive is set.
        if (!addSubsets)
            continue;
        Ref<FileSet> child = set->findFileSetExactly(entry.name);
        if (!child)
            child = set->getOrCreateFileSet(entry.name);
        if (recursive && child)
            scanFolder(child.get(), addSubsets, recursive, chain);
    }
    // Leaves only the enclosing folders in the chain, so two sibling links to the same folder are
    // both scanned.
    if (recursive)
        chain.pop_back();
    return true;
}

bool FileSetType::hasDiskChildren(FileSet* set)
{
    if (!m_expand)
        return false;
    const String path = set->getPath();
    return !path.isEmpty() && globalFileSystem().hasEntries(path);
}

// Reads the folder on the first call only; later calls find the listed mark and leave the disk
// alone.
bool FileSetType::expand(FileSet* set)
{
    if (!m_expand)
        return false;
    if (set->isListed())
        return true;
    refresh(set);
    return true;
}

void FileSetType::refresh(FileSet* set)
{
    // The nodes already there stay (files held elsewhere, unsaved edits keep their node);
    // entries new on disk are added.
    if (!m_expand)
        return;
    // One level only: subfolders get nodes, and their own contents are read when they are expanded
    // in turn.
    scan(set, true, false);
    // Set after the scan, so a listing that throws does not mark the folder as read.
    set->setListed(true);
}

bool FileSetType::deleteDirectory(FileSet* set)
{
    const String path = set->getPath();
    if (!globalFileSystem().exists(path))
        return true;
    return shownOnFailure([&] { globalFileSystem().removeDirectory(path); });
}

// The set is attached first because its path, needed to create the directory, depends on its
// parent. Null means that the name is taken or that the directory could not be made; in the latter
// case the node is taken out again.
Ref<FileSet> addNewFileSet(IFileSetActions& actions, FileSet* parent, Ref<FileSet> set)
{
    if (parent->addFileSet(set) < 0)
        return nullptr;
    if (!actions.createDirectory(set.get())) {
        parent->removeFileSet(set.get());
        return nullptr;
    }
    return set;
}

Ref<FileSet> FileSetType::createFileSet(const String& name, FileSet* parent)
{
    requirePlainName(name, kNameUse);
    return addNewFileSet(*this, parent, make<FileSet>(name));
}

// Makes only the node; unlike createFileSet it puts nothing on disk.
Ref<DataFile> FileSetType::createDataFile(const String& name, FileSet* parent)
{
    requirePlainName(name, kNameUse);
    auto file = make<DataFile>(name);
    return parent->addDataFile(file) < 0 ? nullptr : file;
}

// Expects the tree to be changed already: the new path is read from the node, the old one must be
// passed in. The parent directory is created first, since a rename needs its destination folder.
bool FileSetType::moveDirectoryOnDisk(FileSet* set, const String& oldPath)
{
    if (FileSet* parent = set->getParent())
        if (!createDirectory(parent))
            return false;
    const String newPath = set->getPath();
    return shownOnFailure([&] {
        // When the old directory is gone, the new one is created instead; if that exists too,
        // nothing is left to do and the move succeeds.
        if (!oldPath.isEmpty() && globalFileSystem().exists(oldPath))
            globalFileSystem().rename(oldPath, newPath);
        else if (!globalFileSystem().exists(newPath))
            globalFileSystem().makeDirectories(newPath);
    });
}

bool FileSetType::moveFileOnDisk(DataFile* file, const String& oldPath)
{
    if (FileSet* parent = file->getParent())
        if (!createDirectory(parent))
            return false;
    const String newPath = file->getPath();
    return shownOnFailure([&] { globalFileSystem().rename(oldPath, newPath); });
}

bool FileSetType::moveFileSet(FileSet* target, FileSet* set)
{
    // A folder cannot go into itself or below itself.
    if (target->isWithin(set))
        return false;
    // Keeps the node alive while it changes parents, even if a child list held the last reference.
    Ref<FileSet> held(set);
    FileSet* oldParent = set->getParent();
    const String oldPath = set->getPath();
    if (target->addFileSet(held) < 0)
        return false;
    // A set that had no path has nothing on disk, so the change in the tree is the whole move.
    if (oldPath.isEmpty() || moveDirectoryOnDisk(set, oldPath))
        return true;
    if (oldParent)
        oldParent->addFileSet(held);
    return false;
}

bool FileSetType::moveDataFile(FileSet* target, DataFile* file)
{
    Ref<IFileSetActions> own = file->getFileSetActions();
    // A file kept by another storage cannot simply be renamed, so it is copied into the target and
    // the original stays where it is.
    if (own.get() != static_cast<IFileSetActions*>(this))
        return copyDataFile(target, file);
    Ref<DataFile> held(file);
    FileSet* oldParent = file->getParent();
    const String oldPath = file->getPath();
    if (target->addDataFile(held) < 0)
        return false;
    if (oldPath.isEmpty() || moveFileOnDisk(file, oldPath))
        return true;
    if (oldParent)
        oldParent->addDataFile(held);
    return false;
}

bool FileSetType::copyDataFile(FileSet* target, DataFile* file)
{
    if (target == file->getParent())
        return false;
    // Opened before the new node is made, so a source that gives no stream leaves the target
    // untouched.
    Ref<InputStream> in = file->openInputStream();
    if (!in)
        return false;
    Ref<DataFile> copy = createDataFile(file->getFileName(), target);
    if (!copy)
        return false;
    const bool copied = shownOnFailure([&] {
        Ref<OutputStream> out = copy->openOutputStream();
        copyInputStream(*in, *out);
        // Closed inside the guarded step, so an error raised on closing also counts as a failed
        // copy.
        out->close();
    });
    if (copied)
        return true;
    // Leave no half-written copy behind.
    shownOnFailure([&] {
        if (globalFileSystem().exists(copy->getPath()))
            globalFileSystem().deleteFile(copy->getPath());
    });
    // Removed last, because the deletion above still needs the path the node has through its
    // parent.
    target->removeDataFile(copy.get());
    return false;
}

// With keepOwnPath false, a named set gives up its own path before the rename. On a refused name
// or a failed disk move both name and own path are put back; a refused name also throws, while a
// failed move returns normally.
void FileSetType::renameSetAndDirectory(FileSet* set, const String& newName, bool keepOwnPath)
{
    requirePlainName(newName, kNameUse);
    const bool onDisk = fileSetExists(set);
    const String oldPath = set->getPath();
    const String oldName = set->getDirName();
    auto* named = dynamic_cast<NamedFileSet*>(set);
    const String oldOwnPath = named ? named->getOwnPath() : String();
    if (named && !keepOwnPath)
        named->clearOwnPath();
    try {
        set->setDirName(newName); // refuses a sibling's name before the disk is touched
    } catch (...) {
        if (named)
            named->setOwnPath(oldOwnPath);
        throw;
    }
    // A set that was not on disk is renamed in the tree only.
    if (!onDisk || moveDirectoryOnDisk(set, oldPath))
        return;
    set->setDirName(oldName);
    if (named)
        named->setOwnPath(oldOwnPath);
}

// Works as renameSetAndDirectory does, for a file: old values are read first, the node is renamed,
// then the disk, and a failure restores name and own path.
void FileSetType::renameFileAndDisk(DataFile* file, const String& newName, bool keepOwnPath)
{
    requirePlainName(newName, kNameUse);
    const bool onDisk = fileExists(file);
    const String oldPath = file->getPath();
    const String oldName = file->getFileName();
    auto* named = dynamic_cast<NamedDataFile*>(file);
    const String oldOwnPath = named ? named->getOwnPath() : String();
    if (named && !keepOwnPath)
        named->clearOwnPath();
    try {
        file->setFileName(newName);
    } catch (...) {
        if (named)
            named->setOwnPath(oldOwnPath);
        throw;
    }
    if (!onDisk || moveFileOnDisk(file, oldPath))
        return;
    file->setFileName(oldName);
    if (named)
        named->setOwnPath(oldOwnPath);
}

void FileSetType::renameFileSet(FileSet* set, const String& newName)
{
    renameSetAndDirectory(set, newName, true);
}

void FileSetType::renameFile(DataFile* file, const String& newName)
{
    renameFileAndDisk(file, newName, true);
}

// Takes a full path, so slashes are allowed here, and creates no directory.
Ref<FileSet> NamedFileSetType::createFileSet(const String& fullPath, FileSet* parent)
{
    auto set = make<NamedFileSet>(fullPath);
    return parent->addFileSet(set) < 0 ? nullptr : Ref<FileSet>(set);
}

Ref<DataFile> NamedFileSetType::createDataFile(const String& fullPath, FileSet* parent)
{
    auto file = make<NamedDataFile>(fullPath);
    return parent->addDataFile(file) < 0 ? nullptr : Ref<DataFile>(file);
}

// Changes the place in the tree only. The old path is set again after the move, so a set at /a/src
// put under another folder still stands for /a/src.
bool NamedFileSetType::moveFileSet(FileSet* target, FileSet* set)
{
    if (target->isWithin(set))
        return false;
    Ref<FileSet> held(set);
    const String oldPath = set->getPath();
    if (target->addFileSet(held) < 0)
        return false;
    if (!oldPath.isEmpty())
        if (auto* named = dynamic_cast<NamedFileSet*>(set))
            named->setPath(oldPath);
    return true;
}

bool NamedFileSetType::moveDataFile(FileSet* target, DataFile* file)
{
    Ref<DataFile> held(file);
    const String oldDirectory = file->getDirectory();
    if (target->addDataFile(held) < 0)
        return false;
    // The directory is enough to restore the location, since a move does not change the file name.
    if (!oldDirectory.isEmpty())
        if (auto* named = dynamic_cast<NamedDataFile*>(file))
            named->setDirectory(oldDirectory);
    return true;
}

void NamedFileSetType::renameFileSet(FileSet* set, const String& newName)
{
    renameSetAndDirectory(set, newName, false);
}

void NamedFileSetType::renameFile(DataFile* file, const String& newName)
{
    renameFileAndDisk(file, newName, false);
}

void ReadOnlyFileSetType::throwReadOnly()
{
    throw Exception("Read Only");
}

// Takes a newly made folder back out of the tree. Its directory is deleted only if the listing
// finds it empty; one with entries stays on disk while its node goes. If the deletion fails, the
// node stays and the answer is false.
bool cancelNewFileSet(FileSet* set)
{
    Ref<FileSet> held(set);
    FileSet* parent = set->getParent();
    Ref<IFileSetActions> actions = set->getFileSetActions();
    if (actions && actions->isFileSystem() && actions->fileSetExists(set)) {
        const String path = set->getPath();
        if (globalFileSystem().list(joinPath(path, "*.*")).empty() && !actions->deleteDirectory(set))
            return false;
    }
    return parent && parent->removeFileSet(set);
}

} // namespace olv::workspace

// Explicit instantiation definitions: each may appear only once in the whole program, so they
// belong in a source file and not in a header.
template class olv::ClassRecord<olv::workspace::FileSetType>;
template class olv::ClassRecord<olv::workspace::DirFileSetType>;
template class olv::ClassRecord<olv::workspace::NamedFileSetType>;
template class olv::ClassRecord<olv::workspace::ReadOnlyFileSetType>;
