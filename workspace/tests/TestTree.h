// A tree storage for model tests: creating adds nodes, nothing touches a disk, and files
// report a modification time only when told to.
#pragma once

#include "workspace/FileSet.h"

#include "platform/runtime/CodeObject.h"

#include <optional>

namespace olv::workspace::testing {

// Stands in for a disk behind the tree. Creating, moving and renaming go straight to the nodes'
// own methods, so their rules on order and clashes decide the result. The other calls give fixed
// answers or do nothing, except where a test sets modified or missing.
class TestActions : public Extends<TestActions, CodeObject, IFileSetActions> {
public:
    static constexpr const char* s_className = "TestActions";

    bool acceptsFile(const String&) override { return true; }
    bool isFileSystem() override { return false; }
    Ref<IFileInfo> getFileInfo(DataFile*) override { return nullptr; }
    int getSize(DataFile*) override { return 42; }
    bool isReadOnlySet(FileSet*) override { return false; }
    bool isReadOnly(DataFile*) override { return false; }
    bool fileSetExists(FileSet*) override { return true; }
    // A file without a name does not exist. The missing flag belongs to the storage, so it makes
    // every file of the tree disappear at once.
    bool fileExists(DataFile* file) override { return !file->getFileName().isEmpty() && !missing; }
    // Null stands for an unknown time, and each call with a time set makes a new Date.
    Ref<Date> getLastModified(DataFile*) override { return modified ? make<Date>(*modified) : nullptr; }
    void makeWritable(DataFile*) override {}
    void makeReadOnly(DataFile*) override {}
    void deleteFile(DataFile*) override {}
    void setFileTimes(DataFile*, std::int64_t, std::int64_t, std::int64_t) override {}
    Ref<InputStream> openInputStream(DataFile*) override { return nullptr; }
    Ref<OutputStream> openOutputStream(DataFile*) override { return nullptr; }
    bool createDirectory(FileSet*) override { return true; }
    bool scan(FileSet*, bool, bool) override { return true; }
    bool hasDiskChildren(FileSet*) override { return false; }
    // Reports false, but counts the call, so a test can tell how often the tree asked.
    bool expand(FileSet*) override
    {
        ++expansions;
        return false;
    }
    void refresh(FileSet*) override {}
    bool deleteDirectory(FileSet*) override { return true; }
    // A negative result from the parent means the name was refused. The new folder is then dropped
    // and the caller gets null, not the existing folder.
    Ref<FileSet> createFileSet(const String& name, FileSet* parent) override
    {
        auto set = make<FileSet>(name);
        return parent->addFileSet(set) < 0 ? nullptr : set;
    }
    Ref<DataFile> createDataFile(const String& name, FileSet* parent) override
    {
        auto file = make<DataFile>(name);
        return parent->addDataFile(file) < 0 ? nullptr : file;
    }
    // Adding takes the node out of its old parent, so this is a complete move. A refused name
    // gives false.
    bool moveFileSet(FileSet* target, FileSet* set) override { return target->addFileSet(set) >= 0; }
    bool moveDataFile(FileSet* target, DataFile* file) override { return target->addDataFile(file) >= 0; }
    bool copyFileSet(FileSet*, FileSet*) override { return false; }
    bool copyDataFile(FileSet*, DataFile*) override { return false; }
    void renameFileSet(FileSet* set, const String& name) override { set->setDirName(name); }
    // Throws what setFileName throws, for example when a sibling already has the name.
    void renameFile(DataFile* file, const String& name) override { file->setFileName(name); }

    // Empty means that no time is known, which is different from a time of 0.
    std::optional<std::int64_t> modified;
    bool missing = false;
    int expansions = 0;
};

// A root holding its storage; serialised like any folder.
class TestRoot : public Extends<TestRoot, FileSet> {
public:
    static constexpr const char* s_className = "TestRoot";
    // The other constructor runs through this one, so a root has its storage from the start, also
    // when it is made without a name.
    TestRoot() : m_actions(make<TestActions>()) {}
    explicit TestRoot(String name) : TestRoot() { m_strDirName = std::move(name); }
    // With an empty base directory, paths begin with the root's own name.
    String getBaseDirectory() const override { return String(); }
    Ref<IFileSetActions> getFileSetActions() const override { return m_actions; }
    // Gives the concrete type, so a test can set the time or the missing flag. The reference is
    // good only as long as the root lives.
    TestActions& actions() { return *m_actions; }

private:
    // Each root has its own storage, so settings made on one do not affect another, such as a
    // loaded copy.
    Ref<TestActions> m_actions;
};

} // namespace olv::workspace::testing
