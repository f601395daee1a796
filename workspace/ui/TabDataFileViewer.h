// "TabDataFileViewer": the workspace's editor and the view of one file, one tab per way of
// looking at it: "View" (the text in an editor that splits into up to 2 x 2 panes on one
// document, or the text or byte viewer of a file without a tokenizer), "ClassView" or
// "Objects" (the file's "parse" as a tree), "Token Dictionary " (its tokens), "Binary" (its
// "view"), "Custom" (the viewer registered for its name) and "Revisions" (the revision viewer
// of the file's class). Unsaved text moves to the modified-files list when another file is
// shown and comes back from it; Save writes beside the file and renames over it, and the
// revision comparison shows the archived revision's lines among the work file's.
#pragma once

#include "workspace/FileKind.h"

#include "app/actions/ui/DocViewerRegistry.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/model/Events.h"

namespace olv::ui {
struct ITabSheet;
struct ISplitter;
} // namespace olv::ui

namespace olv::workspace {

class DataFile;

class TabDataFileViewer : public Extends<TabDataFileViewer, CodeObject, app::IObjectViewer,
                                         ui::ActionListenerEx, ui::RowsMarkable> {
public:
    static constexpr const char* s_className = "TabDataFileViewer";
    static constexpr bool s_persistable = false;

    // The tabs' images in the ObjectActions' image list.
    static constexpr int kViewImage = 3, kParseImage = 24, kTokenImage = 86, kBinaryImage = 19,
                         kCustomImage = 3, kRevisionsImage = 3;
    // Commands the viewer answers itself; every other one is the editor's.
    static constexpr int kCmdSave = 57856, kCmdSaveAs = 57857, kCmdFindNext = 57860, kCmdRevisionDiff = 57861,
                         kCmdToggleBreakpoint = 1052, kCmdRunToCursor = 1056;
    // Files of this many bytes or more read their "view" when the "Binary" tab is first shown.
    static constexpr int kBinaryViewReadWhenShown = 1 << 20;
    // The file kinds whose parse shows as "ClassView" (C, C++ and Java sources).
    static bool isClassViewKind(FileKind kind)
    {
        return kind == FileKind::C || kind == FileKind::Cpp || kind == FileKind::Java;
    }

    TabDataFileViewer();
    ~TabDataFileViewer() override;

    // The tab sheet answers every interface the viewer does not (Component above all).
    Object* getAggregateObject() const { return m_tabSheet.get(); }

    // IObjectViewer. Anything but a file counts as none; a file that does not exist, or that
    // no tab shows, leaves the viewer empty and getObject none.
    Object* getObject() override;
    void setObject(Object* object) override;
    app::ObjectActions* getObjectActions() override { return m_objectActions; }
    void setObjectActions(app::ObjectActions* actions) override;
    void setStoredObject(Object*) override {}
    // An Integer: that line (from 1) of the text selected on the first tab and brought into view.
    void showLocation(Object* location) override;

    // Shows the file; false, with the tabs built so far, when a tab failed or none was built.
    bool setFile(DataFile* file);

    // ActionListenerEx: the viewer's own commands, then the editor's, then the file's handlers.
    void actionPerformed(ui::ActionEvent& event) override;
    // 0 while no pane of the editor holds the keyboard focus.
    int getActionState(const String& command) override;
    bool doCommand(int id);

    // RowsMarkable, passed to the editor.
    void addRowMarker(int row, ui::RowMarker* marker) override;
    void removeRowMarker(int row, ui::RowMarker* marker) override;
    void removeMarker(ui::RowMarker* marker) override;
    void scrollToRow(int row) override;

    // Writes the text over the file; a failure is said in a message box and changes nothing.
    void saveFile();
    // Writes a copy of the text where the file dialog says; the shown file keeps its state.
    void saveFileAs();
    // Shows the archived revision's differences in the text, or takes them away again.
    void toggleRevisionDiff();
    // The marker of work-file rows the compared revision lacks.
    static ui::RowMarker* diffMarker();
    // The marker of rows with a breakpoint.
    static ui::RowMarker* breakpointMarker();

    // A breakpoint at the caret's line, or none any more: in the debugger (EditorDebugger) and on
    // the row. A line that no breakpoint object names beeps.
    void toggleBreakpoint();
    // Runs a debugger that runs to the caret's line.
    void runToCursor();
    // What a breakpoint at the line (from 1) names, as the debugger (EditorDebugger) names it;
    // empty without a debugger.
    String getBreakpointObject(int line);

    ui::ITabSheet* getTabSheet() const;
    ui::TextFileEditor* getEditor() const { return m_editor.get(); }
    Object* getSplitter() const { return m_splitter.get(); }
    // The tab remembered for the next file.
    int getSelectedTab() const { return m_selectedTab; }
    // The tab with that caption, or -1.
    int findTab(const String& caption) const;

    // What the listener tables report.
    void tabSelected(int index);
    void textStateChanged();
    void keyPressed(ui::KeyEvent& event);
    void showPopupMenu(Object* source);
    void focusGained();
    Ref<ui::Component> createPane(int row, int column);

    static void registerClass();

private:
    class Listeners;

    void clearView();
    void showTextTab(DataFile* file);
    void showParseTab(DataFile* file);
    void showTokenTab(DataFile* file);
    void showViewActionTabs(DataFile* file);
    // The viewer of the file's "view", or none; a viewer that cannot be made says why.
    Ref<ui::Component> createBinaryView(DataFile* file);
    void showRevisionTab(DataFile* file);
    // Marks the rows of the file's breakpoints.
    void showBreakpoints(DataFile* file);
    // The caret's line (from 1) and its breakpoint object; false, after a beep, without one.
    bool caretBreakpoint(int& line, String& object);
    void addTab(Object* view, const char* caption, int image);
    Ref<Object> performAction(const char* name, DataFile* file);
    // The text of the tabs that has the focus in its window, or none.
    ui::TextFileViewer* textWithFocus() const;
    // That text when it is a pane of the editor, or none.
    ui::TextFileViewer* paneWithFocus() const;
    // The text with the focus, else the main editor: the editor's own commands go there.
    ui::TextFileViewer* focusedPane() const;
    // The text viewer of the first tab: the editor, or the registry's text viewer.
    ui::TextFileViewer* firstTabText() const;
    void postUpdate();

    Ref<Object> m_tabSheet;
    Ref<Object> m_revisionViewer;
    Ref<Object> m_splitter;
    Ref<ui::TextFileEditor> m_editor;
    Ref<Object> m_classViewTree;
    Ref<Object> m_objectsTree;
    Ref<Object> m_tokenTree;
    app::ObjectActions* m_objectActions = nullptr; // not held: it outlives its viewers
    Ref<DataFile> m_file;
    int m_selectedTab = 0;
    // Set while the tabs are rebuilt: the tab sheet's own selection changes are not the user's.
    bool m_building = false;
    // Whether the "View" tab shows the file in the editor, rather than in a viewer of its kind.
    bool m_textInEditor = false;
    Ref<Listeners> m_listeners;
};

// Registers the class; with a config, also enters it as the viewer of DataFile.
void registerDataFileViewer(ui::IDocViewerRegistryConfig* config);

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::TabDataFileViewer>;
