// The popup menus of project folders and file links with source control off and on, their
// command states, icons and keys, and the commands of both handlers answered through the
// modal hooks: new, added and removed folders and links, cancelled dialogs, deletions that ask
// first, archive commands on a bound workspace, and names that must not become paths.
#include "rcs/ui/tests/ProjectUiSupport.h"
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/model/Events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace olv::rcs {
namespace {

using app::ActionContext;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ProjectActions;
using testing::ProjectFixture;
using testing::twoRevisionArchive;
using Lines = std::vector<std::string>;

// The menu's lines without the items of its "Tools" sub-menu, which the workspace builds.
Lines withoutTools(const Lines& lines)
{
    // Everything indented under the "Tools>" line is dropped and the line itself stays, so {"-",
    // "Tools>", "  X", "-"} comes back as {"-", "Tools>", "-"}.
    Lines out;
    bool inTools = false;
    for (const std::string& line : lines) {
        // rfind with position 0 is a prefix test. Deeper levels start with two spaces as well, so
        // nested sub-menus of "Tools" go too. Skipping here leaves inTools set for the next line.
        if (inTools && line.rfind("  ", 0) == 0)
            continue;
        // Set anew for each line that is kept, so the first line without indentation after
        // "Tools>" ends the skipping.
        inTools = line == "Tools>";
        out.push_back(line);
    }
    return out;
}

// Joins the parts in the order given and adds no indentation: a part used inside a sub-menu must
// bring its own leading spaces.
Lines join(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The top-level items that the file link menu and the folder menu share. The folder's "Archives"
// sub-menu repeats them indented, which is why they are spelled out again there.
const Lines kObjectItems = {"57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached",
                            "1100 Properties..."};

// Each test gets its own bound tree: root is the owning reference, while src and a are plain
// pointers into the tree and must not be used once their object may have left it.
class ProjectUiTest : public ::testing::Test, public ProjectFixture {
protected:
    void SetUp() override
    {
        // Comes first because it registers the classes and dialog templates. It does so once per
        // process; later calls only fetch the application again.
        testing::startUi();
        // Archives made before the tree, as a workspace opened over a server finds them: a.c
        // locked by the project's user, b.c unlocked, and one elsewhere in the tree.
        archives().writeArchive("src/RCS/a.c,v",
                                twoRevisionArchive("2003.05.01.10.00.00", "", "\n\tjim:1.2"));
        archives().writeArchive("src/RCS/b.c,v", twoRevisionArchive());
        // No link in src is bound to this one. It is the archive that the properties test moves
        // a.c to.
        archives().writeArchive("other/RCS/x.c,v", twoRevisionArchive());
        root = boundRoot();
        src = folder(root.get(), work().path("src"));
        a = link(src, "a.c");
    }
    // The switch set by this function outlives a fixture, and a test that turns it on does not
    // turn it off again, so it is put back here for the next test.
    void TearDown() override { setSourceControlEnabled(false); }

    Lines menuOf(ProjectActions& actions, Object* object, bool states = false)
    {
        // Built without a parent, unlike the contexts the command tests run with. The menu is
        // turned into text here, while context and menu are both still alive.
        ActionContext context = actions.context(object);
        const Ref<ui::Menu> menu = actions.actions->getPopupMenu(context);
        return withoutTools(workspace::testing::menuLines(menu.get(), states));
    }
    // Answers every message box with `answer`, keeping its text.
    void answerBoxes(ui::ScopedModalHooks& hooks, int answer)
    {
        // A second call replaces the hook and its answer, but boxes keeps growing. A test that
        // counts messages must clear it between steps.
        hooks->messageBox = [this, answer](const String& text, const String&, int) {
            boxes.push_back(text.str());
            return answer;
        };
    }
    // F_OK asks only whether the path is there, so this holds for directories as well as files.
    static bool exists(const String& path) { return ::access(path.c_str(), F_OK) == 0; }
    std::vector<std::string> childNames(FileSet* set)
    {
        // Folders come first, then files, each in list order, so comparing two results also
        // notices a changed order. The brackets make an empty name visible. Either list may be
        // null and is then skipped.
        std::vector<std::string> names;
        for (LinkedListObject* list : {set->getFileSets(), set->getFiles()})
            if (list)
                for (const Ref<Object>& child : *list)
                    names.push_back("[" + child->toString().str() + "]");
        return names;
    }

    Ref<RootProject> root;
    Project* src = nullptr;
    SourceFile* a = nullptr;
    std::vector<std::string> boxes;
};

class SourceControlMenus : public ProjectUiTest {};

TEST_F(SourceControlMenus, FileLinkMenuWithTheSwitchOffAndOn)
{
    // The constructor argument decides which menu is built, so both states can be compared side by
    // side without touching the global switch.
    ProjectActions off(false), on(true);
    const Lines fileAdministration = {"File Administration>", "  1520 New", "  1521 Delete",
                                      "  1302 Make Writable", "  1303 Make Read Only"};
    // This block is the same in both states. Neighbouring separators are expected as they stand;
    // the menu does not merge them.
    const Lines common = join({{"1300 Remove", "-"}, kObjectItems, {"-", "-", "Tools>", "-"}});
    EXPECT_EQ(menuOf(off, a), join({common, fileAdministration}));
    // Turning source control on only adds: the archive commands go in front of the common block,
    // and the rest extends the "File Administration" sub-menu. "Archive Administration" is nested
    // in that one, hence four spaces before its items.
    EXPECT_EQ(menuOf(on, a),
              join({{"1500 Get..", "1501 Check Out..", "1502 Check In...", "1504 Undo Check Out...",
                     "1516 Add Label...", "-", "1503 Synchronize", "-", "-"},
                    common,
                    fileAdministration,
                    {"  -", "  1522 Move Workfile to Project", "  Archive Administration>",
                     "    1806 View Revision", "    1519 View Diff", "    1505 View Archive",
                     "    1517 Set File Archive...", "    -", "    1802 Test Archive",
                     "    1518 Delete Archive", "    1523 Move Archive to Project"}}));
}

TEST_F(SourceControlMenus, FolderMenuWithTheSwitchOffAndOn)
{
    ProjectActions off(false), on(true);
    const Lines head =
        join({{"1604 New Folder...", "1602 Add Folder...", "1400 Remove Folder", "1608 Scan Folder Directory",
               "-", "1605 New File Link...", "1606 Add File Link...", "-"},
              kObjectItems,
              {"-", "Tools>"}});
    // Ids 1521, 1302 and 1303 are also in the file link menu, where they act on one file; here
    // their labels speak of files in the plural.
    const Lines directory = {"Directory Administration>", "  1613 Delete Directory", "  1521 Delete Files",
                             "  1302 Make Files Writable", "  1303 Make Files Read Only"};
    EXPECT_EQ(menuOf(off, src), join({head, directory}));
    // For a folder the archive commands sit in a sub-menu between head and directory instead of at
    // the top. "Archives Administration" has no indentation, so it is a top-level sub-menu and not
    // part of "Directory Administration".
    EXPECT_EQ(
        menuOf(on, src),
        join({head,
              {"Archives>", "  1500 Get...", "  1501 Check Out...", "  1502 Check In...",
               "  1504 Undo Check Out...", "  1516 Add Label...", "  -", "  1503 Synchronize",
               "  1611 Show Status View...", "  1612 Show Label View...", "  -", "  57634 Copy\t(Ctrl+C)",
               "  1101 View As Text", "  1102 View Detached", "  1100 Properties..."},
              directory,
              {"  -", "  1522 Move Workfiles to Folder", "  1600 Set Working Directory...",
               "Archives Administration>", "  1607 Add Archives...", "  1614 Set Archive Set...", "  -",
               "  1802 Test Archives", "  1603 Move Archives to Folder",
               "  1610 Create Archive Directories"}}));
}

TEST_F(SourceControlMenus, EnabledStatesFollowTheWorkFileAndTheHandlers)
{
    ProjectActions on(true);
    // A link in the folder with no work file behind it. The returned reference is a temporary, so
    // the plain pointer relies on src keeping the child.
    SourceFile* missing = dynamic_cast<SourceFile*>(src->getOrCreateDataFile("gone.c").get());
    ASSERT_TRUE(missing);
    struct Case {
        SourceFile* file;
        const char* item;
        bool enabled;
    };
    // With states asked for, a disabled item's line ends in " (off)" and an enabled one has no
    // ending.
    const Lines present = menuOf(on, a, true), absent = menuOf(on, missing, true);
    for (const Case& c : {Case{a, "  1520 New", false}, Case{a, "  1521 Delete", true},
                          Case{missing, "  1520 New", true}, Case{missing, "  1521 Delete", false},
                          // The user holds a.c's lock: every archive command is on.
                          Case{a, "1500 Get..", true}, Case{a, "1501 Check Out..", true},
                          Case{a, "1502 Check In...", true}, Case{a, "1503 Synchronize", true},
                          Case{a, "1504 Undo Check Out...", true}, Case{a, "1516 Add Label...", true},
                          Case{a, "    1806 View Revision", true}, Case{a, "    1519 View Diff", true},
                          Case{a, "    1518 Delete Archive", true}, Case{a, "1300 Remove", true}}) {
        const Lines& lines = c.file == a ? present : absent;
        // Contains compares whole lines, so both directions are checked: for gone.c, "  1521
        // Delete" is looked up as "  1521 Delete (off)", and an item expected to be on does not
        // match its disabled line.
        EXPECT_THAT(lines, Contains(std::string(c.item) + (c.enabled ? "" : " (off)"))) << c.item;
    }
    const Lines folderLines = menuOf(on, src, true);
    for (const char* item :
         {"  1500 Get...", "  1611 Show Status View...", "  1612 Show Label View...", "1604 New Folder...",
          "  1613 Delete Directory", "  1607 Add Archives...", "  1802 Test Archives"})
        EXPECT_THAT(folderLines, Contains(item));
}

TEST_F(SourceControlMenus, IconsShowReadOnlyAndLockedLinks)
{
    SourceFile* b = link(src, "b.c");
    ProjectActions on(true);
    // Binds the archive and resets the status before each question, so the answer after a chmod
    // cannot rest on the status from before it.
    auto icon = [&](SourceFile* file) {
        file->resolveArchive(false);
        file->setStatus(SourceFile::kUnknown);
        ActionContext context = on.context(file);
        return on.actions->getIconIndex(context, 0);
    };
    EXPECT_EQ(icon(a), kIconLockedLink);
    ::chmod(a->getPath().c_str(), 0444);
    // The read-only form of the locked icon is the next index, so the two icons must stay
    // neighbours in that order.
    EXPECT_EQ(icon(a), kIconLockedLink + 1);
    ::chmod(b->getPath().c_str(), 0444);
    EXPECT_EQ(icon(b), kIconReadOnlyLink);
    ::chmod(b->getPath().c_str(), 0644);
    // For a writable link without a lock the exact index is left open; it must only differ from
    // the read-only icon and stay below 65536.
    EXPECT_NE(icon(b), kIconReadOnlyLink);
    EXPECT_LT(icon(b), 65536);
}

TEST_F(SourceControlMenus, InsertOnAFolderAndDeleteOnALink)
{
    ProjectActions off(false);
    ui::ScopedModalHooks hooks;
    std::vector<std::string> dialogs;
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        dialogs.push_back(dialog.getTitle().str());
        dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    // Answers Yes to whatever the removal may ask, so a question cannot stop the Delete key below.
    answerBoxes(hooks, ui::IDYES);
    ui::KeyEvent insert(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_INSERT);
    ActionContext folderContext = off.context(src, root.get());
    off.actions->dispatchKeyEvent(folderContext, insert);
    // Insert on a folder starts the new folder command: exactly one dialog opens, and the hook
    // cancels it.
    EXPECT_THAT(dialogs, ElementsAre("Folder Properties"));

    ui::KeyEvent del(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_DELETE);
    // The parent is the folder that the link is to be taken out of. After the key the link is
    // looked up by name, not through a, which may no longer be valid.
    ActionContext linkContext = off.context(a, src);
    const std::uint8_t flags = off.actions->dispatchKeyEvent(linkContext, del);
    EXPECT_TRUE(flags & ActionContext::REMOVED);
    EXPECT_EQ(src->findDataFile("a.c"), nullptr);
    EXPECT_TRUE(exists(work().path("src/a.c"))) << "Remove only takes the link out of the folder";
}

class SourceControlCommands : public ProjectUiTest {};

TEST_F(SourceControlCommands, CancelledNewFolderAndLinkLeaveTheTreeAsItWas)
{
    ProjectActions on(true);
    const std::vector<std::string> before = childNames(src);
    ui::ScopedModalHooks hooks;
    hooks->dialog = [](ui::DialogLayout& dialog) {
        dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    };
    for (int id : {kCmdNewProjectFolder, kCmdNewFileLink}) {
        const std::uint8_t flags = on.run(src, id, root.get());
        EXPECT_FALSE(flags & ActionContext::CHILDREN_CHANGED) << id;
        EXPECT_EQ(childNames(src), before) << id;
    }
    // With no dialog template to build, the log says so and nothing is added.
    globalModuleRegistry().unregisterModule(globalCodeModule());
    hooks->dialog = [](ui::DialogLayout&) {
        ADD_FAILURE() << "no dialog may be shown";
    };
    // The properties command needs a file link, the other two a folder, so the target changes with
    // the id.
    for (int id : {kCmdNewProjectFolder, kCmdNewFileLink, workspace::kCmdFileProperties})
        on.run(id == workspace::kCmdFileProperties ? static_cast<Object*>(a) : src, id, root.get());
    // Must be undone here: startUi registers the module only once per process, so later tests
    // would find no dialog templates. Nothing between the two calls may return early, which is why
    // no ASSERT stands there.
    globalModuleRegistry().registerModule(globalCodeModule());
    EXPECT_EQ(childNames(src), before);
    std::vector<std::string> log;
    for (const Ref<app::LogItem>& item : on.actions->getLog()->getItems())
        log.push_back(item->toString().str());
    EXPECT_THAT(log, Contains(HasSubstr("DlgProject cannot be shown")));
    EXPECT_THAT(log, Contains(HasSubstr("DlgSourceFile cannot be shown")));
}

TEST_F(SourceControlCommands, NewFolderAndLinkTakeWhatTheDialogsHold)
{
    ProjectActions off(false);
    ui::ScopedModalHooks hooks;
    // One hook serves both commands and tells the dialogs apart by class. The proposed name is
    // checked before it is overwritten.
    hooks->dialog = [](ui::DialogLayout& dialog) {
        if (dynamic_cast<DlgProject*>(&dialog)) {
            EXPECT_EQ(dialog.getText(DlgProject::ITEM_NAME), "New Folder");
            dialog.setText(DlgProject::ITEM_NAME, "lib");
        } else {
            EXPECT_EQ(dialog.getText(DlgSourceFile::ITEM_NAME), "New File");
            dialog.setText(DlgSourceFile::ITEM_NAME, "b.c");
        }
        dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    EXPECT_TRUE(off.run(src, kCmdNewProjectFolder, root.get()) & ActionContext::CHILDREN_CHANGED);
    EXPECT_TRUE(off.run(src, kCmdNewFileLink, root.get()) & ActionContext::CHILDREN_CHANGED);
    auto* lib = dynamic_cast<Project*>(src->findFileSet("lib"));
    ASSERT_TRUE(lib);
    // The new folder's path comes from its parent's path and the name typed in.
    EXPECT_EQ(lib->getPath(), work().path("src/lib"));
    auto* b = dynamic_cast<SourceFile*>(src->findDataFile("b.c"));
    ASSERT_TRUE(b);
    // The new link has no work file yet: "New" makes it from the display name.
    EXPECT_TRUE(b->getFileName().isEmpty());
    EXPECT_TRUE(off.run(b, kCmdNewWorkFile, src) & ActionContext::HANDLED);
    EXPECT_EQ(b->getFileName(), "b.c");
    EXPECT_TRUE(exists(work().path("src/b.c")));
}

TEST_F(SourceControlCommands, NewWorkFileTakesOnlyAPlainNameAndNeverEmptiesAFile)
{
    ProjectActions off(false);
    ui::ScopedModalHooks hooks;
    answerBoxes(hooks, ui::IDOK);
    struct Case {
        const char* name;
        bool made;
    };
    // A name with a slash and the two dot names are refused. From src, "../escape.c" would land in
    // escape.c one level up, and "sub/x.c" would need a directory src/sub; both places are checked
    // after the loop.
    for (const Case& c : {Case{"made.c", true}, Case{"../escape.c", false}, Case{"sub/x.c", false},
                          Case{"..", false}, Case{".", false}}) {
        // Only the display name is set, so the command has to derive the file name from it.
        auto link = make<SourceFile>();
        link->setName(c.name);
        src->addDataFile(link);
        boxes.clear();
        off.run(link.get(), kCmdNewWorkFile, src);
        EXPECT_EQ(boxes.empty(), c.made) << c.name;
        if (!c.made) {
            EXPECT_THAT(boxes, ElementsAre(HasSubstr("is not a file name"))) << c.name;
        }
        // Leaves the folder as the next case expects it. The local reference keeps the link alive
        // until the end of the round.
        src->removeDataFile(link.get());
    }
    EXPECT_TRUE(exists(work().path("src/made.c")));
    EXPECT_FALSE(exists(work().path("escape.c")));
    EXPECT_FALSE(exists(work().path("src/sub")));
    // A link whose work file is there: "New" is disabled and the file keeps its text.
    EXPECT_EQ(off.run(a, kCmdNewWorkFile, src) & ActionContext::HANDLED, 0);
    EXPECT_EQ(work().read("src/a.c"), String("work text of a.c\n"));
}

TEST_F(SourceControlCommands, AddFileLinkOfANameTheFolderHoldsOnlyTells)
{
    ProjectActions off(false);
    ui::ScopedModalHooks hooks;
    answerBoxes(hooks, ui::IDOK);
    const String other = work().write("other/a.c", "elsewhere\n");
    const String c = work().write("other/c.c", "c\n");
    // The hook captures this by reference, so assigning to it later changes which file the dialog
    // picks next.
    String answer = other;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return answer;
    };
    // The clash is found by name alone: other/a.c is a different file from src/a.c, yet the folder
    // already holds an a.c.
    EXPECT_EQ(off.run(src, kCmdAddFileLink, root.get()) & ActionContext::CHILDREN_CHANGED, 0);
    EXPECT_THAT(boxes, ElementsAre(other.str() + " already in the src"));
    answer = c;
    EXPECT_TRUE(off.run(src, kCmdAddFileLink, root.get()) & ActionContext::CHILDREN_CHANGED);
    auto* link = dynamic_cast<SourceFile*>(src->findDataFile("c.c"));
    ASSERT_TRUE(link);
    // A link may point outside its folder's directory; it keeps the path that was picked.
    EXPECT_EQ(link->getPath(), c);
}

TEST_F(SourceControlCommands, DeleteArchiveAndDeleteDirectoryAskNamingWhatGoes)
{
    ProjectActions on(true);
    a->refreshStatus();
    // Stops the test here if the link is not bound, as there would be no archive to ask about.
    ASSERT_TRUE(a->getArchive());
    ui::ScopedModalHooks hooks;
    answerBoxes(hooks, ui::IDNO);
    on.run(a, kCmdDeleteArchive, src);
    ASSERT_EQ(boxes.size(), 1u);
    // The question names the archive without its ",v" ending, while the file on disk has it.
    EXPECT_THAT(boxes[0], HasSubstr(archives().path("src/RCS/a.c").str()));
    EXPECT_THAT(boxes[0], HasSubstr("with its 2 revisions"));
    EXPECT_THAT(boxes[0], HasSubstr("whole history"));
    EXPECT_TRUE(archives().exists("src/RCS/a.c,v"));
    EXPECT_TRUE(a->getArchive());

    // The same command again, now confirmed. The earlier text stays in boxes, so a failure prints
    // both questions.
    answerBoxes(hooks, ui::IDYES);
    EXPECT_TRUE(on.run(a, kCmdDeleteArchive, src) & ActionContext::HANDLED)
        << ::testing::PrintToString(boxes);
    EXPECT_FALSE(archives().exists("src/RCS/a.c,v"));
    // The link must let go of the archive too, not just the file disappear.
    EXPECT_EQ(a->getArchive(), nullptr);

    boxes.clear();
    answerBoxes(hooks, ui::IDNO);
    on.run(src, kCmdDeleteDirectory, root.get());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr(work().path("src").str()));
    EXPECT_THAT(boxes[0], HasSubstr("of the folder src"));
    EXPECT_THAT(boxes[0], HasSubstr("holds 1 files"));
    EXPECT_TRUE(exists(work().path("src/a.c")));
}

TEST_F(SourceControlCommands, ViewDiffAndPropertiesOfABoundLink)
{
    // Turns on the switch itself in addition to the handlers' own argument; TearDown turns it off
    // again.
    setSourceControlEnabled(true);
    // The same text as the archive's newest revision, so the comparison has nothing to show and
    // answers with a message box.
    work().write("src/a.c", "one\ntwo\n");
    ProjectActions on(true);
    ui::ScopedModalHooks hooks;
    answerBoxes(hooks, ui::IDOK);
    a->refreshStatus();
    on.run(a, kCmdViewDiff, src);
    EXPECT_THAT(boxes, ElementsAre("File has not changed"));

    // Properties: the link takes a new display name and its archive path.
    const String shown = a->getArchivePath();
    // Archive paths are given from the root of the archive folder, with a leading slash and
    // without ",v".
    EXPECT_EQ(shown, "/src/RCS/a.c");
    hooks->dialog = [&](ui::DialogLayout& dialog) {
        EXPECT_EQ(dialog.getText(DlgSourceFile::ITEM_ARCHIVE), shown);
        dialog.setText(DlgSourceFile::ITEM_NAME, "alpha.c");
        dialog.setText(DlgSourceFile::ITEM_ARCHIVE, "/other/RCS/x.c");
        dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    on.run(a, workspace::kCmdFileProperties, src);
    EXPECT_EQ(a->getName(), "alpha.c");
    // Display name and file name are separate: renaming the link leaves the work file's name
    // alone.
    EXPECT_EQ(a->getFileName(), "a.c");
    ASSERT_TRUE(a->getArchive());
    EXPECT_EQ(a->getArchive()->getRelativePath(), "/other/RCS/x.c");
}

} // namespace
} // namespace olv::rcs
