/*
 * Runs the disk-backed storage against a real temporary directory and compares the tree with what
 * the disk holds. The fixture writes a few files and puts a root over them whose folders are still
 * unloaded, so each test first loads or scans what it needs. Two helpers turn tree and disk into
 * sets of relative paths in the same form, which makes them directly comparable. Further tests
 * cover a storage that refuses changes and the process-wide list of disks.
 */
#include "workspace/FileSetType.h"
#include "workspace/MemFileSet.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace olv::workspace {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tree as "dir/" and "file" paths relative to the root, sorted.
std::set<std::string> modelOf(FileSet* set, const std::string& prefix = "")
{
    // Lists only nodes the tree already has and loads nothing, so an unloaded folder appears
    // without its contents.
    std::set<std::string> out;
    for (int i = 0; i < set->getFileCount(); ++i)
        out.insert(prefix + set->getFile(i)->getFileName().str());
    for (int i = 0; i < set->getFileSetCount(); ++i) {
        FileSet* child = set->getFileSet(i);
        out.insert(prefix + child->getDirName().str() + "/");
        auto below = modelOf(child, prefix + child->getDirName().str() + "/");
        out.insert(below.begin(), below.end());
    }
    return out;
}

std::set<std::string> diskOf(const String& root)
{
    std::set<std::string> out;
    // The iterator does not descend into links to folders by default, but is_directory() follows a
    // link, so such a link is listed with a "/" and without contents.
    for (auto it = fs::recursive_directory_iterator(root.str()); it != fs::end(it); ++it) {
        const std::string rel = fs::relative(it->path(), root.str()).string();
        out.insert(it->is_directory() ? rel + "/" : rel);
    }
    return out;
}

// Storage that answers queries with fixed values and touches no disk, so the refusals expected of
// it cannot come from a failed file operation.
struct Fixed : Extends<Fixed, ReadOnlyFileSetType> {
    static constexpr const char* s_className = "TestFixedType";
    bool acceptsFile(const String&) override { return true; }
    bool isFileSystem() override { return false; }
    Ref<IFileInfo> getFileInfo(DataFile*) override { return nullptr; }
    int getSize(DataFile*) override { return 0; }
    bool fileSetExists(FileSet*) override { return true; }
    bool fileExists(DataFile*) override { return true; }
    Ref<Date> getLastModified(DataFile*) override { return nullptr; }
    Ref<InputStream> openInputStream(DataFile*) override { return nullptr; }
    bool createDirectory(FileSet*) override { return false; }
    bool scan(FileSet*, bool, bool) override { return false; }
    bool hasDiskChildren(FileSet*) override { return false; }
    bool expand(FileSet*) override { return false; }
    void refresh(FileSet*) override {}
};

class DiskTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerWorkspaceClasses();
        // The names cover a space, bytes outside ASCII and mixed case.
        dir.write("src/a b.txt", "spaces");
        dir.write("src/\xc3\xbcn\xc3\xaf.c", "bytes");
        dir.write("src/Main.java", "class Main {}");
        dir.write("README", "read me");
        dir.mkdir("empty");
        root = make<RootFileSet>(dir.path(), make<DirFileSetType>());
        // Messages meant for the user are collected here, so a test can count them.
        Throwable::setMessageHook([this](const String& text) { shown.push_back(text.str()); });
    }
    // The hook captures this fixture and has to be cleared before the fixture is destroyed.
    void TearDown() override { Throwable::setMessageHook(nullptr); }

    testing::TempDir dir;
    Ref<RootFileSet> root;
    std::vector<std::string> shown;
};

TEST_F(DiskTypes, FoldersExpandLazilyAndKeepWhatTheyHave)
{
    // Nothing is listed before loadChildren, yet hasChildren can already tell that the directory
    // has entries.
    EXPECT_EQ(root->getFileSetCount(), 0);
    EXPECT_TRUE(root->hasChildren());
    root->loadChildren();
    EXPECT_EQ(modelOf(root.get()), (std::set<std::string>{"README", "empty/", "src/"}));
    FileSet* src = root->findFileSet("src");
    EXPECT_TRUE(src->hasChildren());
    EXPECT_FALSE(root->findFileSet("empty")->hasChildren());
    src->loadChildren();
    // The file on disk is "Main.java"; the lookup finds it in another case.
    DataFile* main = src->findDataFile("main.java");
    ASSERT_NE(main, nullptr);
    main->setStatus(42);
    src->loadChildren();
    EXPECT_EQ(src->findDataFile("main.java"), main) << "expanding again keeps the nodes";
    EXPECT_EQ(main->getSize(), 13);
    EXPECT_TRUE(main->exists());
    EXPECT_EQ(main->getTypeCode(), FileKind::Java);
}

TEST_F(DiskTypes, AListedFolderIsInTheTreesOrderWithTimesReadWhenAsked)
{
    // Names around the letters' case gap, bytes above 127 and names equal but for case, which
    // are two files on Linux, each with its own bytes.
    for (const char* name : {"zeta", "Alpha", "alpha", "_under", "[x", "Beta", "b~", "\xc3\xbc", "B0", "a",
                             "Makefile", "makefile-"})
        dir.write(std::string("mixed/") + name, name);
    // The file keeps the nine bytes of its first name, while "Makefile" holds eight. The sizes
    // checked below therefore show which of the two a lookup returned.
    fs::rename(dir.path("mixed/makefile-").str(), dir.path("mixed/makefile").str());
    dir.mkdir("mixed/Folder");
    // One link leads to a folder and one to nothing; the first must be listed among the folders,
    // the second among the files.
    fs::create_directory_symlink("Folder", dir.path("mixed/linked").str());
    fs::create_symlink("nowhere", dir.path("mixed/dangling").str());
    // utimensat takes the access time first and the modification time second. 1600000000 s plus
    // 123000000 ns is 1600000000123 in milliseconds, so a time cut to whole seconds would fail
    // below.
    const timespec written[2] = {{1600000000, 0}, {1600000000, 123000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.path("mixed/zeta").c_str(), written, 0), 0);

    FileSet* mixed = root->getOrCreateFileSet("mixed").get();
    mixed->loadChildren();
    std::vector<std::string> files;
    for (int i = 0; i < mixed->getFileCount(); ++i)
        files.push_back(mixed->getFile(i)->getFileName().str());
    // Names compare as if in lower case, which puts "[" and "_" before the letters, and "B0",
    // "Beta", "b~" follow their second characters. Names equal but for case put the capital first,
    // and bytes above 127 come last, so they must compare as unsigned.
    EXPECT_THAT(files, ElementsAre("[x", "_under", "a", "Alpha", "alpha", "B0", "Beta", "b~", "dangling",
                                   "Makefile", "makefile", "zeta", "\xc3\xbc"));
    EXPECT_EQ(mixed->findDataFile("Makefile")->getSize(), 8);
    EXPECT_EQ(mixed->findDataFile("makefile")->getSize(), 9);
    EXPECT_EQ(mixed->getFileSetCount(), 2);
    EXPECT_EQ(mixed->getFileSet(1)->getDirName(), "linked") << "a link to a folder is a folder";
    // An exact match wins where there is one, as the two sizes showed; otherwise case is ignored.
    for (const std::string& name : files)
        EXPECT_NE(mixed->findDataFile(String(name).toUpperCase()), nullptr) << name;

    DataFile* file = mixed->findDataFile("zeta");
    EXPECT_EQ(file->getLastModified()->getTime(), 1600000000123) << "read when asked";
    EXPECT_EQ(file->getStatus(), DataFile::kChanged);
    EXPECT_EQ(file->getSize(), 4);
    EXPECT_FALSE(file->isReadOnly());
    // The link itself is on disk and is listed, but existence is judged by its target.
    EXPECT_FALSE(mixed->findDataFile("dangling")->exists()) << "a link whose target is gone";
}

TEST_F(DiskTypes, RecursiveScanFollowsTheDiskAndSurvivesALinkLoop)
{
    dir.mkdir("src/deep/deeper");
    dir.write("src/deep/deeper/x.c", "x");
    // The target is relative to "src/deep", so "up" leads back to "src". Following it would find
    // "deep/up" again without end.
    fs::create_directory_symlink("..", dir.path("src/deep/up").str());
    root->scanDisk(true, true);
    auto model = modelOf(root.get());
    EXPECT_TRUE(model.count("src/deep/deeper/x.c"));
    EXPECT_TRUE(model.count("src/deep/up/")) << "the link is listed";
    EXPECT_FALSE(model.count("src/deep/up/deep/")) << "but not followed back into itself";
    root->scanDisk(true, true);
    EXPECT_EQ(modelOf(root.get()), model) << "scanning twice changes nothing";
}

TEST_F(DiskTypes, TheFilterKeepsMatchingExtensionsOnly)
{
    auto type = make<DirFileSetType>();
    // Types are given without a dot and match in any case, so "java" takes "A.JAVA". The whole
    // extension counts: "c" does not take "c.cpp", and "README" has none to match.
    type->addFileType("java");
    type->addFileType("c");
    dir.write("filter/A.JAVA", "");
    dir.write("filter/b.c", "");
    dir.write("filter/c.cpp", "");
    dir.write("filter/README", "");
    auto filtered = make<RootFileSet>(dir.path("filter"), type);
    filtered->loadChildren();
    EXPECT_EQ(modelOf(filtered.get()), (std::set<std::string>{"A.JAVA", "b.c"}));
    // With no types added, a name without an extension is accepted.
    EXPECT_TRUE(make<DirFileSetType>()->acceptsFile("README"));
}

TEST_F(DiskTypes, CreateRenameMoveCopyAndDeleteKeepDiskAndModelInStep)
{
    // Only loaded folders can be compared with the disk later, so the root is loaded here and
    // "src" below.
    root->loadChildren();
    Ref<FileSet> lib = root->getOrCreateFileSet("lib");
    ASSERT_TRUE(lib);
    EXPECT_TRUE(fs::is_directory(dir.path("lib").str()));

    FileSet* src = root->findFileSet("src");
    src->loadChildren();
    DataFile* spaced = src->findDataFile("a b.txt");
    spaced->rename("renamed file.txt");
    EXPECT_EQ(spaced->getFileName(), "renamed file.txt");
    EXPECT_TRUE(lib->moveDataFile(spaced));
    EXPECT_EQ(spaced->getParent(), lib.get());

    DataFile* main = src->findDataFile("Main.java");
    // The copy goes through the storage object, yet it must also add a node to "lib", or the
    // comparison of disk and tree below would differ.
    EXPECT_TRUE(lib->getFileSetActions()->copyDataFile(lib.get(), main)) << "a successful copy says so";
    EXPECT_EQ(dir.read("lib/Main.java"), "class Main {}");

    Ref<FileSet> sub = src->getOrCreateFileSet("sub");
    // The folder is renamed after its move, so the new name has to be applied under "lib" and not
    // at the old place.
    EXPECT_TRUE(lib->moveFileSet(sub.get()));
    sub->rename("moved");

    EXPECT_EQ(diskOf(dir.path()), modelOf(root.get()));

    DataFile* readme = root->findDataFile("README");
    // On Linux, deleting a file needs write permission on its directory and not on the file, so
    // read-only does not prevent the deletion.
    readme->makeReadOnly();
    EXPECT_TRUE(readme->isReadOnly());
    readme->deleteFile();
    EXPECT_FALSE(fs::exists(dir.path("README").str()));
    // The node outlives its file and reports the loss through its status.
    EXPECT_EQ(readme->getStatus(), DataFile::kMissing);
    EXPECT_TRUE(readme->isReadOnly()) << "a path that is gone counts as read-only";
}

TEST_F(DiskTypes, FailedDiskChangesLeaveTheTreeAsItWas)
{
    root->loadChildren();
    FileSet* src = root->findFileSet("src");
    // Made behind the tree's back after loading, so only the disk knows of the clash. The
    // directory is empty, and a plain POSIX rename() would replace it without an error, so the
    // refusal needs a check of its own.
    dir.mkdir("taken");
    Ref<FileSet> other = root->getOrCreateFileSet("other");
    other->rename("taken");
    EXPECT_EQ(other->getDirName(), "other") << "the disk refused, so the name stays";
    // A refusal by the disk is shown to the user once and not thrown, unlike the malformed names
    // below.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(fs::is_directory(dir.path("other").str()));

    // Names with a separator or ".." could lead out of the folder, so they throw before anything
    // is changed.
    EXPECT_THROW(src->rename("README2/.."), IllegalArgumentException);
    EXPECT_THROW(src->getOrCreateDataFile("../escape"), IllegalArgumentException);
    EXPECT_THROW(src->getOrCreateFileSet(".."), IllegalArgumentException);
    EXPECT_THROW(src->getOrCreateFileSet("/etc"), IllegalArgumentException);
    EXPECT_EQ(src->getDirName(), "src");

    // Here the target lies below the folder to be moved; accepting it would turn the parent chain
    // into a loop.
    EXPECT_FALSE(src->moveFileSet(root.get())) << "a folder cannot go into itself";
    EXPECT_FALSE(src->moveFileSet(src)) << "nor into its own child";

    // A folder whose directory will not go away stays in the tree.
    dir.write("other/keep.txt", "x");
    // The file was written past the tree, so the directory is not empty and its removal fails. The
    // node must then stay findable.
    EXPECT_FALSE(other->getFileSetActions()->deleteDirectory(other.get()));
    EXPECT_EQ(root->findFileSet("other"), other.get());
}

TEST_F(DiskTypes, ACancelledNewFolderLeavesNothingBehind)
{
    root->loadChildren();
    Ref<FileSet> fresh = root->getOrCreateFileSet("New Folder");
    ASSERT_TRUE(fs::is_directory(dir.path("New Folder").str()));
    // Cancelling takes back both the directory and the node, as the next two checks show.
    EXPECT_TRUE(cancelNewFileSet(fresh.get()));
    EXPECT_FALSE(fs::exists(dir.path("New Folder").str()));
    EXPECT_EQ(root->findFileSet("New Folder"), nullptr);

    Ref<FileSet> used = root->getOrCreateFileSet("New Folder");
    dir.write("New Folder/made meanwhile", "");
    // Cancelling still reports success when the directory has gained an entry; only the removal
    // from disk is left out.
    EXPECT_TRUE(cancelNewFileSet(used.get()));
    EXPECT_TRUE(fs::exists(dir.path("New Folder/made meanwhile").str())) << "a folder in use is kept on disk";
}

TEST_F(DiskTypes, ReadOnlyTreesRefuseEveryChange)
{
    // The path need not exist, since the storage never looks at the disk.
    auto fixed = make<RootFileSet>("/fixed", make<Fixed>());
    auto file = make<DataFile>("f");
    fixed->addDataFile(file);
    const std::vector<std::function<void()>> changes = {
        [&] { file->makeWritable(); },
        [&] { file->makeReadOnly(); },
        [&] { file->deleteFile(); },
        [&] { file->rename("g"); },
        [&] { fixed->getOrCreateFileSet("x"); },
        [&] { fixed->getOrCreateDataFile("y"); },
        [&] { fixed->rename("z"); },
        [&] { fixed->moveDataFile(file.get()); },
        [&] { file->openOutputStream(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Adds the index to a failure message, which tells which of the changes went through.
        SCOPED_TRACE(i);
        try {
            changes[i]();
            // Reached only when a change did not throw. It records a failure and lets the loop go
            // on to the remaining changes.
            ADD_FAILURE() << "changed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getMessage(), "Read Only");
        }
    }
    EXPECT_TRUE(fixed->isReadOnly());
}

TEST_F(DiskTypes, DisksStandForTheRootAndHome)
{
    // This object is shared by the whole process, so nodes loaded here outlast the test. The
    // lookups read the real disk and count on "/etc/hosts" being there.
    DiskVolumes* volumes = DiskVolumes::getGlobal();
    EXPECT_EQ(volumes->toString(), "MyComputer");
    ASSERT_GE(volumes->getDisks()->size(), 1);
    EXPECT_EQ(volumes->getDisks()->get(0)->toString(), "/");
    DataFile* hosts = volumes->findDataFile("/etc/hosts");
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(hosts->getPath(), "/etc/hosts");
    EXPECT_TRUE(hosts->exists());
    // A lookup of a missing file gives null and does not make a node for it.
    EXPECT_EQ(volumes->findDataFile("/etc/no-such-file"), nullptr);
    EXPECT_EQ(DiskVolumes::getGlobal(), volumes);
}

} // namespace
} // namespace olv::workspace
