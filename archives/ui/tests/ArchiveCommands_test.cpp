// The "gzip" and "tar" runs through a scripted save dialog: what it proposes, a cancel that
// writes nothing, and a choice that is written.
#include "archives/ObjectTar.h"
#include "archives/ui/ArchiveCommands.h"
#include "archives/ui/tests/SaveDialogTest.h"

#include "platform/runtime/FileSystem.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

namespace olv::archives {
namespace {

class ArchiveCommands : public testing::SaveDialogTest {};

TEST_F(ArchiveCommands, GzipProposesThePathWithGzAndWritesTheChoice)
{
    workspace::DataFile* file = root->findDataFile("notes.txt");
    EXPECT_FALSE(compressFile(file));
    EXPECT_EQ(proposed, dir.path("f/notes.txt.gz"));
    EXPECT_FALSE(globalFileSystem().exists(dir.path("f/notes.txt.gz")));

    chosen = dir.path("chosen.gz");
    EXPECT_TRUE(compressFile(file));
    EXPECT_TRUE(globalFileSystem().exists(chosen));
}

TEST_F(ArchiveCommands, TarProposesThePathWithTarAndWritesTheChoice)
{
    EXPECT_FALSE(compressFileSet(root.get()));
    EXPECT_EQ(proposed, dir.path("f.tar"));
    EXPECT_FALSE(globalFileSystem().exists(dir.path("f.tar")));

    chosen = dir.path("chosen.tar");
    EXPECT_TRUE(compressFileSet(root.get()));
    EXPECT_EQ(globalFileSystem().getFileInfo(chosen)->getSize(), 4 * 512)
        << "a header, a data block and the two end blocks";
}

} // namespace
} // namespace olv::archives
