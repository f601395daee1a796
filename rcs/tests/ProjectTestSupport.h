// A workspace folder beside a folder of archives opened as the "file" server of a root
// project, for the tests of source-control projects.
#pragma once

#include "rcs/ArchiveProtocols.h"
#include "rcs/Project.h"
#include "rcs/tests/ArchiveStoreSupport.h"

#include "platform/runtime/CodeModule.h"
#include "testing/TempDir.h"

#include <string>
#include <vector>

namespace olv::rcs::testing {

// What the program module shows and traces while it lives.
class CapturedModule {
public:
    CapturedModule()
        : m_oldBox(CodeModule::setMessageBoxHook([this](const String&, const String& text, int) {
              boxes.push_back(text.str());
              return 1;
          })),
          m_oldTrace(CodeModule::setTraceHook([this](const String& text) { traces.push_back(text.str()); }))
    {}
    ~CapturedModule()
    {
        CodeModule::setMessageBoxHook(std::move(m_oldBox));
        CodeModule::setTraceHook(std::move(m_oldTrace));
    }
    CapturedModule(const CapturedModule&) = delete;
    CapturedModule& operator=(const CapturedModule&) = delete;

    std::vector<std::string> boxes;
    std::vector<std::string> traces;

private:
    CodeModule::MessageBoxHook m_oldBox;
    CodeModule::TraceHook m_oldTrace;
};

class ProjectFixture {
public:
    // The archive folder becomes a server of the process's list, named after the folder.
    ProjectFixture()
    {
        registerArchiveProtocols();
        m_server = m_archives.path();
        ServerRegistry* servers = getProtocolRegistry()->getServerRegistry();
        if (!servers->findServer(m_server))
            servers->addServer(m_server, m_archives.path());
    }

    const String& server() const { return m_server; }
    ArchiveFolder& archives() { return m_archives; }
    olv::testing::TempDir& work() { return m_work; }

    // A new root bound to the archive server, with the user jim.
    Ref<RootProject> boundRoot() const
    {
        auto root = make<RootProject>("$/", nullptr);
        root->setServer(m_server, "jim", String());
        return root;
    }
    // A folder of the work folder below a parent, made as the workspace makes it.
    static Project* folder(FileSet* parent, const String& fullPath)
    {
        return dynamic_cast<Project*>(parent->getOrCreateFileSet(fullPath).get());
    }
    // A link in the folder (its file written when missing).
    SourceFile* link(Project* folder, const String& name)
    {
        const String path = folder->getPath() + "/" + name;
        if (::access(path.c_str(), F_OK) != 0)
            m_work.write(path.substring(m_work.path().length() + 1), "work text of " + name + "\n");
        return dynamic_cast<SourceFile*>(folder->getOrCreateDataFile(name).get());
    }

private:
    ScopedSettings m_settings;
    ArchiveFolder m_archives;
    olv::testing::TempDir m_work;
    String m_server;
};

} // namespace olv::rcs::testing
