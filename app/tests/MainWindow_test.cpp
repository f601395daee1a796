// The main window as the program builds it, driven in-process on the offscreen platform:
// menus, toolbar, accelerators, status bar, the application's own commands and the placement
// kept in the settings.
#include "app/CommandIds.h"
#include "app/WebSiteSettings.h"
#include "app/ui/HarboApp.h"
#include "app/ui/Registration.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TextFileViewer.h"
#include "testing/TempDir.h"
#include "workspace/FileLists.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/EditedText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>

namespace olv::app {
namespace {

using namespace olv::ui;
using olv::testing::TempDir;

// Each top menu as lines: "caption|id", "---" for a separator, "caption>" opening a popup
// whose lines follow indented by two spaces.
const std::vector<std::vector<std::string>> kMenus = {
    {"&File", "&New Workspace\tCtrl+N|57600", "&Open Workspace...\tCtrl+O|57601",
     "&Save Workspace\tCtrl+S|57603", "Save Workspace &As...|57604", "---", "&Print...\tCtrl+P|57607",
     "Print Pre&view|57609", "P&rint Setup...|57606", "---", "Recent Workspaces>", "  |57616", "---",
     "E&xit|57665"},
    {"&Edit", "&Undo\tCtrl+Z|57643", "&Redo\tCtrl+Y|57644", "---", "Cu&t\tCtrl+X|57635",
     "&Copy\tCtrl+C|57634", "&Paste\tCtrl+V|57637", "---", "Find...\tCtrl+F|57858", "Find In Files...|57636"},
    {"&View", "&Toolbar|59392", "&Status Bar|59393", "View Log|2200", "---", "View As Text|1101",
     "View Detached|1102", "Properties...|1100", "---", "Recursive|2201", "Settings...|2202", "---",
     "Close All|2206"},
    {"&Tools",
     "Compile|1004",
     "Build|1002",
     "Stop Build|1003",
     "Run\tCtrl+F5|1005",
     "Debug>",
     "  Go\tF5|1050",
     "  Insert/Remove Breakpoint\tF9|1052",
     "  Stop Debugging|1051",
     "  Break Execution|1057",
     "  ---",
     "  Step|1053",
     "  Step Into|1054",
     "  Step Out|1055",
     "  Run to Cursor|1056",
     "  ---",
     "  Modules...|1062",
     "  Threads...|1058",
     "  Registers...|1059",
     "  Memory...|1060",
     "  Disassembly...|1061",
     "  Console...|1067",
     "---",
     "Format|1110",
     "---",
     "Create TAR...|1012",
     "Create GZIP...|1011",
     "---",
     "Format|1000",
     "Clean|1006"},
    {"&Help", "&Help|57670", "---", "&About Harbo...|57664", "---", "Olvani Labs Web Site|2205",
     "Check for Software Updates|2203"},
};

// One expected toolbar item. An id of -1 marks a gap between groups of buttons, and a null tooltip
// means that the tooltip is not compared.
struct ToolbarRow {
    int id;
    const char* tooltip;
};
// Rows stand in toolbar order, and their number is the expected item count, the closing -1 row
// included. A button added to the toolbar needs its row at the same place here.
const ToolbarRow kToolbar[] = {
    {57600, "New Workspace"},
    {57601, "Open Workspace"},
    {-1, nullptr},
    {57856, "Save (Ctrl+S)"},
    {57613, "Save All"},
    {-1, nullptr},
    {57635, "Cut (Ctrl+X)"},
    {57634, "Copy (Ctrl+C)"},
    {57637, "Paste (Ctrl+V)"},
    {-1, nullptr},
    {57643, "Undo (Ctrl+Z)"},
    {57644, "Redo (Ctrl+Y)"},
    {-1, nullptr},
    {57607, nullptr},
    {-1, nullptr},
    {57858, "Find"},
    {57636, "Find in Files (Ctrl+F)"},
    {2207, "Stop"},
    {-1, nullptr},
    {1102, "View Detached"},
    {1100, "Properties"},
    {1110, "Format"},
    {-1, nullptr},
    {1004, "Compile"},
    {1002, "Build"},
    {1003, "Stop Build"},
    {1005, "Run (Ctrl+F5)"},
    {1050, "Go (F5)"},
    {1052, "Insert/Remove Breakpoint (F9)"},
    {-1, nullptr},
    {2201, "Recursive"},
    {2202, "Settings"},
    {-1, nullptr},
    {57670, "Help"},
    {2203, "Check for Software Updates"},
    {2205, "Olvani Labs Web Site"},
    {-1, nullptr},
};

// Walks a menu depth first and writes it in the notation of kMenus, adding two spaces of indent
// for a popup's lines. The Debug popup gives "Debug>" and then "  Go\tF5|1050". The number comes
// from the action's "olvCommand" property; an action without one would show up as "|0".
void menuLines(QMenu* menu, const std::string& indent, std::vector<std::string>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back(indent + "---");
        } else if (a->menu()) {
            out.push_back(indent + a->text().toStdString() + ">");
            menuLines(a->menu(), indent + "  ", out);
        } else {
            out.push_back(indent + a->text().toStdString() + "|" +
                          std::to_string(a->property("olvCommand").toInt()));
        }
    }
}

// Three passes, so that work posted while one pass runs gets its turn in a later one.
void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A stand-in for xdg-open, first on PATH, that appends each argument it gets to a file as
// one line, so that a test sees exactly what the program started.
class FakeDesktopOpener {
public:
    // Writes the script, makes it executable and then puts its folder in front of PATH. The object
    // has to exist before the command that opens a page is sent, or the real opener would be
    // found. PATH belongs to the whole process, which is why the destructor puts it back.
    FakeDesktopOpener()
    {
        m_log = m_dir.path("opened.txt").str();
        // A run with the single argument X logs "[X]" and then "end". The brackets show where an
        // argument starts and stops, so an address split at its spaces would appear as several
        // bracketed lines.
        const String script =
            m_dir.write("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\" >> \"" + String(m_log) +
                                            "\"; done\necho end >> \"" + String(m_log) + "\"\n");
        // The owner needs the right to read as well as to execute, because the shell named in the
        // first line of the script opens the file itself.
        QFile::setPermissions(QString::fromStdString(script.str()), QFile::ReadOwner | QFile::ExeOwner);
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        m_oldPath = std::getenv("PATH");
        setenv("PATH", (m_dir.path("bin").str() + ":" + m_oldPath).c_str(), 1);
    }
    ~FakeDesktopOpener() { setenv("PATH", m_oldPath.c_str(), 1); }
    // The lines written once `runs` runs have ended, or what is there after five seconds.
    std::string waitForRuns(int runs) const
    {
        QElapsedTimer timer;
        timer.start();
        std::string text;
        while (timer.elapsed() < 5000) {
            // Opened anew in each round: the file does not exist until the first run writes to it,
            // and it grows with later runs.
            QFile f(QString::fromStdString(m_log));
            if (f.open(QIODevice::ReadOnly))
                text = f.readAll().toStdString();
            // Counts the end markers in the whole log, so `runs` is the total since this object
            // was made, not the number since the last call.
            int ends = 0;
            for (std::size_t at = text.find("end\n"); at != std::string::npos;
                 at = text.find("end\n", at + 1))
                ++ends;
            if (ends >= runs)
                break;
            // qWait keeps the Qt event loop running between two looks at the file, where a plain
            // sleep would stall the window.
            QTest::qWait(20);
        }
        return text;
    }

private:
    TempDir m_dir;
    std::string m_log;
    std::string m_oldPath;
};

// Gives a test a freshly built main window and a settings folder of its own. The placement test
// also calls stop() and start() in its body, to play a second run of the program over the same
// folder.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerPlatformClasses();
        // Has to come before start(), because the window takes its placement from the settings
        // while it is being built.
        globalModuleRegistry().setSettingsFolder(m_config.path());
        start();
    }
    void TearDown() override { stop(); }

    void start()
    {
        app = make<HarboApp>();
        app->buildMainWindow();
        frame = app->getMainFrame();
        // A fatal failure here leaves start() but not its caller. From SetUp() gtest then skips
        // the test body; a test that calls start() itself would run on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->window()));
        processEvents();
    }
    // Harmless when there is no application, so TearDown() can call it whatever the test did
    // before. The plain frame pointer is cleared before the application is released, so it is not
    // left pointing at a window that has gone.
    void stop()
    {
        if (!app)
            return;
        app->closeMainWindow();
        frame = nullptr;
        app = nullptr;
    }
    // Commands travel as decimal text, so 57600 is sent as "57600"; state() asks with the same
    // form.
    void send(int id) { frame->dispatchCommand(String::valueOf(id)); }
    int state(int id) { return app->getCommandState(String::valueOf(id)); }

    // Declared before app, so it is destroyed after it and the folder outlasts the application
    // that uses it.
    TempDir m_config;
    Ref<HarboApp> app;
    JFrame* frame = nullptr;
};

TEST_F(MainWindow, ShowsTitleMenusToolbarAndReady)
{
    EXPECT_EQ(frame->getTitle(), "Olvani Vantrel");
    EXPECT_EQ(frame->window()->windowTitle(), QString("Olvani Vantrel"));

    QMenuBar* bar = frame->window()->menuBar();
    const QList<QAction*> tops = bar->actions();
    // Fatal, because the loop indexes the menu bar's actions by the rows of kMenus.
    ASSERT_EQ(tops.size(), static_cast<qsizetype>(kMenus.size()));
    for (std::size_t i = 0; i < kMenus.size(); ++i) {
        EXPECT_EQ(tops[i]->text().toStdString(), kMenus[i][0]);
        // Element 0 of a kMenus row is the caption on the menu bar, so the lines of the popup are
        // compared from element 1 on.
        std::vector<std::string> lines;
        menuLines(tops[i]->menu(), "", lines);
        EXPECT_EQ(lines, std::vector<std::string>(kMenus[i].begin() + 1, kMenus[i].end())) << kMenus[i][0];
    }

    JToolBar* toolBar = app->getToolBar();
    const QList<QAction*> buttons = toolBar->toolBar()->actions();
    // Fatal for the same reason. Below, item i of the toolbar and action i of the Qt toolbar
    // underneath are taken to be the same button.
    ASSERT_EQ(toolBar->getItemCount(), static_cast<int>(std::size(kToolbar)));
    for (int i = 0; i < toolBar->getItemCount(); ++i) {
        const ToolbarRow& row = kToolbar[i];
        EXPECT_EQ(toolBar->getItemId(i), row.id) << i;
        if (row.tooltip) {
            EXPECT_EQ(buttons[i]->toolTip().toStdString(), row.tooltip) << i;
        }
        // Separators have no picture, so the icon is asked for on real buttons only.
        if (!buttons[i]->isSeparator()) {
            EXPECT_FALSE(buttons[i]->icon().isNull()) << i;
        }
    }
    EXPECT_FALSE(toolBar->isItemEnabled(ID_PRINT));
    EXPECT_FALSE(toolBar->isItemEnabled(ID_STOP_FIND)) << "enabled only while a find runs";
    EXPECT_TRUE(toolBar->isItemEnabled(ID_NEW_WORKSPACE));
    EXPECT_TRUE(toolBar->isItemEnabled(ID_HELP));
    EXPECT_FALSE(toolBar->pressItem(-1)); // the last button sends nothing

    EXPECT_EQ(app->getStatusBar()->getText(), "Ready");
    EXPECT_TRUE(app->getStatusBar()->statusBar()->isVisible());

    // First start: the defaults, toolbar docked west and laid out vertically.
    EXPECT_EQ(frame->getBounds(), (Rectangle{50, 20, 880, 680}));
    EXPECT_EQ(frame->window()->toolBarArea(toolBar->toolBar()), Qt::LeftToolBarArea);
    EXPECT_EQ(toolBar->getOrientation(), JToolBar::VERTICAL);
    EXPECT_EQ(frame->getWidget()->font(), Font("MS Sans Serif", Font::PLAIN, 9).toQFont());

    const QString shot = QString(OLV_SCREENS_DIR) + "/olvani-main-window.png";
    // The picture goes to a fixed folder rather than a temporary one, so it can be looked at after
    // the run. The folder is made first because saving a pixmap does not create it.
    QDir().mkpath(OLV_SCREENS_DIR);
    ASSERT_TRUE(frame->window()->grab().save(shot));
    EXPECT_GT(QFileInfo(shot).size(), 5000);
}

TEST_F(MainWindow, SixteenAcceleratorsAndF1OpensTheHelpPage)
{
    // Collects the keys in the order findChildren returns them, and the comparison below depends
    // on that order. Esc is kept out of the list and checked apart, hence 16 keys but 17
    // shortcuts.
    const QList<QShortcut*> shortcuts = frame->window()->findChildren<QShortcut*>();
    std::vector<std::string> keys;
    for (QShortcut* s : shortcuts)
        if (s->key().toString() != "Esc")
            keys.push_back(s->key().toString().toStdString());
        else
            EXPECT_FALSE(s->isEnabled()) << "Esc stops a find in files and is left to the widgets otherwise";
    const std::vector<std::string> expected = {"Ctrl+C", "Ctrl+V", "Ctrl+X", "Ctrl+Y",  "Ctrl+Z", "Ctrl+F",
                                               "Ctrl+H", "F4",     "F5",     "Ctrl+F5", "Ctrl+N", "Ctrl+O",
                                               "Ctrl+P", "Ctrl+S", "F1",     "Ctrl+F1"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(shortcuts.size(), 17);

    FakeDesktopOpener opener;
    // Qt runs a window's shortcuts only while that window is active, so the key presses below
    // depend on this.
    frame->window()->activateWindow();
    const std::string page = "[" + globalCodeModule().getFullPath().str() + "/harbo_help.html]\nend\n";
    QTest::keyClick(frame->window(), Qt::Key_F1);
    EXPECT_EQ(opener.waitForRuns(1), page);
    QTest::keyClick(frame->window(), Qt::Key_F1, Qt::ControlModifier);
    // The log is not cleared between the two presses, so the page is expected twice.
    EXPECT_EQ(opener.waitForRuns(2), page + page);
}

TEST_F(MainWindow, ToolbarAndStatusBarToggleAndShowTheirState)
{
    JToolBar* toolBar = app->getToolBar();
    // The state tells shown from hidden: STATE_CHECKED while the bar is visible, STATE_ENABLED
    // while it is not. The command stays available in both, since it has to bring the bar back.
    EXPECT_EQ(state(ID_VIEW_TOOLBAR), STATE_CHECKED);
    send(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(toolBar->isVisible());
    EXPECT_EQ(state(ID_VIEW_TOOLBAR), STATE_ENABLED);
    send(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(toolBar->isVisible());

    // Through the menu item itself: the check mark follows the state as the menu opens.
    Ref<MenuItem> statusItem =
        MenuHelper::findItem(MenuHelper::getPopup(frame->getMenuBar(), 2).get(), 59393);
    // Popup 2, counted from 0, is the View menu in kMenus, and 59393 is its Status Bar line.
    ASSERT_TRUE(statusItem);
    statusItem->getAction()->trigger();
    EXPECT_FALSE(app->getStatusBar()->isVisible());
    EXPECT_EQ(state(ID_VIEW_STATUS_BAR), STATE_ENABLED);
    // No menu is really opened here, so the update that goes with opening is called by hand. It
    // fetches the states from the application and sets the check marks from them.
    MenuHelper::updateState(frame->getMenuBar(), app.get());
    EXPECT_FALSE(statusItem->isChecked());
    send(ID_VIEW_STATUS_BAR);
    MenuHelper::updateState(frame->getMenuBar(), app.get());
    EXPECT_TRUE(statusItem->isChecked());
}

TEST_F(MainWindow, BarsAndStatesBelongToTheActionFramework)
{
    ObjectActions* global = ObjectActions::getGlobal();
    // The pane's own ObjectActions, sharing the global menu bar, image list and toolbar.
    ObjectActions* actions = app->getPaneActions();
    // The pane has an ObjectActions object of its own, but the menu bar and the toolbar must be
    // the very same objects in both. Otherwise a refresh through one would leave the visible bars
    // unchanged.
    EXPECT_NE(actions, global);
    EXPECT_EQ(actions, findInterface<IObjectViewer>(app->getWorkspacePane())->getObjectActions());
    EXPECT_EQ(frame->getMenuBar(), global->getMenuBar().get());
    EXPECT_EQ(actions->getMenuBar(), global->getMenuBar());
    EXPECT_EQ(app->getToolBar()->getImageList(), global->getImageList().get());
    for (ObjectActions* a : {global, actions}) {
        const auto toolBars = a->getToolBars();
        EXPECT_NE(std::find(toolBars.begin(), toolBars.end(), Ref<JToolBar>(app->getToolBar())),
                  toolBars.end());
    }

    // Every command of the application's asks for a refresh, which the message loop runs.
    processEvents();
    // The Help button is switched off by hand to leave a trace. The refresh switches it on again,
    // so finding it enabled at the end shows that the refresh really ran, not merely that the
    // counter fell to zero. The events were processed just before, so that older requests are not
    // counted.
    app->getToolBar()->setItemEnabled(ID_HELP, false);
    send(ID_VIEW_STATUS_BAR);
    EXPECT_GT(actions->getPendingUpdates(), 0);
    processEvents();
    EXPECT_EQ(actions->getPendingUpdates(), 0);
    EXPECT_TRUE(app->getToolBar()->isItemEnabled(ID_HELP));
}

TEST_F(MainWindow, CloseAllClosesEveryFrameButTheMainWindow)
{
    EXPECT_EQ(state(ID_CLOSE_ALL), STATE_DISABLED);
    // These references keep the closed frames alive, so that isOpen() can still be asked of them
    // at the end.
    std::vector<Ref<JFrame>> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(ref_cast<JFrame>(createComponent("JFrameAutoClose")));
        others.back()->setTitle("Detached " + String::valueOf(i));
        others.back()->show();
    }
    // The main window counts as a frame too: 1 + 2 = 3, and 1 is left after the command.
    EXPECT_EQ(JAppContext::get().getFrameCount(), 3);
    EXPECT_EQ(state(ID_CLOSE_ALL), STATE_ENABLED);
    send(ID_CLOSE_ALL);
    processEvents();
    EXPECT_EQ(JAppContext::get().getFrameCount(), 1);
    EXPECT_FALSE(others[0]->isOpen());
    EXPECT_FALSE(others[1]->isOpen());
    EXPECT_TRUE(frame->isOpen());
    EXPECT_EQ(state(ID_CLOSE_ALL), STATE_DISABLED);
}

TEST_F(MainWindow, WebPagesOpenOnlyWithASiteAddress)
{
    FakeDesktopOpener opener;
    // That these two commands start nothing is shown further down: the first log that is read must
    // hold the one run for the site and nothing else.
    send(ID_WEB_SITE); // no address set: nothing is started
    send(ID_CHECK_UPDATES);

    // One argument, no shell: the address reaches the opener as it stands.
    setWebSiteAddress("http://127.0.0.1:8/olvani; rm -rf x");
    send(ID_WEB_SITE);
    const std::string site = "[http://127.0.0.1:8/olvani; rm -rf x]\nend\n";
    EXPECT_EQ(opener.waitForRuns(1), site);
    // The update page is the site address with a slash and a page name added, again passed as a
    // single argument.
    send(ID_CHECK_UPDATES);
    EXPECT_EQ(opener.waitForRuns(2),
              site + "[http://127.0.0.1:8/olvani; rm -rf x/products_harbo_update.html]\nend\n");
}

TEST_F(MainWindow, ApplicationCommandsAndTheirStates)
{
    for (int id : {57600, 57601, 57602, 57603, 57604, 57616, 57664, 57665, 57670, 2203, 2205})
        EXPECT_EQ(state(id), STATE_ENABLED) << id;
    // The workspace pane answers its own two; with no workspace open nobody answers the others.
    EXPECT_EQ(state(2201), STATE_ENABLED);
    EXPECT_EQ(state(2202), STATE_ENABLED);
    for (int id : {57607, 57634, 1050, 99999})
        EXPECT_EQ(state(id), STATE_NONE) << id;
    // Text that is not a number gets the same answer as an id that nobody handles.
    EXPECT_EQ(app->getCommandState("not a number"), STATE_NONE);

    // The hooks answer in place of real modal windows, which would wait for a user and block the
    // test. They all write to one list, so the comparison below also checks the order in which the
    // windows came up.
    ScopedModalHooks hooks;
    std::vector<std::string> shown;
    hooks->messageBox = [&](const String& text, const String&, int) {
        shown.push_back("box:" + text.str());
        return IDOK;
    };
    hooks->dialog = [&](DialogLayout& dialog) {
        shown.push_back("dialog:" + dialog.getTitle().str());
        // Pressing OK ends the dialog, so that dispatching the About command can return.
        dialog.pressButton(DialogLayout::IDOK_ITEM);
    };
    hooks->fileDialog = [&](FileDialog& dialog) {
        shown.push_back("file:" + std::to_string(dialog.getMode()) + ":" + dialog.getFilter().str());
        return String(); // cancelled
    };
    send(ID_CLOSE_FILE);
    send(ID_ABOUT);
    send(ID_SAVE_WORKSPACE); // no file name yet: asks for one
    send(ID_OPEN_WORKSPACE);
    send(99999); // nobody's command: nothing happens
    frame->dispatchCommand("garbage");
    // Six commands leave four entries, so neither 99999 nor "garbage" opened anything. The number
    // after "file:" is the dialog's mode: 1 when saving, 0 when opening.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"box:File Close", "dialog:About Olvani Vantrel",
                                        "file:1:Workspace Files (*.src)|*.src|All Files (*.*)|*.*||",
                                        "file:0:Workspace Files (*.src)|*.src|All Files (*.*)|*.*||"}));
    // A cancelled save changes nothing.
    EXPECT_TRUE(app->getSettings()->m_fileName.isEmpty());
    EXPECT_FALSE(app->getSettings()->m_recentFiles);
}

// The program does not end with unsaved files unasked: each answer of the exit question, by
// Exit and by closing the window.
TEST_F(MainWindow, ExitAsksToSaveModifiedFiles)
{
    TempDir files;
    // The file on disk says "old" while the text in memory says "new", so reading the file later
    // tells whether a save took place.
    files.write("w/a.c", "old\n");
    auto root = make<workspace::RootFileSet>(files.path("w"), make<workspace::DirFileSetType>());
    Ref<workspace::DataFile> file = root->findDataFileByFullPath(files.path("w/a.c"), true);
    ASSERT_TRUE(file);
    auto text = make<TextData>();
    text->setText("new\n");
    // Set explicitly, so that the last check of this test can show that saving clears the mark.
    text->document()->setModified(true);
    workspace::ModifiedFiles* modified = app->getPaneActions()->getModifiedFiles();
    // Pairs the file with its edited text. This list is what the exit question counts, hence "1
    // modified file(s)".
    modified->add(file, make<workspace::EditedText>(text));

    ScopedModalHooks hooks;
    std::vector<std::string> asked;
    // Captured by reference, so a later change of this variable changes the reply without
    // installing a new hook.
    int answer = IDCANCEL;
    hooks->messageBox = [&](const String& box, const String&, int type) {
        // The suffix is added only when the flags match exactly, so the recorded text also proves
        // which buttons and icon the question had.
        asked.push_back(box.str() + (type == (MB_YESNOCANCEL | MB_ICONQUESTION) ? " [yes/no/cancel]" : ""));
        return answer;
    };
    const std::string question = "Save changes to 1 modified file(s)? [yes/no/cancel]";

    // Cancel stays, by Exit and by the window's close.
    send(ID_EXIT);
    frame->window()->close();
    processEvents();
    // Two entries for two attempts: neither way out asks twice.
    EXPECT_EQ(asked, (std::vector<std::string>{question, question}));
    EXPECT_FALSE(JAppContext::get().isQuitting());
    EXPECT_TRUE(frame->isOpen());

    // Yes, but the file cannot be written (its folder is gone): it stays listed, and so does
    // the program, which says what was not saved.
    asked.clear();
    answer = IDYES;
    // With the folder renamed, the path known to the file no longer exists and the write must
    // fail.
    std::filesystem::rename(files.path("w").str(), files.path("moved").str());
    send(ID_EXIT);
    EXPECT_FALSE(JAppContext::get().isQuitting());
    // Fatal, because asked[1] is read next. The first entry is the question, the second the notice
    // about what was not saved.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_THAT(asked[1], ::testing::HasSubstr("These files were not saved:"));
    EXPECT_EQ(modified->size(), 1);
    // The answer is still Yes and the folder still missing, so the direct call must refuse as
    // well.
    EXPECT_TRUE(app->confirmExit() == false);

    // Yes with the folder back: saved, nothing left to ask, the window closes.
    std::filesystem::rename(files.path("moved").str(), files.path("w").str());
    frame->window()->close();
    processEvents();
    EXPECT_FALSE(frame->isOpen());
    // A successful save has three effects, checked here in turn: the file leaves the list, its new
    // text is on disk, and the document no longer counts as modified.
    EXPECT_EQ(modified->size(), 0);
    EXPECT_EQ(files.read("w/a.c"), "new\n");
    EXPECT_FALSE(text->document()->isModified());
}

TEST_F(MainWindow, NoLeavesTheFilesAsTheyAre)
{
    TempDir files;
    files.write("w/a.c", "old\n");
    auto root = make<workspace::RootFileSet>(files.path("w"), make<workspace::DirFileSetType>());
    Ref<workspace::DataFile> file = root->findDataFileByFullPath(files.path("w/a.c"), true);
    auto text = make<TextData>();
    text->setText("new\n");
    app->getPaneActions()->getModifiedFiles()->add(file, make<workspace::EditedText>(text));
    ScopedModalHooks hooks;
    hooks->messageBox = [](const String&, const String&, int) {
        return IDNO;
    };
    // After No the window closes although the text was not written, and the file keeps its old
    // content.
    frame->window()->close();
    processEvents();
    EXPECT_FALSE(frame->isOpen());
    EXPECT_EQ(files.read("w/a.c"), "old\n");
    // With nothing modified nobody is asked.
    for (workspace::ModifiedFiles* list = app->getPaneActions()->getModifiedFiles(); list->size() > 0;)
        list->removeAt(0);
    // From here on a question would throw instead of getting an answer, so it could not go
    // unnoticed. The return type is spelled out because the body returns nothing from which int
    // could be deduced.
    hooks->messageBox = [](const String&, const String&, int) -> int {
        throw std::logic_error("asked");
    };
    EXPECT_TRUE(app->confirmExit());
}

TEST_F(MainWindow, PlacementIsSavedAndUsedByTheNextWindow)
{
    // All four numbers differ from the defaults 50, 20, 880 and 680, so a match later cannot come
    // from a first start.
    frame->setBounds({120, 70, 700, 500});
    // Where a drag of the toolbar to the bottom edge puts it.
    frame->window()->addToolBar(Qt::BottomToolBarArea, app->getToolBar()->toolBar());
    // Hides the status bar and leaves the toolbar shown, so that a mix-up of the two flags would
    // be noticed.
    send(ID_VIEW_STATUS_BAR);
    processEvents();
    // Copies the live window into the settings: the bottom toolbar area becomes "South", and the
    // visibility of the two bars goes into the flags.
    app->savePlacement();
    HarboSettings* settings = app->getSettings();
    EXPECT_EQ(settings->m_x, 120);
    EXPECT_EQ(settings->m_width, 700);
    EXPECT_EQ(settings->m_height, 500);
    EXPECT_EQ(settings->m_strToolbarPos, "South");
    EXPECT_TRUE(settings->showToolBar());
    EXPECT_FALSE(settings->showStatusBar());

    // A new application and window are built over the same settings folder. Pointers taken before
    // this line, such as settings, belong to the old application and are not used again.
    stop();
    start();
    EXPECT_EQ(frame->getBounds(), (Rectangle{120, 70, 700, 500}));
    JToolBar* toolBar = app->getToolBar();
    EXPECT_EQ(frame->window()->toolBarArea(toolBar->toolBar()), Qt::BottomToolBarArea);
    // The orientation follows the docking side: horizontal at the bottom, where the default west
    // side gives a vertical bar.
    EXPECT_EQ(toolBar->getOrientation(), JToolBar::HORIZONTAL);
    EXPECT_FALSE(app->getStatusBar()->isVisible());
    EXPECT_TRUE(toolBar->isVisible());
}

} // namespace
} // namespace olv::app
