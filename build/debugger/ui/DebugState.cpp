/*
 * Runs the window side of a debugging session: stack, locals, this and watch panes, the marks on
 * source lines, the toolbar and the state of the debug commands. The debugger reports a stop or an
 * end through debugSuspended and debugEnded, which only queue a command; actionPerformed later
 * handles it on the event loop, the same way it handles a button. A stop fills the panes from the
 * debugger, and a command that resumes the debuggee empties the stack first. The call stack, the
 * selected frame and the marked rows belong together and change only through selectFrame,
 * refreshAfterSuspend and clearCallStack. finishDebugging undoes the layout once, after which
 * commands are ignored.
 */
#include "build/debugger/ui/DebugState.h"

#include "build/debugger/ui/DebuggerDialogs.h"
#include "build/java/JavaLaunchers.h"

#include "app/actions/ui/LogViewer.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTableViewer.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Application.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/TreeControl.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

namespace olv::build {

namespace {

constexpr int kPaneBorder = 1, kNameWidth = 20;

// Paints the background of a marked top-level row of the stack's tree in its marker's colour.
class MarkDelegate : public QStyledItemDelegate {
public:
    // The viewer is held by reference and must outlive the delegate. The parent is the tree
    // widget, which deletes the delegate with itself.
    MarkDelegate(QObject* parent, const CallStackViewer& view) : QStyledItemDelegate(parent), m_view(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Marks are keyed by top-level row number, so a nested row 2 must not take the colour of
        // frame 2. Only top-level rows have an invalid parent index.
        if (!index.parent().isValid())
            if (const ui::RowMarker* marker = m_view.getRowMarker(index.row()))
                painter->fillRect(option.rect, QColor::fromRgba(marker->getColor().getRGB()));
        // The base class paints after the fill, otherwise the colour would cover the row's text.
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const CallStackViewer& m_view;
};

// Gives null when the viewer has no inner control or when its widget is not a QTreeView, so
// callers test the result.
QTreeView* treeViewOf(app::ObjectTreeViewer& viewer)
{
    const Ref<ui::Component> control = ui::componentOf(viewer.getInnerControl());
    return control ? qobject_cast<QTreeView*>(control->getWidget()) : nullptr;
}

// The frame that shows the widget, else the application's main frame.
ui::JFrame* frameOf(QWidget* widget)
{
    // Starts with the widget itself and climbs through its parents, so the nearest enclosing frame
    // wins over an outer one.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<ui::JFrame*>(ui::JComponent::fromWidget(w)))
            return frame;
    return dynamic_cast<ui::JFrame*>(ui::JAppContext::get().getMainFrame());
}

Ref<app::ObjectTreeViewer> makeTreeViewer(const ui::Font& font, app::ObjectActions* actions)
{
    // The component registered under this name is preferred; the plain class is made only when
    // that yields nothing.
    Ref<app::ObjectTreeViewer> view =
        ref_cast<app::ObjectTreeViewer>(ui::createComponent("ObjectTreeViewer"));
    if (!view)
        view = make<app::ObjectTreeViewer>();
    view->setViewerObjectActions(actions);
    if (const Ref<ui::Component> c = ui::componentOf(view.get()); c && !font.isEmpty())
        c->setFont(font);
    return view;
}

// Wraps a pane's component in a dock of its own, so that finishDebugging can empty the dock
// without taking the splitter apart.
Ref<ui::JDockContainer> dockOf(Object* component, int border)
{
    auto dock = make<ui::JDockContainer>();
    dock->setBorder(border);
    dock->setComponent(ui::componentOf(component).get());
    return dock;
}

// Guards s_session, which attach writes and endDebugSession reads. The reference is weak, so it
// does not keep a closed session's state alive.
std::mutex s_sessionLock;
Weak<DebugState> s_session;

} // namespace

// ---- DebugWatchTable ----

DebugWatchTable::DebugWatchTable(DebugState& state, ui::JGridControl* grid) : m_state(state), m_grid(grid)
{
    setColumnCount(2);
}

// Only the name column can be edited, and only during a stop, because a new name is evaluated at
// once by the debugger.
bool DebugWatchTable::canEdit(int row, int field)
{
    IDebugger* debugger = m_state.getDebugger();
    return field == kName && row >= 0 && row < getRowCount() && debugger && debugger->isSuspended();
}

String DebugWatchTable::getName(int row)
{
    ui::IBrowseRecord* record = getRecord(row);
    return record ? record->getFieldText(kName) : String();
}

String DebugWatchTable::getValue(int row)
{
    ui::IBrowseRecord* record = getRecord(row);
    return record ? record->getFieldText(kValue) : String();
}

// A changed name is evaluated on the spot while the debuggee is suspended; an empty name, or no
// stopped debugger, blanks the value instead. Changes to other columns end after the base call and
// do not count as modifications.
void DebugWatchTable::setText(int row, int field, const String& text)
{
    Table_Objects::setText(row, field, text);
    if (field != kName)
        return;
    m_modified = true;
    IDebugger* debugger = m_state.getDebugger();
    if (!text.isEmpty() && debugger && debugger->isSuspended())
        setValueCell(row, debugger->dump(text).get(), true);
    else
        setValueCell(row, nullptr, true);
    // The last row is the blank one for a new watch. With only row 0 present, typing "x" there
    // appends a blank row 1, and fitGrid then sets 3 grid rows.
    if (row == getRowCount() - 1 && !text.isEmpty()) {
        addRecord(newRecord().get());
        fitGrid();
    }
}

Ref<ui::IEditRecord> DebugWatchTable::removeRow(int row)
{
    // The last row cannot be removed, since it is the blank one for new names. With 3 rows, only
    // rows 0 and 1 can go.
    if (row < 0 || row >= getRowCount() - 1)
        return nullptr;
    m_modified = true;
    Ref<ui::IEditRecord> removed = Table_Objects::removeRow(row);
    fitGrid();
    return removed;
}

// Remembers the key for saveRows and adds one row per stored name, then the blank row. Records are
// added directly and not through setText, so loading neither evaluates anything nor marks the
// table as modified.
void DebugWatchTable::loadRows(const String& key)
{
    m_key = key;
    if (const auto* names = dynamic_cast<VectorString*>(ObjectDebugger::getGlobal()->getValue(key).get()))
        for (const String& name : *names) {
            const Ref<ui::IEditRecord> record = newRecord();
            record->setFieldText(kName, name);
            addRecord(record.get());
        }
    addRecord(newRecord().get());
    fitGrid();
}

// An object shows its class name and another value its text; null or another kind of data leaves
// the cell blank. Passing false for repaint lets a caller that fills many rows refresh the grid
// once at the end.
void DebugWatchTable::setValueCell(int row, VarDataBase* value, bool repaint)
{
    String text;
    if (auto* object = dynamic_cast<VarDataObject*>(value))
        text = object->m_strTypeClassName;
    else if (auto* other = dynamic_cast<VarDataOther*>(value))
        text = other->m_strValue;
    Table_Objects::setValue(row, kValue, make<ObjectString>(text).get());
    // Grid row 0 is the header, so table row 0 is repainted as grid row 1.
    if (ui::JGridControl* grid = m_grid.get(); repaint && grid)
        grid->repaintCell(row + 1, kValue);
}

// Evaluates each named watch again at a stop. Without a suspended debugger the old values stay in
// place.
void DebugWatchTable::refreshValues()
{
    IDebugger* debugger = m_state.getDebugger();
    if (!debugger || !debugger->isSuspended())
        return;
    for (int row = 0; row < getRowCount(); ++row)
        if (const String name = getName(row); !name.isEmpty())
            setValueCell(row, debugger->dump(name).get(), false);
    if (ui::JGridControl* grid = m_grid.get())
        grid->refresh();
}

// Writes the non-blank names under the loaded key, in row order and with duplicates kept. Nothing
// is stored without a change or without a key. Clearing the flag at the end makes a second call
// harmless, which matters because both finishDebugging and the destructor call this.
void DebugWatchTable::saveRows()
{
    if (!m_modified || m_key.isEmpty())
        return;
    auto names = make<VectorString>();
    for (int row = 0; row < getRowCount(); ++row)
        if (const String name = getName(row); !name.isEmpty())
            names->add(name);
    // An empty list removes the entry, so that deleted watches do not return in the next session.
    if (names->isEmpty())
        ObjectDebugger::getGlobal()->removeValue(m_key);
    else
        ObjectDebugger::getGlobal()->setValue(m_key, names);
    m_modified = false;
}

void DebugWatchTable::fitGrid()
{
    // One more than the table's rows, for the header: two watches and the blank row give 4 grid
    // rows.
    if (ui::JGridControl* grid = m_grid.get())
        grid->setSize(getRowCount() + 1, 3);
}

// ---- CallStackViewer ----

CallStackViewer::CallStackViewer()
{
    // A Qt view does not take ownership of its delegate, so the view is passed as parent as well
    // and deletes it.
    if (QTreeView* view = treeViewOf(*this))
        view->setItemDelegate(new MarkDelegate(view, *this));
}

// A row holds one marker at a time, so a second one replaces the first.
void CallStackViewer::addRowMarker(int row, ui::RowMarker* marker)
{
    m_marks[row] = marker;
    repaint();
}

void CallStackViewer::removeRowMarker(int row, ui::RowMarker* marker)
{
    // The mark goes only if the row still carries this very marker; one that has replaced it in
    // the meantime stays.
    if (const auto it = m_marks.find(row); it != m_marks.end() && it->second.get() == marker)
        m_marks.erase(it);
    repaint();
}

void CallStackViewer::removeMarker(ui::RowMarker* marker)
{
    std::erase_if(m_marks, [&](const auto& entry) { return entry.second.get() == marker; });
    repaint();
}

// A null parent stands for the root, so rows count the stack's frames and not the items nested in
// them. A row out of range is ignored.
void CallStackViewer::scrollToRow(int row)
{
    ui::ITree* tree = getTree();
    ui::ITreeControl* control = getTreeControl();
    if (tree && control && row >= 0 && row < tree->getChildCount(nullptr))
        control->ensureVisible(tree->getChild(nullptr, row));
}

ui::RowMarker* CallStackViewer::getRowMarker(int row) const
{
    const auto it = m_marks.find(row);
    return it == m_marks.end() ? nullptr : it->second.get();
}

void CallStackViewer::repaint()
{
    // Qt item views draw their rows on the viewport, so the update has to go there and not to the
    // view itself.
    if (QTreeView* view = treeViewOf(*this))
        view->viewport()->update();
}

// ---- DebugState ----

DebugState::DebugState() : m_callStack(make<ObjectGroup>()) {}

// Covers a state destroyed while its session still runs. The listener is removed before the stop,
// so that the end of the debugging is not reported to an object being destroyed.
DebugState::~DebugState()
{
    if (m_watchTable)
        m_watchTable->saveRows();
    if (m_debugger && !m_finished) {
        m_debugger->removeListener();
        m_debugger->stopDebugging();
    }
}

ui::RowMarker* DebugState::currentLineMarker()
{
    // One shared object, because marks are removed by comparing marker pointers; a fresh marker of
    // the same colour would match nothing.
    static const Ref<ui::RowMarker> marker = make<ui::RowMarker>(ui::RowMarker::STYLE_POINTER, 0x00FFFF);
    return marker.get();
}

ui::RowMarker* DebugState::frameMarker()
{
    static const Ref<ui::RowMarker> marker = make<ui::RowMarker>(ui::RowMarker::STYLE_POINTER, 0x00C000);
    return marker.get();
}

app::ObjectActions* DebugState::objectActions() const
{
    workspace::FileSetBrowser* browser = m_browser.get();
    return browser ? browser->getObjectActions() : nullptr;
}

// Returns false and leaves the browser unchanged when there is no debugger or it has already
// finished.
bool DebugState::begin(workspace::FileSetBrowser& browser, Object* target)
{
    const Ref<IDebugger> debugger = ObjectDebugger::getGlobal()->getDebugger();
    if (!debugger || debugger->isFinished())
        return false;
    attach(browser, debugger.get(), target);
    return true;
}

// The target is either a file, whose parent then becomes the file set, or a file set itself. The
// listener is set before the debugger's state is checked, so one stop may be queued twice. That
// does no harm: refreshAfterSuspend clears before it fills, and a second end finds the session
// finished.
void DebugState::attach(workspace::FileSetBrowser& browser, IDebugger* debugger, Object* target)
{
    m_browser = &browser;
    if (auto* file = dynamic_cast<workspace::DataFile*>(target)) {
        m_file = file;
        m_fileSet = file->getParent();
    } else {
        m_fileSet = dynamic_cast<workspace::FileSet*>(target);
    }
    m_debugger = debugger;
    debugger->setListener(this);
    browser.setDebugState(this);
    layoutWindow();
    {
        const std::lock_guard lock(s_sessionLock);
        s_session = this;
    }
    // A stop or an end that came before the window listened is shown now.
    if (debugger->isFinished())
        postCommand(kCmdEnded);
    else if (debugger->isSuspended())
        postCommand(kCmdSuspended);
}

// Builds the session's panes beside the log and hooks the toolbar into the frame. The panes exist
// when this returns, which is before any queued stop is handled.
void DebugState::layoutWindow()
{
    workspace::FileSetBrowser* browser = m_browser.get();
    if (!browser)
        return;
    if (!browser->isLogShown())
        browser->layoutPanes(false);
    // The log's font is reused for the stack, the variable trees and the watch grid.
    const Ref<ui::Component> logComponent = ui::componentOf(browser->getLogViewer());
    const ui::Font font = logComponent ? logComponent->getFont() : ui::Font();
    app::ObjectActions* actions = browser->getObjectActions();

    m_splitter = ui::createComponent("JSplitter");
    m_stackView = make<CallStackViewer>();
    m_stackView->setViewerObjectActions(actions);
    if (const Ref<ui::Component> c = ui::componentOf(m_stackView.get()); c && !font.isEmpty())
        c->setFont(font);
    // Selecting a frame arrives through this listener; finishDebugging removes it again.
    if (auto* tree = dynamic_cast<ui::JTreeControl*>(m_stackView->getInnerControl()))
        tree->addItemListener(this);
    m_tabs = ui::createComponent("JTabSheet");
    m_localsView = makeTreeViewer(font, actions);
    m_thisView = makeTreeViewer(font, actions);
    m_watchGrid = make<ui::JGridControl>();

    auto header = make<app::Record_Strings>();
    header->addString("Name");
    header->addString("Value");
    m_watchTable = make<DebugWatchTable>(*this, m_watchGrid.get());
    m_watchGrid->setViewOption(ui::JGridControl::OPTION_EDITABLE, 1);
    m_watchGrid->setTable(m_watchTable.get(), header.get());
    m_watchGrid->setColumnWidth(1, -kNameWidth);
    m_watchGrid->setListListener(nullptr);
    if (!font.isEmpty())
        m_watchGrid->setFont(font);
    // Watches are stored per debugged file, or per file set when no file was given. Without either
    // path the table gets only its blank row, and saveRows stores nothing.
    const String key = m_file ? m_file->getPath() : m_fileSet ? m_fileSet->getPath() : String();
    if (!key.isEmpty())
        m_watchTable->loadRows(key);
    else
        m_watchTable->addRecord(m_watchTable->newRecord().get());

    if (auto* tabs = findInterface<ui::ITabSheet>(m_tabs.get())) {
        tabs->addTab(ui::componentOf(m_localsView.get()).get(), "Locals");
        tabs->addTab(ui::componentOf(m_thisView.get()).get(), "this");
        tabs->addTab(m_watchGrid.get(), "Watch");
    }
    if (const Ref<ui::ISplitter> panes = queryInterface<ui::ISplitter>(m_splitter.get())) {
        // One row with three columns: the variable tabs, the stack and the log. finishDebugging
        // walks the same three columns to empty them.
        panes->setup(1, 3, nullptr);
        panes->setPane(0, 0, dockOf(m_tabs.get(), 0).get());
        panes->setPane(0, 1, dockOf(m_stackView.get(), kPaneBorder).get());
        panes->setPane(0, 2, dockOf(browser->getLogViewer(), kPaneBorder).get());
    }
    if (const Ref<ui::ISplitter> inner = browser->getInnerSplitter())
        inner->setPane(1, 0, ui::componentOf(m_splitter.get()).get());

    ui::JFrame* frame = frameOf(ui::componentOf(browser)->getWidget());
    // The toolbar is made only when the frame has a docking layout, so m_toolBar can stay null and
    // later code must test it.
    if (auto* docking = frame ? dynamic_cast<ui::JDockingLayout*>(frame->getLayout()) : nullptr) {
        createToolBar();
        if (actions) {
            m_toolBar->setImageList(actions->getImageList().get());
            actions->addToolBar(m_toolBar.get());
        }
        m_toolBar->setActionListener(this);
        // The top edge is used when it is free; otherwise the bar stands upright on the right.
        if (!docking->isOccupied(ui::JBorderLayout::NORTH)) {
            docking->dock(m_toolBar.get(), ui::JBorderLayout::NORTH);
        } else {
            m_toolBar->setOrientation(ui::JToolBar::VERTICAL);
            docking->dock(m_toolBar.get(), ui::JBorderLayout::EAST);
        }
        docking->relayout();
        if (actions)
            actions->updateState();
    }
}

void DebugState::createToolBar()
{
    m_toolBar = make<ui::JToolBar>();
    m_toolBar->addItem(kCmdStop, 123, "Stop Debugging");
    m_toolBar->addItem(kCmdBreak, 165, "Break Execution");
    m_toolBar->addItem(-1, -2);
    m_toolBar->addItem(kCmdStep, 161, "Step");
    m_toolBar->addItem(kCmdStepIn, 160, "Step In");
    m_toolBar->addItem(kCmdStepOut, 162, "Step Out");
    m_toolBar->addItem(kCmdRunToCursor, 163, "Run to Cursor");
}

// The command is a number written as text, and any other text gives STATE_NONE. Once finished, the
// debugger counts as absent, so the commands decided here are disabled.
int DebugState::getCommandState(const String& command)
{
    int id = 0;
    try {
        id = Integer::parseInt(command);
    } catch (const NumberFormatException&) {
        return ui::STATE_NONE;
    }
    IDebugger* debugger = m_finished ? nullptr : m_debugger.get();
    const bool suspended = debugger && debugger->isSuspended();
    const int flags = debugger ? debugger->getFlags() : 0;
    const auto state = [](bool on) {
        return on ? ui::STATE_ENABLED : ui::STATE_DISABLED;
    };
    switch (id) {
    case kCmdGo:
    case kCmdStep:
    case kCmdStepIn:
    case kCmdStepOut:
    case kCmdThreads:
        return state(suspended);
    case kCmdStop:
        return state(debugger != nullptr);
    case kCmdRunToCursor: {
        workspace::FileSetBrowser* browser = m_browser.get();
        // Only the focused view can tell whether its cursor is on a line to run to, so the
        // question is passed on.
        return browser ? browser->getFocusCommandState(command) : ui::STATE_NONE;
    }
    case kCmdBreak:
        return state(debugger && !suspended);
    case kCmdRegisters:
    case kCmdMemory:
        // Registers and memory depend on the same flag and need a stopped debuggee; the console
        // below needs its flag but no stop.
        return state(suspended && (flags & IDebugger::kRegisters));
    case kCmdModules:
        return state(suspended && (flags & IDebugger::kModules));
    case kCmdConsole:
        return state(debugger && (flags & IDebugger::kConsole));
    default:
        return ui::STATE_NONE;
    }
}

void DebugState::actionPerformed(ui::ActionEvent& event)
{
    // Ending the session makes the browser drop this state, which could release the last reference
    // while the method is still running.
    const Ref<Object> keep = keepAlive(this);
    int id = 0;
    try {
        id = Integer::parseInt(event.getActionCommand());
    } catch (const NumberFormatException&) {
        return;
    }
    // A command posted before the window ended finds nothing to do.
    if (m_finished)
        return;
    IDebugger* debugger = m_debugger.get();
    switch (id) {
    case kCmdSuspended:
        refreshAfterSuspend();
        break;
    case kCmdEnded:
        // Returns instead of breaking, because finishDebugging posts the update of the actions
        // itself.
        finishDebugging();
        return;
    case kCmdGo:
        // Frames and line marks are valid only for the current stop, so each resuming command
        // clears them before the debuggee runs. The next kCmdSuspended fills them again.
        clearCallStack();
        debugger->continueExecution();
        break;
    case kCmdStop:
        debugger->stopDebugging();
        break;
    case kCmdStep:
        clearCallStack();
        debugger->stepOver();
        break;
    case kCmdStepIn:
        clearCallStack();
        debugger->stepInto();
        break;
    case kCmdStepOut:
        clearCallStack();
        debugger->stepOut();
        break;
    case kCmdRunToCursor:
        clearCallStack();
        if (workspace::FileSetBrowser* browser = m_browser.get())
            if (auto* view = findInterface<ui::ActionListener>(browser->getCurrentView()))
                view->actionPerformed(event);
        break;
    case kCmdBreak:
        debugger->breakExecution();
        break;
    case kCmdThreads:
        showThreads();
        break;
    case kCmdRegisters:
        showRegisters();
        break;
    case kCmdMemory:
        showMemory();
        break;
    case kCmdModules:
        showModules();
        break;
    case kCmdConsole:
        debugger->showConsole();
        break;
    default:
        return;
    }
    if (app::ObjectActions* actions = objectActions())
        actions->postUpdate();
}

// Touches no widget and only queues the command, so the debugger may call it outside the window's
// own event handling.
void DebugState::debugEnded()
{
    postCommand(kCmdEnded);
}

void DebugState::debugSuspended(Object*)
{
    postCommand(kCmdSuspended);
}

// Sends the command to this object's own actionPerformed through the event queue, as number text
// like that of a button.
void DebugState::postCommand(int command)
{
    try {
        workspace::FileSetBrowser* browser = m_browser.get();
        Object* source = browser ? browser->getAggregateObject() : nullptr;
        ui::EventQueue::invokeLater(
            this, make<ui::ActionEvent>(source, ui::ActionEvent::ACTION_PERFORMED, String::valueOf(command)));
    } catch (const IllegalStateException&) {
        // No message loop: nothing shows the window.
    }
}

// Null is shown as an empty list, so the previous contents disappear.
void DebugState::showInView(app::ObjectTreeViewer* view, Ref<VectorObject> objects)
{
    if (view)
        view->setObject(objects ? objects.get() : make<VectorObject>().get());
}

// The order matters: old marks are removed while their rows are still known, and selectFrame opens
// the source before markFrameRow puts the current-line mark on it.
void DebugState::refreshAfterSuspend()
{
    clearCallStack();
    // If the debugger gives no stack, the empty group left by clearCallStack stays in use, so
    // m_callStack is never null here.
    if (const Ref<ObjectGroup> stack = m_debugger->getCallStack())
        m_callStack = stack;
    showInView(m_stackView.get(), make<VectorObject>(m_callStack->items()));
    selectFrame(0);
    m_currentMark = markFrameRow(currentLineMarker(), 0);
    if (m_watchTable)
        m_watchTable->refreshValues();
}

String DebugState::findSourceFile(const CallStackItem& frame) const
{
    // The name comes from the debuggee's class: one with a folder in it names no source of ours.
    if (frame.m_strFileName.isEmpty() || frame.m_strFileName.indexOf('/') >= 0)
        return {};
    const FileSystem& files = globalFileSystem();
    // A frame that brings its own folder is decided by that alone: if the file is missing there,
    // no other place is tried.
    if (!frame.m_strPath.isEmpty()) {
        const String path = Path::merge(frame.m_strPath, frame.m_strFileName);
        return files.exists(path) ? path : String();
    }
    const String base = m_fileSet ? m_fileSet->getPath() : String();
    if (base.isEmpty())
        return {};
    // The frame's package as a path: "p.q.Shapes" gives "p/q".
    const String packagePath = Path::getPath(frame.m_strClassName.replace('.', '/'));
    // For class p.q.Shapes in Shapes.java with base /w, the tries are /w/Shapes.java, then
    // p/q/Shapes.java below the class root when a file is debugged, then /w/p/q/Shapes.java. The
    // first that exists wins. A class without a package has only the first try.
    std::vector<String> candidates{Path::merge(base, frame.m_strFileName)};
    if (!packagePath.isEmpty()) {
        // From the root of the debugged class's package, then below the debugged folder.
        if (m_file)
            candidates.push_back(Path::merge(locateJavaClass(m_file->getPath()).classRoot,
                                             packagePath + "/" + frame.m_strFileName));
        candidates.push_back(Path::merge(base, packagePath + "/" + frame.m_strFileName));
    }
    for (const String& path : candidates)
        if (files.exists(path))
            return path;
    return {};
}

// Shows the variables and source of a frame. The locals and "this" are asked for without naming a
// frame, so the debugger must already stand on it; frameSelectionChanged moves it there first.
void DebugState::selectFrame(int frame)
{
    showInView(m_localsView.get(), m_debugger->getLocals());
    auto self = make<VectorObject>();
    // When "this" gives no value, the tab is shown empty instead of keeping the previous frame's
    // object.
    if (const Ref<VarDataBase> thisValue = m_debugger->dump("this"))
        self->add(thisValue);
    showInView(m_thisView.get(), self);
    // Reset first, so that it is true only if this frame's source was opened; markFrameRow puts no
    // mark in a source view otherwise.
    m_sourceShown = false;
    String path;
    if (frame >= 0 && frame < m_callStack->size())
        if (auto* item = dynamic_cast<CallStackItem*>(m_callStack->get(frame)))
            if (path = findSourceFile(*item); !path.isEmpty())
                if (workspace::FileSetBrowser* browser = m_browser.get())
                    m_sourceShown = browser->openFileAtLine(path, item->m_line);
    // Showing the file again may have built its view anew: the current line keeps its mark when
    // it is in the same file.
    if (frame > 0 && m_sourceShown && m_currentMark >= 0)
        if (auto* top = dynamic_cast<CallStackItem*>(m_callStack->get(0));
            top && findSourceFile(*top) == path)
            if (auto* source = findInterface<ui::RowsMarkable>(m_browser.get()->getCurrentView())) {
                source->addRowMarker(m_currentMark, currentLineMarker());
                // unmarkFrameRow looks for line marks in m_markedView, so it has to name the view
                // that just received one.
                m_markedView = m_browser.get()->getCurrentView();
            }
    // Here m_selectedFrame is still the previous frame. Frame 0 carries the current-line marker
    // instead, so only a deeper frame has a frame mark to take off.
    if (m_selectedFrame > 0) {
        unmarkFrameRow(frameMarker(), m_selectedFrame, m_frameMark);
        m_frameMark = -1;
    }
    if (frame > 0)
        m_frameMark = markFrameRow(frameMarker(), frame);
    m_selectedFrame = frame;
    if (app::ObjectActions* actions = objectActions())
        actions->updateState();
}

void DebugState::itemStateChanged(ui::ItemEvent&)
{
    frameSelectionChanged();
}

// Finds which top-level row is selected. A nested item matches no frame and leaves row at -1, and
// choosing the current frame again does nothing.
void DebugState::frameSelectionChanged()
{
    if (m_finished || !m_stackView)
        return;
    ui::ITreeControl* control = m_stackView->getTreeControl();
    ui::ITree* tree = m_stackView->getTree();
    const ui::TreeItem selected = control ? control->getSelectedItem() : nullptr;
    int row = -1;
    for (int i = 0; selected && tree && i < tree->getChildCount(nullptr); ++i)
        if (tree->getChild(nullptr, i) == selected)
            row = i;
    if (row < 0 || row == m_selectedFrame)
        return;
    // The move is relative: going from frame 1 to frame 3 passes 2, and from 3 back to 0 passes
    // -3. It comes before selectFrame, which reads the variables of the frame the debugger stands
    // on.
    m_debugger->moveStackFrame(row - m_selectedFrame);
    selectFrame(row);
}

// Marks the frame in the stack and, if its source is shown, in the source view. The result is the
// source row, or -1 if no line was marked; the caller keeps it for unmarkFrameRow.
int DebugState::markFrameRow(ui::RowMarker* marker, int frame)
{
    auto* item = frame >= 0 && frame < m_callStack->size()
                     ? dynamic_cast<CallStackItem*>(m_callStack->get(frame))
                     : nullptr;
    if (!item)
        return -1;
    int row = -1;
    workspace::FileSetBrowser* browser = m_browser.get();
    if (m_sourceShown && browser)
        if (auto* source = findInterface<ui::RowsMarkable>(browser->getCurrentView());
            source && item->m_line > 0) {
            row = item->m_line - 1;
            source->addRowMarker(row, marker);
            m_markedView = browser->getCurrentView();
        }
    m_stackView->addRowMarker(frame, marker);
    m_stackView->scrollToRow(frame);
    return row;
}

// Looks in the view that was marked and not in the current one, since another file may have been
// opened since. A row of -1 means that only the stack row has a mark.
void DebugState::unmarkFrameRow(ui::RowMarker* marker, int frame, int row)
{
    if (row >= 0)
        if (auto* source = findInterface<ui::RowsMarkable>(m_markedView.get()))
            source->removeRowMarker(row, marker);
    if (m_stackView)
        m_stackView->removeRowMarker(frame, marker);
}

// Removes the marks before the frame number and group are reset, because those say which rows to
// clear. A repeated call finds nothing left to unmark. The locals, this and watch panes keep their
// contents.
void DebugState::clearCallStack()
{
    unmarkFrameRow(currentLineMarker(), 0, m_currentMark);
    m_currentMark = -1;
    if (m_selectedFrame > 0) {
        unmarkFrameRow(frameMarker(), m_selectedFrame, m_frameMark);
        m_frameMark = -1;
    }
    m_callStack = make<ObjectGroup>();
    m_selectedFrame = 0;
    showInView(m_stackView.get(), nullptr);
}

void DebugState::showThreads()
{
    workspace::FileSetBrowser* browser = m_browser.get();
    app::ObjectActions* actions = objectActions();
    if (!browser || !actions)
        return;
    const Ref<ObjectGroup> threads = m_debugger->getThreads();
    auto table = make<app::ObjectTableViewer>();
    table->setViewerObjectActions(actions);
    Object* first = threads && !threads->isEmpty() ? threads->get(0) : nullptr;
    // The columns come from the first thread's actual class, or from ThreadData when there are no
    // threads, so an empty list still has its columns.
    table->setColumnsForClass(first ? *first->getClass() : ThreadData::staticClass());
    table->setColumn(1, 8, 5);
    table->setColumn(2, 6, 5);
    table->setColumn(3, 6, 5);
    table->setColumnWidth(4, 20);
    table->setColumnWidth(5, 20);
    table->setObject(make<VectorObject>(threads ? threads->items() : std::vector<Ref<Object>>()).get());
    actions->showViewer(ui::componentOf(table.get()).get(), "Threads");
}

void DebugState::showModules()
{
    app::ObjectActions* actions = objectActions();
    const Ref<ObjectGroup> classes = m_debugger->getClasses();
    // Without a class list no viewer opens, unlike the threads and registers, which are then shown
    // empty.
    if (!actions || !classes)
        return;
    const Ref<app::ObjectTreeViewer> view = makeTreeViewer(ui::Font(), actions);
    view->setObject(classes.get());
    actions->showViewer(ui::componentOf(view.get()).get(), "Modules");
}

void DebugState::showRegisters()
{
    app::ObjectActions* actions = objectActions();
    if (!actions)
        return;
    const Ref<app::ObjectTreeViewer> view =
        makeTreeViewer(ui::Font("Courier New", ui::Font::PLAIN, 10), actions);
    const Ref<ObjectGroup> registers = m_debugger->getRegisters();
    view->setObject(registers ? registers.get() : make<ObjectGroup>().get());
    actions->showViewer(ui::componentOf(view.get()).get(), "Registers");
}

void DebugState::showMemory()
{
    make<Dlg_Memory>()->doBrowse();
}

// Takes the session's panes and toolbar out of the window, once. It stops listening but does not
// stop the debugger; that is left to kCmdStop, endDebugSession or the destructor.
void DebugState::finishDebugging()
{
    if (m_finished)
        return;
    const Ref<Object> keep = keepAlive(this);
    clearCallStack();
    // From here on, queued commands and selection changes are ignored while the window is taken
    // apart.
    m_finished = true;
    if (m_watchTable)
        m_watchTable->saveRows();
    if (m_debugger)
        m_debugger->removeListener();
    if (auto* tree = m_stackView ? dynamic_cast<ui::JTreeControl*>(m_stackView->getInnerControl()) : nullptr)
        tree->removeItemListener(this);
    workspace::FileSetBrowser* browser = m_browser.get();
    app::ObjectActions* actions = objectActions();
    if (m_toolBar) {
        if (actions)
            actions->removeToolBar(m_toolBar.get());
        ui::JFrame* frame = browser ? frameOf(ui::componentOf(browser)->getWidget()) : nullptr;
        if (auto* docking = frame ? dynamic_cast<ui::JDockingLayout*>(frame->getLayout()) : nullptr) {
            docking->undock(m_toolBar.get());
            docking->relayout();
        }
    }
    // The docks let go of their components before the browser docks the log viewer again, since
    // the log sits in the third of them.
    if (const Ref<ui::ISplitter> panes = queryInterface<ui::ISplitter>(m_splitter.get()))
        for (int column = 0; column < 3; ++column)
            if (auto* dock = dynamic_cast<ui::JDockContainer*>(panes->getPane(0, column)))
                dock->setComponent(nullptr);
    if (browser) {
        browser->dockLogViewer();
        // The browser may already hold the state of another session, which must not be cleared.
        if (browser->getDebugState() == static_cast<ui::ActionListenerEx*>(this))
            browser->setDebugState(nullptr);
        if (actions)
            actions->postUpdate();
    }
}

// Ends the window's session first and then the debugger, which may also be running without a
// window. If the debugger is a thread, the call waits for it, with waitMs passed as the limit.
void endDebugSession(int waitMs)
{
    Ref<DebugState> session;
    {
        const std::lock_guard lock(s_sessionLock);
        // A strong reference is taken under the lock and the lock released before finishDebugging,
        // so the state stays alive and the teardown does not run with the lock held.
        session = s_session.get();
    }
    if (session)
        session->finishDebugging();
    if (const Ref<IDebugger> debugger = ObjectDebugger::getGlobal()->getDebugger()) {
        debugger->removeListener();
        debugger->stopDebugging();
        if (auto* thread = dynamic_cast<Thread*>(objectOf(debugger.get())))
            thread->join(waitMs);
    }
}

void registerDebugStateClasses()
{
    registerClass<DebugState>();
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::DebugWatchTable>;
template class olv::ClassRecord<olv::build::CallStackViewer>;
template class olv::ClassRecord<olv::build::DebugState>;
