// The popup menus of the workspace tree's nodes, item by item, with the states that decide
// them: read-only sets, text and binary files, named folders, the lists, collections, and the
// tool items that exist only with their actions.
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "app/actions/ui/ObjectActions.h"
#include "workspace/DataFileCollection.h"
#include "workspace/FileLists.h"
#include "workspace/NamedNodes.h"
#include "workspace/RootFileSets.h"

#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace olv::workspace::testing {
namespace {

using Lines = std::vector<std::string>;

// Menus are compared as text: the command id, then the label with its tab and shortcut, or "-" for
// a separator. The list ends with a separator because the Tools submenu follows it.
const Lines kObjectItems = {"57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached",
                            "1100 Properties...", "-"};

// The parts are copied in the order given, so the shared lists stay as they are and one expected
// menu can be built from several of them.
Lines join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every file collected.
class AllFiles : public Extends<AllFiles, DataFileCollection> {
public:
    // The runtime name differs from the C++ name, so a lookup by name has to use this one.
    static constexpr const char* s_className = "AllFilesCollection";
    AllFiles() = default;
    explicit AllFiles(FileSet* root) : Extends(root, true) {}
    // With no file left out, only the folder given decides whether the collection is full or
    // empty.
    bool includeFile(DataFile*) override { return true; }
};

// Two trees cover the same folder on disk, one with the ordinary type and one with the read-only
// type, so a difference between their menus comes from the type and not from the files.
class FileSetMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        actions = make<app::ObjectActions>();
        registerFileSetObjectUI(actions.get());
        dir.write("code.cpp", "int main() {}\n");
        // The tests expect this file to be treated as binary and code.cpp as text.
        dir.write("data.bin", "\x01\x02");
        dir.write("sub/inner.txt", "x");
        root = make<RootFileSet>(dir.path(), make<FileSetType>());
        // Both scans must come after the writes, as the tests look the files up in the trees.
        root->scanDisk(true, true);
        lockedRoot = make<RootFileSet>(dir.path(), make<ReadOnlyDiskType>());
        lockedRoot->scanDisk(true, true);
    }
    Lines menuOf(Object* object, bool states = false)
    {
        app::ActionContext context(object, actions.get());
        Ref<ui::Menu> menu = actions->getPopupMenu(context);
        // Whoever supplies a menu must also mark the context as handled. A null menu is allowed
        // without that and is expected to give an empty list of lines, as for the empty
        // collection.
        EXPECT_TRUE(context.isHandled() || !menu);
        return menuLines(menu.get(), states);
    }
    int stateOf(Object* object, int id)
    {
        app::ActionContext context(object, actions.get());
        // A command's state is asked for by its id written as text.
        return context.getCommandState(String::valueOf(id));
    }

    olv::testing::TempDir dir;
    Ref<app::ObjectActions> actions;
    Ref<RootFileSet> root;
    Ref<RootFileSet> lockedRoot;
};

// Items that change the file, so the menu of a file in a read-only set starts without them.
const Lines kWritableFileHead = {"1301 Delete", "1302 Make Writable", "1303 Make Read Only", "-"};
// Lines of a submenu are indented by two spaces under its title, which ends with ">".
const Lines kTextTools = {"Tools>", "  1000 Format...",     "  1001 Save Parse File",
                          "  -",    "  1006 Clean",         "  1007 View With Notepad",
                          "  -",    "  1011 Create Gzip..."};
// Without Format, Clean and Notepad the middle group is empty, yet both its separators stay, so
// two of them follow each other.
const Lines kBinaryTools = {"Tools>", "  1001 Save Parse File", "  -", "  -", "  1011 Create Gzip..."};
// The ids for making files writable or read-only are the same as for a single file; only the
// labels speak of files in the plural.
const Lines kFolderHead = {"1408 New Directory...",    "1407 New File ...",         "1409 Delete Directory",
                           "1302 Make Files Writable", "1303 Make Files Read Only", "-"};
// The tools of a folder when no build action is present. Unlike a text file's tools they have no
// Clean, which comes to folders only with a build action.
const Lines kFolderTools = {"Tools>",
                            "  1000 Format...",
                            "  1001 Save Parse File",
                            "  -",
                            "  57636 Find...\tCtrl+F",
                            "  -",
                            "  1009 Compress...",
                            "  1014 Backup...",
                            "  1012 Create Tar..."};

TEST_F(FileSetMenus, PopupsPerNodeKind)
{
    auto named = make<RootNamedFileSet>();
    // The folder is named and points at a path on disk; its menu has its own head with the Add and
    // Scan items.
    auto project = make<NamedFileSet>(dir.path("sub"));
    named->addFileSet(project);
    // Despite its name this collection holds sub/inner.txt and is the "FullCollection" case below.
    // The empty one is `none`, made over a folder with no files.
    auto emptyCollection = make<AllFiles>(root->findFileSet("sub"));
    auto emptyRoot = make<RootFileSet>(dir.mkdir("nothing"), make<FileSetType>());
    auto none = make<AllFiles>(emptyRoot.get());

    struct Case {
        const char* name;
        Object* node;
        Lines menu;
    };
    // A read-only set loses the head of the menu but keeps Properties and the tools. The full
    // collection has the same menu as its text file, and the modified list has Save All but
    // neither Properties nor tools.
    const Case cases[] = {
        {"TextFile", root->findDataFile("code.cpp"), join({kWritableFileHead, kObjectItems, kTextTools})},
        {"BinaryFile", root->findDataFile("data.bin"), join({kWritableFileHead, kObjectItems, kBinaryTools})},
        {"FileOfReadOnlySet", lockedRoot->findDataFile("code.cpp"), join({kObjectItems, kTextTools})},
        {"Folder", root.get(), join({kFolderHead, kObjectItems, kFolderTools})},
        {"ReadOnlyFolder", lockedRoot.get(), join({kObjectItems, kFolderTools})},
        {"NamedFolder", project.get(),
         join({{"1408 New Folder...", "1410 Add Folder...", "1411 Add Files...", "1412 Scan Folder Directory",
                "-", "1407 New File ...", "1409 Delete Folder Directory", "1302 Make Files Writable",
                "1303 Make Files Read Only", "-"},
               kObjectItems,
               kFolderTools})},
        {"ModifiedList",
         actions->getModifiedFiles(),
         {"57613 Save All", "-", "57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached"}},
        {"FullCollection", emptyCollection.get(), join({kWritableFileHead, kObjectItems, kTextTools})},
        {"EmptyCollection", none.get(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menuOf(c.node), c.menu);
    }
}

TEST_F(FileSetMenus, StatesOfTheCommands)
{
    DataFile* text = root->findDataFile("code.cpp");
    DataFile* binary = root->findDataFile("data.bin");
    struct Case {
        const char* name;
        Object* node;
        int id;
        int state;
    };
    // State 1 goes with an item the user can choose. Format on a binary file gives 3, and a
    // command that the list's menu does not offer gives 0.
    const Case cases[] = {
        {"FormatOfText", text, kCmdFormat, 1},
        {"FormatOfBinary", binary, kCmdFormat, 3},
        {"DeleteFile", binary, kCmdDeleteFile, 1},
        {"PropertiesOfFile", text, kCmdFileProperties, 1},
        {"FolderWritable", root.get(), kCmdMakeWritable, 1},
        {"FolderFind", root.get(), kCmdFind, 1},
        {"FolderNewFile", root.get(), kCmdNewFile, 1},
        {"ListSaveAll", actions->getModifiedFiles(), kCmdSaveAll, 1},
        {"ListOther", actions->getModifiedFiles(), kCmdNewFile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stateOf(c.node, c.id), c.state);
    }
    // The menu carries the states.
    app::ActionContext context(text, actions.get());
    // The states asked for one by one above must agree with those of the built menu: both items
    // have state 1 and must be enabled.
    Ref<ui::Menu> menu = actions->getPopupMenu(context);
    EXPECT_TRUE(ui::MenuHelper::findItem(menu.get(), kCmdDeleteFile)->isEnabled());
    EXPECT_TRUE(ui::MenuHelper::findItem(menu.get(), kCmdFormat)->isEnabled());
    app::ActionContext binaryContext(binary, actions.get());
    // The item is not merely disabled for a binary file: the lookup finds nothing, in line with
    // state 3 above.
    EXPECT_FALSE(ui::MenuHelper::findItem(actions->getPopupMenu(binaryContext).get(), kCmdFormat));
}

TEST_F(FileSetMenus, BuildItemsOnlyWithABuildAction)
{
    // "run" alone adds nothing to a folder's tools.
    auto run = make<StubAction>("run");
    // Actions are added to the test's own registry after the handlers, so the menu has to look for
    // them each time it is built.
    actions->addAction(run.get());
    EXPECT_EQ(menuOf(root.get()), join({kFolderHead, kObjectItems, kFolderTools}));

    auto build = make<StubAction>("build");
    actions->addAction(build.get());
    // Besides Build and Run, the build action brings Clean and Go to a folder, and Find moves into
    // the same group.
    const Lines withBuild = {"Tools>",
                             "  1000 Format...",
                             "  1001 Save Parse File",
                             "  -",
                             "  1002 Build",
                             "  1005 Run",
                             "  1006 Clean",
                             "  1050 Go\tF5",
                             "  57636 Find...\tCtrl+F",
                             "  -",
                             "  1009 Compress...",
                             "  1014 Backup...",
                             "  1012 Create Tar..."};
    EXPECT_EQ(menuOf(root.get()), join({kFolderHead, kObjectItems, withBuild}));

    // A file shows Build and Run by their own states; Go only with a listener for 1050.
    const Lines fileTools = {
        "Tools>",     "  1000 Format...", "  1001 Save Parse File",   "  -", "  1002 Build",
        "  1005 Run", "  1006 Clean",     "  1007 View With Notepad", "  -", "  1011 Create Gzip..."};
    // A text file already had Clean, so it gains just Build and Run.
    EXPECT_EQ(menuOf(root->findDataFile("code.cpp")), join({kWritableFileHead, kObjectItems, fileTools}));

    // The tool command runs the action by its name.
    app::ActionContext context(root.get(), actions.get());
    EXPECT_TRUE(actions->doCommand(context, kCmdBuild) & app::ActionContext::HANDLED);
    // The menus were built several times before this, so a count of one also shows that building a
    // menu does not run the action.
    EXPECT_EQ(build->calls, 1);
    // An id without an action name is left alone.
    app::ActionContext other(root.get(), actions.get());
    // The context is new, so nothing handled by the build command can be mistaken for an answer to
    // this id.
    EXPECT_FALSE(actions->doCommand(other, 4242) & app::ActionContext::HANDLED);
}

TEST_F(FileSetMenus, ArchiveConversionItemsOnlyWithTheirActions)
{
    DataFile* file = root->findDataFile("data.bin");
    const Lines withoutThem = join({kWritableFileHead, kObjectItems, kBinaryTools});
    // Checked before the actions exist, so the new items below can only come from adding them.
    EXPECT_EQ(menuOf(file), withoutThem);

    auto toStg = make<StubAction>("convertToStgArchive");
    auto toRcs = make<StubAction>("convertToRcsArchive");
    actions->addAction(toStg.get());
    actions->addAction(toRcs.get());
    Lines withThem = withoutThem;
    // The two items follow Create Gzip at the end of the tools, in the order of their ids.
    withThem.insert(withThem.end(), {"  1015 Convert to Compound Archive", "  1016 Convert to RCS Archive"});
    EXPECT_EQ(menuOf(file), withThem);

    // Each command is paired with the action it must run. The second action's count is still one
    // after both commands, so the first command did not run it.
    for (const auto& [id, action] :
         {std::pair{kCmdConvertToStgArchive, toStg}, std::pair{kCmdConvertToRcsArchive, toRcs}}) {
        app::ActionContext context(file, actions.get());
        EXPECT_TRUE(actions->doCommand(context, id) & app::ActionContext::HANDLED);
        EXPECT_EQ(action->calls, 1);
    }
}

TEST_F(FileSetMenus, FormatAsJavaOnlyWithItsAction)
{
    DataFile* file = root->findDataFile("data.bin");
    auto format = make<StubAction>("formatJava");
    actions->addAction(format.get());
    // The new item stands before Create Gzip in the last group, although its id is higher, and the
    // separators of the empty group stay.
    const Lines withIt = {"Tools>", "  1001 Save Parse File", "  -", "  -", "  1017 Format as Java",
                          "  1011 Create Gzip..."};
    EXPECT_EQ(menuOf(file), join({kWritableFileHead, kObjectItems, withIt}));
    // The command runs the action; an answer other than a written file opens nothing.
    app::ActionContext context(file, actions.get());
    // The command counts as handled because its action ran, whatever that action answered.
    EXPECT_TRUE(actions->doCommand(context, kCmdFormatJava) & app::ActionContext::HANDLED);
    EXPECT_EQ(format->calls, 1);
}

} // namespace
} // namespace olv::workspace::testing
