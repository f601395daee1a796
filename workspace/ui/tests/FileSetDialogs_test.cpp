// The properties dialogs of folders and files and the folder-or-file picker, on a real
// temporary folder and answered through the modal hooks: what each dialog shows, what it
// refuses before it closes (with its message, the node and the disk unchanged) and what the
// commands apply once it closes.
#include "workspace/ui/DlgBrowseFileSet.h"
#include "workspace/ui/FileSetDialogs.h"
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/FileSetTreeViewer.h"
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "app/actions/ui/ObjectActions.h"
#include "workspace/FileLists.h"
#include "workspace/NamedNodes.h"
#include "workspace/NodeNames.h"
#include "workspace/RootFileSets.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <sys/stat.h>

#include <filesystem>

namespace olv::workspace::testing {
namespace {

using app::ActionContext;
using ::testing::ElementsAre;

// Every entry below the folder, one relative path a line.
std::set<std::string> listing(const String& root)
{
    // Paths are relative to the root and kept in a sorted set, so two listings compare equal
    // whatever order the disk gives. Folders are listed too, but contents are not, so a changed
    // text needs its own check.
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.str()))
        out.insert(std::filesystem::relative(entry.path(), root.str()).string());
    return out;
}

// Each test gets its own temporary folder and a tree scanned from it. Tests open a dialog directly
// through show() or by the properties command through rename(); both answer it from hooks->dialog,
// while the message box hook collects refusals in `messages`.
class FileSetDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        useProgramResources();
        FileSetTreeViewer::registerClass();
        actions = make<app::ObjectActions>();
        registerFileSetObjectUI(actions.get());
        // These six bytes, five letters and a newline, are the size the file dialog test expects.
        dir.write("a.txt", "alpha\n");
        dir.write("b.txt", "beta\n");
        dir.write("sub/inner.c", "int x;\n");
        // The empty folder serves both as the sibling name that a rename of "sub" runs into and as
        // the folder picked by Browse.
        dir.mkdir("other");
        root = make<RootFileSet>(dir.path(), make<FileSetType>());
        // The scan has to follow the writes above. What a test writes later is on disk only, until
        // that test scans again.
        root->scanDisk(true, true);
        // Answering OK at once keeps a refusal from waiting for a user. Texts pile up over the
        // whole test, so a test that checks several cases clears the list before each.
        hooks->messageBox = [this](const String& text, const String&, int) {
            messages.push_back(text.str());
            return ui::IDOK;
        };
    }

    // Shows the dialog; `act` works on it, a screenshot is saved when named, and OK is pressed
    // when `ok`. Answers doModal's result.
    template <class D>
    int show(D& dialog, const std::function<void(D&)>& act, bool ok, const char* screen = nullptr)
    {
        // The lambda refers to this call's own arguments, so it is only good for the doModal
        // below; a later dialog needs a hook of its own.
        hooks->dialog = [&](ui::DialogLayout& shown) {
            // The cast is to a reference, so a dialog of another type throws here instead of being
            // worked on as the wrong one.
            auto& d = dynamic_cast<D&>(shown);
            if (act)
                act(d);
            if (screen)
                ui::testing::screenshot(d.dialog(), screen);
            // `act` may already have closed the dialog with a button, and then OK is not pressed a
            // second time.
            if (ok && d.isShown())
                d.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        // The hook runs inside this call. The tests read 1 as closed by an accepted OK and 2 as
        // left without one, which is also the result when OK was refused.
        return dialog.doModal();
    }

    // Runs the properties command on the node with `name` typed into the name field.
    std::uint8_t rename(Object* node, const std::string& name)
    {
        // The name is captured by value because the hook stays installed after this method
        // returns. Item 3 is the name field in the folder dialogs and the file dialogs alike. OK
        // is pressed once, so a refused name ends the command with nothing applied.
        hooks->dialog = [name](ui::DialogLayout& dialog) {
            dialog.setText(3, String(name));
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        // The answer is a set of flags of ActionContext, to be tested with & and not compared as a
        // whole.
        ActionContext context(node, actions.get());
        return actions->doCommand(context, kCmdFileProperties);
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the tree,
    // the actions and the hooks that work on it.
    olv::testing::TempDir dir;
    ui::ScopedModalHooks hooks;
    Ref<app::ObjectActions> actions;
    Ref<RootFileSet> root;
    std::vector<std::string> messages;
};

TEST_F(FileSetDialogs, FolderDialogShowsNameAndDisabledPath)
{
    FileSet* sub = root->findFileSet("sub");
    auto dialog = make<DlgFileSet>();
    // setObject alone fills the dialog's fields, before anything is on screen; the lambda below
    // then checks that the same values reached the controls.
    dialog->setObject(sub);
    EXPECT_EQ(dialog->name, "sub");
    EXPECT_EQ(dialog->path, dir.path("sub"));
    EXPECT_EQ(show<DlgFileSet>(
                  *dialog,
                  [&](DlgFileSet& d) {
                      ui::JFormContainer* form = d.getContainer();
                      EXPECT_EQ(d.getTitle(), "Directory Properties");
                      // Six items are numbered 0 to 5, so this guards the lookups of item 5 below.
                      // A failed ASSERT leaves only the lambda, not the test.
                      ASSERT_EQ(form->getItemCount(), 6);
                      EXPECT_EQ(d.getText(2), "Name");
                      EXPECT_EQ(d.getText(3), "sub");
                      EXPECT_EQ(d.getText(4), "Path");
                      EXPECT_EQ(d.getText(5), dir.path("sub"));
                      // The path is a read-only line edit, not a plain label, so the cast must
                      // give a widget.
                      EXPECT_TRUE(qobject_cast<QLineEdit*>(form->getItemWidget(5))->isReadOnly());
                      EXPECT_EQ(form->getFocusItem(), 3);
                      // The name field to the right of its label, the path below it.
                      EXPECT_GT(form->getItemBounds(3).x, form->getItemBounds(2).x);
                      // Equal x puts both fields in one column, and the greater y puts the path
                      // under the name.
                      EXPECT_EQ(form->getItemBounds(5).x, form->getItemBounds(3).x);
                      EXPECT_GT(form->getItemBounds(5).y, form->getItemBounds(3).y);
                  },
                  false, "dlg-directory-properties"),
              2);
    // Cancel changes nothing.
    EXPECT_TRUE(root->findFileSet("sub"));
}

TEST_F(FileSetDialogs, FileDialogIsTemplate156WithWhatTheDiskSays)
{
    // Mode 0444 takes the write bit from everyone, which the dialog has to report as read-only.
    ASSERT_EQ(::chmod(dir.path("a.txt").c_str(), 0444), 0);
    // SetUp scanned the file while it was still writable, so the tree must be read again before
    // the node is looked up.
    root->scanDisk(true, true);
    DataFile* file = root->findDataFile("a.txt");
    auto dialog = make<DlgDataFile>();
    dialog->setObject(file);
    EXPECT_EQ(dialog->name, "a.txt");
    // For a file the path is the folder it lies in, without the file's own name, unlike the folder
    // dialog, where it ends with the folder itself.
    EXPECT_EQ(dialog->path, dir.path());
    EXPECT_EQ(dialog->size, 6);
    EXPECT_TRUE(dialog->readOnly);
    EXPECT_FALSE(dialog->hidden);
    EXPECT_FALSE(dialog->archive);
    // The date is dereferenced in the lambda below, so a missing one has to stop the test here.
    ASSERT_TRUE(dialog->modified);
    EXPECT_EQ(show<DlgDataFile>(
                  *dialog,
                  [&](DlgDataFile& d) {
                      ui::JFormContainer* form = d.getContainer();
                      EXPECT_EQ(d.getTitle(), "File Properties");
                      ASSERT_EQ(form->getItemCount(), 16);
                      EXPECT_EQ(d.getText(3), "a.txt");
                      EXPECT_EQ(d.getText(5), dir.path());
                      // The text is compared with the dialog's own date, as the time of the write
                      // differs from run to run.
                      EXPECT_EQ(d.getText(7), dialog->modified->toString());
                      EXPECT_EQ(d.getText(11), "6");
                      EXPECT_TRUE(d.getBoolean(13));
                      EXPECT_FALSE(d.getBoolean(14));
                      EXPECT_FALSE(d.getBoolean(15));
                      // The boxes show, they do not change anything.
                      for (int box : {13, 14, 15})
                          EXPECT_FALSE(form->getItemWidget(box)->isEnabled()) << box;
                      EXPECT_TRUE(qobject_cast<QLineEdit*>(form->getItemWidget(5))->isReadOnly());
                      EXPECT_FALSE(qobject_cast<QLineEdit*>(form->getItemWidget(3))->isReadOnly());
                      // A user cannot click the disabled box, so the test clears it from code and
                      // lets OK be pressed. The mode read back below shows that the box is not
                      // applied to the file.
                      d.setBoolean(13, false);
                  },
                  true, "dlg-file-properties"),
              1);
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("a.txt").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions alone.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(FileSetDialogs, FileWithoutInformationKeepsThePlaceholders)
{
    // The node belongs to no folder and was never scanned, so there is no size or date to show.
    auto detached = make<DataFile>("nowhere.txt");
    auto dialog = make<DlgDataFile>();
    dialog->setObject(detached.get());
    EXPECT_FALSE(dialog->modified);
    // -1 stands for an unknown size, which keeps it apart from an empty file's 0. The size field
    // then shows the template's word, not the number.
    EXPECT_EQ(dialog->size, -1);
    show<DlgDataFile>(
        *dialog,
        [](DlgDataFile& d) {
            EXPECT_EQ(d.getText(7), "Last Modified Date");
            EXPECT_EQ(d.getText(9), "Created Date");
            EXPECT_EQ(d.getText(11), "Size");
            EXPECT_FALSE(d.getBoolean(13));
        },
        false);
    // The variant with no data exchange keeps every text of the template.
    auto named = make<DlgNamedDataFile>();
    // The variant counts as a folder dialog in the runtime's class tree, though it shows the file
    // template with its 16 items.
    EXPECT_TRUE(named->getClass()->isKindOf("DlgFileSet"));
    show<DlgNamedDataFile>(
        *named,
        [](DlgNamedDataFile& d) {
            EXPECT_EQ(d.getTitle(), "File Properties");
            EXPECT_EQ(d.getContainer()->getItemCount(), 16);
            EXPECT_EQ(d.getText(3), "");
            EXPECT_EQ(d.getText(7), "Last Modified Date");
        },
        true);
}

// Each refused case must give exactly one message and leave the node's name and the disk listing
// as they were. The cases share one file, which works only because none of them renames it.
TEST_F(FileSetDialogs, RefusedNamesKeepTheDialogOpenAndTheNodeUnchanged)
{
    struct Case {
        const char* label;
        std::string name;
        std::string message;
    };
    // The duplicate messages end with the folder's path, which is new in each run, so they are put
    // together here.
    const std::string folder = dir.path().str();
    // The "nul" case passes its length of 3, since a plain literal would end at the zero byte and
    // give the valid name "x". The long name has 256 bytes, one over the limit.
    const Case cases[] = {
        {"empty", "", "Enter a name."},
        {"slash", "x/y.txt", "A name cannot contain '/'."},
        {"nul", std::string("x\0y", 3), "A name cannot contain '/'."},
        {"dot", ".", "A name cannot be \".\" or \"..\"."},
        {"dotdot", "..", "A name cannot be \".\" or \"..\"."},
        {"too long", std::string(256, 'n'), "A name cannot be longer than 255 bytes."},
        {"sibling", "b.txt", "A file named \"b.txt\" already exists in " + folder},
    };
    DataFile* file = root->findDataFile("a.txt");
    const auto before = listing(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        // A refused rename must not tell the caller that children changed, so only that flag is
        // tested.
        EXPECT_FALSE(rename(file, c.name) & ActionContext::CHILDREN_CHANGED);
        EXPECT_THAT(messages, ElementsAre(c.message));
        EXPECT_EQ(file->getFileName(), "a.txt");
        EXPECT_EQ(listing(dir.path()), before);
    }
    // The longest name a file system takes is fine.
    messages.clear();
    // 255 bytes is exactly the limit. This rename goes through, so "a.txt" is gone from here on
    // and the cases above have to run first.
    rename(file, std::string(255, 'n'));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(globalFileSystem().exists(dir.path(std::string(255, 'n'))));

    // Folders: a sibling folder's name, and an entry on disk the tree does not show.
    FileSet* sub = root->findFileSet("sub");
    // Written after the scan, so the tree has no node for it and only a look at the disk can find
    // the clash. It is a file, yet it blocks a folder's name all the same.
    dir.write("stray", "");
    for (const auto& [name, message] : {std::pair<std::string, std::string>{
                                            "other", "A folder named \"other\" already exists in " + folder},
                                        {"stray", "A folder named \"stray\" already exists in " + folder}}) {
        messages.clear();
        rename(sub, name);
        EXPECT_THAT(messages, ElementsAre(message));
        EXPECT_EQ(sub->getDirName(), "sub");
    }
    // The refused rename must not have replaced the file or removed it.
    EXPECT_EQ(dir.read("stray"), "");
}

TEST_F(FileSetDialogs, RenameOnDiskKeepsUnsavedEdits)
{
    DataFile* file = root->findDataFile("a.txt");
    auto text = make<ObjectString>("edited");
    // The edit is held under the node itself, not under a path, which is what lets it survive the
    // new name.
    actions->getModifiedFiles()->add(Ref<Object>(file), text);
    rename(file, "renamed.txt");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(file->getFileName(), "renamed.txt");
    // The old text is on disk under the new name: renaming moves the file and does not save the
    // edit.
    EXPECT_EQ(dir.read("renamed.txt"), "alpha\n");
    EXPECT_FALSE(globalFileSystem().exists(dir.path("a.txt")));
    // Comparing pointers shows that the very same text object is still held, not a copy.
    EXPECT_EQ(actions->getModifiedFiles()->getTextData(file), text.get());

    // A folder rename moves the directory; a refused one on disk keeps the old name.
    rename(root->findFileSet("sub"), "moved");
    // The lookup by the new name shows that the tree followed the disk. The renames below need
    // this node, so a null one stops the test.
    ASSERT_TRUE(root->findFileSet("moved"));
    EXPECT_EQ(dir.read("moved/inner.c"), "int x;\n");
    // Renaming an entry needs write permission on the folder that holds it, so taking that from
    // the parent makes the disk refuse the next rename.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    // A privileged user may write in spite of the mode, and then the rename can succeed. The
    // outcome is checked only when access() says that writing is denied.
    const bool privileged = ::access(dir.path().c_str(), W_OK) == 0;
    messages.clear();
    rename(root->findFileSet("moved"), "blocked");
    ::chmod(dir.path().c_str(), 0755);
    // The mode was put back first, so the folder is writable again whether or not these checks
    // hold.
    if (!privileged) {
        EXPECT_TRUE(root->findFileSet("moved"));
        EXPECT_EQ(messages.size(), 1u);
    }
}

TEST_F(FileSetDialogs, NamedFolderBrowseRestoresTheHeldNameAndChecksThePath)
{
    auto named = make<RootNamedFileSet>();
    auto project = make<NamedFileSet>(dir.path("sub"));
    // The folder is added to a parent of its own, apart from the scanned tree in `root`.
    named->addFileSet(project);
    auto dialog = make<DlgNamedFileSet>();
    dialog->setObject(project.get());
    // This stands in for the system's folder dialog: it checks that browsing starts at the
    // folder's present path and answers "other".
    hooks->dirDialog = [&](const String& start) {
        EXPECT_EQ(start, dir.path("sub"));
        return dir.path("other");
    };
    EXPECT_EQ(show<DlgNamedFileSet>(
                  *dialog,
                  [&](DlgNamedFileSet& d) {
                      // The six items of the folder dialog and the Browse button, which is item 6.
                      ASSERT_EQ(d.getContainer()->getItemCount(), 7);
                      EXPECT_EQ(d.getText(6), "Browse...");
                      EXPECT_GT(d.getContainer()->getItemBounds(6).y, d.getContainer()->getItemBounds(1).y);
                      // Browse sets the name field back to the node's name, so the typed text is
                      // lost while the picked path stays.
                      d.setText(3, "typed");
                      d.pressButton(DlgNamedFileSet::ITEM_BROWSE);
                      EXPECT_EQ(d.getText(3), project->getName());
                      EXPECT_EQ(d.getText(5), dir.path("other"));
                      // A path that is no folder is refused.
                      d.path = dir.path("a.txt");
                      // updateData(false) carries the dialog's fields to the controls. Without it
                      // OK would still see the path that Browse left there.
                      d.updateData(false);
                      d.pressButton(0);
                      // The refused OK leaves the dialog open, so the path can be set right and
                      // show() can press OK again, giving the result 1.
                      EXPECT_TRUE(d.isShown());
                      d.path = dir.path("other");
                      d.updateData(false);
                  },
                  true),
              1);
    // One message in all: neither Browse nor the second OK gave another.
    EXPECT_THAT(messages, ElementsAre(dir.path("a.txt").str() + " is not a folder."));
    EXPECT_EQ(dialog->path, dir.path("other"));

    // Through the command: the name and the path are applied.
    hooks->dialog = [&](ui::DialogLayout& d) {
        d.setText(3, "Renamed");
        d.pressButton(DlgNamedFileSet::ITEM_BROWSE);
        // Browse has just put the old name back, so the new one has to be typed again to reach the
        // node.
        d.setText(3, "Renamed");
        d.pressButton(0);
    };
    ActionContext context(project.get(), actions.get());
    actions->doCommand(context, kCmdFileProperties);
    EXPECT_EQ(project->getName(), "Renamed");
    EXPECT_EQ(project->getPath(), dir.path("other"));
}

TEST_F(FileSetDialogs, PickerTakesAFileOrAFolder)
{
    FileSet* sub = root->findFileSet("sub");
    DataFile* inner = sub->findDataFile("inner.c");
    struct Case {
        bool onlyFiles;
        Object* selected;
        bool taken;
    };
    // A file is taken when files are asked for, a folder is refused then, and the same folder is
    // taken when folders are allowed.
    const Case cases[] = {{true, inner, true}, {true, sub, false}, {false, sub, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.onlyFiles ? "files " : "folders ") + c.selected->toString().str());
        messages.clear();
        auto dialog = make<DlgBrowseFileSet>();
        dialog->setObjectActions(actions.get());
        dialog->setRoot(root.get(), c.onlyFiles);
        dialog->setSelection(c.selected);
        const int result = show<DlgBrowseFileSet>(
            *dialog,
            [&](DlgBrowseFileSet& d) {
                EXPECT_EQ(d.getTitle(), "Browse");
                EXPECT_EQ(d.getContainer()->getItemBounds(2).width, 240);
                EXPECT_EQ(d.getContainer()->getItemBounds(2).height, 160);
                // Item 0 is OK, disabled while the selection does not fit. show() presses it even
                // so, and that press brings the "Choose a file." message.
                EXPECT_EQ(d.getContainer()->getItemWidget(0)->isEnabled(), c.taken);
            },
            true, c.onlyFiles && c.taken ? "dlg-browse" : nullptr);
        // In the refused case the dialog is still open when the hook ends, which counts as 2 and
        // leaves no selection.
        EXPECT_EQ(result, c.taken ? 1 : 2);
        EXPECT_EQ(dialog->getSelection(), c.taken ? c.selected : nullptr);
        if (!c.taken) {
            EXPECT_THAT(messages, ElementsAre("Choose a file."));
        }
    }
    // The dialogs must also be found by name in the runtime, with their base classes known there.
    EXPECT_TRUE(globalRuntime().findClass("DlgBrowseFileSet"));
    EXPECT_TRUE(globalRuntime().findClass("DlgNamedFileSet")->isKindOf("DlgFileSet"));
    EXPECT_TRUE(globalRuntime().findClass("DlgDataFile")->isKindOf("Win32DialogLayout"));
}

// Names a user types that no disk folder can take safely: each is refused with its message,
// and nothing is made or moved anywhere below or above the folder.
TEST_F(FileSetDialogs, HostileNamesAreRefused)
{
    const struct {
        std::string name;
        const char* message;
    } cases[] = {
        {"new\nline", "A name cannot contain a line break."},
        {"car\rriage", "A name cannot contain a line break."},
        {std::string(300, 'x'), "A name cannot be longer than 255 bytes."},
        {"../x", "A name cannot contain '/'."},
        {"..", "A name cannot be \".\" or \"..\"."},
    };
    // "../x" would land in the folder above. That one is not the test's own and may already hold
    // an "x", so the state before is noted and compared at the end.
    const std::filesystem::path above = std::filesystem::path(dir.path().str()).parent_path();
    const bool aboveHadX = std::filesystem::exists(above / "x");
    const auto before = listing(dir.path());
    FileSet* sub = root->findFileSet("sub");
    for (const auto& c : cases) {
        // The casts give the list one element type, so a file and a folder go through the same
        // check.
        for (Object* node : {static_cast<Object*>(root->findDataFile("a.txt")), static_cast<Object*>(sub)}) {
            messages.clear();
            rename(node, c.name);
            EXPECT_THAT(messages, ElementsAre(c.message));
        }
        // "New File ..." and "New Directory..." with the same name leave nothing behind.
        for (int command : {kCmdNewFile, kCmdNewFolder}) {
            messages.clear();
            // The new-item commands ask for the name in item 3 as well, so the hook is the same as
            // in rename().
            hooks->dialog = [&](ui::DialogLayout& dialog) {
                dialog.setText(3, String(c.name));
                dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
            };
            ActionContext context(sub, actions.get());
            EXPECT_FALSE(actions->doCommand(context, command) & ActionContext::CHILDREN_CHANGED);
            EXPECT_THAT(messages, ElementsAre(c.message));
        }
    }
    EXPECT_EQ(listing(dir.path()), before);
    EXPECT_EQ(std::filesystem::exists(above / "x"), aboveHadX);
    // The tree is checked as well as the disk: "sub" still has no folder and only inner.c.
    EXPECT_EQ(sub->getFileSetCount(), 0);
    EXPECT_EQ(sub->getFileCount(), 1);
}

// Bytes that are not UTF-8 never come from a text field, but a name given by a script or a
// file list may carry them.
TEST(NodeNames, BytesThatAreNotUtf8AreRefused)
{
    // In order: bytes that UTF-8 never uses, an overlong form of '/', a sequence cut short, a
    // surrogate, and U+110000, one past the last code point.
    for (const char* bad :
         {"bad\xff\xfe", "over\xc0\xafload", "cut\xe2\x82", "sur\xed\xa0\x80gate", "big\xf4\x90\x80\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isValidUtf8(bad));
        EXPECT_EQ(checkNodeName(bad, nullptr, nullptr, false), "A name must be valid UTF-8 text.");
    }
    // One name for each length a sequence can have, from one to four bytes.
    for (const char* good : {"plain", "na\xc3\xafve", "\xe2\x82\xac", "\xf0\x9f\x98\x80"})
        EXPECT_TRUE(isValidUtf8(good)) << good;
}

} // namespace
} // namespace olv::workspace::testing
