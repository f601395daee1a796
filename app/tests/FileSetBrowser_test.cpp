// The file-set browser as the program registers it, on the offscreen platform: a temporary
// folder browsed, the log docked and closed, popups, keys, drops that move on disk (asked
// first) and in the named tree (not asked), log locations, and each kind of file in its view.
#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ActionThread.h"
#include "app/actions/ui/FindAction.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/ui/Registration.h"

#include "workspace/FileLists.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/FileSetBrowser.h"
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/TabDataFileViewer.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

// After the viewer support, whose olv::testing names this one's namespace would hide.
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Values.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/TextFileViewer.h"
#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextLayout>
#include <QTreeView>

#include <sys/stat.h>

namespace olv::workspace {
namespace {

using olv::testing::TempDir;

bool onDisk(const String& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The foreground colour the editor gives a character of a row.
QColor colourAt(ui::TextFileViewer& view, int row, int column)
{
    const QTextBlock block = view.getTextData()->document()->findBlockByNumber(row);
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (column >= r.start && column < r.start + r.length)
            return r.format.foreground().color();
    return {};
}

class FileSetBrowsing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        app::registerPlatformClasses();
        app::registerActionProviders();
        actions = make<app::ObjectActions>();
        actions->copyFromGlobal();
        actions->setDocViewerRegistry(nullptr);
        browser = ref_cast<FileSetBrowser>(globalRuntime().createObject("FileSetBrowser"));
        ASSERT_TRUE(browser);
        browser->setObjectActions(actions.get());
        hooks->messageBox = [this](const String& text, const String&, int) {
            questions.push_back(text.str());
            return answer;
        };
        hooks->popupMenu = [this](ui::Menu& menu) {
            popups.push_back(testing::menuLines(&menu, true));
            return 0;
        };
        dir.write("w/main.c", "int main(void)\n{\n    return 0;\n}\n");
        dir.write("w/sub/b.txt", "b\n");
        dir.write("w/a.txt", "a\n");
    }
    void TearDown() override
    {
        if (frame)
            frame->close();
        ui::testing::processEvents();
    }

    // Browses the folder w on disk, shown in a frame, with the root opened.
    void browseDisk()
    {
        root = make<RootFileSet>(dir.path("w"), make<DirFileSetType>());
        browser->setObject(root.get());
        frame = viewertest::showInFrame(browser.get(), 900, 700);
    }
    ui::ITreeControl* control() { return browser->getTreeViewer()->getTreeControl(); }
    ui::ITree* tree() { return browser->getTreeViewer()->getTree(); }
    // The loaded item that shows the object, opening the folders on the way.
    ui::TreeItem itemOf(Object* object, ui::TreeItem from = nullptr)
    {
        for (int i = 0; i < tree()->getChildCount(from); ++i) {
            const ui::TreeItem item = tree()->getChild(from, i);
            if (tree()->getItemObject(item) == object)
                return item;
            if (dynamic_cast<FileSet*>(tree()->getItemObject(item))) {
                control()->expandItem(item);
                if (const ui::TreeItem found = itemOf(object, item))
                    return found;
            }
        }
        return nullptr;
    }
    void select(Object* object)
    {
        const ui::TreeItem item = itemOf(object);
        ASSERT_NE(item, nullptr);
        control()->selectItem(item);
        ui::testing::processEvents();
    }
    void focusTree() { ui::componentOf(browser->getTreeViewer())->getWidget()->setFocus(); }
    // The file of the browsed folder, its folders read from disk when they were not yet.
    DataFile* file(const char* relativePath)
    {
        return root->findDataFileByFullPath(dir.path("w/" + String(relativePath)), true);
    }
    TabDataFileViewer* fileView() { return dynamic_cast<TabDataFileViewer*>(browser->getCurrentView()); }
    // The text on the file view's "View" tab: the editor, or the viewer of a text of no kind.
    ui::TextFileViewer* viewText()
    {
        TabDataFileViewer* view = fileView();
        const int tab = view ? view->findTab("View") : -1;
        if (tab < 0)
            return nullptr;
        ui::Component* component = view->getTabSheet()->getTabComponent(tab);
        if (objectOf(component) == view->getSplitter())
            return view->getEditor();
        return dynamic_cast<ui::TextFileViewer*>(objectOf(component));
    }
    // The class of the viewer on the file view's tab of that caption (the editor for the split
    // text); empty without the tab.
    std::string tabClass(const char* caption)
    {
        TabDataFileViewer* view = fileView();
        const int tab = view ? view->findTab(caption) : -1;
        if (tab < 0)
            return {};
        ui::Component* component = view->getTabSheet()->getTabComponent(tab);
        if (objectOf(component) == view->getSplitter())
            return view->getEditor()->getClass()->getClassName().str();
        Object* owner =
            component->getControllingObject() ? component->getControllingObject() : objectOf(component);
        return owner->getClass()->getClassName().str();
    }
    bool logHolds(const std::string& text)
    {
        for (const Ref<app::LogItem>& item : actions->getLog()->getItems())
            if (item->toString().str().find(text) != std::string::npos)
                return true;
        return false;
    }

    TempDir dir;
    Ref<app::ObjectActions> actions;
    Ref<FileSetBrowser> browser;
    Ref<RootFileSet> root;
    Ref<ui::JFrame> frame;
    ui::ScopedModalHooks hooks;
    int answer = ui::IDYES;
    std::vector<std::string> questions;
    std::vector<std::vector<std::string>> popups;
};

TEST_F(FileSetBrowsing, ShowsTheTreeBesideTheDockedLogInItsFont)
{
    browseDisk();
    EXPECT_TRUE(browser->isLogShown());
    const QFont font = ui::componentOf(browser->getLogViewer())->getWidget()->font();
    EXPECT_EQ(font.family(), ui::Font("Courier New", ui::Font::PLAIN, 10).toQFont().family());
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(browser->getLogDock()->getCloseCommand(), FileSetBrowser::kCmdViewLog);
    EXPECT_EQ(browser->getObject(), root.get());
    // The root, then the modified and the recent files as top items.
    ASSERT_EQ(tree()->getChildCount(nullptr), 3);
    EXPECT_EQ(tree()->getItemObject(tree()->getChild(nullptr, 1)), actions->getModifiedFiles());
    EXPECT_EQ(tree()->getItemObject(tree()->getChild(nullptr, 2)), actions->getRecentFiles());
    // Showing the root again adds no second pair.
    browser->setObject(root.get());
    EXPECT_EQ(tree()->getChildCount(nullptr), 3);
    select(file("main.c"));
    ui::testing::screenshot(ui::componentOf(frame.get())->getWidget(), "file-set-browser");
}

TEST_F(FileSetBrowsing, TheDockCloseButtonHidesTheLogAndViewLogShowsItAgain)
{
    browseDisk();
    QWidget* log = ui::componentOf(browser->getLogViewer())->getWidget();
    EXPECT_EQ(browser->getActionState("2200"), ui::STATE_CHECKED);
    browser->getLogDock()->pressClose();
    ui::testing::processEvents();
    EXPECT_FALSE(browser->isLogShown());
    EXPECT_EQ(browser->getActionState("2200"), ui::STATE_ENABLED);
    control()->selectItem(nullptr);
    browser->treePopupRequest();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].front(), "2200 View Log");

    auto viewLog = ui::ActionEvent::command(nullptr, FileSetBrowser::kCmdViewLog);
    browser->actionPerformed(*viewLog);
    ui::testing::processEvents();
    EXPECT_TRUE(browser->isLogShown());
    // The same log window comes back, inside the browser's window, and the tree with it.
    ASSERT_EQ(ui::componentOf(browser->getLogViewer())->getWidget(), log);
    QWidget* window = ui::componentOf(browser.get())->getWidget();
    EXPECT_TRUE(window->isAncestorOf(log));
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(window->isAncestorOf(ui::componentOf(browser->getTreeViewer())->getWidget()));
    select(file("a.txt"));
    browser->actionPerformed(*viewLog);
    browser->actionPerformed(*viewLog);
    EXPECT_TRUE(window->isAncestorOf(ui::componentOf(browser->getCurrentView())->getWidget()));
}

TEST_F(FileSetBrowsing, PopupsOfEmptySpaceOfAFolderAndOfAnObjectWithoutMenu)
{
    browseDisk();
    control()->selectItem(nullptr);
    browser->treePopupRequest();
    actions->setContextFlag(1);
    select(root.get());
    browser->treePopupRequest();
    select(actions->getRecentFiles());
    browser->treePopupRequest();

    // The recent files have no menu of their own: the generic object items of any data object
    // (with the database's "Convert To Table"), without the browser's "Recursive".
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[2], (std::vector<std::string>{"57634 Copy\t(Ctrl+C)", "1101 View As Text",
                                                   "1102 View Detached", "1100 Properties...",
                                                   "1114 Convert To Table"}));
    EXPECT_EQ(popups[0],
              (std::vector<std::string>{"2200 View Log", "2201 Recursive", "-", "2202 Settings..."}));
    const std::vector<std::string>& folder = popups[1];
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder[folder.size() - 2], "-");
    EXPECT_EQ(folder.back(), "2201 Recursive");
}

TEST_F(FileSetBrowsing, RecentFilesShowInTheTableAndSelectingAFileListsIt)
{
    browseDisk();
    select(file("a.txt"));
    EXPECT_EQ(tabClass("View"), "TextFileEditor");
    ASSERT_EQ(actions->getRecentFiles()->size(), 1);
    EXPECT_EQ(actions->getRecentFiles()->get(0), file("a.txt"));
    select(actions->getRecentFiles());
    ASSERT_TRUE(browser->getCurrentView());
    EXPECT_EQ(browser->getCurrentView()->getClass()->getClassName(), "FileSetTableViewer");
    select(file("sub/b.txt"));
    EXPECT_EQ(actions->getRecentFiles()->size(), 2);
    select(root.get());
    EXPECT_EQ(browser->getCurrentView()->getClass()->getClassName(), "TabFileSetViewer");
}

TEST_F(FileSetBrowsing, DeletingAFileRemovesItsItemClearsTheViewAndForgetsIt)
{
    browseDisk();
    const Ref<DataFile> doomed(file("a.txt"));
    select(doomed.get());
    ui::KeyEvent del(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_DELETE);
    browser->treeKeyEvent(del);
    ui::testing::processEvents();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(onDisk(dir.path("w/a.txt")));
    EXPECT_EQ(itemOf(doomed.get()), nullptr);
    EXPECT_EQ(actions->getRecentFiles()->indexOf(doomed.get()), -1);
}

TEST_F(FileSetBrowsing, ADropMovingOnDiskAsksAndMovesOnlyAfterYes)
{
    browseDisk();
    // a.txt dropped on sub/b.txt goes into b.txt's folder, after No not at all.
    for (const int reply : {ui::IDNO, ui::IDCANCEL, ui::IDYES}) {
        SCOPED_TRACE(reply);
        answer = reply;
        questions.clear();
        select(file("a.txt"));
        auto* tree = dynamic_cast<ui::JTreeControl*>(objectOf(control()));
        ASSERT_TRUE(tree);
        tree->dropSelectionOn(itemOf(file("sub/b.txt")));
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], "Are you sure you want to move " + dir.path("w/a.txt").str() + " to " +
                                    dir.path("w/sub").str() + " ?");
        const bool yes = reply == ui::IDYES;
        EXPECT_EQ(onDisk(dir.path("w/a.txt")), !yes);
        EXPECT_EQ(onDisk(dir.path("w/sub/a.txt")), yes);
        EXPECT_EQ(file("a.txt") != nullptr, !yes);
    }
    EXPECT_NE(itemOf(file("sub/a.txt")), nullptr);
    // A folder dropped on a folder asks too.
    answer = ui::IDNO;
    questions.clear();
    dir.mkdir("w/other");
    root->refresh();
    browser->setObject(nullptr);
    browser->setObject(root.get());
    select(root->findFileSetByPath("other"));
    dynamic_cast<ui::JTreeControl*>(objectOf(control()))
        ->dropSelectionOn(itemOf(root->findFileSetByPath("sub")));
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(onDisk(dir.path("w/other")));
}

TEST_F(FileSetBrowsing, RearrangingTheNamedTreeAsksNothingAndLeavesTheDisk)
{
    auto named = make<RootNamedFileSet>();
    auto folder = make<NamedFileSet>(dir.path("w/sub"));
    auto loose = make<NamedDataFile>(dir.path("w/a.txt"));
    named->addFileSet(folder);
    named->addDataFile(loose);
    browser->setObject(named.get());
    frame = viewertest::showInFrame(browser.get(), 900, 700);
    select(loose.get());
    dynamic_cast<ui::JTreeControl*>(objectOf(control()))->dropSelectionOn(itemOf(folder.get()));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(loose->getParent(), folder.get());
    EXPECT_TRUE(onDisk(dir.path("w/a.txt")));
    EXPECT_FALSE(onDisk(dir.path("w/sub/a.txt")));
}

TEST_F(FileSetBrowsing, ALogLocationOpensTheFileAtItsLine)
{
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    dir.write("w/sub/long.c", text);
    browseDisk();
    const String path = dir.path("w/sub/long.c");
    actions->getLog()->add(nullptr, make<app::FileLocationLogItem>(path, 12, -1, "error: here").get());
    app::LogViewer* log = browser->getLogViewer();
    // The last line: the log is the program's one log, which earlier runs may have written to.
    log->getTreeControl()->selectItem(
        log->getTree()->getChild(nullptr, log->getTree()->getChildCount(nullptr) - 1));
    log->pressEnter();
    ui::testing::processEvents();

    EXPECT_EQ(control()->getSelectedObject(), file("sub/long.c"));
    TabDataFileViewer* view = fileView();
    ASSERT_TRUE(view);
    ui::TextFileViewer* editor = view->getEditor();
    EXPECT_EQ(editor->getCaretPos().y, 11);

    // "Next log item" goes on through the log: past the lines the file's own runs (tokenize,
    // parse) logged, which stay on the file, to the next location.
    actions->getLog()->add(
        nullptr, make<app::FileLocationLogItem>(dir.path("w/main.c"), 3, -1, "warning: there").get());
    const auto next = ui::ActionEvent::command(nullptr, FileSetBrowser::kCmdNextLogItem);
    browser->actionPerformed(*next);
    for (int i = 0; i < 4 && control()->getSelectedObject() != file("main.c"); ++i) {
        EXPECT_EQ(control()->getSelectedObject(), file("sub/long.c"));
        browser->actionPerformed(*next);
    }
    EXPECT_EQ(control()->getSelectedObject(), file("main.c"));
    EXPECT_EQ(editor->getRowString(editor->getCaretPos().y), "    return 0;");
}

// Find in files on the browsed folder through its command; a hit opened from the log selects
// its file and puts the caret on the hit's line and column (a byte offset, here after a
// two-byte character).
TEST_F(FileSetBrowsing, AFindHitOpensAtItsLineAndColumn)
{
    dir.write("w/sub/hit.c", "int a;\n/* \xc3\xa9 */ int target;\n");
    browseDisk();
    hooks->dialog = [](ui::DialogLayout& dialog) {
        dialog.setText(ui::DlgFind::ITEM_TEXT, "target");
        dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    app::ActionContext context(root.get(), actions.get());
    actions->doCommand(context, kCmdFind);
    app::FindAction* find = app::FindAction::getGlobal();
    if (const Ref<app::ActionThread> thread = find->getThread())
        thread->join();
    ui::testing::processEvents();
    ASSERT_EQ(find->hitCount.load(), 1);

    // The run's item is the log's last; its first child is the hit.
    app::LogViewer* log = browser->getLogViewer();
    ui::ITree* rows = log->getTree();
    const ui::TreeItem run = rows->getChild(nullptr, rows->getChildCount(nullptr) - 1);
    log->getTreeControl()->expandItem(run);
    ASSERT_GE(rows->getChildCount(run), 2);
    log->getTreeControl()->selectItem(rows->getChild(run, 0));
    log->pressEnter();
    ui::testing::processEvents();
    EXPECT_EQ(control()->getSelectedObject(), file("sub/hit.c"));
    ASSERT_TRUE(fileView());
    EXPECT_EQ(fileView()->getEditor()->getCaretPos().y, 1);
    EXPECT_EQ(fileView()->getEditor()->getCaretPos().x, 12);
}

TEST_F(FileSetBrowsing, ALocationOutsideTheTreeAnswersFalseAndChangesNothing)
{
    dir.write("elsewhere/x.c", "int x;\n");
    browseDisk();
    select(file("a.txt"));
    Object* shown = browser->getCurrentView();
    const ui::TreeItem selected = control()->getSelectedItem();
    const int recent = actions->getRecentFiles()->size();
    EXPECT_FALSE(browser->openFileAtLine(dir.path("elsewhere/x.c"), 1));
    EXPECT_FALSE(browser->openFileAtLine(dir.path("w/missing.c"), 3));
    EXPECT_EQ(browser->getCurrentView(), shown);
    EXPECT_EQ(control()->getSelectedItem(), selected);
    EXPECT_EQ(dynamic_cast<TabDataFileViewer*>(shown)->getObject(), file("a.txt"));
    EXPECT_EQ(actions->getRecentFiles()->size(), recent);
}

TEST_F(FileSetBrowsing, EachKindOfFileShowsInItsViewer)
{
    olv::testing::runPeer({"/usr/bin/convert", "-size", "8x6", "xc:red", dir.path("w/red.bmp").str()});
    std::vector<std::uint8_t> bytes(600);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    dir.writeBytes("w/blob.bin", bytes);
    browseDisk();

    select(file("main.c"));
    ASSERT_EQ(tabClass("View"), "TextFileEditor");
    ui::TextFileViewer* editor = fileView()->getEditor();
    EXPECT_EQ(editor->getRowString(0), "int main(void)");
    EXPECT_EQ(colourAt(*editor, 0, 0), QColor(0, 0, 255)); // int
    EXPECT_EQ(colourAt(*editor, 2, 4), QColor(0, 0, 255)); // return
    EXPECT_FALSE(colourAt(*editor, 0, 4).isValid());       // main
    EXPECT_TRUE(logHolds("tokenize")) << "the run of tokenize is logged";

    select(file("red.bmp"));
    EXPECT_EQ(tabClass("View"), "BinaryFileViewer");
    EXPECT_EQ(tabClass("Custom"), "ImageViewer");
    select(file("blob.bin"));
    EXPECT_EQ(tabClass("View"), "BinaryFileViewer");
    select(file("a.txt"));
    EXPECT_EQ(tabClass("View"), "TextFileEditor");
}

TEST_F(FileSetBrowsing, AFileNodeOpenedBeforeItsViewParsedItOpensOnTheNewParse)
{
    olv::testing::runPeer({"zip", "-q", "w/a.zip", "w/a.txt"}, dir.path().str());
    browseDisk();
    // Opened while the archive held one member, then closed.
    const ui::TreeItem zip = itemOf(file("a.zip"));
    ASSERT_TRUE(zip);
    control()->expandItem(zip);
    ASSERT_EQ(tree()->getChildCount(zip), 1);
    const auto captionOf = [&](ui::TreeItem item) {
        app::ActionContext context = actions->makeContext(tree()->getItemObject(item));
        return actions->getCaption(context).str();
    };
    EXPECT_EQ(captionOf(tree()->getChild(zip, 0)), "a.zip (1)");
    control()->collapseItem(zip);
    // The archive grows; showing it parses it anew, and the node reads its children again.
    olv::testing::runPeer({"zip", "-q", "w/a.zip", "w/main.c"}, dir.path().str());
    olv::testing::runPeer({"touch", "-d", "2030-01-01", dir.path("w/a.zip").str()});
    // A change outside the program is seen from the next turn of the message loop on, which
    // comes before any click of the user's.
    ui::testing::processEvents();
    select(file("a.zip"));
    control()->expandItem(zip);
    ASSERT_EQ(tree()->getChildCount(zip), 1);
    EXPECT_EQ(captionOf(tree()->getChild(zip, 0)), "a.zip (2)");
}

TEST_F(FileSetBrowsing, AFileRowIsDrawnAgainWhenItsTextTurnsModifiedAndWhenItIsSaved)
{
    dir.write("w/sub/util.c", "int two(void) { return 2; }\n");
    browseDisk();
    QWidget* widget = ui::componentOf(browser->getTreeViewer())->getWidget();
    auto* view =
        qobject_cast<QTreeView*>(widget) ? qobject_cast<QTreeView*>(widget) : widget->findChild<QTreeView*>();
    ASSERT_TRUE(view);
    // The captions of the rows the tree is told to draw again.
    std::vector<std::string> drawn;
    QObject::connect(view->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         for (int row = first.row(); row <= last.row(); ++row)
                             drawn.push_back(first.siblingAtRow(row).data().toString().toStdString());
                     });
    const auto edit = [&](const char* path) {
        select(file(path));
        ui::TextFileViewer* text = viewText();
        ASSERT_TRUE(text);
        text->editor()->setFocus();
        text->editor()->moveCursor(QTextCursor::End);
        text->editor()->insertPlainText("x\n");
        ui::testing::processEvents();
    };
    const auto drawnAgain = [&](const std::string& caption) {
        return std::find(drawn.begin(), drawn.end(), caption) != drawn.end();
    };
    // A top-level file and one in an opened folder; each row is drawn again with its mark
    // when the file enters the modified list and without it when a save takes it out.
    struct Case {
        const char* path;
        std::string caption;
    };
    for (const Case& c : {Case{"main.c", "main.c"}, Case{"sub/util.c", "util.c"}}) {
        SCOPED_TRACE(c.path);
        drawn.clear();
        edit(c.path);
        ASSERT_EQ(actions->getModifiedFiles()->indexOf(file(c.path)), 0);
        EXPECT_TRUE(drawnAgain(c.caption + " *"));
        drawn.clear();
        fileView()->saveFile();
        ui::testing::processEvents();
        ASSERT_EQ(actions->getModifiedFiles()->size(), 0);
        EXPECT_TRUE(drawnAgain(c.caption));
        EXPECT_FALSE(drawnAgain(c.caption + " *"));
    }
}

TEST_F(FileSetBrowsing, OwnCommandStatesAndUnownedCommands)
{
    browseDisk();
    EXPECT_EQ(browser->getActionState("57613"), ui::STATE_DISABLED);
    actions->getModifiedFiles()->add(Ref<Object>(file("a.txt")), make<ui::TextFileEditor>());
    EXPECT_EQ(browser->getActionState("57613"), ui::STATE_ENABLED);
    // "debug", as any file action, can be run on a folder: file by file.
    EXPECT_EQ(browser->getActionState("1050"), ui::STATE_ENABLED);

    // With the tree focused a command goes to the selected object's handlers: "Delete" asks.
    select(file("sub/b.txt"));
    focusTree();
    ui::testing::processEvents();
    answer = ui::IDNO;
    browser->actionPerformed(*ui::ActionEvent::command(nullptr, kCmdDeleteFile));
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(onDisk(dir.path("w/sub/b.txt")));
    EXPECT_EQ(browser->getActionState(String::valueOf(kCmdDeleteFile)), ui::STATE_ENABLED);

    // With the file's text focused, the text answers and takes the commands.
    select(file("a.txt"));
    ui::TextFileViewer* text = viewText();
    ASSERT_TRUE(text);
    text->editor()->setFocus();
    const String copy = String::valueOf(ui::TextFileViewer::CMD_COPY);
    EXPECT_EQ(browser->getActionState(copy), ui::STATE_DISABLED);
    browser->actionPerformed(*ui::ActionEvent::command(nullptr, ui::TextFileViewer::CMD_SELECT_ALL));
    EXPECT_FALSE(text->getSelectedText().isEmpty());
    EXPECT_EQ(browser->getActionState(copy), ui::STATE_ENABLED);
}

} // namespace
} // namespace olv::workspace
