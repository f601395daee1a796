// A folder of archives in a temporary folder, opened as an archive tree, for the tests of the
// archive tree, the store and the servers.
#pragma once

#include "rcs/ArchiveProtocols.h"
#include "rcs/ArchiveStore.h"
#include "rcs/RcsClasses.h"

#include "platform/runtime/ModuleRegistry.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace olv::rcs::testing {

// An archive of two trunk revisions in GNU's layout: 1.1 by alice on 1999-12-31, 1.2 by bob
// on the given storage date, with the given symbols ("\n\tREL:1.2") and locks
// ("\n\tjim:1.2").
inline std::string twoRevisionArchive(const std::string& date2 = "2003.05.01.10.00.00",
                                      const std::string& symbols = "", const std::string& locks = "")
{
    return "head\t1.2;\naccess;\nsymbols" + symbols + ";\nlocks" + locks +
           "; strict;\ncomment\t@# @;\n\n\n"
           "1.2\ndate\t" +
           date2 +
           ";\tauthor bob;\tstate Exp;\nbranches;\nnext\t1.1;\n\n"
           "1.1\ndate\t99.12.31.23.59.59;\tauthor alice;\tstate Exp;\nbranches;\nnext\t;\n\n\n"
           "desc\n@@\n\n\n"
           "1.2\nlog\n@second\n@\ntext\n@one\ntwo\n@\n\n\n"
           "1.1\nlog\n@first\n@\ntext\n@d2 1\n@\n";
}

// Counts the archive files the store reads, to see what it asks for again.
class CountingAccess : public Extends<CountingAccess, LocalFileAccess> {
public:
    std::optional<std::vector<std::uint8_t>> readFile(const String& path) override
    {
        ++reads;
        return LocalFileAccess::readFile(path);
    }
    int reads = 0;
};

class ArchiveFolder {
public:
    ArchiveFolder() { registerRcsClasses(); }

    String path() const { return m_dir.path(); }
    String path(const String& name) const { return m_dir.path(name); }
    // An archive file, read-only as RCS keeps it.
    String writeArchive(const String& name, const std::string& text) const
    {
        const String file = m_dir.write(name, String(text));
        ::chmod(file.c_str(), 0444);
        return file;
    }
    void mkdir(const String& name) const { m_dir.mkdir(name); }
    std::string read(const String& name) const { return m_dir.read(name).str(); }
    bool exists(const String& name) const
    {
        struct stat st {};
        return ::stat(m_dir.path(name).c_str(), &st) == 0;
    }

    // The folder as an archive tree over the given access (this machine's files by default).
    Ref<RootArchiveSet> open(Ref<ArchiveFileAccess> access = make<LocalFileAccess>()) const
    {
        return makeServerObject(make<ArchiveStore>(std::move(access)), m_dir.path())->m_rootArchive;
    }

private:
    olv::testing::TempDir m_dir;
};

// The archive at a tree path ("/w/RCS/a.c"), the folders on the way listed.
inline FileArchive* archiveAt(RootArchiveSet* root, const String& path)
{
    return dynamic_cast<FileArchive*>(root->findDataFileByPath(path));
}

// Settings of the process's module registry in a temporary folder for one test.
class ScopedSettings {
public:
    ScopedSettings() : m_old(globalModuleRegistry().getSettingsFolder())
    {
        globalModuleRegistry().setSettingsFolder(m_dir.path());
    }
    ~ScopedSettings() { globalModuleRegistry().setSettingsFolder(m_old); }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
    String path() const { return m_dir.path(); }

private:
    olv::testing::TempDir m_dir;
    String m_old;
};

} // namespace olv::rcs::testing
