// The debug window: while a debugger runs, the workspace browser carries a toolbar of debug
// commands and, in place of the log pane, three panes side by side: "Locals", "this" and
// "Watch" in tabs, the call stack, and the project log. DebugState owns them, turns the debug
// commands into the debugger's operations, marks the current line (yellow) and a selected
// caller's line (green) in the source view and the stack, and keeps the watch expressions of
// each debugged file.
//
// Everything runs on the message loop: what the debugger reports on its own thread only posts
// command 100 (suspended) or 101 (ended) to the window, and a command that arrives after the
// window ended finds nothing to do.
#pragma once

#include "build/debugger/DebuggerModel.h"

#include "app/actions/ui/ObjectTables.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "workspace/ui/FileSetBrowser.h"

#include "platform/ui/GridControl.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/ToolBar.h"

#include <map>

namespace olv::build {

class DebugState;

// The watch grid's rows: "Name" (column 1, typed) and "Value" (column 2, the debugger's answer),
// always ending in an empty row for a new expression. The rows are kept under a key (the
// debugged file's path) in the debugger's model.
class DebugWatchTable : public Extends<DebugWatchTable, app::Table_Objects> {
public:
    static constexpr const char* s_className = "DebugWatchTable";
    static constexpr int kName = 1, kValue = 2;

    DebugWatchTable(DebugState& state, ui::JGridControl* grid);

    // Names can be typed while the debugger is suspended.
    bool canEdit(int row, int field) override;
    void setText(int row, int field, const String& text) override;
    // The last (empty) row stays.
    Ref<ui::IEditRecord> removeRow(int row) override;

    // The rows saved under the key, then the empty row.
    void loadRows(const String& key);
    // The row's value from a variable record: an object's class, another variable's value.
    void setValueCell(int row, VarDataBase* value, bool repaint);
    // Every named row asked of the debugger again (only while it is suspended).
    void refreshValues();
    // Keeps the non-empty names under the key when they changed.
    void saveRows();
    String getName(int row);
    String getValue(int row);

private:
    void fitGrid();

    DebugState& m_state;
    // The grid holds the table: the table only looks at the grid.
    Weak<ui::JGridControl> m_grid;
    String m_key;
    bool m_modified = false;
};

// The call stack's tree, whose rows can carry the window's marks.
class CallStackViewer : public Extends<CallStackViewer, app::ObjectTreeViewer, ui::RowsMarkable> {
public:
    static constexpr const char* s_className = "CallStackViewer";
    CallStackViewer();
    void addRowMarker(int row, ui::RowMarker* marker) override;
    void removeRowMarker(int row, ui::RowMarker* marker) override;
    void removeMarker(ui::RowMarker* marker) override;
    void scrollToRow(int row) override;
    // The marker of a row, or none.
    ui::RowMarker* getRowMarker(int row) const;

private:
    void repaint();
    std::map<int, Ref<ui::RowMarker>> m_marks;
};

class DebugState : public Extends<DebugState, CodeObject, ui::ActionListenerEx, IDebuggerListener,
                                  ui::ItemListener, workspace::IDebugSession> {
public:
    static constexpr const char* s_className = "DebugState";
    static constexpr bool s_persistable = false;
    static constexpr int kCmdSuspended = 100, kCmdEnded = 101;
    static constexpr int kCmdGo = 1050, kCmdStop = 1051, kCmdStep = 1053, kCmdStepIn = 1054,
                         kCmdStepOut = 1055, kCmdRunToCursor = 1056, kCmdBreak = 1057, kCmdThreads = 1058,
                         kCmdRegisters = 1059, kCmdMemory = 1060, kCmdDisassembly = 1061, kCmdModules = 1062,
                         kCmdConsole = 1067;

    DebugState();
    ~DebugState() override;

    // IDebugSession: takes the running debugger, lays the window out in the browser.
    bool begin(workspace::FileSetBrowser& browser, Object* target) override;
    // For tests: a window on a debugger of the test's own, in the browser.
    void attach(workspace::FileSetBrowser& browser, IDebugger* debugger, Object* target);

    // ActionListenerEx
    void actionPerformed(ui::ActionEvent& event) override;
    int getActionState(const String& command) override { return getCommandState(command); }
    int getCommandState(const String& command);

    // IDebuggerListener: only posts, on the debugger's thread.
    void debugStarted() override {}
    void debugEnded() override;
    void debugSuspended(Object* event) override;
    // The stack tree's selection.
    void itemStateChanged(ui::ItemEvent& event) override;

    void refreshAfterSuspend();
    void selectFrame(int frame);
    void frameSelectionChanged();
    void clearCallStack();
    void showThreads();
    void showModules();
    void showRegisters();
    void showMemory();
    void finishDebugging();
    void postCommand(int command);

    IDebugger* getDebugger() const { return m_debugger.get(); }
    int getSelectedFrame() const { return m_selectedFrame; }
    ObjectGroup* getCallStack() const { return m_callStack.get(); }
    CallStackViewer* getStackView() const { return m_stackView.get(); }
    app::ObjectTreeViewer* getLocalsView() const { return m_localsView.get(); }
    app::ObjectTreeViewer* getThisView() const { return m_thisView.get(); }
    ui::JGridControl* getWatchGrid() const { return m_watchGrid.get(); }
    DebugWatchTable* getWatchTable() const { return m_watchTable.get(); }
    ui::JToolBar* getToolBar() const { return m_toolBar.get(); }
    Object* getSplitter() const { return m_splitter.get(); }
    bool isFinished() const { return m_finished; }
    // The rows marked in the source view: the current line and the selected caller's (-1: none).
    int getCurrentLineMark() const { return m_currentMark; }
    int getFrameLineMark() const { return m_frameMark; }
    // The source file a frame names: under the debugged folder, or under its sub-folders by the
    // frame's package path; empty when none is there.
    String findSourceFile(const CallStackItem& frame) const;

    static ui::RowMarker* currentLineMarker();
    static ui::RowMarker* frameMarker();

private:
    void layoutWindow();
    void createToolBar();
    // Marks the frame in the source view (when its file is shown) and in the stack; answers the
    // source row marked, or -1.
    int markFrameRow(ui::RowMarker* marker, int frame);
    void unmarkFrameRow(ui::RowMarker* marker, int frame, int row);
    void showInView(app::ObjectTreeViewer* view, Ref<VectorObject> objects);
    app::ObjectActions* objectActions() const;

    Weak<workspace::FileSetBrowser> m_browser;
    Ref<workspace::DataFile> m_file;
    Ref<workspace::FileSet> m_fileSet;
    Ref<IDebugger> m_debugger;
    Ref<ui::JToolBar> m_toolBar;
    Ref<Object> m_splitter;
    Ref<CallStackViewer> m_stackView;
    Ref<Object> m_tabs;
    Ref<app::ObjectTreeViewer> m_localsView;
    Ref<app::ObjectTreeViewer> m_thisView;
    Ref<ui::JGridControl> m_watchGrid;
    Ref<ObjectGroup> m_callStack;
    Ref<DebugWatchTable> m_watchTable;
    // The view the source marks were put in, so that they come off the same one.
    Ref<Object> m_markedView;
    int m_selectedFrame = 0;
    bool m_sourceShown = false;
    int m_currentMark = -1;
    int m_frameMark = -1;
    bool m_finished = false;
};

// Registers "DebugState".
void registerDebugStateClasses();
// Ends the debugging session of the program, as closing the program or its workspace does: the
// window saves its watch rows and goes, the debugger stops, and its thread is waited for (at most
// `waitMs`), so that no jdb stays behind.
void endDebugSession(int waitMs = 10000);

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::DebugWatchTable>;
extern template class olv::ClassRecord<olv::build::CallStackViewer>;
extern template class olv::ClassRecord<olv::build::DebugState>;
