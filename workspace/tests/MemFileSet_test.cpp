/*
 * Tests trees whose files are slices of byte arrays in memory. A file starts without data and can
 * be read once setData has given it a stream and, if wanted, an offset and a length. The folders
 * list nothing from disk, and attempts to make a file writable have no effect. The last test moves
 * such a file to a real directory, which copies its bytes.
 */
#include "workspace/FileSetType.h"
#include "workspace/MemFileSet.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace olv::workspace {
namespace {

class MemTrees : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerWorkspaceClasses();
        root = make<RootMemFileSet>("Zip Decompressed", nullptr);
    }
    Ref<RootMemFileSet> root;
};

TEST_F(MemTrees, FilesReadTheirBytesInPlace)
{
    auto bytes = make<ByteArrayStream>();
    bytes->write("hello world", 11);
    Ref<DataFile> file = root->getOrCreateDataFile("greeting.txt");
    // The cast relies on this root creating MemDataFile nodes for the names it is asked for.
    auto* memory = static_cast<MemDataFile*>(file.get());
    EXPECT_FALSE(file->exists());
    EXPECT_EQ(file->getSize(), 0);
    EXPECT_FALSE(file->openInputStream());

    // Offset 6 and length 5 pick bytes 6 to 10 of the eleven, which spell world.
    memory->setData(bytes, 6, 5);
    EXPECT_TRUE(file->exists());
    EXPECT_EQ(file->getSize(), 5);
    // Opens the file twice, because each stream must start at the beginning. With a shared
    // position the second read would come back empty.
    for (int i = 0; i < 2; ++i) {
        Ref<InputStream> in = file->openInputStream();
        ASSERT_TRUE(in);
        EXPECT_EQ(in->available(), 5);
        const auto got = readAll(*in);
        EXPECT_EQ(std::string(got.begin(), got.end()), "world");
    }
    // 6 + 6 = 12 runs past the eleven bytes, so the range is refused.
    EXPECT_THROW(memory->setData(bytes, 6, 6), IndexOutOfBoundsException);
    file->setStatus(3);
    file->refreshStatus();
    EXPECT_EQ(file->getStatus(), 3);
    EXPECT_TRUE(file->isReadOnly());
    file->makeWritable();
    EXPECT_TRUE(file->isReadOnly());
    Ref<IFileInfo> info = file->getFileInfo();
    EXPECT_EQ(info->getSize(), 5);
    EXPECT_EQ(info->getAttributes(), kAttrReadOnly);
    EXPECT_FALSE(info->getLastModified());
}

TEST_F(MemTrees, FoldersAreReadOnlyAndDoNotListAnything)
{
    Ref<FileSet> sub = root->getOrCreateFileSet("sub");
    EXPECT_TRUE(sub->isReadOnly());
    sub->loadChildren();
    sub->scanDisk(true, true);
    EXPECT_EQ(sub->getFileCount(), 0);
    root->getOrCreateDataFile("a");
    // Unlike getOrCreateDataFile, creating through the storage does not hand back the file that is
    // already there.
    EXPECT_EQ(root->getFileSetActions()->createDataFile("a", root.get()), nullptr);
    EXPECT_NE(root->getFileSetActions()->createDataFile("A", root.get()), nullptr) << "another name on Linux";
    EXPECT_EQ(RootMemFileSet::getGlobal()->toString(), "Memory");
    EXPECT_FALSE(make<RootMemFileSet>()->getFileSetActions());
}

TEST_F(MemTrees, AMemoryFileMovedToDiskIsCopiedAndStays)
{
    testing::TempDir dir;
    auto disk = make<RootFileSet>(dir.path(), make<DirFileSetType>());
    Ref<DataFile> file = root->getOrCreateDataFile("entry.bin");
    // Without an offset and a length the file covers the whole stream, here three bytes.
    static_cast<MemDataFile*>(file.get())->setData(make<ByteArrayStream>(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(disk->moveDataFile(file.get())) << "the copy succeeded";
    EXPECT_EQ(file->getParent(), root.get()) << "the memory file stays";
    EXPECT_EQ(dir.read("entry.bin"), std::string("\x01\x02\x03", 3));
}

} // namespace
} // namespace olv::workspace
