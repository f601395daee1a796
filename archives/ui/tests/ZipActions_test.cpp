// The ZIP actions on a registry of their own: "compress" through a scripted save dialog,
// kept against a later folder action of the same name, and "decompress" of archive files.
#include "archives/ArchivesClasses.h"
#include "archives/ObjectZip.h"
#include "archives/ZipFileSet.h"
#include "archives/ui/ZipActions.h"
#include "archives/ui/tests/SaveDialogTest.h"

#include "binformats/BinformatsClasses.h"
#include "workspace/FileSetType.h"
#include "workspace/MemFileSet.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Values.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace olv::archives {
namespace {

// A folder action that writes nothing, registered after ZIP's under its name.
struct EmptyWriter : Extends<EmptyWriter, CodeObject, app::IFileSetAction> {
    static constexpr const char* s_className = "EmptyWriter";
    String getName() override { return "compress"; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    int canPerform(app::ActionContext&) override { return 1; }
    int perform(app::ActionContext&) override
    {
        // Counts the calls, so that a test can show that the other "compress" was the one that
        // ran.
        ++runs;
        return 0;
    }
    int runs = 0;
};

class ZipActions : public testing::SaveDialogTest {
protected:
    void SetUp() override
    {
        // A file one folder down lets a test tell an archive of the whole tree from one of the top
        // folder's files alone.
        dir.write("f/sub/inner.txt", "inner");
        SaveDialogTest::SetUp();
        registry = make<app::ActionRegistryImpl>(dir.path("cache"));
        // ZIP's actions go in before a test body runs, so a writer that a test registers is the
        // later one of its name.
        registerZipActions(registry.get());
    }

    Ref<app::ActionRegistryImpl> registry;
};

TEST_F(ZipActions, CompressWritesTheFolderAndKeepsItsNameAgainstALaterWriter)
{
    auto empty = make<EmptyWriter>();
    registry->registerFileSetAction(empty.get());
    app::ActionContext context(root.get(), nullptr);
    // EmptyWriter would answer 1 as well, so this does not tell which action is found; its run
    // count, checked below, does.
    EXPECT_EQ(registry->canPerform("compress", context), 1);
    registry->performAction("compress", context);
    EXPECT_EQ(proposed, dir.path("f.zip"));
    EXPECT_FALSE(globalFileSystem().exists(dir.path("f.zip"))) << "cancelled";

    // With "Recursive" set: one dialog, one archive of the whole tree.
    chosen = dir.path("chosen.zip");
    int dialogs = 0;
    // Counts the dialogs: asking once for the folder and again for "sub" would make 2.
    hooks->fileDialog = [&](ui::FileDialog&) {
        ++dialogs;
        return chosen;
    };
    context.recurse = 1;
    registry->performAction("compress", context);
    EXPECT_EQ(dialogs, 1);
    // Covers both runs above: the cancelled one must not fall through to the later writer either.
    EXPECT_EQ(empty->runs, 0);
    // Reads the archive back from the file's bytes, so the check does not rest on what the action
    // returned.
    auto zip = ref_cast<ObjectZip>([&] {
        ParserZip parser;
        parser.setSource(make<MemoryInputStream>(readFileBytes(chosen)).get());
        return parser.parse("chosen.zip");
    }());
    ASSERT_TRUE(zip);
    // Paths in the archive start at the compressed folder: "f/sub/inner.txt" on disk is
    // "/sub/inner.txt" here.
    EXPECT_TRUE(zip->getRootFileSet()->findDataFileByPath("/sub/inner.txt"));

    // On a file "compress" does nothing.
    app::ActionContext onFile(root->findDataFile("notes.txt"), nullptr);
    EXPECT_EQ(registry->performAction("compress", onFile)->toString(), "-1");
}

TEST_F(ZipActions, DecompressTakesArchiveFilesOnly)
{
    chosen = dir.path("a.zip");
    app::ActionContext onFolder(root.get(), nullptr);
    registry->performAction("compress", onFolder);
    ParserZip parser;
    parser.setSource(make<MemoryInputStream>(readFileBytes(chosen)).get());
    auto zip = ref_cast<ObjectZip>(parser.parse("a.zip"));
    workspace::DataFile* entry = zip->getRootFileSet()->findDataFile("notes.txt");

    app::ActionContext onEntry(entry, nullptr);
    EXPECT_EQ(registry->canPerform("decompress", onEntry), 1);
    // Decompressing one entry twice must give two separate files in one shared folder, not the
    // first file again.
    auto first = ref_cast<workspace::MemDataFile>(registry->performAction("decompress", onEntry));
    auto second = ref_cast<workspace::MemDataFile>(registry->performAction("decompress", onEntry));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getParent(), second->getParent());
    EXPECT_EQ(first->getParent()->getDirName(), "Zip Decompressed");
    EXPECT_EQ(readAll(*first->openInputStream()), (std::vector<std::uint8_t>{'n', 'o', 't', 'e', 's'}));

    app::ActionContext onDisk(root->findDataFile("notes.txt"), nullptr);
    // The file on disk has the same name as the entry but is refused, so the name is not what
    // decides.
    EXPECT_EQ(registry->canPerform("decompress", onDisk), 0);

    // A second registration adds nothing.
    registerZipActions(registry.get());
    // Counted by name over the whole registry: an action entered twice would give 2.
    int decompress = 0;
    for (const Ref<app::IObjectAction>& action : registry->getAllActions())
        decompress += action->getName() == "decompress";
    EXPECT_EQ(decompress, 1);
}

} // namespace
} // namespace olv::archives
