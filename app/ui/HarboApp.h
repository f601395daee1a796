// The application object: builds the main window (menus, toolbar, accelerators, status bar,
// the workspace pane in the centre), routes its commands, and writes the window's placement
// into the settings when the message loop ends.
#pragma once

#include "app/HarboSettings.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/ui/Application.h"
#include "platform/ui/Frame.h"
#include "platform/ui/SaveFile.h"
#include "platform/ui/ToolBar.h"

#include <QPointer>

class QShortcut;

namespace olv::app {

class HarboApp : public Extends<HarboApp, ui::JWinApp, ui::ActionListenerEx> {
public:
    static constexpr const char* s_className = "HarboApp";
    // The filter of the workspace file dialogs.
    static constexpr const char* kWorkspaceFilter = "Workspace Files (*.src)|*.src|All Files (*.*)|*.*||";
    // The help page, in the program's folder.
    static constexpr const char* kHelpPage = "harbo_help.html";
    static constexpr const char* kUpdatePage = "products_harbo_update.html";

    // Registers the settings records' classes.
    HarboApp();
    ~HarboApp() override;

    // Runs every subsystem's registrations, reads the settings and builds and shows the main
    // window. Called once, before run().
    void buildMainWindow();
    // Writes the window's bounds, the bars' visibility and the toolbar's place into the
    // settings record; the module registry stores it when the program module leaves.
    void savePlacement();
    // Closes the main window and lets its components go, before the application object goes.
    void closeMainWindow();
    // Before the program ends: with files in "Modified Files", asks whether to save them
    // (Yes, No, Cancel); Yes runs Save All. False keeps the program open: Cancel, or a file
    // that could not be saved.
    bool confirmExit();

    void actionPerformed(ui::ActionEvent& event) override;
    int getActionState(const String& command) override { return getCommandState(command); }
    int getCommandState(const String& command);
    // The application's own commands; false for every id it leaves to the workspace pane.
    bool onCommand(int id);

    void openWorkspace(const String& fileName);
    // The pane saves the workspace there; false when it could not (or there is no pane).
    bool saveWorkspace(const String& fileName);
    void setWorkspaceFile(ui::ISaveFile* file);
    // Opens the product web site, or one of its pages, in the user's browser. Nothing when
    // no site address is set.
    void openWebPage(const String& page);
    bool OnIdle(int count) override;

    ui::JFrame* getMainFrame() const { return m_mainFrame.get(); }
    // The pane's ObjectActions, which refreshes the command states; the global one while the
    // pane has none of its own.
    ObjectActions* getPaneActions() const { return m_paneActions.get(); }
    ui::JToolBar* getToolBar() const { return m_toolBar.get(); }
    ui::JStatusBar* getStatusBar() const { return m_statusBar.get(); }
    Object* getWorkspacePane() const { return m_workspacePane.get(); }
    HarboSettings* getSettings() const { return m_settings.get(); }

protected:
    // The centre pane, made by its class name "Harbo"; none when the class is missing.
    virtual Ref<Object> createWorkspacePane();

private:
    // Loads the file into the pane; a file the pane cannot read stops being the current
    // workspace file, so that a later Save asks for a name instead of writing over it.
    void loadWorkspaceFile();
    void completeMenus(ui::MenuBar* menuBar);
    void addToolBarButtons();
    void addAccelerators();
    void showAbout();
    void openWorkspaceDialog();
    void saveWorkspaceAs();
    void openRecentWorkspace();
    void closeOtherFrames();
    ActionListener* paneListener() const;
    // Esc and "Stop" end a find in files; the status bar shows how far it is.
    void watchFindRuns();
    void showFindProgress(const String& text);

    Ref<ui::JStatusBar> m_statusBar;
    Ref<ui::JToolBar> m_toolBar;
    Ref<ui::JFrame> m_mainFrame;
    Ref<Object> m_workspacePane;
    Ref<ObjectActions> m_paneActions;
    Ref<ui::ISaveFile> m_workspaceFile;
    Weak<HarboSettings> m_settings;
    bool m_busy = false;
    QPointer<QShortcut> m_stopFind;
};

// Starts a program with one argument, without a shell, and lets it run on its own; how the
// help page and the web pages reach the user's browser.
void openWithDesktop(const String& target);

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::HarboApp>;
