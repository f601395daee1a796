// Source-control projects: the workspace tree as revision control sees it. Folders are
// Projects, file links SourceFiles, under one RootProject that names the archive server
// and the user. Each folder binds to a folder of the server's archive tree (ArchiveSet) and
// each link to its archive (FileArchive); until a server is bound they behave as plain named
// folders and file links. Bindings are links only: they are dropped when a workspace is read
// and found again from the names it keeps.
#pragma once

#include "rcs/ArchiveSets.h"
#include "rcs/ERcs.h"

#include "workspace/FileSetType.h"
#include "workspace/NamedNodes.h"

namespace olv::rcs {

using workspace::DataFile;
using workspace::FileSet;

class RootProject;

class SourceFile : public Extends<SourceFile, workspace::NamedDataFile> {
public:
    static constexpr const char* s_className = "SourceFile";
    // Status words beyond the work file's own (0 changed, 1 missing).
    static constexpr int kUnknown = 0;
    static constexpr int kDiffLocked = 2;
    static constexpr int kDiffOld = 4;
    static constexpr int kUpToDate = 6;
    static constexpr int kNoArchive = 7;

    SourceFile() = default;
    // From a full path: directory, file name, display name = file name.
    explicit SourceFile(const String& fullPath) : Extends(fullPath) {}

    // The archive name is brought up to date first; read back, the binding is dropped.
    void serialize(Archive& ar) override;
    // Unbound, the archive is looked for (none: status 7); then the work file decides, and a
    // bound archive changed on disk since it was read is read again on its next use.
    void refreshStatus() override;
    // A revision's text; with an empty revision the script that turns the work text into the
    // archive's tip, in lines of the work file (the file view's comparison), none when they are
    // the same. None without an archive or work file, or when the archive fails.
    Ref<InputStream> openRevision(const String& revision) override;
    // The script from the archive's tip to the work file, as rcsdiff -n shows it; none when
    // they are the same, without an archive or work file, or when the archive fails.
    Ref<InputStream> openDiff();

    FileArchive* getArchive() const { return m_pArchive.get(); }
    const String& getArchiveName() const { return m_archiveName; }
    // Binds the archive: none gives status 7, an archive turns 7 back into 0.
    void setArchive(FileArchive* archive);
    // Finds, or with create makes, the archive of this link; whether there is one.
    bool resolveArchive(bool create);
    // Binds the archive at a path of the archive tree ("/src/RCS/a.c"); a missing archive
    // binds none.
    void setArchivePath(const String& path);
    // The name kept for the binding: empty for an archive named like the link in the folder's
    // archive folder, its file name when renamed, its tree path when it lies elsewhere.
    void updateArchiveName();
    String getArchivePath() const;
    // Moves the archive into the folder's archive folder under the link's name. Nothing is
    // renamed over an existing archive: the move stops with a message naming both.
    void moveArchiveToProject();
    // Whether the project's user holds a lock on the archive.
    bool isLocked();
    String getUserName() const;
    // Takes an archive failure into the status: code 8 unbinds (no archive), code 7 shows its
    // message, any other leaves the status unknown and goes to the trace output.
    void reportArchiveError(const ERcs& e);

    static void declareFields(ObjectFields& fields);

private:
    RootProject* getRootProject() const;
    // What `read` (store, archive, work file) gives; none without an archive, a store or a
    // work file, and none, reported, when the archive fails.
    template <class Read>
    Ref<InputStream> readArchived(Read&& read);

    Weak<FileArchive> m_pArchive;
    String m_archiveName;
};

class Project : public Extends<Project, workspace::NamedFileSet> {
public:
    static constexpr const char* s_className = "Project";

    Project() = default;
    // From a full directory path.
    explicit Project(const String& fullPath) : Extends(fullPath) {}

    void serialize(Archive& ar) override;
    // Attached to a new parent, an unbound folder looks for its archive folder.
    void parentChanged() override;

    const String& getArchiveSetName() const { return m_archiveSetName; }
    const String& getDescription() const { return m_strDescription; }
    void setDescription(const String& text) { m_strDescription = text; }

    // The bound archive folder, found or with create made; none without a bound root.
    ArchiveSet* getArchiveSet(bool create);
    // Binds the archive folder at a path of the archive tree, with create made and read.
    ArchiveSet* findArchiveSet(const String& path, bool create);
    void setArchiveSet(ArchiveSet* set);
    // The name kept for the binding: empty for the child named like the folder in the
    // parent's archive folder, its own name when renamed, its tree path when it lies elsewhere.
    void updateArchiveSetName();
    String getArchivePath() const;
    // Moves the bound archive folder under the parent's one and gives it the folder's name;
    // nothing is moved or renamed over an existing folder.
    void moveArchivesToFolder();
    String getUserName() const;
    // The root project of the tree, none in a tree of another kind.
    RootProject* getRootProject() const;

    static void declareFields(ObjectFields& fields);

protected:
    String m_strDescription;
    Weak<ArchiveSet> m_archiveSet;
    String m_archiveSetName;
};

// The tree's storage: named folders and file links made as Projects and SourceFiles.
class ProjectType : public Extends<ProjectType, workspace::NamedFileSetType> {
public:
    static constexpr const char* s_className = "ProjectType";

    ProjectType() = default;
    explicit ProjectType(String name) : m_strName(std::move(name)) {}

    String toString() const override { return m_strName; }
    const String& getName() const { return m_strName; }

    // The name is a full path, as for named nodes; none when the parent refuses the child.
    Ref<FileSet> createFileSet(const String& fullPath, FileSet* parent) override;
    Ref<DataFile> createDataFile(const String& fullPath, FileSet* parent) override;

private:
    String m_strName;
};

class RootProject : public Extends<RootProject, Project> {
public:
    static constexpr const char* s_className = "RootProject";

    // The name of the type every root makes for itself when given none.
    static constexpr const char* kDefaultTypeName = "Visual C++ Files";

    // Used when reading: no server, user or password, a new default type.
    RootProject();
    // A new workspace root, shown as "$/"; the name is not used. The type is kept (counted)
    // when given, else a new default type is made.
    RootProject(const String& name, Ref<ProjectType> type);

    Ref<workspace::IFileSetActions> getFileSetActions() const override;
    String getBaseDirectory() const override { return String(); }
    // The server's fields are saved, the password's place always empty (see serialize).
    void serialize(Archive& ar) override;
    // The root's binding is its server's archive root.
    void parentChanged() override;

    ProjectType* getType() const { return m_type.get(); }
    // The archive root of the server, opened once through the process's protocol registry
    // with the root's user and password, or the one remembered for them (none while the server
    // cannot be opened; a later call tries again). It becomes the root's own archive folder too.
    RootArchiveSet* getRootArchive();
    const String& getServer() const { return m_server; }
    // The user for the server and for locks: on first use the login name of the effective
    // user, kept and saved with the workspace.
    const String& getUserName();
    const String& getPassword() const { return m_password; }
    // Stores the three and logs in to the server's store; another server drops the fetched
    // archive root and the root's binding. A refused login goes to the protocol registry's
    // reporter.
    void setServer(const String& server, const String& userName, const String& password);
    // Fills the type's filter with the table's source types (with all, every type not
    // excluded).
    void addFileTypes(bool all);

    static void declareFields(ObjectFields& fields);

private:
    Ref<RootArchiveSet> m_rootArchive;
    Ref<ProjectType> m_type;
    String m_server;
    String m_userName;
    String m_password;
};

// Whether a name read from a workspace may name an archive or archive folder: a plain name or
// a tree path without empty, "." or ".." segments, backslashes or NUL bytes.
bool isSoundArchiveName(const String& name);

// The login name of the effective user; $LOGNAME when the password database has none.
String systemUserName();

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::SourceFile>;
extern template class olv::ClassRecord<olv::rcs::Project>;
extern template class olv::ClassRecord<olv::rcs::ProjectType>;
extern template class olv::ClassRecord<olv::rcs::RootProject>;
