// "Harbo": the workspace pane in the centre of the main window. A tab sheet of browsers and
// viewers ("Workspace", "Files", "ODBC", "Registry", "Win32", "Settings", "Process") over the
// open workspace, a RootProject that it loads from and saves to a workspace file. With source
// control on, an "Archives" tab after "Workspace" browses the archive tree of the workspace
// root's server, bound whenever a workspace is shown. It has an
// ObjectActions of its own and routes every command the application leaves to it: to the
// selected tab, to the action framework, or up to the window.
#pragma once

#include "app/actions/ui/ObjectActions.h"
#include "rcs/Project.h"
#include "rcs/ui/SourceControlDialogs.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/SaveFile.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/model/Events.h"

namespace olv::app {

class Harbo : public Extends<Harbo, CodeObject, ui::ISaveFile, ui::ActionListenerEx, ui::ActionEventSource,
                             ui::ItemListener> {
public:
    static constexpr const char* s_className = "Harbo";
    static constexpr int kRecursive = 2201;
    static constexpr int kSettings = 2202;

    Harbo();
    ~Harbo() override;

    // What the pane does not answer itself the tab sheet answers (Component above all), and
    // after it the "Workspace" browser (IObjectViewer among others).
    Object* getAggregateObject() const { return m_tabSheet.get(); }
    Interface* QueryInterface(const Guid& iid) override;

    // ISaveFile. An empty name starts a new workspace. A file that cannot be read as a
    // workspace leaves none and answers false.
    bool load(const String& fileName) override;
    // False, and no log line, when there is no workspace or the file cannot be written.
    bool save(const String& fileName) override;

    void actionPerformed(ui::ActionEvent& event) override;
    int getActionState(const String& command) override;

    // The listener added becomes the default listener of the pane's ObjectActions.
    void addActionListener(ui::ActionListener* listener) override;
    void removeActionListener(ui::ActionListener* listener) override;
    String getActionCommand() override { return {}; }
    void setActionCommand(const String&) override {}

    // A change of the selected tab refreshes the command states.
    void itemStateChanged(ui::ItemEvent& event) override;

    // The "Settings" dialog: one page per settings object that has one, and with source control
    // on the pages "User" and "Servers"; not shown without any.
    void showSettingsDialog();
    // After OK on "User": the password remembered or forgotten, the root's server set and
    // logged in to, and its archive root shown on "Archives".
    void applyUserSettings(const rcs::DlgSettings& user);

    ObjectActions* getPaneActions() const { return m_paneActions.get(); }
    rcs::RootProject* getWorkspace() const { return m_workspace.get(); }
    ui::ITabSheet* getTabSheet() const { return m_tabs; }
    Object* getWorkspaceBrowser() const { return m_workspaceBrowser.get(); }
    // None while source control is off.
    Object* getArchivesBrowser() const { return m_archivesBrowser.get(); }

private:
    void createObjectActions();
    // The tab's object made by class name, or a labelled empty pane when the class is missing.
    Ref<Object> createTab(const char* className);
    void addTab(Object* tab, const char* caption, int image);
    void showWorkspace();
    ui::Component* selectedTab();
    // The enclosing window's command target, found through the tab sheet's window.
    ui::ActionListenerEx* windowTarget();
    void log(const String& text);

    // Released in reverse order after the tab sheet goes first (see the destructor).
    Ref<Object> m_tabSheet;
    ui::ITabSheet* m_tabs = nullptr;
    Ref<Object> m_workspaceBrowser;
    Ref<Object> m_archivesBrowser;
    Ref<Object> m_filesBrowser;
    Ref<Object> m_odbcBrowser;
    Ref<Object> m_registryViewer;
    Ref<Object> m_windowsViewer;
    Ref<Object> m_processViewer;
    Ref<Object> m_settingsViewer;
    Ref<rcs::RootProject> m_workspace;
    Ref<ObjectActions> m_paneActions;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::Harbo>;
