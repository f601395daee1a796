/*
 * Carries out the engine's and the archive tree's operations on RCS files through one
 * ArchiveFileAccess. Reading loads the whole file into memory and takes no lock. A change of an
 * archive's text takes the RCS lock first and reads afterwards, then hands the lock and an output
 * buffer to a StoreStorage or an ArchiveOutputStream. That object puts the finished bytes in place
 * through replaceArchive and gives the lock up, also when it fails or is dropped. Engine calls
 * report storage failures as archive errors, while the tree's moves and renames show them, return
 * or stop, and keep nodes and storage in step by undoing the half already done.
 */
#include "rcs/ArchiveStore.h"

#include "rcs/RcsExpand.h"

#include "rcs/ERcs.h"

#include "platform/runtime/Path.h"
#include "workspace/FileSet.h"
#include "workspace/FileSetType.h"

#include <cerrno>
#include <climits>

namespace olv::rcs {

using workspace::DataFile;
using workspace::FileSet;

namespace {

constexpr const char* kRcsFolder = "RCS";

// Tells RCS text from other content by its first four bytes, in upper or lower case. Shorter
// content, an empty file included, gives false: openReadStorage then reports that there is no
// archive, and openStorage refuses to rewrite the file.
bool startsWithHead(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() >= 4 &&
           String(reinterpret_cast<const char*>(bytes.data()), 4).equalsIgnoreCase("head");
}

// The archive name a file of a folder listing stands for: "a.c" for "a.c,v"; empty for
// every other file.
String archiveNameOf(const String& fileName)
{
    const String suffix = ArchiveStore::kArchiveSuffix;
    // A file named just ",v" would leave an empty archive name, so it counts as a foreign file.
    // "a.c,v" has 5 characters and keeps the first 3.
    if (fileName.length() <= suffix.length() || !fileName.endsWith(suffix))
        return String();
    return fileName.substring(0, fileName.length() - suffix.length());
}

constexpr const char* kArchiveNameUse = "an archive or an archive folder";

// Runs a step of the engine's interface: failures of the storage become archive errors, as
// the engine's callers expect.
template <class F>
auto asArchiveError(F&& step)
{
    try {
        return step();
    } catch (const ERcs&) {
        // Passed on unchanged, so that the concrete type and the error code survive:
        // getArchiveStatus tells a missing archive from a corrupt one by them.
        throw;
    } catch (const Exception& e) {
        throw ERcsArchive(e.getMessage());
    }
}

// A storage of one archive in a store: the engine works on the archive text in memory, and
// commit puts the new text in place while RCS's lock file of the archive is held.
class StoreStorage : public Extends<StoreStorage, Object, RevisionStorage> {
public:
    static constexpr const char* s_className = "StoreStorage";
    static constexpr bool s_persistable = false;

    StoreStorage(Ref<ArchiveStore> store, String path, String lock, Ref<RevisionStorage> inner,
                 Ref<ByteArrayStream> out, bool creating)
        : m_store(std::move(store)), m_path(std::move(path)), m_lock(std::move(lock)),
          m_inner(std::move(inner)), m_out(std::move(out)), m_creating(creating)
    {}
    // A storage destroyed without commit or rollback still gives the lock up; the archive file has
    // not been touched by then.
    ~StoreStorage() override { release(); }

    String& getArchiveName(String& out) override { return m_inner->getArchiveName(out); }
    String& getArchivePath(String& out) override { return m_inner->getArchivePath(out); }
    void readArchive(DeltaArchive* archive) override { m_inner->readArchive(archive); }
    void addRevision(Delta* newDelta) override { m_inner->addRevision(newDelta); }
    void setChangedRevision(Delta* delta) override { m_inner->setChangedRevision(delta); }
    Ref<RevisionText> getRevisionText() override { return m_inner->getRevisionText(); }
    void importFrom(RevisionStorage* source) override { m_inner->importFrom(source); }

    void commit() override
    {
        try {
            // The inner commit has to come first: it completes the text in m_out, and the bytes
            // are taken from there right after it.
            m_inner->commit();
            if (m_out) {
                asArchiveError([&] { m_store->replaceArchive(m_path, m_out->bytes(), m_creating); });
                // Forgotten once in place, so that a second commit, which no longer holds the
                // lock, cannot put the same bytes over a later change.
                m_out = nullptr;
            }
        } catch (...) {
            // A failed commit must not keep the archive blocked for as long as this object happens
            // to live.
            release();
            throw;
        }
        release();
    }
    void rollback() override
    {
        m_inner->rollback();
        m_out = nullptr;
        release();
    }

private:
    void release() noexcept
    {
        // The path is taken out of m_lock before the file is removed, so the lock is dropped once.
        // A second removal, from the destructor after a commit for instance, could delete a lock
        // that another change has made in the meantime.
        if (!m_lock.isEmpty())
            m_store->dropRcsLock(std::exchange(m_lock, String()));
    }

    Ref<ArchiveStore> m_store;
    String m_path;
    // The path of the RCS lock file this storage holds; empty once it has been given up.
    String m_lock;
    Ref<RevisionStorage> m_inner;
    // Receives the new archive text from m_inner; null after a commit or a rollback, when nothing
    // is left to write.
    Ref<ByteArrayStream> m_out;
    // True when no file stood at m_path as the lock was taken. It makes replaceArchive use the
    // rename that does not replace an existing file.
    bool m_creating;
};

// What is written to an archive through the tree's file operations: collected, and put in
// place on close as a change through a storage is.
class ArchiveOutputStream : public Extends<ArchiveOutputStream, ByteArrayStream> {
public:
    static constexpr const char* s_className = "ArchiveOutputStream";
    static constexpr bool s_persistable = false;

    ArchiveOutputStream(Ref<ArchiveStore> store, String path, String lock)
        : m_store(std::move(store)), m_path(std::move(path)), m_lock(std::move(lock))
    {}
    // Without a close the collected bytes are discarded and the archive keeps its old text; just
    // the lock has to go.
    ~ArchiveOutputStream() override
    {
        if (!m_lock.isEmpty())
            m_store->dropRcsLock(m_lock);
    }

    void close() override
    {
        // An empty lock path means the stream was closed before, so a further close does nothing.
        if (m_lock.isEmpty())
            return;
        // Moved out of the member first: whatever happens below, the destructor then finds no lock
        // to drop a second time.
        const String lock = std::exchange(m_lock, String());
        try {
            // Looked up at close rather than at open, so the choice of rename fits what is there
            // when the text is put in place.
            const bool creating = !m_store->getAccess()->stat(m_path);
            m_store->replaceArchive(m_path, bytes(), creating);
        } catch (...) {
            m_store->dropRcsLock(lock);
            throw;
        }
        m_store->dropRcsLock(lock);
    }

private:
    Ref<ArchiveStore> m_store;
    String m_path;
    String m_lock;
};

} // namespace

ArchiveStore::ArchiveStore(Ref<ArchiveFileAccess> access) : m_access(std::move(access)) {}

String ArchiveStore::archiveFilePath(DataFile* archive)
{
    return archive->getPath() + kArchiveSuffix;
}

String ArchiveStore::rcsLockPath(DataFile* archive)
{
    return workspace::joinPath(archive->getDirectory(), "," + archive->getFileName() + ",");
}

// For tree operations that answer with a bool: a failure is shown to the user here and becomes
// false, so the caller can undo its own half of the change. Nothing is rethrown for a Throwable.
template <class F>
bool ArchiveStore::shownOnFailure(F&& change)
{
    try {
        change();
        return true;
    } catch (const Throwable& e) {
        e.showErrorMessage();
        return false;
    }
}

// ---- IArchiveStore ----

void ArchiveStore::login(const String& userName, const String& password)
{
    asArchiveError([&] { m_access->login(userName, password); });
}

int ArchiveStore::getArchiveStatus(FileArchive* archive)
{
    int status = 0;
    try {
        // Reads and parses the archive just to see whether that works; the result is thrown away
        // and the status stays 0.
        openArchive(archive);
    } catch (const ERcsLex&) {
        // Text that cannot be split into tokens is corrupt whatever its error code, so this
        // handler stands before the general one.
        status = FileArchive::kCorrupt;
    } catch (const ERcs& e) {
        status = e.getErrorCode() == static_cast<int>(ArchiveError::NoArchive) ? FileArchive::kNoArchive
                                                                               : FileArchive::kCorrupt;
    }
    archive->setStatus(status);
    return status;
}

Ref<RevisionStorage> ArchiveStore::openReadStorage(const String& path)
{
    std::optional<std::vector<std::uint8_t>> bytes = m_access->readFile(path);
    // A missing file and one that does not begin as RCS text are reported alike, so
    // getArchiveStatus calls the second kNoArchive, not kCorrupt.
    if (!bytes || !startsWithHead(*bytes))
        throw ERcsArchive(ArchiveError::NoArchive);
    const Ref<InputStream> in = make<MemoryInputStream>(std::move(*bytes));
    return openRcsArchiveFile(path, path, in.get(), nullptr);
}

Ref<DeltaArchive> ArchiveStore::openArchive(FileArchive* archive)
{
    return asArchiveError([&] {
        const Ref<RevisionStorage> storage = openReadStorage(archiveFilePath(archive));
        auto read = make<DeltaArchive>();
        storage->readArchive(read.get());
        return read;
    });
}

// Has two results. With a revision number it returns that revision's text and does not look at
// workFile; with an empty one it returns the differences between the tip and workFile, or null
// when there are none.
Ref<InputStream> ArchiveStore::getRevision(FileArchive* archive, const String& revision,
                                           InputStream* workFile)
{
    return asArchiveError([&]() -> Ref<InputStream> {
        const Ref<RevisionStorage> storage = openStorage(archive, kReadArchive);
        auto read = make<DeltaArchive>();
        if (!revision.isEmpty()) {
            const auto out = newByteArrayStream();
            read->get(storage.get(), revision, out.get());
            return out->getInputStream();
        }
        storage->readArchive(read.get());
        const String tip = read->tipRev();
        // An archive without revisions has no tip to compare with.
        if (tip.isEmpty())
            throw ERcsArchive(ArchiveError::RevisionNotFound, tip);
        // The work file against the tip as a check-out writes it, keywords expanded: the
        // differences rcsdiff shows.
        const auto checkedOut = newByteArrayStream();
        // The check-out uses a new DeltaArchive and a storage of its own, as the branch for a
        // named revision does: get is called there without a readArchive before it, while read and
        // storage have already been through one.
        make<DeltaArchive>()->get(openStorage(archive, kReadArchive).get(), tip, checkedOut.get());
        Ref<InputStream> script =
            RcsExpand::diffCheckedOut(archive->getFileName(), checkedOut->getInputStream().get(), workFile);
        // An empty script means the work file equals the checked-out tip; callers see that as null
        // rather than as an empty stream.
        return script && script->available() > 0 ? script : nullptr;
    });
}

Ref<Object> ArchiveStore::getLabels(const String&, ArchiveSet* set, bool recursive)
{
    auto labels = make<ArchiveLabels>(set->toString());
    // Folders still to visit, on a stack of its own instead of recursion. The last one pushed is
    // visited next.
    std::vector<FileSet*> folders{set};
    while (!folders.empty()) {
        FileSet* folder = folders.back();
        folders.pop_back();
        // The children have to be loaded before the file and folder counts below mean anything.
        folder->loadChildren();
        for (int i = 0; i < folder->getFileCount(); ++i) {
            auto* archive = dynamic_cast<FileArchive*>(folder->getFile(i));
            try {
                // Labels as the archive holds them now, whoever changed it since it was read.
                if (archive)
                    archive->refreshArchive();
                if (!archive || !archive->load())
                    continue;
            } catch (const ERcs&) {
                continue; // an archive that cannot be read has no labels to show
            }
            // Each symbol adds one ArchiveDelta, pairing this archive with the revision the symbol
            // stands for, to the change filed under the symbol's name.
            for (const DeltaArchive::Symbol& symbol : archive->getDeltaArchive()->getSymbols())
                labels->getChange(symbol.name)
                    ->addDelta(make<ArchiveDelta>(Ref<FileArchive>(archive), symbol.revision));
        }
        // Pushed from the last to the first, so that the folders come off the stack in tree order:
        // with A, B and C, A is visited first and its subfolders come before B.
        if (recursive)
            for (int i = folder->getFileSetCount() - 1; i >= 0; --i)
                folders.push_back(folder->getFileSet(i));
    }
    return labels;
}

Ref<RevisionStorage> ArchiveStore::openStorage(FileArchive* archive, int mode)
{
    const String path = archiveFilePath(archive);
    // Reading needs no lock and returns the plain storage, which is opened without an output
    // buffer.
    if (mode == kReadArchive)
        return asArchiveError([&] { return openReadStorage(path); });
    const String lock = rcsLockPath(archive);
    // The lock comes before the look at the file. Read the other way round, the archive could
    // change between the read and the lock, and the commit would then overwrite that change.
    asArchiveError([&] { takeRcsLock(path, lock); });
    try {
        return asArchiveError([&]() -> Ref<RevisionStorage> {
            Ref<InputStream> in;
            const std::optional<ArchiveFileEntry> existing = m_access->stat(path);
            // A rewrite needs an existing archive that is RCS text. The other modes leave the
            // input null and start from nothing.
            if (mode == kRewriteArchive) {
                std::optional<std::vector<std::uint8_t>> bytes = m_access->readFile(path);
                if (!bytes)
                    throw ERcsArchive(ArchiveError::NoArchive);
                if (!startsWithHead(*bytes))
                    throw ERcsArchive("Only RCS text archives can be changed: " + m_access->describe(path));
                in = make<MemoryInputStream>(std::move(*bytes));
            } else if (mode == kCreateArchive && existing && existing->size > 0) {
                throw ERcsArchive("An archive already exists: " + m_access->describe(path));
            }
            const auto out = newByteArrayStream();
            return make<StoreStorage>(Ref<ArchiveStore>(this), path, lock,
                                      openRcsArchiveFile(path, path, in.get(), out.get()), out, !existing);
        });
    } catch (...) {
        // Until a StoreStorage exists nobody else would drop the lock, so a refused or failed
        // opening does it here.
        dropRcsLock(lock);
        throw;
    }
}

void ArchiveStore::takeRcsLock(const String& archivePath, const String& lockPath)
{
    // The lock file has no content; its existence is the lock. Creating it exclusively makes the
    // test and the taking one step, so of two changes starting together one gets false.
    if (!m_access->createExclusive(lockPath, {}))
        throw ERcsArchive("The archive " + m_access->describe(archivePath) +
                          " is being changed: " + m_access->describe(lockPath) + " exists");
}

// Called from destructors and from handlers that are about to rethrow, so it must not throw
// itself. It also removes the "_lock" file of a replaceArchive that failed.
void ArchiveStore::dropRcsLock(const String& lockPath) noexcept
{
    try {
        m_access->remove(lockPath);
    } catch (...) {
        // A lock file left behind stops the next change with a message naming it.
    }
}

void ArchiveStore::replaceArchive(const String& path, std::span<const std::uint8_t> bytes, bool creating)
{
    const String lock = path + kLockSuffix;
    // The new text is written in full under the "_lock" name before the archive's own name is
    // touched, so a failure up to the rename leaves the old archive intact.
    if (!m_access->createExclusive(lock, bytes))
        throw ERcsArchive("The archive is being changed: " + m_access->describe(lock) + " exists");
    try {
        if (creating)
            m_access->rename(lock, path);
        else
            m_access->renameOver(lock, path);
    } catch (...) {
        // Without this the leftover file would make every later change of the archive fail at
        // createExclusive above.
        dropRcsLock(lock);
        throw;
    }
}

// ---- IFileSetActions ----

Ref<IFileInfo> ArchiveStore::getFileInfo(DataFile* file)
{
    return m_access->getFileInfo(archiveFilePath(file));
}

int ArchiveStore::getSize(DataFile* file)
{
    const std::optional<ArchiveFileEntry> entry = m_access->stat(archiveFilePath(file));
    // Sizes beyond the range of int are capped: a file of 3221225472 bytes reports 2147483647
    // where int has 32 bits. A missing file gives -1, which keeps it apart from an empty one with
    // 0.
    return entry ? static_cast<int>(std::min<std::int64_t>(entry->size, INT_MAX)) : -1;
}

bool ArchiveStore::fileSetExists(FileSet* set)
{
    const std::optional<ArchiveFileEntry> entry = m_access->stat(set->getPath());
    return entry && entry->directory;
}

bool ArchiveStore::fileExists(DataFile* file)
{
    const std::optional<ArchiveFileEntry> entry = m_access->stat(archiveFilePath(file));
    // A folder that happens to be named "a.c,v" does not count as the archive "a.c".
    return entry && !entry->directory;
}

Ref<Date> ArchiveStore::getLastModified(DataFile* file)
{
    const std::optional<ArchiveFileEntry> entry = m_access->stat(archiveFilePath(file));
    // A time of 0 is taken as not known and gives null, as a missing file does.
    return entry && entry->modified != 0 ? make<Date>(entry->modified) : nullptr;
}

// Takes the RCS lock like any change, so an archive cannot vanish under a running check-in. A file
// that is already gone is no error. Failures go to the caller, unlike in deleteDirectory, which
// shows them.
void ArchiveStore::deleteFile(DataFile* file)
{
    const String path = archiveFilePath(file);
    const String lock = rcsLockPath(file);
    takeRcsLock(path, lock);
    try {
        if (m_access->stat(path))
            m_access->remove(path);
    } catch (...) {
        dropRcsLock(lock);
        throw;
    }
    dropRcsLock(lock);
}

void ArchiveStore::setFileTimes(DataFile*, std::int64_t, std::int64_t, std::int64_t)
{
    throw UnsupportedOperationException("Archive files keep the times of their last change");
}

// Hands out the raw bytes of the file without testing that they are RCS text; a missing file is an
// ESystem error here, not an archive error.
Ref<InputStream> ArchiveStore::openInputStream(DataFile* file)
{
    const String path = archiveFilePath(file);
    std::optional<std::vector<std::uint8_t>> bytes = m_access->readFile(path);
    if (!bytes)
        throw ESystem::fromErrno("cannot open the archive " + m_access->describe(path), ENOENT);
    return make<MemoryInputStream>(std::move(*bytes));
}

Ref<OutputStream> ArchiveStore::openOutputStream(DataFile* file)
{
    const String path = archiveFilePath(file);
    const String lock = rcsLockPath(file);
    // Taken when the stream is opened, not when it is closed: a second writer is turned away
    // before it has written anything.
    takeRcsLock(path, lock);
    return make<ArchiveOutputStream>(Ref<ArchiveStore>(this), path, lock);
}

// Makes missing parents first, by recursion up to the nearest folder that exists. With "x"
// present, "x/y/z" makes "x/y" and then "x/y/z". A parent that cannot be made ends the whole call
// with false.
bool ArchiveStore::createDirectory(FileSet* set)
{
    const String path = set->getPath();
    if (fileSetExists(set))
        return true;
    if (path.isEmpty())
        return false;
    if (FileSet* parent = set->getParent(); parent && !createDirectory(parent))
        return false;
    return shownOnFailure([&] { m_access->makeFolder(path); });
}

bool ArchiveStore::scan(FileSet* set, bool addSubsets, bool recursive)
{
    return scanFolder(set, addSubsets, recursive, 0);
}

// Adds nodes for what the storage lists and leaves the present ones alone, so a repeated scan
// makes no duplicates. It does not take out nodes whose files are gone. A failing listing leaves
// as an exception; the result is true otherwise.
bool ArchiveStore::scanFolder(FileSet* set, bool addSubsets, bool recursive, int depth)
{
    for (const ArchiveFileEntry& entry : m_access->list(set->getPath())) {
        // Names come from the storage, a server's included: only plain names become nodes.
        if (!workspace::isPlainName(entry.name))
            continue;
        if (!entry.directory) {
            const String name = archiveNameOf(entry.name);
            if (!name.isEmpty() && !set->findDataFileExactly(name))
                set->addDataFile(make<FileArchive>(name));
            continue;
        }
        if (!addSubsets)
            continue;
        // A folder already in the tree is used again, so its node and the children below it stay
        // the same objects.
        Ref<FileSet> child(set->findFileSetExactly(entry.name));
        if (!child) {
            child = make<ArchiveSet>(entry.name);
            if (set->addFileSet(child) < 0)
                continue;
        }
        // The starting folder has depth 0, so folders down to depth 64 are listed; subfolders
        // found there get a node but are not entered.
        if (recursive && depth < kMaxDepth)
            scanFolder(child.get(), true, true, depth + 1);
    }
    return true;
}

bool ArchiveStore::hasDiskChildren(FileSet* set)
{
    // A folder not listed yet may hold archives; listing it to find out is left to expand.
    return !set->isListed();
}

bool ArchiveStore::expand(FileSet* set)
{
    if (!set->isListed())
        refresh(set);
    return true;
}

void ArchiveStore::refresh(FileSet* set)
{
    scan(set, true, false);
    // Set after the scan: when listing throws, a folder not listed before stays so, and the next
    // expand tries again.
    set->setListed(true);
}

bool ArchiveStore::deleteDirectory(FileSet* set)
{
    if (!fileSetExists(set))
        return true;
    return shownOnFailure([&] { m_access->remove(set->getPath()); });
}

Ref<FileSet> ArchiveStore::createFileSet(const String& name, FileSet* parent)
{
    String folder = Path::getFileName(name);
    workspace::requirePlainName(folder, kArchiveNameUse);
    // The projects' archive folder is the one GNU RCS looks in.
    if (folder.equalsIgnoreCase(kRcsFolder))
        folder = kRcsFolder;
    // Looked up after the spelling is settled, so "rcs" finds an existing "RCS" node instead of
    // adding a second one.
    if (FileSet* existing = parent->findFileSetExactly(folder))
        return existing;
    return workspace::addNewFileSet(*this, parent, make<ArchiveSet>(folder));
}

Ref<DataFile> ArchiveStore::createDataFile(const String& name, FileSet* parent)
{
    workspace::requirePlainName(name, kArchiveNameUse);
    auto file = make<FileArchive>(name);
    // A negative index means that the parent refused the node; the caller then gets null.
    return parent->addDataFile(file) < 0 ? nullptr : Ref<DataFile>(file);
}

// True when the folder belongs to this very store. Paths of other trees mean nothing to m_access,
// so moves and copies ask this first. Both pointers are brought to the same base class because the
// store has several.
bool ArchiveStore::ownsTree(FileSet* set)
{
    const Ref<workspace::IFileSetActions> actions = set->getFileSetActions();
    return actions.get() == static_cast<workspace::IFileSetActions*>(this);
}

bool ArchiveStore::moveFileSet(FileSet* target, FileSet* set)
{
    // A folder cannot be moved to a place below itself.
    if (!ownsTree(target) || !ownsTree(set) || target->isWithin(set))
        return false;
    const String from = set->getPath();
    const String to = workspace::joinPath(target->getPath(), set->getDirName());
    if (!shownOnFailure([&] { m_access->rename(from, to); }))
        return false;
    // Keeps the node alive while it changes its place in the tree.
    Ref<FileSet> held(set);
    if (target->addFileSet(held) < 0) {
        // The tree refused the node, so the folder goes back to its old path; otherwise node and
        // storage would disagree.
        shownOnFailure([&] { m_access->rename(to, from); });
        return false;
    }
    return true;
}

bool ArchiveStore::moveDataFile(FileSet* target, DataFile* file)
{
    if (!ownsTree(target))
        return false;
    // A file that belongs elsewhere cannot be renamed within this storage. It is copied in, and
    // this method leaves the original where it is.
    if (file->getFileSetActions().get() != static_cast<workspace::IFileSetActions*>(this))
        return copyDataFile(target, file);
    const String from = archiveFilePath(file);
    const String to = workspace::joinPath(target->getPath(), file->getFileName() + kArchiveSuffix);
    if (!shownOnFailure([&] { m_access->rename(from, to); }))
        return false;
    Ref<DataFile> held(file);
    if (target->addDataFile(held) < 0) {
        shownOnFailure([&] { m_access->rename(to, from); });
        return false;
    }
    return true;
}

bool ArchiveStore::copyDataFile(FileSet* target, DataFile* file)
{
    if (!ownsTree(target) || target == file->getParent())
        return false;
    return shownOnFailure([&] {
        workspace::requirePlainName(file->getFileName(), kArchiveNameUse);
        const Ref<InputStream> in = file->openInputStream();
        if (!in)
            throw IOException("cannot read " + file->getPath());
        // The source is read to its end before anything is created, so a failing read leaves no
        // partial archive in the target.
        const std::vector<std::uint8_t> bytes = readAll(*in);
        const String path = workspace::joinPath(target->getPath(), file->getFileName() + kArchiveSuffix);
        // Exclusive creation, so a copy does not replace an archive that is already there.
        if (!m_access->createExclusive(path, bytes))
            throw IOException("An archive already exists: " + m_access->describe(path));
        // The target may already have a node without a file, as createDataFile makes it; a second
        // one must not be added.
        if (!target->findDataFileExactly(file->getFileName()))
            target->addDataFile(make<FileArchive>(file->getFileName()));
    });
}

void ArchiveStore::renameFileSet(FileSet* set, const String& newName)
{
    workspace::requirePlainName(newName, kArchiveNameUse);
    const String from = set->getPath();
    const String oldName = set->getDirName();
    set->setDirName(newName); // refuses a sibling's name before anything is renamed
    // getPath now gives the new path, because the directory name was changed above; from still
    // holds the old one.
    if (!shownOnFailure([&] { m_access->rename(from, set->getPath()); })) {
        set->setDirName(oldName);
        return;
    }
    // A named folder carries its name apart from its directory name; it follows once the storage
    // has been renamed.
    if (auto* named = dynamic_cast<workspace::NamedFileSet*>(set))
        named->setName(newName);
}

void ArchiveStore::renameFile(DataFile* file, const String& newName)
{
    workspace::requirePlainName(newName, kArchiveNameUse);
    // Both from and oldName have to be taken before setFileName, since archiveFilePath builds the
    // path from the node's current name.
    const String from = archiveFilePath(file);
    const String to = workspace::joinPath(file->getDirectory(), newName + kArchiveSuffix);
    const String oldName = file->getFileName();
    file->setFileName(newName);
    if (!shownOnFailure([&] { m_access->rename(from, to); }))
        file->setFileName(oldName);
}

} // namespace olv::rcs

// The header declares this instantiation extern, so the code for the class record is made here.
template class olv::ClassRecord<olv::rcs::ArchiveStore>;
