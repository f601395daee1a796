// "FileSetBrowser": the explorer the workspace shows for a tree of folders and files. The
// folder tree on the left, the view of the selected node on the right, the project log docked
// below both. It builds the action context of the selected tree item, hands menus, keys and
// commands to the action framework and follows the result in the tree; log entries that point
// at a file and line open that file at that line.
#pragma once

#include "workspace/ui/FileSetTreeViewer.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/LogViewer.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/model/Events.h"

#include <QPointer>

#include <vector>

namespace olv::workspace {

class FileSetBrowser;

// The window of a debugging session inside a browser, made by class name ("DebugState") once
// the "debug" action has run: begin lays it out and answers false, changing nothing, when no
// debugger is running.
struct IDebugSession : Interface {
    static constexpr Guid IID = Guid::parse("6d2b0b61-41c9-4e2a-8f3d-1b2e0c7a1201");
    static constexpr const char* s_interfaceName = "IDebugSession";
    virtual bool begin(FileSetBrowser& browser, Object* target) = 0;
};

class FileSetBrowser
    : public Extends<FileSetBrowser, CodeObject, app::IObjectViewer, ui::ActionListenerEx, IDirectoryCtrl> {
public:
    static constexpr const char* s_className = "FileSetBrowser";
    static constexpr bool s_persistable = false;
    // The browser's own commands: run the debugger, show or hide the log, save all, next log item.
    static constexpr int kCmdDebug = 1050, kCmdViewLog = 2200, kCmdRecursive = 2201, kCmdSettings = 2202,
                         kCmdSaveAll = 57613, kCmdNextLogItem = 58128;
    static constexpr int kTreeWidth = 300, kUpperRowHeight = 450;

    FileSetBrowser();
    ~FileSetBrowser() override;

    // The window the browser shows itself in answers every interface it does not (Component).
    Object* getAggregateObject() const { return m_window.get(); }

    // IObjectViewer
    Object* getObject() override;
    // Shows the root; beside it the modified-files and recent-files lists as further top items.
    void setObject(Object* root) override;
    app::ObjectActions* getObjectActions() override { return m_objectActions; }
    void setObjectActions(app::ObjectActions* actions) override;
    void setStoredObject(Object* object) override;
    void showLocation(Object*) override {}

    // IDirectoryCtrl, each passed to the tree viewer.
    void setShowFiles(bool show) override;
    void setSecondFlag(bool flag) override;
    bool setRoot(const String& rootPath, const String& filter) override;

    // ActionListenerEx
    void actionPerformed(ui::ActionEvent& event) override;
    int getActionState(const String& command) override;

    // Shows the log pane when it is hidden and hides it when it is shown; with dockLog false
    // the lower pane is left for the caller to fill.
    void layoutPanes(bool dockLog);
    // The state of the command in the component that has the keyboard focus; 0 without one.
    int getFocusCommandState(const String& command);
    // Selects the file of the browsed tree at that path and shows its view at the line (from
    // 1) with the caret at the column (a byte offset in the line; none: its start); false, and
    // nothing changed, when the tree holds no such file.
    bool openFileAtLine(const String& path, int line, int column = -1);
    // Puts the object's view on the right: the folder, file or table view kept for its kind.
    void showObject(Object* object);
    // Follows a handled command's result flags in the tree.
    void applyActionResult(int flags, Object* target);
    // The debugger's session takes over the commands it answers while it is set.
    void setDebugState(ui::ActionListenerEx* state) { m_debugState = state; }
    ui::ActionListenerEx* getDebugState() const { return m_debugState.get(); }
    // Command 1050 without a session: "debug" on the selected file or folder, then the
    // session's window when a debugger runs.
    void startDebugging();
    // The splitter whose lower pane holds the docked log (none while the log is hidden).
    Ref<ui::ISplitter> getInnerSplitter() const;
    // Puts the project log back in the inner splitter's lower pane.
    void dockLogViewer();

    // The tree control's and the log's notifications.
    void treeKeyEvent(ui::KeyEvent& event);
    void treePopupRequest();
    void treeEnterPressed();
    void itemDropped();
    void listChanged(ObjectVector* list);
    void showLogItem(app::LogItem* item);

    FileSetTreeViewer* getTreeViewer() const { return m_treeViewer.get(); }
    app::LogViewer* getLogViewer() const { return m_logViewer.get(); }
    Object* getCurrentView() const { return m_currentView.get(); }
    bool isLogShown() const { return m_logSplitter != nullptr; }
    ui::JDockContainer* getLogDock() const { return m_logDock.get(); }

    static void registerClass();

private:
    class Listeners;

    app::ActionContext actionContext();
    ui::ITreeControl* treeControl() const;
    ui::ITree* tree() const;
    ui::Component* windowComponent() const;
    Ref<ui::ISplitter> splitterOf(Object* splitter) const;
    void placeCurrentView();
    // Collapses and opens the item again when it is open, so that its children are read anew;
    // else draws it again.
    void refreshItem(ui::TreeItem item);
    // Draws the selected row of a file again after its view has shown (and parsed) it.
    void refreshParsedFile(DataFile* file);
    // Draws again the rows of the files that entered or left the modified list since it was
    // last seen, so that their captions show or drop the modified mark.
    void refreshModifiedFileRows(const ObjectVector& modified);
    void refreshRowsShowing(ui::TreeItem parent, const std::vector<const Object*>& objects);
    bool treeHasFocus() const;
    QWidget* focusWidget() const;
    void setCurrentView(Ref<Object> view);
    Ref<Object> viewFor(Ref<Object>& kept, Object* object);
    void stopListeningToLists();

    // The window the splitters take turns in, made by class name as part of the browser, so
    // that the browser keeps one window whichever splitter is its outer one.
    Ref<Object> m_window;
    Ref<Object> m_mainSplitter;
    Ref<Object> m_paneSplitter;
    Ref<Object> m_logSplitter;
    Ref<ui::JDockContainer> m_logDock;
    Ref<FileSetTreeViewer> m_treeViewer;
    Ref<Object> m_currentView;
    Ref<app::LogViewer> m_logViewer;
    app::ObjectActions* m_objectActions = nullptr; // not held: it outlives the browser
    Ref<ui::ActionListenerEx> m_debugState;
    Ref<Object> m_fileSetView;
    Ref<Object> m_dataFileView;
    Ref<Object> m_tableView;
    Ref<Listeners> m_listeners;
    // The lists this browser listens to, so that it can leave them when it goes.
    std::vector<Ref<ObjectVector>> m_watchedLists;
    // The modified list's entries as last seen, to learn which file left it.
    std::vector<Ref<Object>> m_modifiedShown;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::FileSetBrowser>;
