/*
 * Scans a real folder into a workspace tree, writes the tree to an archive and reads it back, then
 * compares both trees node by node. The fixture's save and load work on bytes in memory, so that
 * tests can search, cut and alter them; saveObject and loadObject take the same tree through a
 * file. The classes must be registered before anything is loaded, because objects are created by
 * class name. The password is the one value that must differ after a round trip: it lives in
 * memory and is left out of the saved bytes.
 */
#include "rcs/Project.h"
#include "rcs/RcsClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/DataObject.h"
#include "platform/runtime/FileBytes.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace olv::rcs {
namespace {

class RootProjectFile : public ::testing::Test {
protected:
    // Runs before each test in the same process, so a repeated registration has to be harmless.
    void SetUp() override { registerRcsClasses(); }

    static std::vector<std::uint8_t> save(RootProject* root)
    {
        Archive ar("workspace");
        ar.writeObject(root);
        return ar.takeBytes();
    }
    // Can answer null as well as throw, so callers check the result before they use it.
    static Ref<RootProject> load(const std::vector<std::uint8_t>& bytes)
    {
        Archive ar("workspace", bytes);
        return ref_cast<RootProject>(ar.readObject("RootProject"));
    }
    // Finds a text just where its bytes are stored plainly and side by side. The text must not be
    // empty, since an empty one is found in any bytes at all.
    static bool contains(const std::vector<std::uint8_t>& bytes, const std::string& text)
    {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    }

    // A folder with files, a sub-folder and a folder two levels down, added to a new root and
    // scanned as "Add Folder..." and "Scan Folder Directory" do.
    Ref<RootProject> scannedWorkspace()
    {
        m_dir.write("main.c", "int main(void) { return 0; }\n");
        m_dir.write("notes.txt", "notes\n");
        m_dir.write("lib/util.h", "#pragma once\n");
        m_dir.write("lib/deep/data.bin", "\x01\x02");
        auto root = make<RootProject>("ignored", nullptr);
        Ref<FileSet> folder = root->getOrCreateFileSet(m_dir.path());
        EXPECT_TRUE(folder);
        // The scan fills the tree from the disk as it is now; files written to the folder later
        // don't appear in it.
        EXPECT_TRUE(folder->scanDisk(true, true));
        return root;
    }

    // The trees hold paths into this folder. GoogleTest makes a new fixture for each test, so no
    // test sees another's files.
    testing::TempDir m_dir;
};

// Both trees alike: classes, display and directory names, paths and children, in order.
void expectSameTree(FileSet* expected, FileSet* actual)
{
    // A failed ASSERT returns from this call alone, and the calling test goes on. Callers that use
    // the loaded root afterwards need a check of their own.
    ASSERT_TRUE(actual);
    EXPECT_EQ(actual->getClass()->getClassName(), expected->getClass()->getClassName());
    EXPECT_EQ(actual->toString(), expected->toString());
    EXPECT_EQ(actual->getDirName(), expected->getDirName());
    EXPECT_EQ(actual->getPath(), expected->getPath());
    // The counts must agree before the loops below, which index both trees by the expected one's
    // count.
    ASSERT_EQ(actual->getFileCount(), expected->getFileCount()) << expected->getPath().str();
    ASSERT_EQ(actual->getFileSetCount(), expected->getFileSetCount()) << expected->getPath().str();
    for (int i = 0; i < expected->getFileCount(); ++i) {
        DataFile* want = expected->getFile(i);
        DataFile* got = actual->getFile(i);
        EXPECT_EQ(got->getClass()->getClassName(), want->getClass()->getClassName());
        EXPECT_EQ(got->toString(), want->toString());
        EXPECT_EQ(got->getPath(), want->getPath());
        // The parent must be the loaded folder itself; equal names and paths would not show a link
        // that leads elsewhere.
        EXPECT_EQ(got->getParent(), actual);
    }
    for (int i = 0; i < expected->getFileSetCount(); ++i) {
        EXPECT_EQ(actual->getFileSet(i)->getParent(), actual);
        expectSameTree(expected->getFileSet(i), actual->getFileSet(i));
    }
}

TEST_F(RootProjectFile, NewRootIsDollarSlashWithItsOwnType)
{
    registerRcsClasses(); // a second registration changes nothing
    auto root = make<RootProject>("any name", nullptr);
    // The given name is dropped: a root is called "$/" whatever the caller passes.
    EXPECT_EQ(root->toString(), "$/");
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getType()->getName(), "Visual C++ Files");
    EXPECT_EQ(root->getFileSetActions().get(), root->getType());
    EXPECT_EQ(root->getRootArchive(), nullptr);

    auto type = make<ProjectType>("Mine");
    auto typed = make<RootProject>("other", type);
    EXPECT_EQ(typed->toString(), "$/");
    EXPECT_EQ(typed->getType(), type.get());

    // Creation by name passes no constructor arguments, so the default type and the user name have
    // to be set up without them.
    auto byName = ref_cast<RootProject>(globalRuntime().createObject("RootProject"));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->getType()->getName(), "Visual C++ Files");
    EXPECT_TRUE(byName->getServer().isEmpty());
    EXPECT_EQ(byName->getUserName(), systemUserName()) << "the system's, asked on first use";
}

TEST_F(RootProjectFile, ScannedFolderMakesProjectsAndSourceFiles)
{
    auto root = scannedWorkspace();
    ASSERT_EQ(root->getFileSetCount(), 1);
    FileSet* folder = root->getFileSet(0);
    EXPECT_TRUE(dynamic_cast<Project*>(folder));
    EXPECT_EQ(folder->getPath(), m_dir.path());
    ASSERT_EQ(folder->getFileCount(), 2);
    // The class follows from the type's actions, not from the scan itself: a .c file becomes a
    // SourceFile, and each folder a Project.
    EXPECT_TRUE(dynamic_cast<SourceFile*>(folder->getFile(0)));
    EXPECT_EQ(folder->getFile(0)->getPath(), m_dir.path("main.c"));
    FileSet* lib = folder->findFileSet("lib");
    ASSERT_TRUE(lib);
    EXPECT_TRUE(dynamic_cast<Project*>(lib));
    EXPECT_TRUE(dynamic_cast<Project*>(lib->findFileSet("deep")));
}

TEST_F(RootProjectFile, SavedAndLoadedWorkspaceComesBackEqual)
{
    auto root = scannedWorkspace();
    // The cast relies on the scan making Projects, which the test above checks.
    static_cast<Project*>(root->getFileSet(0))->setDescription("the sources");
    root->setServer("server one", "alice", "");
    // Lies in the scanned folder but is written after the scan, so neither tree contains it.
    const String file = m_dir.path("workspace.olw");
    root->saveObject(file);

    Ref<DataObject> loaded = DataObject::loadObject(file, "RootProject");
    auto back = ref_cast<RootProject>(loaded);
    ASSERT_TRUE(back);
    expectSameTree(root.get(), back.get());
    EXPECT_EQ(back->getUserName(), "alice");
    EXPECT_EQ(back->getServer(), "server one");
    EXPECT_EQ(static_cast<Project*>(back->getFileSet(0))->getDescription(), "the sources");
    EXPECT_EQ(back->getType()->getName(), "Visual C++ Files");
    EXPECT_EQ(back->getFileSet(0)->getFileSetActions().get(), back->getType())
        << "the loaded tree creates through the root's new type";
    // No such file exists on disk. Its class shows that the loaded folder really reaches the
    // type's actions when it creates a child.
    Ref<DataFile> added = back->getFileSet(0)->getOrCreateDataFile("new.c");
    EXPECT_TRUE(ref_cast<SourceFile>(added));
}

TEST_F(RootProjectFile, PasswordNeverReachesTheFile)
{
    auto root = scannedWorkspace();
    root->setServer("srv", "alice", "pa55-w0rd-in-memory");
    const std::vector<std::uint8_t> bytes = save(root.get());
    EXPECT_FALSE(contains(bytes, "pa55-w0rd-in-memory"));
    // The control for the line above: strings are stored as plain bytes, so a stored password
    // would have been found.
    EXPECT_TRUE(contains(bytes, "alice"));
    EXPECT_EQ(root->getPassword(), "pa55-w0rd-in-memory") << "saving leaves the session's password";

    auto back = load(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->getPassword().isEmpty());
    EXPECT_EQ(back->getUserName(), "alice");
    EXPECT_EQ(back->getServer(), "srv");

    // A file of an older version holds the password in its place (after the user name): it is
    // read into memory and gone again from the next save.
    std::vector<std::uint8_t> older = bytes;
    // A string is stored as a four-byte little-endian length and then its bytes, here 5 and
    // "alice". The explicit count of 4 is needed because the length holds zero bytes, at which a
    // plain C string would end.
    const std::string user = std::string("\x05\0\0\0", 4) + "alice";
    auto userAt = std::search(older.begin(), older.end(), user.begin(), user.end());
    ASSERT_NE(userAt, older.end());
    // The offset just behind the user name, where the password's own length stands; it is 0 in a
    // new file. Offsets are used from here on because the insert below invalidates iterators.
    const auto passwordAt = static_cast<std::size_t>(userAt - older.begin()) + user.size();
    ASSERT_EQ(loadLE32(older.data() + passwordAt), 0u);
    const std::string old = "old-secret";
    // Turns the empty password into a stored one: the length goes from 0 to 10 and the ten bytes
    // of "old-secret" follow it.
    storeLE32(older.data() + passwordAt, static_cast<std::uint32_t>(old.size()));
    older.insert(older.begin() + static_cast<std::ptrdiff_t>(passwordAt + 4), old.begin(), old.end());
    // The root's record length sits right before its user name.
    const std::size_t lengthAt = passwordAt - user.size() - 4;
    storeLE32(older.data() + lengthAt,
              loadLE32(older.data() + lengthAt) + static_cast<std::uint32_t>(old.size()));

    auto fromOld = load(older);
    ASSERT_TRUE(fromOld);
    EXPECT_EQ(fromOld->getPassword(), "old-secret");
    expectSameTree(root.get(), fromOld.get());
    const String file = m_dir.path("resaved.olw");
    fromOld->saveObject(file);
    EXPECT_FALSE(contains(readFileBytes(file), old));
    EXPECT_EQ(fromOld->getPassword(), "old-secret");
}

TEST_F(RootProjectFile, TruncatedFilesFailWithTheArchiveError)
{
    auto root = scannedWorkspace();
    const std::vector<std::uint8_t> bytes = save(root.get());
    // Tries every proper prefix, from no bytes at all to all but the last one. Each must throw, so
    // a null answer or a partly loaded tree fails the test too.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(load(cut), ArchiveException) << n << " of " << bytes.size() << " bytes";
    }
    const String file = m_dir.writeBytes("cut.olw", {bytes.begin(), bytes.begin() + bytes.size() / 2});
    EXPECT_THROW(DataObject::loadObject(file, "RootProject"), ArchiveException);
}

TEST_F(RootProjectFile, RandomlyChangedFilesLoadOrFailWithTheArchiveError)
{
    auto root = scannedWorkspace();
    root->setServer("srv", "alice", "");
    const std::vector<std::uint8_t> bytes = save(root.get());
    // A fixed seed, so that a failing round comes up again with the same library and the same
    // bytes.
    std::mt19937 random(24);
    std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    std::uniform_int_distribution<int> changes(1, 4);
    int failed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> damaged = bytes;
        for (int i = changes(random); i > 0; --i)
            damaged[position(random)] = static_cast<std::uint8_t>(value(random));
        try {
            // Null and ArchiveException both count as a refusal, and a load that succeeds is fine
            // too, for instance when just a letter of a name changed. Any other exception leaves
            // the loop and fails the test.
            if (!load(damaged))
                ++failed;
        } catch (const ArchiveException&) {
            ++failed;
        }
    }
    // Shows that the damage had an effect; without a single refusal the rounds would prove
    // nothing.
    EXPECT_GT(failed, 0);
}

} // namespace
} // namespace olv::rcs
