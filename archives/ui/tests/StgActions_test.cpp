// The commands of an open compound file and the compound-file actions, run as the program
// runs them: through the popup handler and the action registry, with the save dialog and
// message boxes answered by the test.
#include "archives/ViewerStg.h"
#include "archives/tests/GzipTarFixtures.h"
#include "archives/tests/StgTestFiles.h"
#include "archives/ui/StgActions.h"
#include "archives/ui/StgObjectUI.h"

#include "app/actions/tests/ActionTestSupport.h"
#include "app/actions/ui/ObjectActions.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Values.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace olv::archives {
namespace {

using app::ActionContext;
using olv::testing::TempDir;
using testing::Bytes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives compound files through two routes: popup commands go through ObjectActions with a command
// id, while "initNew" and "backup" go through the action registry by name. Modal hooks stand in
// for the user: `chosen` answers the save dialog and `answer` the message boxes, while `proposed`
// and `asked` record what was put to them. Both kinds of context write to one project log, which
// the tests read for failures. Results are mostly checked by opening the written file again, not
// by trusting the object in memory.
class StgActions : public testing::ArchivesTest {
protected:
    void SetUp() override
    {
        ArchivesTest::SetUp();
        ui::testing::app();
        registerStgViewer(registry.get());
        registerStgObjectUI(actions.get());
        // The hooks read `chosen` and `answer` when they are called, so a test can change them
        // between two commands. Leaving `chosen` unset acts as a cancelled dialog.
        hooks->fileDialog = [this](ui::FileDialog& d) {
            proposed = d.getFile();
            return chosen;
        };
        hooks->messageBox = [this](const String& text, const String&, int) {
            asked.push_back(text.str());
            return answer;
        };
    }

    // A compound file with two streams, one of them in a storage.
    String makeStg(const char* name)
    {
        const String path = dir.path(name);
        // The only reference ends with this function, so callers open the path anew. The two
        // streams differ in size and pattern seed, so a mix-up between them would show.
        Ref<ObjectStg> stg = createStgFile(path);
        stg->setWritable(true);
        testing::writeStream(testing::rootOf(stg), "first", testing::pattern(700, 1));
        Ref<workspace::FileSet> folder = testing::rootOf(stg)->getOrCreateFileSet("Inner");
        testing::writeStream(folder.get(), "second", testing::pattern(90, 2));
        return path;
    }

    // Opens the file the way the structure view does, from an input stream, in contrast to
    // testing::openStg, which takes a flag for writing. The cast picks which of the stream's
    // interfaces the viewer gets.
    Ref<ObjectStg> viewed(const String& path)
    {
        auto file = make<FileInputStream>(path);
        ViewerStg viewer;
        viewer.setSource(static_cast<IByteArray*>(file.get()));
        return ref_cast<ObjectStg>(viewer.parse(path));
    }

    // Runs a command of the object's popup, as the viewers do.
    ActionContext command(Object* object, int id)
    {
        // The context is returned by value so that the caller can ask it whether the command was
        // handled.
        ActionContext context(object, actions.get());
        context.logWriter = &writer;
        actions->doCommand(context, id);
        return context;
    }

    // For actions run through the registry, which need no ObjectActions; the log writer is set so
    // that their errors reach logLines().
    ActionContext context(Object* object)
    {
        ActionContext c(object, nullptr);
        c.logWriter = &writer;
        return c;
    }

    std::vector<std::string> logLines() const { return app::testing::logLines(*log); }

    // The order of these members matters: `registry` is initialised with a path from `dir`, and
    // `writer` with the pointer held by `log`, so each must come after what it uses.
    TempDir dir;
    Ref<app::ActionRegistryImpl> registry = make<app::ActionRegistryImpl>(dir.path("cache"));
    Ref<app::ObjectActions> actions = make<app::ObjectActions>();
    Ref<app::ProjectLog> log = make<app::ProjectLog>();
    app::LogWriter writer{log.get()};
    ui::ScopedModalHooks hooks;
    String proposed, chosen;
    std::vector<std::string> asked;
    // No is the default, so a test must ask for a file to be replaced.
    int answer = ui::IDNO;
};

TEST_F(StgActions, ThePopupOffersSaveAsAndEnableCompression)
{
    Ref<ObjectStg> stg = viewed(makeStg("a.stg"));
    ActionContext c(stg.get(), actions.get());
    Ref<ui::Menu> menu = actions->getPopupMenu(c);
    ASSERT_TRUE(menu);
    std::vector<std::string> captions;
    for (int i = 0; i < menu->getItemCount(); ++i)
        captions.push_back(ui::MenuHelper::getItem(menu.get(), i)->getLabel().str());
    // An exact match: an added, missing or reordered command fails here.
    EXPECT_THAT(captions, ElementsAre("Save As ...", "Enable Compression"));
}

TEST_F(StgActions, EnableCompressionMarksTheFileOnDisk)
{
    const String path = makeStg("a.stg");
    // In the compound file header, byte 26 is the low byte of the major version. It is 3 in an
    // ordinary file with 512-byte sectors, and the command changes it to 9 to mark the file as
    // compressed.
    ASSERT_EQ(readFileBytes(path)[26], 3);
    // The structure view reads the file without writing it; the command still reaches the disk.
    Ref<ObjectStg> stg = viewed(path);
    EXPECT_TRUE(command(stg.get(), kStgEnableCompressionCommand).isHandled());
    EXPECT_EQ(readFileBytes(path)[26], 9);
    EXPECT_TRUE(logLines().empty()) << ::testing::PrintToString(logLines());
    // Streams written before stay plain.
    EXPECT_EQ(testing::readStream(testing::rootOf(testing::openStg(path, false))->findDataFile("first")),
              testing::pattern(700, 1));
}

TEST_F(StgActions, SaveAsWritesACopyWithItsChangesAndSavesInPlaceOnItsOwnPath)
{
    const String path = makeStg("a.stg");
    // The dialog proposes the file's own name; cancelling writes nothing.
    EXPECT_TRUE(command(viewed(path).get(), kStgSaveAsCommand).isHandled());
    EXPECT_EQ(proposed, path);
    // This object stays open through both saves below, so the copy has to come from its current
    // state and not from the bytes on disk.
    Ref<ObjectStg> stg = testing::openStg(path, true);
    // A change not yet on disk goes into the copy.
    testing::writeStream(testing::rootOf(stg), "added", testing::pattern(5000, 3));
    // The target already exists with other content, which the copy must replace completely to open
    // as a compound file.
    dir.write("copy.stg", "old bytes");
    chosen = dir.path("copy.stg");
    EXPECT_TRUE(command(stg.get(), kStgSaveAsCommand).isHandled());
    Ref<ObjectStg> copy = testing::openStg(chosen, false);
    ASSERT_TRUE(copy);
    // A stream's line in listTree is its name, a blank and its size.
    EXPECT_THAT(testing::listTree(testing::rootOf(copy)), Contains("added 5000"));
    EXPECT_EQ(testing::readStream(testing::rootOf(copy)->findDataFile("added")), testing::pattern(5000, 3));

    chosen = path;
    command(stg.get(), kStgSaveAsCommand);
    // The test's reference is dropped first, so the check opens the file from disk with no object
    // of this test still holding the change.
    stg = nullptr;
    EXPECT_EQ(testing::readStream(testing::rootOf(testing::openStg(path, false))->findDataFile("added")),
              testing::pattern(5000, 3));

    // Missing parent folders are not created: the save fails, the log names the target, and the
    // disk stays as it was.
    chosen = dir.path("no/such/folder/x.stg");
    command(testing::openStg(path, false).get(), kStgSaveAsCommand);
    EXPECT_THAT(logLines(), Contains(HasSubstr("Error : " + chosen.str() + " not written: ")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("no").str()));
}

TEST_F(StgActions, InitNewAsksBeforeItReplacesAFileThatHoldsSomething)
{
    auto folder = testing::diskRoot(dir.path("w"));
    dir.write("w/kept.doc", "a letter");
    dir.write("w/empty.xls", "");
    dir.write("w/notes.txt", "not a compound kind");
    // Loaded after the writes, so that the three files are in the listing.
    folder->loadChildren();
    auto* doc = folder->findDataFile("kept.doc");
    ASSERT_TRUE(doc);
    ActionContext onTxt = context(folder->findDataFile("notes.txt"));
    EXPECT_EQ(registry->canPerform("initNew", onTxt), 0);

    answer = ui::IDNO;
    ActionContext onDoc = context(doc);
    EXPECT_FALSE(registry->performAction("initNew", onDoc));
    // Exactly one question, and it names the file. Answering No gives a null result and leaves the
    // bytes alone.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_THAT(asked[0], HasSubstr("kept.doc"));
    EXPECT_EQ(dir.read("w/kept.doc"), "a letter");

    answer = ui::IDYES;
    // The returned object is a temporary released at the end of this statement, so the next line
    // opens the file afresh.
    EXPECT_TRUE(ref_cast<ObjectStg>(registry->performAction("initNew", onDoc)));
    EXPECT_TRUE(testing::openStg(dir.path("w/kept.doc"), false));

    // An empty file is made a compound file without a question.
    asked.clear();
    ActionContext onXls = context(folder->findDataFile("empty.xls"));
    Ref<ObjectStg> made = ref_cast<ObjectStg>(registry->performAction("initNew", onXls));
    ASSERT_TRUE(made);
    // `answer` is still Yes here, so the result alone would not reveal a question; the empty list
    // does.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(made->getEntryName(0), "Root Entry");
}

TEST_F(StgActions, BackupKeepsTheFolderTreeAndNamesWhatItLeavesOut)
{
    dir.write("src/a.txt", "top a");
    dir.write("src/one/a.txt", "a in one");
    dir.write("src/one/two/b.txt", "deep b");
    dir.write("src/two/a.txt", "a in two");
    // 40 letters and ".txt" make 44 characters, while a compound file entry name holds at most 31.
    dir.write("src/two/" + std::string(40, 'n') + ".txt", "too long a name");
    auto src = testing::diskRoot(dir.path("src"));
    chosen = dir.path("out.stg");
    ActionContext c = context(src.get());
    EXPECT_NE(registry->canPerform("backup", c), 0);
    registry->performAction("backup", c);
    // The proposal is the folder's path with ".stg" added, even though the test then picks another
    // name.
    EXPECT_EQ(proposed, dir.path("src") + ".stg");

    Ref<ObjectStg> backup = testing::openStg(chosen, false);
    ASSERT_TRUE(backup);
    EXPECT_TRUE(backup->isCompressed());
    std::vector<std::string> names;
    // Only the name is kept: a line such as "added 5000" becomes "added", and a line without a
    // blank stays whole.
    for (const std::string& line : testing::listTree(testing::rootOf(backup)))
        names.push_back(line.substr(0, line.find(' ')));
    // The three files called a.txt stay apart because each keeps its own storage; only the
    // overlong name is absent.
    EXPECT_THAT(names,
                ElementsAre("one/", "one/two/", "one/two/b.txt", "one/a.txt", "two/", "two/a.txt", "a.txt"));
    EXPECT_EQ(testing::readStream(testing::rootOf(backup)->findFileSet("two")->findDataFile("a.txt")),
              testing::Bytes({'a', ' ', 'i', 'n', ' ', 't', 'w', 'o'}));
    // One unusable name does not stop the backup: it is logged by name, and a closing error line
    // gives the count, here 1.
    const std::vector<std::string> lines = logLines();
    EXPECT_THAT(lines, Contains(HasSubstr(std::string(40, 'n') + ".txt left out: Name too long")));
    EXPECT_THAT(lines,
                Contains(HasSubstr("Error : backup " + chosen.str() + ": 1 files or folders left out")));

    // A file form that does nothing, and a path that cannot be written.
    ActionContext onFile = context(src->findDataFile("a.txt"));
    Ref<Integer> nothing = ref_cast<Integer>(registry->performAction("backup", onFile));
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->intValue(), -1);
    chosen = dir.path("missing/out.stg");
    ActionContext again = context(src.get());
    registry->performAction("backup", again);
    // The log still holds the lines of the first backup, but the new target's path in the text
    // keeps them from matching.
    EXPECT_THAT(logLines(), Contains(HasSubstr("Error : " + chosen.str() + " not written: ")));
}

} // namespace
} // namespace olv::archives
