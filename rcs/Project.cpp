#include "rcs/Project.h"

#include "rcs/ArchiveServers.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::rcs {

namespace {

// A stored archive name is worth a line in the trace: the binding is rebuilt from it.
void traceStoredName(const String& node, const String& archiveName)
{
    if (!archiveName.isEmpty())
        globalCodeModule().trace(node + " : " + archiveName + "\n");
}

} // namespace

void SourceFile::declareFields(ObjectFields& fields)
{
    fields.addObject("m_pArchive", "FileArchive", &SourceFile::m_pArchive).setTransient();
    fields.addString("m_archiveName", 64, &SourceFile::m_archiveName);
}

void SourceFile::serialize(Archive& ar)
{
    NamedDataFile::serialize(ar);
    if (ar.isLoading())
        m_pArchive = nullptr;
    ar.io(m_archiveName);
    if (ar.isLoading())
        traceStoredName(m_strFileName, m_archiveName);
}

void Project::declareFields(ObjectFields& fields)
{
    fields.addString("m_strDescription", 0, &Project::m_strDescription);
    fields.addObject("m_archiveSet", "ArchiveSet", &Project::m_archiveSet).setTransient();
    fields.addString("m_archiveSetName", 64, &Project::m_archiveSetName);
}

void Project::serialize(Archive& ar)
{
    NamedFileSet::serialize(ar);
    ar.io(m_strDescription);
    ar.io(m_archiveSetName);
    if (ar.isLoading()) {
        m_archiveSet = nullptr;
        traceStoredName(m_strDirName, m_archiveSetName);
    }
}

Ref<FileSet> ProjectType::createFileSet(const String& fullPath, FileSet* parent)
{
    auto set = make<Project>(fullPath);
    return parent->addFileSet(set) < 0 ? nullptr : Ref<FileSet>(set);
}

Ref<DataFile> ProjectType::createDataFile(const String& fullPath, FileSet* parent)
{
    auto file = make<SourceFile>(fullPath);
    return parent->addDataFile(file) < 0 ? nullptr : Ref<DataFile>(file);
}

RootProject::RootProject() : m_type(make<ProjectType>(kDefaultTypeName)) {}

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

RootArchiveSet* RootProject::getRootArchive()
{
    if (!m_rootArchive)
        if (const Ref<ServerObject> server = getProtocolRegistry()->open(m_server, m_userName, m_password)) {
            m_rootArchive = server->m_rootArchive;
            m_archiveSet = m_rootArchive.get();
        }
    return m_rootArchive.get();
}

void RootProject::setServer(const String& server, const String& userName, const String& password)
{
    m_userName = userName;
    m_password = password;
    if (server.equals(m_server))
        return;
    m_server = server;
    m_rootArchive = nullptr;
    m_archiveSet = nullptr;
}

} // namespace olv::rcs
