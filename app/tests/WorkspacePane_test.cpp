// The workspace pane in the main window on the offscreen platform: its tabs, the commands it
// keeps, routes and answers, the settings dialog, and workspaces saved and opened again.
#include "app/tests/WorkspacePaneSupport.h"
#include "build/java/JavaSettings.h"

#include "build/SettingsCppCompiler.h"

#include "platform/ui/DialogLayout.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QLabel>

namespace olv::app::panetest {
namespace {

struct TabRow {
    const char* caption;
    int image;
    const char* placeholder; // a words of the label a missing class leaves, or none
};

// Rows stand in tab order. Tests below also use bare positions, such as 3 for "Registry" and 6 for
// "Process", so a row inserted in the middle means changing those numbers too.
const TabRow kTabs[] = {
    {"Workspace", 17, nullptr},
    {"Files", 15, nullptr},
    {"ODBC", 61, nullptr},
    {"Registry", 70, "no Windows registry"},
    {"Win32", 18, "no Win32 window list"},
    {"Settings", 118, nullptr},
    {"Process", -1, nullptr},
};

using WorkspacePane = WorkspacePaneTest;

TEST_F(WorkspacePane, TabsStandInOrderWithImagesAndLabelledPlaceholders)
{
    auto* sheet = objectAs<JTabSheet>(pane->getTabSheet());
    ASSERT_TRUE(sheet);
    // Stops the test on a different count, because the loop runs to the sheet's count and would
    // otherwise index past the end of kTabs.
    ASSERT_EQ(sheet->getTabCount(), static_cast<int>(std::size(kTabs)));
    for (int i = 0; i < sheet->getTabCount(); ++i) {
        const TabRow& row = kTabs[i];
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(sheet->getTabTitle(i), row.caption);
        EXPECT_EQ(sheet->getTabImage(i), row.image);
        // Null for a tab whose widget is not a QLabel, which is fine for rows without a
        // placeholder text; only the others insist on the label.
        auto* label = qobject_cast<QLabel*>(sheet->getTabComponent(i)->getWidget());
        if (row.placeholder) {
            ASSERT_TRUE(label);
            EXPECT_TRUE(label->text().contains(row.placeholder)) << label->text().toStdString();
        }
    }
    EXPECT_EQ(sheet->getWidget()->font(), Font("MS Sans Serif", Font::PLAIN, 10).toQFont());
    // The browsers and the settings viewer as the program registers them; "Files" browses the
    // whole computer.
    EXPECT_TRUE(pane->getWorkspaceBrowser()->isKindOf("FileSetBrowser"));
    EXPECT_TRUE(holderOf(sheet->getTabComponent(1))->isKindOf("FileSetBrowser"));
    // A browser of the right class is not enough here: it must already have an object to show.
    EXPECT_TRUE(findInterface<IObjectViewer>(holderOf(sheet->getTabComponent(1)).get())->getObject());
    EXPECT_TRUE(holderOf(sheet->getTabComponent(2))->isKindOf("OdbcDataSourceBrowser"));
    EXPECT_TRUE(holderOf(sheet->getTabComponent(5))->isKindOf("SettingsViewer"));
    // The "Process" tab shows the process viewer's splitter.
    EXPECT_TRUE(globalRuntime().findClass("ProcessViewer"));
    EXPECT_TRUE(objectOf(sheet->getTabComponent(6))->isKindOf("JSplitter"));
    // The tabs Linux cannot fill have no class to make them by.
    for (const char* name : {"RegistryViewer", "WindowsViewer"})
        EXPECT_FALSE(globalRuntime().findClass(name)) << name;

    // The pane answers for the tab sheet, and keeps an ObjectActions of its own.
    EXPECT_EQ(componentOf(pane).get(), componentOf(objectOf(pane->getTabSheet())).get());
    EXPECT_NE(pane->getPaneActions(), ObjectActions::getGlobal());
    EXPECT_EQ(pane->getPaneActions()->getContextFlag(), 0);
    // The two ObjectActions fall back differently: the global one to the pane, the pane's own one
    // to the application.
    EXPECT_EQ(ObjectActions::getGlobal()->getDefaultListener(), static_cast<ActionListener*>(pane));
    EXPECT_EQ(pane->getPaneActions()->getDefaultListener(), static_cast<ActionListener*>(app.get()));
    // With the application removed the pane becomes the default listener of its own ObjectActions.
    // The application is added again below, so the window closes with its usual wiring.
    pane->removeActionListener(app.get());
    EXPECT_EQ(pane->getPaneActions()->getDefaultListener(), static_cast<ActionListener*>(pane));
    pane->addActionListener(app.get());
}

TEST_F(WorkspacePane, RecursiveTogglesAndShowsChecked)
{
    ObjectActions* actions = pane->getPaneActions();
    EXPECT_EQ(state(Harbo::kRecursive), STATE_ENABLED);
    send(Harbo::kRecursive);
    EXPECT_EQ(actions->getContextFlag(), 1);
    EXPECT_EQ(state(Harbo::kRecursive), STATE_CHECKED);
    // The flag travels into each context made from these actions, which is how a command learns
    // that it should recurse.
    EXPECT_EQ(actions->makeContext(nullptr).recurse, 1);
    // The flag and the state answer change at once, but the toolbar button only follows when the
    // queued refresh runs.
    processEvents(); // the refresh the command asked for
    EXPECT_TRUE(app->getToolBar()->isItemChecked(Harbo::kRecursive));

    send(Harbo::kRecursive);
    EXPECT_EQ(actions->getContextFlag(), 0);
    EXPECT_EQ(state(Harbo::kRecursive), STATE_ENABLED);
    processEvents();
    EXPECT_FALSE(app->getToolBar()->isItemChecked(Harbo::kRecursive));
}

TEST_F(WorkspacePane, SettingsDialogShowsTheEditorPageAndNothingWithoutPages)
{
    EXPECT_EQ(state(Harbo::kSettings), STATE_ENABLED);
    std::vector<std::string> shown;
    {
        // The inner block ends these hooks before the second set further down is installed.
        ScopedModalHooks hooks;
        hooks->dialog = [&](DialogLayout& dialog) {
            auto* tabs = dynamic_cast<JTabDialog*>(&dialog);
            // A failed assertion here leaves only the lambda. The size check after the block then
            // ends the test, since nothing was added to the list.
            ASSERT_TRUE(tabs);
            // The title goes in first and the page captions after it, giving for example
            // "Settings", "Editor" and so on.
            shown.push_back(dialog.getTitle().str());
            for (int i = 0; i < tabs->getPageCount(); ++i)
                shown.push_back(tabs->getTabSheet()->getTabTitle(i).str());
        };
        send(Harbo::kSettings);
    }
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Settings");
    // The search starts after the title, so only a page caption can match. The size check above
    // keeps begin() + 1 within the list.
    EXPECT_NE(std::find(shown.begin() + 1, shown.end(), "Editor"), shown.end());

    // In the pane's own ObjectActions the editor's, the toolchains' and the Java tools' settings
    // give no page: nothing is shown.
    class NoPageUI : public ObjectUI {
    } noPage;
    // The dialog stays away only if no settings class gives a page, so another class that brings a
    // page has to be added to this list.
    const ClassHelper* settings[] = {&TextViewerOptions::staticClass(),
                                     &build::SettingsJavaCompile::staticClass(),
                                     &build::SettingsJavaRun::staticClass(),
                                     &build::SettingsCppCompiler::staticClass()};
    for (const ClassHelper* cls : settings)
        pane->getPaneActions()->registerObjectUI(const_cast<ClassHelper*>(cls), &noPage);
    ScopedModalHooks hooks;
    int dialogs = 0;
    hooks->dialog = [&](DialogLayout&) {
        ++dialogs;
    };
    send(Harbo::kSettings);
    // A plain expectation, not an assertion, so that a failure still reaches the loop that takes
    // noPage out again. That object lives on this test's stack and must not stay registered after
    // it returns.
    EXPECT_EQ(dialogs, 0);
    for (const ClassHelper* cls : settings)
        pane->getPaneActions()->registerObjectUI(const_cast<ClassHelper*>(cls), nullptr);
}

TEST_F(WorkspacePane, UnownedCommandReachesTheWindowAndTabChangesAskForARefresh)
{
    auto recorder = make<ui::testing::CommandRecorder>();
    // Keyed by the command number as decimal text; "57609" is ID_PRINT_PREVIEW, as the recorded
    // command below confirms.
    recorder->states["57609"] = STATE_CHECKED;
    app->getMainFrame()->addActionListener(recorder.get());
    ITabSheet* tabs = pane->getTabSheet();
    // Runs the refreshes left from start-up, so the count begins at 0 and a later rise can only
    // come from the tab change.
    processEvents();
    EXPECT_EQ(pane->getPaneActions()->getPendingUpdates(), 0);
    tabs->setSelectedIndex(3); // "Registry": a placeholder that takes no commands
    // Read before events are processed again, because the refresh would clear the count.
    EXPECT_GT(pane->getPaneActions()->getPendingUpdates(), 0);
    processEvents();

    // Print Preview: no tab, no action-framework listener; the window's command target gets it.
    app->actionPerformed(*ActionEvent::command(nullptr, ID_PRINT_PREVIEW));
    // Exactly one entry: the command passes from the application through the pane to the window
    // without being delivered twice.
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"57609"});
    // The question of state takes the same way out, so the pane returns the recorder's answer.
    EXPECT_EQ(pane->getActionState("57609"), STATE_CHECKED);
    // Detached while the recorder is still alive, as its reference ends with this test.
    app->getMainFrame()->removeActionListener(recorder.get());
}

TEST_F(WorkspacePane, NewWorkspaceIsTheRootDollarSlash)
{
    EXPECT_TRUE(fileName().isEmpty());
    ASSERT_TRUE(pane->getWorkspace());
    EXPECT_EQ(pane->getWorkspace()->toString(), "$/");
    EXPECT_EQ(pane->getWorkspace()->getType()->getName(), "Visual C++ Files");
    if (auto shown = browsed()) {
        EXPECT_EQ(*shown, pane->getWorkspace());
    }
    // An empty name counts as success and gives a fresh root, not a failed load.
    EXPECT_TRUE(pane->load(String()));
    EXPECT_EQ(pane->getWorkspace()->toString(), "$/");
}

TEST_F(WorkspacePane, ScannedFolderSavedAndOpenedComesBackEqual)
{
    m_dir.write("project/main.c", "int main(void) { return 0; }\n");
    m_dir.write("project/notes.txt", "notes\n");
    m_dir.write("project/lib/util.h", "#pragma once\n");
    m_dir.write("project/lib/deep/data.bin", "\x01\x02");
    // Holding a reference keeps this tree alive after New Workspace replaces it in the pane, so it
    // can be compared with the opened one.
    Ref<rcs::RootProject> saved = pane->getWorkspace();
    Ref<workspace::FileSet> folder = saved->getOrCreateFileSet(m_dir.path("project"));
    ASSERT_TRUE(folder);
    ASSERT_TRUE(folder->scanDisk(true, true));
    saved->setServer("server", "user", "Secret-Pass-41");

    const String file = m_dir.path("work.src");
    std::vector<std::string> asked;
    withFileDialog(ID_SAVE_WORKSPACE, file, &asked); // no name yet: asks for one
    // One dialog only: the name is empty after start, and the chosen file then becomes the
    // workspace file.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(fileName(), file);
    EXPECT_EQ(lastLogLine(), "Saved " + file.str());
    const std::vector<std::uint8_t> bytes = readFileBytes(file);
    const std::string password = "Secret-Pass-41";
    // std::search returns the end when nothing matches, so this demands that the password's
    // characters do not stand in the file as plain text.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), password.begin(), password.end()), bytes.end());

    // Clears the name and the folders first, so whatever is found after Open must have come from
    // the file.
    send(ID_NEW_WORKSPACE);
    EXPECT_TRUE(fileName().isEmpty());
    EXPECT_EQ(pane->getWorkspace()->getFileSetCount(), 0);
    withFileDialog(ID_OPEN_WORKSPACE, file);
    EXPECT_EQ(fileName(), file);
    EXPECT_EQ(lastLogLine(), "Opened " + file.str());
    rcs::RootProject* opened = pane->getWorkspace();
    ASSERT_TRUE(opened);
    // The old root is still held, so its address cannot have been reused; a different pointer
    // proves that a new object was built.
    EXPECT_NE(opened, saved.get());
    expectSameTree(saved.get(), opened);
    // The scanned folder is held as a FileSet, but its actual class is "Project" and must survive
    // the round trip.
    EXPECT_EQ(opened->getFileSet(0)->getClass()->getClassName(), "Project");
    EXPECT_EQ(opened->getServer(), "server");
    // The browser must have moved on to the new root and not keep showing the one from before.
    if (auto shown = browsed()) {
        EXPECT_EQ(*shown, opened);
    }
    ui::testing::screenshot(app->getMainFrame()->window(), "workspace-pane");
}

} // namespace
} // namespace olv::app::panetest
