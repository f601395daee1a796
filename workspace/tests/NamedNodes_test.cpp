/*
 * Tests files and folders that carry a directory and a display name of their own, so that they can
 * sit in a tree folder without lying below it on disk. The first tests cover how a path is split,
 * how display names sort and clash, and what is saved. Two more look at the storage a root has
 * after loading and at a file outside the project that is renamed into it.
 */
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace olv::workspace {
namespace {

class NamedNodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerWorkspaceClasses();
    }
    // Each call writes to a fresh archive, so the bytes of two objects can be compared or loaded
    // independently.
    template <class T>
    std::vector<std::uint8_t> save(T* object)
    {
        Archive ar("named");
        ar.writeObject(object);
        return ar.takeBytes();
    }
};

TEST_F(NamedNodesTest, FilesSplitTheirPathAndKeepTheirOwnDirectory)
{
    auto main = make<NamedDataFile>("/src/Main.java");
    EXPECT_EQ(main->getFileName(), "Main.java");
    EXPECT_EQ(main->getOwnPath(), "/src");
    EXPECT_EQ(main->getName(), "Main.java");
    auto parent = make<FileSet>("/src");
    parent->addDataFile(main);
    EXPECT_EQ(main->getDirectory(), "/src");
    EXPECT_EQ(main->getOwnPath(), "/src") << "kept when added";
    // The same path as at construction now has another effect, because the file has a parent that
    // supplies the directory.
    main->setPath("/src/Main.java");
    EXPECT_EQ(main->getOwnPath(), "") << "cleared when set while attached";

    // The slashes after the scheme do not split the path: a bare host stays whole as the directory
    // and leaves the file name empty. With a path behind the host, the split is at the last slash.
    auto host = make<NamedDataFile>("http://host");
    EXPECT_EQ(host->getFileName(), "");
    EXPECT_EQ(host->getOwnPath(), "http://host");
    auto page = make<NamedDataFile>("http://host/dir/page.html");
    EXPECT_EQ(page->getFileName(), "page.html");
    EXPECT_EQ(page->getOwnPath(), "http://host/dir");

    auto lib = make<NamedFileSet>("/srv/project/lib");
    EXPECT_EQ(lib->getDirName(), "lib");
    EXPECT_EQ(lib->getName(), "lib");
    EXPECT_EQ(lib->getOwnPath(), "/srv/project");
    auto elsewhere = make<FileSet>("/other");
    elsewhere->addFileSet(lib);
    // The folder's own directory wins over the parent's, so the path does not become /other/lib.
    EXPECT_EQ(lib->getPath(), "/srv/project/lib");
}

TEST_F(NamedNodesTest, DisplayNamesSortAndIgnoreCaseChanges)
{
    auto parent = make<FileSet>("p");
    auto src = make<NamedFileSet>("Src");
    auto tools = make<NamedFileSet>("Tools");
    parent->addFileSet(src);
    parent->addFileSet(tools);
    // A new display name that differs only in case is dropped, and the old spelling stays.
    src->setName("SRC");
    EXPECT_EQ(src->getName(), "Src");
    src->setName("Zeta");
    // Zeta sorts after Tools, so the renamed folder has moved from index 0 to index 1.
    EXPECT_EQ(parent->getFileSet(1), src.get());
    // Display names clash without regard to case, so tools is refused next to Tools.
    EXPECT_THROW(src->setName("tools"), IllegalArgumentException);
}

TEST_F(NamedNodesTest, RecordsWriteOnlyWhatDiffers)
{
    // Without a directory or a separate display name, this file has nothing to save beyond its
    // file name.
    auto plain = make<NamedDataFile>("Main.java");
    auto named = make<NamedDataFile>("/x/Main.java");
    named->setName("Main");
    const auto plainBytes = save(plain.get());
    const auto namedBytes = save(named.get());
    EXPECT_EQ(plainBytes.back(), 0) << "flags byte 0 and no strings";

    Archive in("named", namedBytes);
    auto back = ref_cast<NamedDataFile>(in.readObject("NamedDataFile"));
    // The display name, the directory and the file name come back as three separate values.
    EXPECT_EQ(back->getName(), "Main");
    EXPECT_EQ(back->getOwnPath(), "/x");
    EXPECT_EQ(back->getFileName(), "Main.java");

    Archive in2("plain", plainBytes);
    EXPECT_EQ(ref_cast<NamedDataFile>(in2.readObject())->getName(), "Main.java");
}

TEST_F(NamedNodesTest, RootsComeBackWithTheirDefaultStorage)
{
    auto root = make<RootFileSet>("/srv/project", make<DirFileSetType>());
    EXPECT_EQ(root->getPath(), "/srv/project");
    EXPECT_EQ(root->getBaseDirectory(), "");
    const auto bytes = save(root.get());
    Archive in("root", bytes);
    auto back = ref_cast<RootFileSet>(in.readObject());
    auto type = back->getFileSetActions();
    ASSERT_TRUE(type);
    // The storage given to the root is not restored. The two checks together show that the loaded
    // one is a FileSetType but not the kind that lists directories.
    EXPECT_FALSE(objectAs<DirFileSetType>(type.get())) << "a plain type: no listing from disk";
    EXPECT_TRUE(objectAs<FileSetType>(type.get()));

    // This root is never given a storage, yet it has one of the named kind after loading.
    auto namedRoot = make<RootNamedFileSet>();
    Archive out("nr");
    out.writeObject(namedRoot.get());
    auto nrBytes = out.takeBytes();
    Archive in2("nr", nrBytes);
    auto nr = ref_cast<RootNamedFileSet>(in2.readObject());
    EXPECT_TRUE(objectAs<NamedFileSetType>(nr->getFileSetActions().get()));
}

TEST_F(NamedNodesTest, NamedTypesPointAtPlacesAndRenameIntoTheParent)
{
    testing::TempDir dir;
    dir.write("elsewhere/Util.java", "class Util {}");
    dir.mkdir("project");
    auto root = make<RootNamedFileSet>();
    root->setDirName(dir.path("project"));
    // The full path lies outside the root's directory. The node keeps pointing there instead of
    // being placed below project.
    Ref<DataFile> util = root->getOrCreateDataFile(dir.path("elsewhere/Util.java"));
    ASSERT_TRUE(util);
    EXPECT_EQ(util->getPath(), dir.path("elsewhere/Util.java"));
    EXPECT_TRUE(util->exists());
    auto* named = static_cast<NamedDataFile*>(util.get());
    // Setting the display name leaves the file on disk alone. The next call takes its target from
    // that name, so the order matters: elsewhere/Util.java becomes project/Tools.java.
    named->setName("Tools.java");
    named->renameToName();
    EXPECT_TRUE(std::filesystem::exists(dir.path("project/Tools.java").str()));
    EXPECT_EQ(util->getPath(), dir.path("project/Tools.java"));
}

} // namespace
} // namespace olv::workspace
