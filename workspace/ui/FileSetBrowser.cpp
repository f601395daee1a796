/*
 * Joins a tree of folders and files, a view of the selected object and a log pane in one window. A
 * selection in the tree reaches showObject through Listeners, which picks a viewer and places it
 * beside the tree. Keys and commands given in the tree run through the ObjectActions, and
 * applyActionResult then brings tree and viewer in line with the flags that come back. The file
 * lists are added by setObject from the ObjectActions set by then, so setObjectActions goes first.
 */
#include "workspace/ui/FileSetBrowser.h"

#include "workspace/FileLists.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/MessageBox.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace olv::workspace {

namespace {

// Whether moving into the folder renames on disk: the disk folders' own storage does, the
// workspace's named tree only rearranges its nodes.
bool movesOnDisk(FileSet* target)
{
    // The second cast rules out the named tree's storage, which the first alone may let through. A
    // folder with other storage, or none, counts as not moving on disk.
    Object* storage = objectOf(target->getFileSetActions().get());
    return dynamic_cast<FileSetType*>(storage) && !dynamic_cast<NamedFileSetType*>(storage);
}

bool confirmMove(const String& source, FileSet* target)
{
    // A move that only rearranges nodes is not asked about. For the others Yes alone confirms; No
    // and Cancel both answer false.
    if (!movesOnDisk(target))
        return true;
    const String question = "Are you sure you want to move " + source + " to " + target->getPath() + " ?";
    return ui::messageBox(question, "Olvani Vantrel", ui::MB_YESNOCANCEL) == ui::IDYES;
}

bool isInside(const QWidget* widget, const QWidget* area)
{
    // A null on either side answers false, so a window without a focus widget counts as having the
    // focus in no pane.
    return widget && area && (widget == area || area->isAncestorOf(widget));
}

QWidget* widgetOf(Object* component)
{
    const Ref<ui::Component> c = ui::componentOf(component);
    return c ? c->getWidget() : nullptr;
}

} // namespace

// The tables the browser hands to its parts: the tree control's notifications, its selection,
// the tree viewer's refresh, the log's target and the file lists' changes. Held by the parts
// that call them, so they reach the browser only while it lives.
class FileSetBrowser::Listeners : public Extends<Listeners, Object, ui::IListListener, ui::ItemListener,
                                                 app::ILogItemTarget, ObjectVectorListener> {
public:
    static constexpr const char* s_className = "FileSetBrowserListeners";
    explicit Listeners(FileSetBrowser* browser) : m_browser(browser) {}
    // After this each notification is dropped in withBrowser, so a part that still holds the table
    // may go on calling it.
    void detach() { m_browser = nullptr; }

    void keyEvent(ui::KeyEvent& event) override
    {
        withBrowser([&](FileSetBrowser& b) { b.treeKeyEvent(event); });
    }
    void popupRequest(Object*, ui::Point) override
    {
        withBrowser([](FileSetBrowser& b) { b.treePopupRequest(); });
    }
    void enterPressed(Object*) override
    {
        withBrowser([](FileSetBrowser& b) { b.treeEnterPressed(); });
    }
    void listNotify(Object*, int code) override
    {
        if (code == ui::NOTIFY_ITEM_DROPPED)
            withBrowser([](FileSetBrowser& b) { b.itemDropped(); });
    }
    void itemStateChanged(ui::ItemEvent&) override
    {
        withBrowser([](FileSetBrowser& b) {
            const WaitCursor wait;
            b.showObject(b.getTreeViewer()->getSelectedObject());
        });
    }
    void showLogItem(app::LogItem* item) override
    {
        withBrowser([&](FileSetBrowser& b) { b.showLogItem(item); });
    }
    void itemAdded(ObjectVector* list, int) override
    {
        withBrowser([&](FileSetBrowser& b) { b.listChanged(list); });
    }
    void itemRemoved(ObjectVector* list, int) override
    {
        withBrowser([&](FileSetBrowser& b) { b.listChanged(list); });
    }

private:
    template <class F>
    void withBrowser(F&& f)
    {
        if (!m_browser)
            return;
        // A notification can end in a command that lets go of the browser; the Ref keeps it alive
        // until the handler has returned.
        const Ref<Object> keep = keepAlive(m_browser);
        f(*m_browser);
    }
    // A bare pointer, because the browser holds this object: a Ref back would be a cycle and
    // neither would be freed. The browser's destructor clears it through detach.
    FileSetBrowser* m_browser;
};

// Makes the parts by class name, ties the one Listeners table to them, and then lays out the
// panes. layoutPanes needs m_window, m_mainSplitter and m_logDock, so they are made before it;
// setObjectActions comes last because it passes the actions on to both viewers.
FileSetBrowser::FileSetBrowser() : m_listeners(make<Listeners>(this))
{
    m_logViewer = ref_cast<app::LogViewer>(globalRuntime().createObject("LogViewer"));
    m_treeViewer = ref_cast<FileSetTreeViewer>(globalRuntime().createObject("FileSetTreeViewer"));
    if (!m_logViewer || !m_treeViewer)
        throw IllegalStateException(
            "FileSetBrowser: the classes LogViewer and FileSetTreeViewer are not registered");
    if (ui::ITreeControl* control = treeControl()) {
        control->setDragDrop(true);
        control->setListListener(m_listeners.get());
    }
    if (auto* selectable = findInterface<ui::ItemSelectable>(m_treeViewer->getInnerControl()))
        selectable->addItemListener(m_listeners.get());
    if (const Ref<ui::Component> log = ui::componentOf(m_logViewer.get()))
        log->setFont(ui::Font("Courier New", ui::Font::PLAIN, 10));
    m_logViewer->setTarget(m_listeners.get());

    m_window = ui::createComponent("JContainer", this);
    m_mainSplitter = ui::createComponent("JSplitter");
    m_logDock = make<ui::JDockContainer>();
    m_logDock->setBorder(1);
    m_logDock->setCloseCommand(kCmdViewLog);
    m_logDock->addActionListener(this);
    // No log splitter exists yet, so this first call takes the branch that shows the log: the
    // splitter made above becomes the log splitter and a new one is made for the tree and the
    // view.
    layoutPanes(true);
    setObjectActions(app::ObjectActions::getGlobal());
}

// The table is detached first, so whatever the steps below set off no longer reaches a browser
// half destroyed. The parts and lists may outlive the browser while holding the table.
FileSetBrowser::~FileSetBrowser()
{
    m_listeners->detach();
    stopListeningToLists();
    if (ui::ITreeControl* control = treeControl())
        control->setListListener(nullptr);
}

void FileSetBrowser::stopListeningToLists()
{
    // m_watchedLists holds Refs, so the lists are still there to be told even when the
    // ObjectActions they came from have been replaced.
    for (const Ref<ObjectVector>& list : m_watchedLists)
        if (auto* notifying = dynamic_cast<NotifyingVector*>(list.get()))
            notifying->removeListener(m_listeners.get());
    m_watchedLists.clear();
    m_modifiedShown.clear();
}

ui::ITreeControl* FileSetBrowser::treeControl() const
{
    return m_treeViewer ? m_treeViewer->getTreeControl() : nullptr;
}

ui::ITree* FileSetBrowser::tree() const
{
    return m_treeViewer ? m_treeViewer->getTree() : nullptr;
}

ui::Component* FileSetBrowser::windowComponent() const
{
    return findInterface<ui::Component>(m_window.get());
}

Ref<ui::ISplitter> FileSetBrowser::splitterOf(Object* splitter) const
{
    return queryInterface<ui::ISplitter>(splitter);
}

Object* FileSetBrowser::getObject()
{
    return m_treeViewer->getObject();
}

// Shows a new root and adds the modified and recent lists as further top rows. Setting the same
// root again adds nothing, which keeps the lists from appearing twice. Without a recent list
// neither of the two is added.
void FileSetBrowser::setObject(Object* root)
{
    const bool same = root == getObject();
    m_treeViewer->setObject(root);
    if (same || !root || !m_objectActions || !m_objectActions->getRecentFiles() || !tree())
        return;
    for (NotifyingVector* list : {static_cast<NotifyingVector*>(m_objectActions->getModifiedFiles()),
                                  static_cast<NotifyingVector*>(m_objectActions->getRecentFiles())}) {
        if (!list)
            continue;
        tree()->addItem(nullptr, list);
        // The listener stays on across a change of root, so it is added once for each list; a
        // second one would handle each change twice.
        const bool watched = std::any_of(m_watchedLists.begin(), m_watchedLists.end(),
                                         [&](const Ref<ObjectVector>& l) { return l.get() == list; });
        if (!watched) {
            list->addListener(Ref<ObjectVectorListener>(m_listeners.get()));
            m_watchedLists.emplace_back(list);
        }
    }
    if (ModifiedFiles* modified = m_objectActions->getModifiedFiles()) {
        // The starting point for refreshModifiedFileRows, which compares the list's next contents
        // with this copy.
        m_modifiedShown.clear();
        for (int i = 0; i < modified->size(); ++i)
            m_modifiedShown.emplace_back(modified->get(i));
    }
}

void FileSetBrowser::setObjectActions(app::ObjectActions* actions)
{
    if (actions == m_objectActions)
        return;
    // The watched lists belong to the old actions, so they are let go before the pointer changes.
    // The lists of the new actions are watched from the next setObject with another root on.
    stopListeningToLists();
    m_objectActions = actions;
    m_treeViewer->setObjectActions(actions);
    if (ui::ITreeControl* control = treeControl())
        control->setImageList(actions ? actions->getImageList().get() : nullptr);
    m_logViewer->setObjectActions(actions);
    m_logViewer->setLog(actions ? actions->getLog() : nullptr, nullptr);
}

void FileSetBrowser::setStoredObject(Object* object)
{
    m_treeViewer->setStoredObject(object);
}

void FileSetBrowser::setShowFiles(bool show)
{
    m_treeViewer->setShowFiles(show);
}

void FileSetBrowser::setSecondFlag(bool flag)
{
    m_treeViewer->setSecondFlag(flag);
}

bool FileSetBrowser::setRoot(const String& rootPath, const String& filter)
{
    return m_treeViewer->setRoot(rootPath, filter);
}

QWidget* FileSetBrowser::focusWidget() const
{
    ui::Component* window = windowComponent();
    QWidget* widget = window ? window->getWidget() : nullptr;
    // Qt keeps a focus widget for a window even while that window is not active, so a command
    // still finds the pane last used when the keyboard is elsewhere.
    return widget ? widget->window()->focusWidget() : nullptr;
}

bool FileSetBrowser::treeHasFocus() const
{
    return isInside(focusWidget(), widgetOf(m_treeViewer.get()));
}

// Switches the log pane on or off: each call turns the layout into the other one. With the log,
// the log splitter is the main one, with the pane splitter in its upper row and the log below.
// Without it, the pane splitter itself fills the window. dockLog matters only when the log pane
// appears; false leaves the lower pane empty.
void FileSetBrowser::layoutPanes(bool dockLog)
{
    // A QPointer becomes null if the widget is destroyed while the splitters are rebuilt, so the
    // setFocus at the end cannot reach a dead widget. Focus that lay in the log, outside the pane
    // splitter, goes to the tree, because the log may be leaving the window.
    QPointer<QWidget> focus = focusWidget();
    if (isInside(focus, widgetOf(m_mainSplitter.get())) && !isInside(focus, widgetOf(m_paneSplitter.get())))
        focus = widgetOf(m_treeViewer.get());

    auto* window = dynamic_cast<ui::JContainer*>(m_window.get());
    // Taken out while m_mainSplitter still names the splitter in the window; the branches below
    // can make it name another.
    if (window)
        window->remove(ui::componentOf(m_mainSplitter.get()).get());
    if (m_logSplitter) {
        // Everything the log splitter shows leaves it first: its window goes with it.
        m_logDock->setComponent(nullptr);
        const Ref<ui::ISplitter> log = splitterOf(m_logSplitter.get());
        log->setPane(1, 0, nullptr);
        log->setPane(0, 0, nullptr);
        m_logSplitter = nullptr;
        // The pane splitter was the log splitter's upper pane and has just been released from it,
        // so it can now fill the window itself.
        m_mainSplitter = m_paneSplitter;
    } else {
        if (m_paneSplitter) {
            // After the log was hidden this splitter is also m_mainSplitter and becomes the log
            // splitter below. Its tree and view are taken out first, as it is about to be set up
            // again with two rows instead of two columns.
            const Ref<ui::ISplitter> old = splitterOf(m_paneSplitter.get());
            old->setPane(0, 0, nullptr);
            old->setPane(0, 1, nullptr);
        }
        m_paneSplitter = ui::createComponent("JSplitter");
        m_logSplitter = m_mainSplitter;
    }

    const Ref<ui::ISplitter> panes = splitterOf(m_paneSplitter.get());
    panes->setup(1, 2, nullptr);
    panes->setColumnWidth(0, kTreeWidth);
    panes->setPane(0, 0, ui::componentOf(m_treeViewer.get()).get());
    // The view has to be placed again here: the pane splitter is either new or has just been set
    // up afresh.
    placeCurrentView();
    if (m_logSplitter) {
        const Ref<ui::ISplitter> log = splitterOf(m_logSplitter.get());
        log->setup(2, 1, nullptr);
        log->setRowHeight(0, kUpperRowHeight);
        log->setPane(0, 0, ui::componentOf(m_paneSplitter.get()).get());
        if (dockLog) {
            m_logDock->setComponent(ui::componentOf(m_logViewer.get()).get());
            log->setPane(1, 0, m_logDock.get());
        }
    }
    if (window)
        window->add(ui::componentOf(m_mainSplitter.get()).get(), ui::JBorderLayout::CENTER);
    if (focus)
        focus->setFocus();
}

void FileSetBrowser::placeCurrentView()
{
    // Column 1, right of the tree; with no current view the pane is emptied.
    if (const Ref<ui::ISplitter> panes = splitterOf(m_paneSplitter.get()))
        panes->setPane(0, 1, m_currentView ? ui::componentOf(m_currentView.get()).get() : nullptr);
}

void FileSetBrowser::setCurrentView(Ref<Object> view)
{
    // viewFor hands back the same viewer for one folder after another, so going from folder to
    // folder changes its content and leaves the pane alone.
    if (view == m_currentView)
        return;
    m_currentView = std::move(view);
    placeCurrentView();
}

// Describes the tree's selection as it is now. The object may be null, and callers that run a
// handler hold it by a Ref of their own first.
app::ActionContext FileSetBrowser::actionContext()
{
    app::ActionContext context(m_treeViewer->getSelectedObject(), m_objectActions);
    context.parent = m_treeViewer->getSelectionParent();
    context.component = windowComponent();
    return context;
}

// Makes the viewer on first use and keeps it in the member passed as `kept`; later calls only give
// it the new object. If none could be made, the member stays null and the next call tries again.
Ref<Object> FileSetBrowser::viewFor(Ref<Object>& kept, Object* object)
{
    if (!kept) {
        if (m_objectActions)
            kept = m_objectActions->createViewer(object);
    } else if (auto* viewer = findInterface<app::IObjectViewer>(kept.get())) {
        viewer->setObject(object);
    }
    return kept;
}

namespace {
void clearViewer(Object* view)
{
    if (auto* viewer = findInterface<app::IObjectViewer>(view))
        viewer->setObject(nullptr);
}
} // namespace

// Chooses the view by the object's class: a folder and a file each have a viewer that is kept,
// lists share one table, and other objects get a viewer made for the occasion. Null leaves no view
// and so empties the pane.
void FileSetBrowser::showObject(Object* object)
{
    // Held throughout, because changing views, the recent list and the tree's rows could otherwise
    // drop the last hold on it.
    const Ref<Object> shown(object);
    Ref<Object> view;
    if (auto* set = dynamic_cast<FileSet*>(object)) {
        view = viewFor(m_fileSetView, set);
        // The folder and file viewers outlive their turn in the pane, so the one not in use is
        // emptied and does not keep an old object on show.
        clearViewer(m_dataFileView.get());
    } else if (auto* file = dynamic_cast<DataFile*>(object)) {
        view = viewFor(m_dataFileView, file);
        clearViewer(m_fileSetView.get());
        if (RecentFiles* recent = m_objectActions ? m_objectActions->getRecentFiles() : nullptr)
            recent->add(shown);
        refreshParsedFile(file);
    } else if (auto* vector = dynamic_cast<ObjectVector*>(object)) {
        if (!m_tableView) {
            // This viewer is made straight from the runtime by its class name, so it has to be
            // given the actions here.
            m_tableView = globalRuntime().createObject("FileSetTableViewer");
            if (auto* viewer = findInterface<app::IObjectViewer>(m_tableView.get()))
                viewer->setObjectActions(m_objectActions);
        }
        if (auto* viewer = findInterface<app::IObjectViewer>(m_tableView.get()))
            viewer->setObject(vector);
        view = m_tableView;
    } else if (object && m_objectActions) {
        // Not kept in a member of its own: the browser's hold on it ends when the next view takes
        // its place.
        view = m_objectActions->createViewer(object);
    }
    setCurrentView(std::move(view));
    if (const Ref<ui::Component> treeComponent = ui::componentOf(m_treeViewer.get()))
        treeComponent->repaint();
    if (m_objectActions)
        m_objectActions->postUpdate();
}

// A selected object gets the menu of its handlers, to which a folder's adds "Recursive". With
// nothing selected the browser offers a menu of its own.
void FileSetBrowser::treePopupRequest()
{
    if (!m_objectActions)
        return;
    app::ActionContext context = actionContext();
    const Ref<Object> selected(context.object);
    // The check mark shows the context flag, the same flag that "Save All" passes on as `recurse`.
    const int recursive = m_objectActions->getContextFlag() ? ui::STATE_CHECKED : ui::STATE_ENABLED;
    Ref<ui::Menu> popup;
    if (selected) {
        popup = context.getPopupMenu();
        // An object whose handlers give no menu gets none at all.
        if (!popup)
            return;
        if (dynamic_cast<FileSet*>(selected.get())) {
            ui::MenuHelper::addSeparator(popup.get());
            ui::MenuHelper::addCheckItem(popup.get(), kCmdRecursive, "Recursive");
            ui::MenuHelper::setState(popup.get(), kCmdRecursive, recursive);
        }
    } else {
        popup = ui::MenuHelper::newPopup();
        ui::MenuHelper::addCheckItem(popup.get(), kCmdViewLog, "View Log");
        ui::MenuHelper::addCheckItem(popup.get(), kCmdRecursive, "Recursive");
        ui::MenuHelper::addSeparator(popup.get());
        ui::MenuHelper::addItem(popup.get(), kCmdSettings, "Settings...");
        ui::MenuHelper::setState(popup.get(), kCmdViewLog,
                                 isLogShown() ? ui::STATE_CHECKED : ui::STATE_ENABLED);
        ui::MenuHelper::setState(popup.get(), kCmdRecursive, recursive);
    }
    const Ref<ui::Component> treeComponent = ui::componentOf(m_treeViewer.get());
    ui::MenuHelper::show(popup.get(), treeComponent.get(), -1, -1, this);
}

void FileSetBrowser::treeKeyEvent(ui::KeyEvent& event)
{
    if (!m_objectActions)
        return;
    app::ActionContext context = actionContext();
    // The key may delete the object, and applyActionResult still has to ask for its class and take
    // it off the recent list.
    const Ref<Object> target(context.object);
    const std::uint8_t flags = m_objectActions->dispatchKeyEvent(context, event);
    applyActionResult(flags, target.get());
}

void FileSetBrowser::treeEnterPressed()
{
    const Ref<ui::Component> treeComponent = ui::componentOf(m_treeViewer.get());
    // Enter is turned into an ordinary key press, so it takes the same path as other keys and has
    // its result applied to the tree too.
    ui::KeyEvent enter(treeComponent ? objectOf(treeComponent.get()) : nullptr, ui::KeyEvent::KEY_PRESSED, 0,
                       0, ui::KeyEvent::VK_ENTER);
    treeKeyEvent(enter);
}

// An open row is closed, emptied and opened again, which makes the tree read its children anew. A
// closed row is only redrawn and keeps the children it has read.
void FileSetBrowser::refreshItem(ui::TreeItem item)
{
    ui::ITreeControl* control = treeControl();
    if (!control || !item)
        return;
    if (control->isExpanded(item)) {
        control->collapseItem(item);
        control->dropChildren(item);
        control->expandItem(item);
    } else {
        control->refreshItem(item);
    }
}

void FileSetBrowser::refreshParsedFile(DataFile* file)
{
    // The view has parsed the file: its row gets its opener at once, and children read
    // before the parse (its properties alone) are read anew when it is opened next.
    ui::ITreeControl* control = treeControl();
    const ui::TreeItem item = control ? control->getSelectedItem() : nullptr;
    // A file opened from the log may have no row, and then its folder is what is selected; that
    // row must not be touched.
    if (!item || tree()->getItemObject(item) != file)
        return;
    // refreshItem only redraws a closed row, so the old children are dropped here first. An open
    // row is rebuilt by refreshItem itself.
    if (!control->isExpanded(item))
        control->dropChildren(item);
    refreshItem(item);
}

// Applies the flags of a finished action to the selected row, so it has to run while the row acted
// on is still selected. An action that was not handled changes nothing; a removal counts before
// changed children, and anything else only redraws the row.
void FileSetBrowser::applyActionResult(int flags, Object* target)
{
    if (!(flags & app::ActionContext::HANDLED))
        return;
    const Ref<Object> held(target);
    ui::ITreeControl* control = treeControl();
    const ui::TreeItem selected = control ? control->getSelectedItem() : nullptr;
    if (flags & app::ActionContext::REMOVED) {
        // The viewer lets go of the object before its row goes, so it is not left showing
        // something that was removed.
        clearViewer(m_currentView.get());
        if (selected)
            control->removeItem(selected);
        if (dynamic_cast<DataFile*>(target) && m_objectActions && m_objectActions->getRecentFiles())
            m_objectActions->getRecentFiles()->remove(target);
    } else if (flags & app::ActionContext::CHILDREN_CHANGED) {
        clearViewer(m_currentView.get());
        if (selected) {
            // Unlike refreshItem this also opens a row that was closed, so something just created
            // in a closed folder comes into sight.
            control->collapseItem(selected);
            control->dropChildren(selected);
            control->expandItem(selected);
        }
    } else if (selected) {
        control->refreshItem(selected);
    }
    if (m_objectActions)
        m_objectActions->postUpdate();
}

// Moves the selected row's folder or file into the folder it was dropped on. A drop on a file
// means the folder that file is in, and dropping something where it already is does nothing.
void FileSetBrowser::itemDropped()
{
    ui::ITreeControl* control = treeControl();
    ui::ITree* items = tree();
    if (!control || !items)
        return;
    const ui::TreeItem sourceItem = control->getSelectedItem();
    ui::TreeItem targetItem = control->getDropTargetItem();
    const Ref<Object> source(sourceItem ? items->getItemObject(sourceItem) : nullptr);
    Ref<Object> target(targetItem ? items->getItemObject(targetItem) : nullptr);
    if (!source || !target || source == target)
        return;
    if (auto* file = dynamic_cast<DataFile*>(target.get())) {
        target = file->getParent();
        // Row and object are moved up together, because the refresh at the end needs the folder's
        // row and not the file's.
        targetItem = items->getParent(targetItem);
    }
    auto* set = dynamic_cast<FileSet*>(target.get());
    if (!set || !targetItem)
        return;
    bool moved = false;
    try {
        if (auto* sourceSet = dynamic_cast<FileSet*>(source.get())) {
            // Nothing to move into the folder it is in; nothing asked either.
            if (sourceSet->getParent() == set || !confirmMove(sourceSet->getPath(), set))
                return;
            moved = set->moveFileSet(sourceSet);
        } else if (auto* sourceFile = dynamic_cast<DataFile*>(source.get())) {
            if (sourceFile->getParent() == set || !confirmMove(sourceFile->getPath(), set))
                return;
            moved = set->moveDataFile(sourceFile);
        } else {
            return;
        }
    } catch (const Exception& e) {
        // A failed move leaves the rows as they are, since neither the removal nor the refresh
        // below is reached.
        e.showErrorMessage();
        return;
    }
    // The removal goes before the refresh. The source may lie deeper under the target: with a file
    // in a/b dropped on a, rebuilding a's row first would drop the child rows, and sourceItem with
    // them.
    if (moved)
        control->removeItem(sourceItem);
    refreshItem(targetItem);
}

void FileSetBrowser::listChanged(ObjectVector* list)
{
    ui::ITree* items = tree();
    if (!items || !list)
        return;
    // The lists are top rows, so only the children of the null item are searched, by identity. The
    // first match is rebuilt if open and redrawn if closed.
    for (int i = 0; i < items->getChildCount(nullptr); ++i)
        if (const ui::TreeItem item = items->getChild(nullptr, i); items->getItemObject(item) == list) {
            refreshItem(item);
            break;
        }
    if (m_objectActions && list == m_objectActions->getModifiedFiles())
        refreshModifiedFileRows(*list);
}

void FileSetBrowser::refreshModifiedFileRows(const ObjectVector& modified)
{
    // A file's caption ends in " *" while it is listed as modified, so its rows are drawn
    // again whenever it enters or leaves the list. The list tells only an index, and a
    // removed entry is gone by then: the last contents seen tell which file it was.
    std::vector<Ref<Object>> now;
    for (int i = 0; i < modified.size(); ++i)
        now.emplace_back(modified.get(i));
    const auto listed = [](const std::vector<Ref<Object>>& in, const Object* object) {
        return std::any_of(in.begin(), in.end(), [&](const Ref<Object>& o) { return o.get() == object; });
    };
    // Files in just one of the two lists have changed: with A and B shown before and B and C now,
    // C and A are redrawn and B is left alone.
    std::vector<const Object*> changed;
    for (const Ref<Object>& o : now)
        if (!listed(m_modifiedShown, o.get()))
            changed.push_back(o.get());
    for (const Ref<Object>& o : m_modifiedShown)
        if (!listed(now, o.get()))
            changed.push_back(o.get());
    // Kept until the rows are drawn: a removed file may have no other holder.
    const std::vector<Ref<Object>> before = std::exchange(m_modifiedShown, std::move(now));
    if (!changed.empty())
        refreshRowsShowing(nullptr, changed);
}

// Starts from the null parent with the top rows and goes down through the children. One file can
// have several rows, as in its folder and in a list, so the search goes on after a match.
void FileSetBrowser::refreshRowsShowing(ui::TreeItem parent, const std::vector<const Object*>& objects)
{
    // Only the rows read so far: a folder never opened shows none of them.
    ui::ITree* items = tree();
    ui::ITreeControl* control = treeControl();
    for (int i = 0; items && control && i < items->getChildCount(parent); ++i) {
        const ui::TreeItem item = items->getChild(parent, i);
        // The control's refreshItem only redraws; the browser's own would rebuild open rows while
        // this loop is counting through them.
        if (std::find(objects.begin(), objects.end(), items->getItemObject(item)) != objects.end())
            control->refreshItem(item);
        refreshRowsShowing(item, objects);
    }
}

void FileSetBrowser::showLogItem(app::LogItem* item)
{
    // Other kinds of log item name no place in a file and are ignored.
    if (auto* location = dynamic_cast<app::FileLocationLogItem*>(item))
        openFileAtLine(location->m_fileName, location->m_lineNumber, location->m_col);
}

// Finds the file under the current root, selects its row if it can, shows it and moves its viewer
// to the line. False means the root does not hold the file, and then nothing has changed on
// screen.
bool FileSetBrowser::openFileAtLine(const String& path, int line, int column)
{
    Object* root = getObject();
    DataFile* found = nullptr;
    // A folder root is searched with the cleaned-up path, disk volumes with the path as given. Any
    // other root finds nothing.
    if (auto* set = dynamic_cast<FileSet*>(root))
        found = set->findDataFileByFullPath(Path::cleanupPath(path), true);
    else if (auto* volumes = dynamic_cast<DiskVolumes*>(root))
        found = volumes->findDataFile(path);
    if (!found)
        return false;
    // Selecting rows below runs the selection listener and changes views, so the file is held
    // until the end.
    const Ref<DataFile> file(found);
    const WaitCursor wait;
    // The file's folder opened in the tree and the file's row selected, when it has one.
    m_treeViewer->showLocation(file.get());
    if (ui::ITreeControl* control = treeControl()) {
        const ui::TreeItem folder = control->getSelectedItem();
        for (int i = 0; folder && i < tree()->getChildCount(folder); ++i)
            if (const ui::TreeItem item = tree()->getChild(folder, i);
                tree()->getItemObject(item) == file.get()) {
                control->selectItem(item);
                control->ensureVisible(item);
                break;
            }
    }
    // Called whether or not a row was selected, so a file without a row is shown too.
    showObject(file.get());
    if (m_currentView) {
        if (auto* viewer = findInterface<app::IObjectViewer>(m_currentView.get()))
            viewer->showLocation(
                column < 0 ? Ref<Object>(make<Integer>(line)).get()
                           : Ref<Object>(make<app::FileLocationLogItem>(path, line, column, String())).get());
        if (const Ref<ui::Component> view = ui::componentOf(m_currentView.get()))
            view->requestFocus();
    }
    return true;
}

// Offers the command to one party after another until one takes it: the debug session, the browser
// itself, the global actions, the tree if it has the focus, and last the view or the focused
// component. getActionState asks in much the same order; change both together, or a command may be
// enabled by one party and carried out by another.
void FileSetBrowser::actionPerformed(ui::ActionEvent& event)
{
    const String command = event.getActionCommand();
    // The command may close the browser, which has to last until this method returns.
    const Ref<Object> keep = keepAlive(this);
    if (m_debugState) {
        const int state = m_debugState->getActionState(command);
        // An answer other than STATE_NONE makes the command the session's. A disabled one is
        // dropped here, so it cannot fall through to a later handler.
        if (state != ui::STATE_NONE) {
            if (state != ui::STATE_DISABLED)
                m_debugState->actionPerformed(event);
            return;
        }
    }
    int id = 0;
    try {
        // A command that is a name and not a number leaves the id at 0.
        id = Integer::parseInt(command);
    } catch (const NumberFormatException&) {
    }
    bool own = true;
    switch (id) {
    case kCmdDebug:
        startDebugging();
        break;
    case kCmdViewLog:
        // Each call swaps the layout, so one command both shows and hides the log.
        layoutPanes(true);
        break;
    case kCmdSaveAll:
        if (ModifiedFiles* modified = m_objectActions ? m_objectActions->getModifiedFiles() : nullptr) {
            // The modified list itself is made the context's object, so its handler gets the
            // command whatever is selected in the tree.
            app::ActionContext context(modified, m_objectActions);
            context.recurse = m_objectActions->getContextFlag();
            m_objectActions->doCommand(context, kCmdSaveAll);
        }
        break;
    case kCmdNextLogItem:
        m_logViewer->actionPerformed(event);
        break;
    default:
        own = false;
    }
    if (own) {
        if (m_objectActions)
            m_objectActions->postUpdate();
        return;
    }
    if (!m_objectActions)
        return;
    if (m_objectActions->getCommandState(command) != ui::STATE_NONE) {
        m_objectActions->dispatchActionEvent(event);
        return;
    }
    if (treeHasFocus()) {
        app::ActionContext context = actionContext();
        // Held before the action, which may delete it; the flags it leaves in the context are then
        // applied to the tree.
        const Ref<Object> target(context.object);
        m_objectActions->actionPerformed(context, event);
        applyActionResult(context.flags, target.get());
        return;
    }
    if (!m_currentView)
        return;
    QWidget* focus = focusWidget();
    ui::ActionListener* listener = nullptr;
    ui::JComponent* owner = ui::JComponent::fromWidget(focus);
    if (isInside(focus, widgetOf(m_currentView.get()))) {
        auto* view = findInterface<ui::ActionListenerEx>(m_currentView.get());
        // The command goes where getFocusCommandState found its state: a node selected in a
        // tree of the view answers for itself when the view does not.
        auto* focused = owner ? findInterface<ui::ActionListenerEx>(owner->eventSource()) : nullptr;
        // The focused component gets the command only when the view has no state for it and the
        // component has. In other cases the view gets it, even without a state of its own.
        if (view && view->getActionState(command) == ui::STATE_NONE && focused && focused != view &&
            focused->getActionState(command) != ui::STATE_NONE)
            listener = focused;
        else
            listener = view;
    }
    // Reached when the focus is outside the view, as in the log, or when the view takes no
    // commands.
    if (!listener && owner)
        listener = findInterface<ui::ActionListener>(owner->eventSource());
    if (listener) {
        // The listener may be removed by its own command, so it is held during the call.
        const Ref<Object> hold = keepAlive(listener);
        listener->actionPerformed(event);
    }
}

int FileSetBrowser::getActionState(const String& command)
{
    // A state of 0 counts as no answer, here and in the tests below, and passes the question on to
    // the next party.
    if (m_debugState)
        if (const int state = m_debugState->getActionState(command))
            return state;
    int id = 0;
    try {
        id = Integer::parseInt(command);
    } catch (const NumberFormatException&) {
    }
    int own = ui::STATE_NONE;
    switch (id) {
    case kCmdDebug:
        // With nothing selected the browser gives no state of its own, and the question goes on to
        // the handlers below.
        if (Object* selected = m_treeViewer->getSelectedObject(); selected && m_objectActions) {
            app::ActionContext context = actionContext();
            own = m_objectActions->getActionState(context, "debug");
        }
        break;
    case kCmdViewLog:
        own = isLogShown() ? ui::STATE_CHECKED : ui::STATE_ENABLED;
        break;
    case kCmdSaveAll: {
        ModifiedFiles* modified = m_objectActions ? m_objectActions->getModifiedFiles() : nullptr;
        // Disabled rather than none, so an empty list greys the command and no later handler is
        // asked about it.
        own = modified && modified->size() > 0 ? ui::STATE_ENABLED : ui::STATE_DISABLED;
        break;
    }
    case kCmdNextLogItem:
        own = m_logViewer->getActionState(command);
        break;
    default:
        break;
    }
    if (own != ui::STATE_NONE)
        return own;
    if (!m_objectActions)
        return ui::STATE_NONE;
    if (const int state = m_objectActions->getCommandState(command))
        return state;
    if (treeHasFocus()) {
        app::ActionContext context = actionContext();
        return context.getCommandState(command);
    }
    // Neither the browser, the global actions nor the tree has answered, so the focus decides.
    // With no current view there is no state, even when some other component has the focus.
    return m_currentView ? getFocusCommandState(command) : ui::STATE_NONE;
}

// Works for a selected file or folder only. The "debug" action runs first; a session is started
// afterwards unless the browser has one already.
void FileSetBrowser::startDebugging()
{
    const Ref<Object> selected(m_treeViewer->getSelectedObject());
    if (!m_objectActions ||
        (!dynamic_cast<DataFile*>(selected.get()) && !dynamic_cast<FileSet*>(selected.get())))
        return;
    const WaitCursor wait;
    m_objectActions->performAction("debug", selected.get(), false);
    if (m_debugState)
        return;
    // Made by name, so this code needs no more than the IDebugSession interface. Without an object
    // that offers it, nothing is begun. The Ref here is local: a session that is to last must be
    // held elsewhere by the time begin returns.
    const Ref<Object> session = globalRuntime().createObject("DebugState");
    if (auto* debugSession = findInterface<IDebugSession>(session.get()))
        debugSession->begin(*this, selected.get());
}

// The splitter whose second row holds the log; null while the panes are laid out without the log.
Ref<ui::ISplitter> FileSetBrowser::getInnerSplitter() const
{
    return m_logSplitter ? splitterOf(m_logSplitter.get()) : nullptr;
}

// Puts the log viewer into the lower pane, in place of what is there or into the space that
// layoutPanes(false) left empty. Without a log splitter it does nothing.
void FileSetBrowser::dockLogViewer()
{
    const Ref<ui::ISplitter> log = getInnerSplitter();
    if (!log)
        return;
    m_logDock->setComponent(ui::componentOf(m_logViewer.get()).get());
    log->setPane(1, 0, m_logDock.get());
}

int FileSetBrowser::getFocusCommandState(const String& command)
{
    QWidget* focus = focusWidget();
    if (!focus)
        return ui::STATE_NONE;
    // The view answers first for a focus inside it. If it has no state, or the focus is elsewhere,
    // the component owning the focused widget is asked, which is how a tree within the view
    // answers for its own nodes.
    if (isInside(focus, widgetOf(m_currentView.get())))
        if (auto* view = findInterface<ui::ActionListenerEx>(m_currentView.get()))
            if (const int state = view->getActionState(command))
                return state;
    if (ui::JComponent* owner = ui::JComponent::fromWidget(focus))
        if (auto* listener = findInterface<ui::ActionListenerEx>(owner->eventSource()))
            return listener->getActionState(command);
    return ui::STATE_NONE;
}

void FileSetBrowser::registerClass()
{
    // The constructor makes its tree viewer by class name and throws without it, so that class is
    // registered here as well. LogViewer has to be registered by then too.
    FileSetTreeViewer::registerClass();
    olv::registerClass<FileSetBrowser>();
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::FileSetBrowser>;
