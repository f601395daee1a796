/*
 * Tests the in-memory tree of folders and files: sorted children, name clashes, renames, moves
 * between parents, path lookups, cached counts and saving through an archive. The tests share a
 * fixture that builds a root at /srv/project with src/a.c below it, on a storage that touches no
 * disk. They change the tree through its folder and file methods, then read it back as ordered
 * child names, parent pointers and counts. Where a count is asked for early, the point is to have
 * a known number in the tree before the change under test.
 */
#include "workspace/FileSet.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/tests/TestTree.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::workspace {
namespace {

using ::testing::ElementsAre;
using testing::TestRoot;

// Copies a child list into plain strings in list order, so one matcher checks content and order
// together. A null list gives an empty vector, so a folder that has no list compares like one
// without children.
std::vector<std::string> names(LinkedListObject* list)
{
    std::vector<std::string> out;
    if (list)
        for (const auto& child : *list)
            out.push_back(child->toString().str());
    return out;
}

class FileSetTest : public ::testing::Test {
protected:
    // Runs before each test, so no test sees another's changes. The classes are registered before
    // the first node is made, and the registration has to bear being repeated for every test.
    void SetUp() override
    {
        registerRuntimeClasses();
        registerWorkspaceClasses();
        registerClass<TestRoot>();
        root = make<TestRoot>("/srv/project");
        src = root->getOrCreateFileSet("src");
        file = src->getOrCreateDataFile("a.c");
    }
    Ref<TestRoot> root;
    Ref<FileSet> src;
    Ref<DataFile> file;
};

TEST_F(FileSetTest, ChildrenSortIgnoringCaseAndClashesAreRefused)
{
    auto set = make<FileSet>("s");
    for (const char* n : {"b", "C", "a"})
        set->addDataFile(make<DataFile>(n));
    // Plain byte order would put C (0x43) before a (0x61). Ignoring case gives a, b, C, whatever
    // the order of adding.
    EXPECT_THAT(names(set->getFiles()), ElementsAre("a", "b", "C"));
    // No child is named exactly B, so this lookup falls back to a name equal but for case and
    // finds b. The exact lookup after it has no such fallback and returns null.
    EXPECT_EQ(set->findDataFile("B")->getFileName(), "b");
    EXPECT_EQ(set->findDataFileExactly("B"), nullptr);
    EXPECT_EQ(set->findDataFile("bb"), nullptr);

    // Names equal but for case are two files on Linux: both stay, first by bytes first.
    set->addDataFile(make<DataFile>("Readme.txt"));
    // A result of 0 or more means the file was added, and -1 means it was refused.
    EXPECT_GE(set->addDataFile(make<DataFile>("README.TXT")), 0);
    EXPECT_EQ(set->addDataFile(make<DataFile>("README.TXT")), -1) << "the same name twice";
    // Ignoring case, the last two names tie and bytes decide: they first differ at the second
    // letter, where E (0x45) comes before e (0x65).
    EXPECT_THAT(names(set->getFiles()), ElementsAre("a", "b", "C", "README.TXT", "Readme.txt"));
    EXPECT_EQ(set->findDataFile("Readme.txt")->getFileName(), "Readme.txt");
    // Of the names that match without case, the first in list order is the answer.
    EXPECT_EQ(set->findDataFile("readme.txt")->getFileName(), "README.TXT") << "no exact name: any case";
    EXPECT_EQ(set->getOrCreateDataFile("README.TXT").get(), set->findDataFileExactly("README.TXT"));
}

// Files added in one step end as the same files added one by one in that order would: the
// same children, the same refusals and the same saved bytes.
TEST_F(FileSetTest, FilesAddedTogetherEndAsAddedOneByOne)
{
    // The names in present go into both folders one by one. Those in added then go into one folder
    // in a single call and into the other one at a time.
    struct Case {
        std::vector<const char*> present;
        std::vector<const char*> added;
    };
    // In the third row b and M differ from the present B and m only in case, so all six names are
    // accepted. The last row has bytes above 0x7F, and also [ and _, which lie between Z (0x5A)
    // and a (0x61), so their place depends on which way case is folded.
    const Case cases[] = {
        {{}, {}},
        {{}, {"b", "C", "a"}},
        {{"m", "B"}, {"z", "b", "A", "n", "a", "M"}},
        {{}, {"Readme", "README", "readme", "x", "READme"}},
        {{"a", "c", "e"}, {"f", "d", "b", "0", "E"}},
        {{}, {"a\x80", "A\xC3\xA9", "a\xC3\xA9", "_", "~", "[", "Z"}},
    };
    for (const Case& c : cases) {
        auto together = make<FileSet>("s");
        auto single = make<FileSet>("s");
        for (const char* name : c.present) {
            together->addDataFile(make<DataFile>(name));
            single->addDataFile(make<DataFile>(name));
        }
        std::vector<Ref<DataFile>> files;
        int expected = 0;
        for (const char* name : c.added) {
            // Each folder gets its own object for a name, because a file has one parent and adding
            // it to a second folder takes it out of the first.
            files.push_back(make<DataFile>(name));
            // The comparison counts as 1 for an accepted file and 0 for a refused one, which gives
            // the number the single call must return.
            expected += single->addDataFile(make<DataFile>(name)) >= 0;
        }
        EXPECT_EQ(together->addDataFiles(files), expected);
        EXPECT_EQ(names(together->getFiles()), names(single->getFiles()));
        // A file has the folder as its parent exactly when looking up its name gives that same
        // object, so a refused file must not be left pointing at the folder.
        for (const Ref<DataFile>& file : files)
            EXPECT_EQ(file->getParent() == together.get(),
                      together->findDataFile(file->getFileName()) == file.get());
        Archive a("ws"), b("ws");
        a.writeObject(together.get());
        b.writeObject(single.get());
        EXPECT_EQ(a.takeBytes(), b.takeBytes());
    }
}

TEST_F(FileSetTest, FilesAddedTogetherLeaveTheirOldFolder)
{
    auto lib = root->getOrCreateFileSet("lib");
    auto other = make<DataFile>("b.c");
    // Asking here makes the root's count known before the move, so the later check shows that the
    // batch updates it.
    EXPECT_EQ(root->getTotalFileCount(), 1);
    // The second mention of file finds it already a child, so three entries add two files. The
    // root goes from 1 to 2, since only b.c is new to the tree.
    EXPECT_EQ(lib->addDataFiles({file, other, file}), 2);
    EXPECT_EQ(file->getParent(), lib.get());
    EXPECT_EQ(src->getFileCount(), 0);
    EXPECT_EQ(lib->getTotalFileCount(), 2);
    EXPECT_EQ(root->getTotalFileCount(), 2);
    EXPECT_EQ(lib->addDataFiles({file}), 0) << "already a child";
    EXPECT_THAT(names(lib->getFiles()), ElementsAre("a.c", "b.c"));
    // The null is noticed before anything is added: c.c stands ahead of it in the list and still
    // does not get in.
    EXPECT_THROW(lib->addDataFiles({make<DataFile>("c.c"), nullptr}), NullPointerException);
    EXPECT_THAT(names(lib->getFiles()), ElementsAre("a.c", "b.c")) << "nothing added";
}

TEST_F(FileSetTest, RenamingKeepsTheOrderAndRefusesASiblingsName)
{
    auto z = src->getOrCreateDataFile("m.c");
    file->setFileName("A.c");
    EXPECT_THAT(names(src->getFiles()), ElementsAre("A.c", "m.c"));
    file->setFileName("z.c");
    EXPECT_THAT(names(src->getFiles()), ElementsAre("m.c", "z.c"));

    // The refusal comes before any change, so the name, the parent and the place in the list all
    // stay as they were.
    EXPECT_THROW(file->setFileName("m.c"), IllegalArgumentException);
    EXPECT_EQ(file->getFileName(), "z.c");
    EXPECT_EQ(file->getParent(), src.get());
    EXPECT_THAT(names(src->getFiles()), ElementsAre("m.c", "z.c"));
    // A sibling's name in another case is another name; a change of case alone moves the file
    // among the names equal but for case.
    file->setFileName("n.c");
    file->setFileName("M.c");
    EXPECT_THAT(names(src->getFiles()), ElementsAre("M.c", "m.c"));
    // Ignoring case, m.C and m.c tie, and C (0x43) sorts before c (0x63), so the renamed file
    // stays first.
    file->setFileName("m.C");
    EXPECT_THAT(names(src->getFiles()), ElementsAre("m.C", "m.c"));
    file->setFileName("z.c");

    root->getOrCreateFileSet("lib");
    root->getOrCreateFileSet("tools");
    // Folders follow the same rules as files: a new name moves the folder in its parent's list,
    // and a sibling's exact name is refused.
    src->setDirName("zzz");
    EXPECT_THAT(names(root->getFileSets()), ElementsAre("lib", "tools", "zzz"));
    EXPECT_THROW(src->setDirName("lib"), IllegalArgumentException);
    EXPECT_EQ(src->getDirName(), "zzz");
}

TEST_F(FileSetTest, PathsAndLookups)
{
    EXPECT_EQ(file->getPath(), "/srv/project/src/a.c");
    EXPECT_EQ(file->getRelativePath(), "/src/a.c");
    EXPECT_EQ(file->getRootFileSet(), root.get());
    // Slashes at either end of a folder path make no difference. A step that does not exist gives
    // null, and the lookup creates nothing.
    EXPECT_EQ(root->findFileSetByPath("/src/"), src.get());
    EXPECT_EQ(root->findFileSetByPath("src/x"), nullptr);
    EXPECT_EQ(root->findDataFileByPath("/src/a.c"), file.get());
    // The root's own path leaves no file name to look for. In the next two lookups the flag
    // decides whether A.C may match a.c.
    EXPECT_EQ(root->findDataFileByFullPath("/srv/project", true), nullptr);
    EXPECT_EQ(root->findDataFileByFullPath("/srv/project/src/A.C", true), file.get());
    EXPECT_EQ(root->findDataFileByFullPath("/srv/project/src/A.C", false), nullptr);

    auto deep = root->getOrCreateDataFileByPath("x/y/z.txt");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->getPath(), "/srv/project/x/y/z.txt");
    // The trailing slash leaves an empty file name, so no file is made even though the folders x
    // and y exist.
    EXPECT_EQ(root->getOrCreateDataFileByPath("x/y/"), nullptr);

    // This root's name already ends in the separator, so joining must not add another: /etc/hosts,
    // not //etc/hosts.
    auto slashRoot = make<TestRoot>("/");
    auto etc = slashRoot->getOrCreateFileSet("etc");
    auto hosts = etc->getOrCreateDataFile("hosts");
    EXPECT_EQ(hosts->getPath(), "/etc/hosts");
    EXPECT_EQ(slashRoot->findDataFileByFullPath("/etc/hosts", true), hosts.get());
}

TEST_F(FileSetTest, DetachedFilesAnswerWithoutStorage)
{
    // Without a parent there is no root and so no storage to ask. The path shrinks to the bare
    // name, the size is -1, and a refresh marks the file as missing.
    DataFile loose("notes.txt");
    EXPECT_EQ(loose.getPath(), "notes.txt");
    EXPECT_EQ(loose.getRelativePath(), "notes.txt");
    EXPECT_EQ(loose.getSize(), -1);
    EXPECT_FALSE(loose.exists());
    EXPECT_FALSE(loose.openInputStream());
    loose.refreshStatus();
    EXPECT_EQ(loose.getStatus(), DataFile::kMissing);
}

TEST_F(FileSetTest, CountsFollowChangesUpTheChain)
{
    auto a = root->getOrCreateFileSetByPath("p/q/r");
    auto p = root->findFileSet("p");
    // This first count makes the numbers known, so the additions below have something to update
    // all the way up from r to the root.
    EXPECT_EQ(root->getTotalFileCount(), 1);
    a->getOrCreateDataFile("one");
    EXPECT_EQ(root->getTotalFileCount(), 2);
    EXPECT_EQ(p->getTotalFileCount(), 1);
    a->getOrCreateDataFile("two");
    EXPECT_EQ(root->getTotalFileCount(), 3) << "known counts go up by one";
    a->getOrCreateFileSet("s");
    EXPECT_EQ(a->getTotalFileCount(), 2) << "a new set makes the counts unknown, then counted again";
}

TEST_F(FileSetTest, MovingBetweenParentsNotifiesBoth)
{
    auto lib = root->getOrCreateFileSet("lib");
    EXPECT_EQ(root->getTotalFileCount(), 1);
    EXPECT_TRUE(lib->moveDataFile(file.get()));
    EXPECT_EQ(file->getParent(), lib.get());
    EXPECT_EQ(src->getFileCount(), 0);
    EXPECT_EQ(lib->getTotalFileCount(), 1);
    // Removing a file that is not a child changes nothing and returns false.
    EXPECT_FALSE(lib->removeDataFile(make<DataFile>("other").get()));
}

TEST_F(FileSetTest, StorageWithoutTimesLeavesTheStatus)
{
    file->setStatus(5);
    file->refreshStatus();
    EXPECT_EQ(file->getStatus(), 5) << "no time to compare with";
    // From here the storage reports a time the file did not have before, which counts as a change.
    root->actions().modified = 1234;
    file->refreshStatus();
    EXPECT_EQ(file->getStatus(), DataFile::kChanged);
    EXPECT_EQ(file->getLastModified()->getTime(), 1234);
    // The time is still set, so this shows that a missing file is reported as missing whatever its
    // time.
    root->actions().missing = true;
    file->refreshStatus();
    EXPECT_EQ(file->getStatus(), DataFile::kMissing);
}

TEST_F(FileSetTest, TreeSavesAndLoadsEqual)
{
    src->getOrCreateDataFile("b.h");
    root->getOrCreateFileSetByPath("doc/api");
    root->actions().modified = 99;
    file->refreshStatus();
    root->getTotalFileCount();

    Archive out("ws");
    out.writeObject(root.get());
    const auto bytes = out.takeBytes();
    Archive in("ws", bytes);
    auto loaded = ref_cast<TestRoot>(in.readObject("FileSet"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getPath(), "/srv/project");
    EXPECT_THAT(names(loaded->getFileSets()), ElementsAre("doc", "src"));
    FileSet* lsrc = loaded->findFileSet("src");
    EXPECT_THAT(names(lsrc->getFiles()), ElementsAre("a.c", "b.h"));
    DataFile* la = lsrc->findDataFile("a.c");
    EXPECT_EQ(la->getParent(), lsrc);
    EXPECT_EQ(lsrc->getParent(), loaded.get());
    // The path is put together from the parents, so it is right only if every parent link was
    // restored on loading.
    EXPECT_EQ(la->getPath(), "/srv/project/src/a.c");
    EXPECT_EQ(la->getLastModified()->getTime(), 99);
    EXPECT_EQ(loaded->findFileSetByPath("doc/api")->getRelativePath(), "/doc/api");
}

} // namespace
} // namespace olv::workspace
