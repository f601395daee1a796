// An archive file in a temporary folder of the workspace, for the tests that open storages
// over it.
#pragma once

#include "rcs/RcsClasses.h"
#include "rcs/RevisionStorage.h"
#include "rcs/tests/RcsTestSupport.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace olv::rcs::testing {

class Disk {
public:
    explicit Disk(const std::string* content = &kSampleArchive)
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        registerRcsClasses();
        m_root = make<workspace::RootFileSet>(m_dir.path(), make<workspace::DirFileSetType>());
        if (content)
            write("f.c,v", *content);
        m_file = make<workspace::DataFile>("f.c,v");
        m_root->addDataFile(m_file);
    }
    workspace::DataFile* file() const { return m_file.get(); }
    String path() const { return m_dir.path("f.c,v"); }
    String lockPath() const { return path() + "_lock"; }
    String folder() const { return m_dir.path(); }
    void write(const String& name, const std::string& content) const
    {
        m_dir.writeBytes(name, std::vector<std::uint8_t>(content.begin(), content.end()));
        ::chmod(m_dir.path(name).c_str(), 0444);
    }
    // A work file, writable, in place of any earlier one.
    void writeWork(const String& name, const std::string& content) const
    {
        ::unlink(m_dir.path(name).c_str());
        m_dir.writeBytes(name, std::vector<std::uint8_t>(content.begin(), content.end()));
    }
    std::string read(const String& path) const
    {
        const auto bytes = readAll(*globalFileSystem().openInputStream(path));
        return std::string(bytes.begin(), bytes.end());
    }
    std::string archive() const { return read(path()); }
    bool exists(const String& path) const { return globalFileSystem().exists(path); }
    Ref<RevisionStorage> open(int mode) const { return openArchiveFile(path(), m_file.get(), mode); }

private:
    olv::testing::TempDir m_dir;
    Ref<workspace::RootFileSet> m_root;
    Ref<workspace::DataFile> m_file;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A temporary folder of its own for the engine's scratch folders, so that a test sees whether
// any were left behind.
class ScratchFolder {
public:
    ScratchFolder() : m_env("TMPDIR", m_dir.path().str()) {}
    // No folder of the engine's is left (test folders made meanwhile may stand here too).
    bool isEmpty() const { return globalFileSystem().list(m_dir.path("olv-diff-*")).empty(); }

private:
    olv::testing::TempDir m_dir;
    ScopedEnv m_env;
};

} // namespace olv::rcs::testing
