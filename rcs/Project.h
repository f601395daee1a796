// Source-control projects: the workspace tree as revision control sees it. Folders are
// Projects, file links SourceFiles, under one RootProject that names the archive server
// and the user. Until an archive server is bound they behave as plain named folders and
// file links; the archive links stay none.
#pragma once

#include "rcs/ArchiveSets.h"

#include "workspace/FileSetType.h"
#include "workspace/NamedNodes.h"

namespace olv::rcs {

using workspace::DataFile;
using workspace::FileSet;

class SourceFile : public Extends<SourceFile, workspace::NamedDataFile> {
public:
    static constexpr const char* s_className = "SourceFile";

    SourceFile() = default;
    // From a full path: directory, file name, display name = file name.
    explicit SourceFile(const String& fullPath) : Extends(fullPath) {}

    void serialize(Archive& ar) override;

    // The archive file bound to this link; none while unbound.
    DataFile* getArchive() const { return m_pArchive.get(); }
    const String& getArchiveName() const { return m_archiveName; }

    static void declareFields(ObjectFields& fields);

private:
    Weak<DataFile> m_pArchive;
    String m_archiveName;
};

class Project : public Extends<Project, workspace::NamedFileSet> {
public:
    static constexpr const char* s_className = "Project";

    Project() = default;
    // From a full directory path.
    explicit Project(const String& fullPath) : Extends(fullPath) {}

    void serialize(Archive& ar) override;

    FileSet* getArchiveSet() const { return m_archiveSet.get(); }
    const String& getArchiveSetName() const { return m_archiveSetName; }
    const String& getDescription() const { return m_strDescription; }
    void setDescription(const String& text) { m_strDescription = text; }

    static void declareFields(ObjectFields& fields);

protected:
    // Drops the binding after reading; a stored name shows in the trace output.
    void dropBindingAfterLoad(const String& traceName);

    String m_strDescription;
    Weak<FileSet> m_archiveSet;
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

    ProjectType* getType() const { return m_type.get(); }
    // The archive root of the server, opened once through the process's protocol registry
    // with the root's user and password (none while the server cannot be opened; a later
    // call tries again). It becomes the root's own archive folder too.
    RootArchiveSet* getRootArchive();
    const String& getServer() const { return m_server; }
    const String& getUserName() const { return m_userName; }
    const String& getPassword() const { return m_password; }
    // Stores the three; another server drops the fetched archive root and the root's binding.
    void setServer(const String& server, const String& userName, const String& password);

    static void declareFields(ObjectFields& fields);

private:
    Ref<RootArchiveSet> m_rootArchive;
    Ref<ProjectType> m_type;
    String m_server;
    String m_userName;
    String m_password;
};

} // namespace olv::rcs
