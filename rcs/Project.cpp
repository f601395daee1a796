/*
 * Binds the files and folders of a project tree to the archives of a second tree, and keeps the
 * names from which the bindings are rebuilt after loading. A file looks for its archive in the
 * archive folder of its parent, which is found through the parent's own parent, up to the root
 * project that opens the store. A stored name is empty when the archive sits where this path
 * leads, so names are worked out again whenever a binding changes. Reads of archived text go
 * through one helper that turns archive errors into a status, a message or a trace line.
 */
#include "rcs/Project.h"

#include "rcs/ArchiveCredentials.h"
#include "rcs/ArchiveServers.h"
#include "rcs/RcsExpand.h"

#include "platform/os/Environment.h"
#include "platform/runtime/Archive.h"
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Throwable.h"
#include "workspace/FileType.h"

namespace olv::rcs {

namespace {

// A stored archive name is worth a line in the trace: the binding is rebuilt from it. A name
// that could reach outside its folder is refused, and the line says so.
void traceStoredName(const String& node, const String& archiveName)
{
    if (archiveName.isEmpty())
        return;
    if (isSoundArchiveName(archiveName))
        globalCodeModule().trace(node + " : " + archiveName + "\n");
    else
        globalCodeModule().trace(node + " : " + archiveName +
                                 " refused: an archive name holds no empty, \".\" or \"..\" part\n");
}

bool hasSeparator(const String& name)
{
    return Path::getFirstSeparatorIndex(name) >= 0;
}

// The archive root of the tree's root project; none while unbound.
RootArchiveSet* archiveRootOf(RootProject* root)
{
    return root ? root->getRootArchive() : nullptr;
}

// A node of an archive tree: one whose tree has a root with a store.
bool inArchiveTree(FileSet* set)
{
    // A null set, a root of another kind and a root without a store all give false; the moves
    // below ask this for both source and target.
    auto* root = set ? dynamic_cast<RootArchiveSet*>(set->getRoot()) : nullptr;
    return root && root->getStore();
}

// Tells the user why an archive was left where it is.
void refuseMove(const String& from, const String& to)
{
    globalCodeModule().messageBox("Cannot move " + from + " to " + to + ": " + to + " already exists.");
}

// The archive folder of a project's parent, none for a parent of another kind.
ArchiveSet* parentArchiveSet(FileSet* parent, bool create)
{
    // With create set, the call may make archive folders all the way up the tree; without it, it
    // may still bind parents to folders that exist.
    auto* project = dynamic_cast<Project*>(parent);
    return project ? project->getArchiveSet(create) : nullptr;
}

} // namespace

bool isSoundArchiveName(const String& name)
{
    // A backslash is refused on top of the tree path check. Lookups by stored name ask this before
    // they search the archive tree.
    return name.indexOf('\\') < 0 && isArchiveTreePath(name);
}

String systemUserName()
{
    String name = os::getUserName();
    // The environment is asked only when the system gives no name; with neither, the result is
    // empty.
    if (name.isEmpty())
        if (const auto logname = os::getEnv("LOGNAME"))
            name = *logname;
    return name;
}

// ---- SourceFile ----

void SourceFile::declareFields(ObjectFields& fields)
{
    fields.addObject("m_pArchive", "FileArchive", &SourceFile::m_pArchive).setTransient();
    fields.addString("m_archiveName", 64, &SourceFile::m_archiveName);
}

void SourceFile::serialize(Archive& ar)
{
    // The pointer is not saved, so the name must match the current binding before it is written.
    if (!ar.isLoading())
        updateArchiveName();
    NamedDataFile::serialize(ar);
    // A loaded file starts unbound; resolveArchive finds the archive again from the name.
    if (ar.isLoading())
        m_pArchive = nullptr;
    ar.io(m_archiveName);
    if (ar.isLoading())
        traceStoredName(m_strFileName, m_archiveName);
}

RootProject* SourceFile::getRootProject() const
{
    FileSet* root = getRootFileSet();
    return root ? dynamic_cast<RootProject*>(root) : nullptr;
}

void SourceFile::setArchive(FileArchive* archive)
{
    m_pArchive = archive;
    // Losing the archive sets the status to kNoArchive. Gaining one changes only that status, to
    // kUnknown; other statuses stay as they are.
    if (!archive)
        m_status = kNoArchive;
    else if (m_status == kNoArchive)
        m_status = kUnknown;
    updateArchiveName();
}

// Chooses the shortest name that leads back to the archive. For a file "a.c", an archive "a.c" in
// the parent's archive folder gives an empty name, "b.c" in the same folder gives "b.c", and an
// archive in another folder gives its relative path. Without an archive the old name is kept, so
// that a later resolveArchive can still use it.
void SourceFile::updateArchiveName()
{
    FileArchive* archive = m_pArchive.get();
    if (!archive)
        return;
    FileSet* parent = getParent();
    if (!parent)
        return;
    if (archive->getParent() != parentArchiveSet(parent, false)) {
        m_archiveName = archive->getRelativePath();
        return;
    }
    m_archiveName = archive->getFileName();
    if (m_archiveName.equals(m_strFileName))
        m_archiveName = String();
}

String SourceFile::getArchivePath() const
{
    const String name = m_archiveName.isEmpty() ? m_strFileName : m_archiveName;
    // A name with a separator is already a path in the archive tree, so the parent's path is not
    // put before it.
    if (hasSeparator(m_archiveName))
        return m_archiveName;
    auto* parent = dynamic_cast<Project*>(getParent());
    return parent ? parent->getArchivePath() + "/" + name : String();
}

// Binds the file to its archive and tells whether it has one. A stored path is tried first, then
// the stored name or the file's own name in the parent's archive folder. With create, an archive
// that is not found there is made under the file's own name.
bool SourceFile::resolveArchive(bool create)
{
    if (m_pArchive)
        return true;
    // A refused name fails even with create: it is neither searched for nor replaced by the file's
    // own name.
    if (!m_archiveName.isEmpty() && !isSoundArchiveName(m_archiveName))
        return false;
    String name = m_archiveName.isEmpty() ? m_strFileName : m_archiveName;
    const int separator = Path::getLastSeparatorIndex(m_archiveName);
    // For "x/b.c" the folder is "x" and the archive is "b.c" in it. A missing folder ends the
    // search, with or without create.
    if (separator >= 0) {
        RootArchiveSet* archiveRoot = archiveRootOf(getRootProject());
        FileSet* folder =
            archiveRoot ? archiveRoot->findFileSetByPath(m_archiveName.substring(0, separator)) : nullptr;
        if (!folder)
            return false;
        folder->loadChildren();
        if (auto* found = dynamic_cast<FileArchive*>(
                folder->findDataFileExactly(m_archiveName.substring(separator + 1)))) {
            setArchive(found);
            return true;
        }
        if (!create)
            return false;
        // The path led to no archive, so it is forgotten and the search goes on in the parent's
        // folder.
        m_archiveName = String();
        name = m_strFileName;
    }
    ArchiveSet* set = parentArchiveSet(getParent(), create);
    if (!set)
        return false;
    set->loadChildren();
    Ref<DataFile> found(set->findDataFileExactly(name));
    // The new archive takes the file's name, so the stored name is cleared first; setArchive then
    // works it out again.
    if (!found && create) {
        m_archiveName = String();
        found = set->getOrCreateDataFile(m_strFileName);
    }
    auto* archive = dynamic_cast<FileArchive*>(found.get());
    if (archive)
        setArchive(archive);
    return archive != nullptr;
}

void SourceFile::setArchivePath(const String& path)
{
    // A path equal to the current one leaves the binding and status alone. A path without a
    // separator, an unsound one or one with no such folder is ignored too. If the folder exists
    // but holds no such archive, the file ends up unbound.
    FileArchive* current = m_pArchive.get();
    if (current && current->getRelativePath().equals(path))
        return;
    const int separator = Path::getLastSeparatorIndex(path);
    if (separator < 0 || !getParent() || !isSoundArchiveName(path))
        return;
    RootArchiveSet* archiveRoot = archiveRootOf(getRootProject());
    FileSet* folder = archiveRoot ? archiveRoot->findFileSetByPath(path.substring(0, separator)) : nullptr;
    if (!folder)
        return;
    folder->loadChildren();
    setArchive(dynamic_cast<FileArchive*>(folder->findDataFileExactly(path.substring(separator + 1))));
}

void SourceFile::moveArchiveToProject()
{
    FileSet* parent = getParent();
    if (!parent)
        return;
    // This also tries to bind a file that has no archive yet, without making one.
    refreshStatus();
    FileArchive* archive = m_pArchive.get();
    if (!archive || !inArchiveTree(archive->getParent()))
        return;
    ArchiveSet* target = parentArchiveSet(parent, true);
    if (!target || !inArchiveTree(target))
        return;
    // Holds the archive while it changes folders, since its old folder lets go of it.
    const Ref<FileArchive> held(archive);
    if (archive->getParent() != target) {
        target->loadChildren();
        // An archive of the same name in the target is never replaced: the user is told and the
        // move stops here.
        if (target->findDataFileExactly(archive->getFileName())) {
            refuseMove(archive->getPath(), workspace::joinPath(target->getPath(), archive->getFileName()));
            return;
        }
        if (!target->moveDataFile(archive))
            return;
    }
    // Case is ignored here, so for the file "a.c" an archive "A.c" keeps its name, and
    // updateArchiveName below then stores "A.c".
    if (!archive->getFileName().equalsIgnoreCase(m_strFileName)) {
        if (target->findDataFileExactly(m_strFileName)) {
            refuseMove(archive->getPath(), workspace::joinPath(target->getPath(), m_strFileName));
            return;
        }
        archive->rename(m_strFileName);
        // Success is judged by the name the archive has afterwards.
        if (!archive->getFileName().equals(m_strFileName))
            return;
    }
    m_archiveName = String();
    updateArchiveName();
}

bool SourceFile::isLocked()
{
    // Statuses that say the file differs without a lock answer at once; "up to date", a
    // missing work file and a merge may go with a lock, which the archive knows.
    if (m_status == kDiffLocked)
        return true;
    if (m_status == 3 || m_status == kDiffOld || m_status == kNoArchive)
        return false;
    FileArchive* archive = m_pArchive.get();
    // Only a lock held by the project's own user counts.
    return archive && archive->isLockedBy(getUserName());
}

String SourceFile::getUserName() const
{
    RootProject* root = getRootProject();
    return root ? root->getUserName() : String();
}

void SourceFile::refreshStatus()
{
    // A refresh never makes an archive: one that cannot be found gives kNoArchive and ends here.
    if (!m_pArchive && !resolveArchive(false)) {
        m_status = kNoArchive;
        return;
    }
    // The archive is refreshed before the base class does its part.
    if (FileArchive* archive = m_pArchive.get())
        archive->refreshArchive();
    NamedDataFile::refreshStatus();
}

// Runs read with the store, the archive and the open work file. If one of them is missing the
// result is null and the status stays. An ERcs thrown by read is handed to reportArchiveError and
// also ends in null; exceptions of other types pass through to the caller.
template <class Read>
Ref<InputStream> SourceFile::readArchived(Read&& read)
{
    FileArchive* archive = m_pArchive.get();
    if (!archive)
        return nullptr;
    const Ref<InputStream> workFile = openInputStream();
    if (!workFile)
        return nullptr;
    const Ref<IArchiveStore> store = archive->getStore();
    if (!store)
        return nullptr;
    try {
        return read(*store, archive, workFile.get());
    } catch (const ERcs& e) {
        reportArchiveError(e);
        return nullptr;
    }
}

Ref<InputStream> SourceFile::openRevision(const String& revision)
{
    return readArchived(
        [&](IArchiveStore& store, FileArchive* archive, InputStream* work) -> Ref<InputStream> {
            // A named revision comes straight from the store; only an empty name asks for the
            // script made below.
            if (!revision.isEmpty())
                return store.getRevision(archive, revision, work);
            // What the file view draws over the work text: the script that turns it into the tip
            // of the default branch as a check-out writes it, in lines of the work file.
            const String tip = store.openArchive(archive)->tipRev();
            // An archive without a tip is raised as an error, which readArchived catches and
            // reports like one from the store.
            if (tip.isEmpty())
                throw ERcsArchive(ArchiveError::RevisionNotFound, tip);
            const Ref<InputStream> text = store.getRevision(archive, tip, nullptr);
            Ref<InputStream> script = RcsExpand::diffCheckedOut(getFileName(), text.get(), work, true);
            // An empty script means no differences, and callers get null for it, the same as for a
            // failure.
            return script && script->available() > 0 ? script : nullptr;
        });
}

Ref<InputStream> SourceFile::openDiff()
{
    // Unlike openRevision with an empty name, this passes the empty revision on and returns the
    // store's answer as it is.
    return readArchived([](IArchiveStore& store, FileArchive* archive, InputStream* work) {
        return store.getRevision(archive, String(), work);
    });
}

void SourceFile::reportArchiveError(const ERcs& e)
{
    switch (e.getErrorCode()) {
    case static_cast<int>(ArchiveError::NoArchive): {
        // The reference keeps the archive usable after the binding is cleared, for its removal
        // from the archive folder. The stored name survives, since updateArchiveName does nothing
        // without an archive.
        const Ref<FileArchive> old(m_pArchive.get());
        m_pArchive = nullptr;
        m_status = kNoArchive;
        updateArchiveName();
        if (old && old->getParent())
            old->getParent()->removeDataFile(old.get());
        return;
    }
    // The user is told, and both status and binding stay as they were.
    case static_cast<int>(ArchiveError::NotChanged):
        globalCodeModule().messageBox(getPath() + " : " + e.getMessage());
        return;
    default:
        // A failure is no news about the file: its state is unknown, and the reason is kept.
        m_status = kUnknown;
        globalCodeModule().trace(getPath() + " : " + e.getMessage() + "\n");
        return;
    }
}

// ---- Project ----

void Project::declareFields(ObjectFields& fields)
{
    fields.addString("m_strDescription", 0, &Project::m_strDescription);
    fields.addObject("m_archiveSet", "ArchiveSet", &Project::m_archiveSet).setTransient();
    fields.addString("m_archiveSetName", 64, &Project::m_archiveSetName);
}

void Project::serialize(Archive& ar)
{
    // As with files, only the name is saved, so it is brought up to date first. Loading and saving
    // run through the same calls, so their order is the stored format.
    if (!ar.isLoading())
        updateArchiveSetName();
    NamedFileSet::serialize(ar);
    ar.io(m_strDescription);
    ar.io(m_archiveSetName);
    if (ar.isLoading()) {
        m_archiveSet = nullptr;
        traceStoredName(m_strDirName, m_archiveSetName);
    }
}

RootProject* Project::getRootProject() const
{
    FileSet* set = const_cast<Project*>(this);
    // Climbs to the topmost set; the result is null when that is not a RootProject, and a root
    // project finds itself.
    while (FileSet* parent = set->getParent())
        set = parent;
    return dynamic_cast<RootProject*>(set);
}

// A bound project gives its folder's path. An unbound one without a stored name builds on its
// parent: "src" below a parent with an empty path gives "/src/rcs", and "gui" below that gives
// "/src/rcs/gui". Otherwise the stored name is the answer.
String Project::getArchivePath() const
{
    if (ArchiveSet* bound = m_archiveSet.get())
        return bound->getRelativePath();
    auto* parent = dynamic_cast<Project*>(getParent());
    if (parent && m_archiveSetName.isEmpty()) {
        const String parentPath = parent->getArchivePath();
        return parentPath.isEmpty() ? "/" + m_strDirName + "/rcs" : parentPath + "/" + m_strDirName;
    }
    return m_archiveSetName;
}

// Returns the bound archive folder or looks for it, first by the stored name, then by the folder's
// name below the parent's archive folder. The second way asks the parent in turn, and a project
// without a parent can give only what it is already bound to.
ArchiveSet* Project::getArchiveSet(bool create)
{
    if (ArchiveSet* bound = m_archiveSet.get())
        return bound;
    if (!getParent())
        return nullptr;
    if (!m_archiveSetName.isEmpty()) {
        if (!isSoundArchiveName(m_archiveSetName))
            return nullptr;
        if (ArchiveSet* found = findArchiveSet(m_archiveSetName, false))
            return found;
        // Without create the name is kept for a later try; with create it gives way to the
        // folder's regular place.
        if (!create)
            return nullptr;
        m_archiveSetName = String();
    }
    ArchiveSet* parentSet = parentArchiveSet(getParent(), create);
    if (!parentSet)
        return nullptr;
    Ref<FileSet> found;
    // A parent set that has no parent itself is the archive root, whose folders are laid out
    // differently.
    if (parentSet->getParent()) {
        parentSet->loadChildren();
        found = parentSet->findFileSet(m_strDirName);
        // Only a plain name may become a new archive folder.
        if (!found && create && workspace::isPlainName(m_strDirName))
            found = parentSet->getOrCreateFileSet(m_strDirName);
    } else {
        // Below the archive root a folder keeps its archives in its own "rcs" folder.
        found = parentSet->findFileSetByPath(m_strDirName + "/rcs");
        if (!found && create && workspace::isPlainName(m_strDirName))
            if (Ref<FileSet> own = parentSet->getOrCreateFileSet(getPath()))
                found = own->getOrCreateFileSet("rcs");
    }
    auto* set = dynamic_cast<ArchiveSet*>(found.get());
    if (!set)
        return nullptr;
    // The binding is set first, because updateArchiveSetName does nothing without one.
    m_archiveSet = set;
    updateArchiveSetName();
    return set;
}

// Binds the project to the folder at path. A binding to another path is released before the
// search, so the project is left unbound when nothing is found; the stored name then stays as it
// was.
ArchiveSet* Project::findArchiveSet(const String& path, bool create)
{
    if (ArchiveSet* bound = m_archiveSet.get()) {
        if (bound->getRelativePath().equals(path))
            return bound;
        m_archiveSet = nullptr;
        updateArchiveSetName();
    }
    if (!isSoundArchiveName(path))
        return nullptr;
    RootArchiveSet* archiveRoot = archiveRootOf(getRootProject());
    if (!archiveRoot)
        return nullptr;
    Ref<FileSet> found(archiveRoot->findFileSetByPath(path));
    if (!found && create) {
        found = archiveRoot->getOrCreateFileSetByPath(path);
        if (found)
            found->scanDisk(true, true);
    }
    setArchiveSet(dynamic_cast<ArchiveSet*>(found.get()));
    return m_archiveSet.get();
}

void Project::setArchiveSet(ArchiveSet* set)
{
    m_archiveSet = set;
    updateArchiveSetName();
}

void Project::updateArchiveSetName()
{
    ArchiveSet* bound = m_archiveSet.get();
    FileSet* parent = getParent();
    if (!bound || !parent)
        return;
    // The same choice as for files: a path for a folder elsewhere, else its name, else empty when
    // the names agree. An "rcs" folder below a top-level folder does not lie directly in the
    // archive root, so its path is stored.
    if (bound->getParent() != parentArchiveSet(parent, false)) {
        m_archiveSetName = bound->getRelativePath();
        return;
    }
    m_archiveSetName = bound->getDirName();
    if (m_archiveSetName.equals(m_strDirName))
        m_archiveSetName = String();
}

void Project::moveArchivesToFolder()
{
    FileSet* parent = getParent();
    if (!parent)
        return;
    ArchiveSet* set = getArchiveSet(false);
    // The archive root itself never moves.
    if (!set || !set->getParent() || !inArchiveTree(set))
        return;
    // Makes the parent's archive folder if need be. A target equal to the set itself is left
    // alone, since a folder cannot move into itself.
    ArchiveSet* target = parentArchiveSet(parent, true);
    if (!target || !inArchiveTree(target) || target == set)
        return;
    // Keeps the folder alive while it passes from one parent to the other.
    const Ref<ArchiveSet> held(set);
    if (set->getParent() != target) {
        target->loadChildren();
        // Both the move and the rename first look for a folder of that name, so two archive
        // folders are never merged.
        if (target->findFileSetExactly(set->getDirName())) {
            refuseMove(set->getPath(), workspace::joinPath(target->getPath(), set->getDirName()));
            return;
        }
        if (!target->moveFileSet(set))
            return;
    }
    // Case matters here, unlike for files: "Src" is renamed to "src".
    if (!set->getDirName().equals(m_strDirName)) {
        if (target->findFileSetExactly(m_strDirName)) {
            refuseMove(set->getPath(), workspace::joinPath(target->getPath(), m_strDirName));
            return;
        }
        set->rename(m_strDirName);
        if (!set->getDirName().equals(m_strDirName))
            return;
        set->setName(m_strDirName);
    }
    m_archiveSetName = String();
    updateArchiveSetName();
}

String Project::getUserName() const
{
    RootProject* root = getRootProject();
    return root ? root->getUserName() : String();
}

void Project::parentChanged()
{
    // A new place in the tree may make the archive folder findable; nothing is created, and an
    // existing binding stays.
    if (!m_archiveSet)
        getArchiveSet(false);
}

// ---- ProjectType ----

Ref<FileSet> ProjectType::createFileSet(const String& fullPath, FileSet* parent)
{
    auto set = make<Project>(fullPath);
    // A negative result means the parent did not take the set, so the caller gets null.
    return parent->addFileSet(set) < 0 ? nullptr : Ref<FileSet>(set);
}

Ref<DataFile> ProjectType::createDataFile(const String& fullPath, FileSet* parent)
{
    auto file = make<SourceFile>(fullPath);
    return parent->addDataFile(file) < 0 ? nullptr : Ref<DataFile>(file);
}

// ---- RootProject ----

RootProject::RootProject() : m_type(make<ProjectType>(kDefaultTypeName)) {}

// The name passed in is not used: the root is called "$/" whatever it is. A null type is replaced
// by the default one.
RootProject::RootProject(const String&, Ref<ProjectType> type)
    : m_type(type ? std::move(type) : make<ProjectType>(kDefaultTypeName))
{
    m_strName = "$/";
}

void RootProject::declareFields(ObjectFields& fields)
{
    fields.addObject("m_rootArchive", "RootArchiveSet", &RootProject::m_rootArchive).setTransient();
    fields.addObject("m_type", "ProjectType", &RootProject::m_type).setTransient();
    fields.addString("m_server", 64, &RootProject::m_server);
    fields.addString("m_userName", 64, &RootProject::m_userName);
    fields.addString("m_password", 64, &RootProject::m_password).setTransient();
}

Ref<workspace::IFileSetActions> RootProject::getFileSetActions() const
{
    return m_type;
}

void RootProject::serialize(Archive& ar)
{
    // These fields come before the part Project writes, and loading needs the same order.
    ar.io(m_userName);
    // The password never goes to the file: its place stays, always empty. One read from an
    // older file is kept in memory only, for the login of this session.
    String password;
    ar.io(password);
    if (ar.isLoading())
        m_password = password;
    ar.io(m_server);
    Project::serialize(ar);
}

// Opens the server on first use and keeps its archive root. If no root results, the next call
// tries again.
RootArchiveSet* RootProject::getRootArchive()
{
    if (m_rootArchive)
        return m_rootArchive.get();
    // A password not given in this session may be one the user asked to remember.
    const String password =
        m_password.isEmpty() ? ArchiveCredentials::global().find(m_server, getUserName()) : m_password;
    if (const Ref<ServerObject> server = getProtocolRegistry()->open(m_server, getUserName(), password)) {
        m_rootArchive = server->m_rootArchive;
        // The root project's own archive folder is the archive root, which is where the search up
        // the tree in getArchiveSet ends.
        m_archiveSet = m_rootArchive.get();
    }
    return m_rootArchive.get();
}

const String& RootProject::getUserName()
{
    // Filled in on first use, and saved with the project from then on.
    if (m_userName.isEmpty())
        m_userName = systemUserName();
    return m_userName;
}

void RootProject::setServer(const String& server, const String& userName, const String& password)
{
    // The login data must be in place before getRootArchive below, which opens the server with
    // them.
    m_userName = userName;
    m_password = password;
    // Another server makes both bindings void, so the root is opened afresh. With the same server
    // an open root is kept and only logs in again.
    if (!server.equals(m_server)) {
        m_server = server;
        m_rootArchive = nullptr;
        m_archiveSet = nullptr;
    }
    // A root opened just now logged in with these already.
    const bool wasOpen = m_rootArchive != nullptr;
    RootArchiveSet* archiveRoot = getRootArchive();
    const Ref<IArchiveStore> store = archiveRoot ? archiveRoot->getStore() : nullptr;
    if (!wasOpen || !store)
        return;
    try {
        // A failed login is reported and not thrown; the root stays open.
        store->login(getUserName(), m_password);
    } catch (const Throwable& e) {
        getProtocolRegistry()->report(e.getMessage());
    }
}

void RootProject::parentChanged()
{
    if (!m_archiveSet)
        getRootArchive();
}

void RootProject::addFileTypes(bool all)
{
    for (int row = 0; row < workspace::FileType::getCount(); ++row) {
        const workspace::FileType* type = workspace::FileType::get(row);
        // Excluded types are left out even when all is set; without all, only text types are
        // added.
        if (type && !type->isExcluded() && (type->isText() || all))
            m_type->addFileType(type->getExtension());
    }
}

} // namespace olv::rcs

// Makes the class record code for the four classes of this code in one place.
template class olv::ClassRecord<olv::rcs::SourceFile>;
template class olv::ClassRecord<olv::rcs::Project>;
template class olv::ClassRecord<olv::rcs::ProjectType>;
template class olv::ClassRecord<olv::rcs::RootProject>;
