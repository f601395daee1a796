/*
 * Shows a project log, or the sub-items of one group, as tree rows that change with the log.
 * setLog subscribes a listener and fills the tree from the same call; from then on itemAdded,
 * itemChanged and itemRemoved look up the row of an item and update it. Added rows may be scrolled
 * into view, with one posted action serving a whole burst of them. Keys and commands start from
 * the selected row and hand its item to the target, if there is one.
 */
#include "app/actions/ui/LogViewer.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/Application.h"

namespace olv::app {

namespace {

// A snapshot of the list: items that join the log later reach the tree through the listener, not
// through this vector.
Ref<VectorObject> vectorOf(const std::vector<Ref<LogItem>>& items)
{
    auto vector = make<VectorObject>();
    for (const Ref<LogItem>& item : items)
        vector->add(item);
    return vector;
}

// Log items (and so timed and location items): their sub-items, their icons, their menu.
class LogItemUI : public ObjectUI {
public:
    static constexpr int kLocationIcon = 110;

    bool hasChildren(ActionContext& context) override
    {
        auto* item = dynamic_cast<LogItem*>(context.object);
        return item && item->hasChildren();
    }
    Ref<VectorObject> getChildren(ActionContext& context) override
    {
        auto* item = dynamic_cast<LogItem*>(context.object);
        return item ? vectorOf(item->getChildren()) : nullptr;
    }
    Ref<ui::Menu> getPopupMenu(ActionContext& context) override
    {
        Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
        ui::MenuHelper::addSeparator(menu.get());
        addObjectMenuItems(menu.get(), kMenuWithDelete);
        updateMenuState(menu.get(), context);
        context.setHandled();
        return menu;
    }
    // Only a top-level item can be deleted: the log removes nothing below the top level.
    int getCommandState(ActionContext& context, const String& command) override
    {
        // Commands arrive as text, so the id is turned into its decimal form to compare. Any other
        // command gets 0.
        if (command != String::valueOf(LogViewer::kDelete))
            return 0;
        return context.parent ? 3 : 1;
    }
    int getIconIndex(ActionContext& context, int) override
    {
        // Tested first, so a location item keeps its own icon even when it has sub-items.
        if (dynamic_cast<FileLocationLogItem*>(context.object))
            return kLocationIcon;
        return hasChildren(context) ? -1 : ObjectActions::kDefaultIconIndex;
    }
};

class ProjectLogUI : public ObjectUI {
public:
    bool hasChildren(ActionContext& context) override
    {
        auto* log = dynamic_cast<ProjectLog*>(context.object);
        return log && log->getItemCount() > 0;
    }
    Ref<VectorObject> getChildren(ActionContext& context) override
    {
        auto* log = dynamic_cast<ProjectLog*>(context.object);
        return log ? vectorOf(log->getItems()) : nullptr;
    }
};

} // namespace

// The listener was made with this viewer's address, so it has to be detached before the viewer
// goes.
LogViewer::~LogViewer()
{
    stopListening();
}

// Can be called again at any time: the second call finds no listener and returns.
void LogViewer::stopListening()
{
    if (!m_listener)
        return;
    m_listener->detach();
    if (m_log)
        m_log->removeListener(m_listener.get());
    m_listener = nullptr;
}

void LogViewer::setLog(ProjectLog* log, LogItem* group)
{
    // Setting the same log and group again keeps the rows, with their selection and open groups.
    if (log == m_log.get() && group == m_group.get())
        return;
    // Has to come before m_log changes, because the listener is removed from the log that m_log
    // still names.
    stopListening();
    m_log = log;
    m_group = group;
    if (m_log) {
        m_listener = make<LoopLogListener>(static_cast<LogListener*>(this));
        setObject(vectorOf(m_log->listen(m_listener.get(), m_group.get())).get());
    } else {
        setObject(nullptr);
    }
    if (ui::ITreeControl* control = getTreeControl())
        control->setColumnSetup(-1, 200);
}

// Null when the item has no row in this view, which the callers treat as nothing to do.
ui::TreeItem LogViewer::findRow(LogItem* item) const
{
    ui::ITree* tree = getTree();
    if (!tree || !item)
        return nullptr;
    // Depth first from the end: changes nearly always concern the newest rows.
    struct Search {
        ui::ITree* tree;
        Object* wanted;
        ui::TreeItem in(ui::TreeItem parent) const
        {
            for (int i = tree->getChildCount(parent) - 1; i >= 0; --i) {
                const ui::TreeItem row = tree->getChild(parent, i);
                // The rows below are searched before the row itself, so the newest nested item is
                // met early.
                if (const ui::TreeItem found = in(row))
                    return found;
                if (tree->getItemObject(row) == wanted)
                    return row;
            }
            return nullptr;
        }
    };
    return Search{tree, item}.in(nullptr);
}

// Goes down through the last child as long as rows are open. If the last top-level row is closed,
// that row is the answer; if it is open, its own last child is looked at next. An empty tree gives
// null.
ui::TreeItem LogViewer::lastRow() const
{
    ui::ITree* tree = getTree();
    ui::ITreeControl* control = getTreeControl();
    if (!tree || !control)
        return nullptr;
    ui::TreeItem row = nullptr;
    for (;;) {
        const int count = tree->getChildCount(row);
        if (count == 0 || (row && !control->isExpanded(row)))
            return row;
        row = tree->getChild(row, count - 1);
    }
}

// The next row in display order; null as the argument asks for the first row, and null as the
// result means the end.
ui::TreeItem LogViewer::rowAfter(ui::TreeItem row) const
{
    ui::ITree* tree = getTree();
    ui::ITreeControl* control = getTreeControl();
    if (!tree || !control)
        return nullptr;
    if (!row)
        return tree->getChildCount(nullptr) > 0 ? tree->getChild(nullptr, 0) : nullptr;
    if (control->isExpanded(row) && tree->getChildCount(row) > 0)
        return tree->getChild(row, 0);
    // Climbs until some level has a next sibling. From the last child of A, where B follows A, the
    // first round finds no sibling and the second, now at A, returns B.
    for (ui::TreeItem r = row; r; r = tree->getParent(r)) {
        const ui::TreeItem parent = tree->getParent(r);
        const int next = tree->getIndex(r) + 1;
        if (next < tree->getChildCount(parent))
            return tree->getChild(parent, next);
    }
    return nullptr;
}

// The first row of a burst decides whether to follow and posts the scroll. Later rows only replace
// m_followed, so the view moves once, to the newest. They must not decide again: the rows before
// them are not scrolled into view yet, and following would stop.
void LogViewer::follow(ui::TreeItem row, LogItem* item)
{
    ui::ITree* tree = getTree();
    ui::ITreeControl* control = getTreeControl();
    if (!row || !m_followTail || !tree || !control)
        return;
    if (m_follow == Follow::Undecided) {
        // The row shown just above the new one: the previous sibling's last open descendant,
        // or the parent. The first row of all has none and never scrolls.
        ui::TreeItem before = nullptr;
        const int index = tree->getIndex(row);
        if (index > 0) {
            before = tree->getChild(tree->getParent(row), index - 1);
            while (control->isExpanded(before) && tree->getChildCount(before) > 0)
                before = tree->getChild(before, tree->getChildCount(before) - 1);
        } else {
            before = tree->getParent(row);
        }
        // The state stays Undecided here, so the next row makes the decision.
        if (!before)
            return;
        m_follow = control->isItemVisible(before) ? Follow::Following : Follow::Staying;
        // The posted action holds the viewer, which might otherwise be gone before the action
        // runs.
        const Ref<LogViewer> self(this);
        try {
            ui::EventQueue::invokeLater(make<ui::RunnableAction>([self] { self->scrollToFollowed(); }));
        } catch (const IllegalStateException&) {
            // No message loop: follow at once.
            m_followed = item;
            scrollToFollowed();
            return;
        }
    }
    if (m_follow == Follow::Following)
        m_followed = item;
}

void LogViewer::scrollToFollowed()
{
    // The item is taken and the state reset before any return, so the next added row decides
    // afresh. When the view was staying, there is no item and the reset is all that happens.
    const Ref<LogItem> followed = std::move(m_followed);
    m_follow = Follow::Undecided;
    if (!followed || !getTreeControl())
        return;
    // The row is looked up again, because the item may have been removed since the scroll was
    // posted.
    if (const ui::TreeItem row = findRow(followed.get()))
        getTreeControl()->ensureVisible(row);
}

void LogViewer::itemChanged(LogItem* item)
{
    if (const ui::TreeItem row = findRow(item))
        if (ui::ITreeControl* control = getTreeControl())
            control->refreshItem(row);
}

void LogViewer::itemAdded(LogItem* parent, LogItem* item)
{
    ui::ITree* tree = getTree();
    if (!tree || !item)
        return;
    ui::TreeItem row = nullptr;
    if (!parent) {
        // A group view shows no top-level item of the log.
        if (m_group)
            return;
        row = tree->addItem(nullptr, item);
    } else if (parent == m_group.get()) {
        // In a group view the group itself has no row, so its sub-items stand at the top level.
        row = tree->addItem(nullptr, item);
    } else {
        const ui::TreeItem parentRow = findRow(parent);
        if (!parentRow)
            return;
        // A parent never opened gets all its sub-items, this one with them, when it is opened;
        // adding one now would hide the others.
        if (!tree->areChildrenLoaded(parentRow)) {
            // The parent may just have got its first sub-item, so its row is refreshed although no
            // row is added.
            if (ui::ITreeControl* control = getTreeControl())
                control->refreshItem(parentRow);
            return;
        }
        row = tree->addItem(parentRow, item);
    }
    follow(row, item);
}

void LogViewer::itemRemoved(LogItem* item)
{
    // A row can only come from an existing tree, so getTree needs no test of its own.
    if (const ui::TreeItem row = findRow(item))
        getTree()->removeItem(row);
}

LogItem* LogViewer::getSelectedItem()
{
    return dynamic_cast<LogItem*>(getSelectedObject());
}

LogItem* LogViewer::selectNextItem()
{
    ui::ITreeControl* control = getTreeControl();
    if (!control)
        return nullptr;
    // Opening the group comes before rowAfter, which steps only into open rows. With nothing
    // selected, the first row is next.
    const ui::TreeItem selected = control->getSelectedItem();
    // F4 steps into a group (a run's timed item) to reach the messages it holds.
    if (selected && !control->isExpanded(selected))
        if (auto* item = dynamic_cast<LogItem*>(getTree()->getItemObject(selected));
            item && item->hasChildren())
            control->expandItem(selected);
    const ui::TreeItem next = rowAfter(selected);
    // At the end of the log the selection stays where it is.
    if (!next)
        return nullptr;
    control->selectItem(next);
    control->ensureVisible(next);
    return dynamic_cast<LogItem*>(getTree()->getItemObject(next));
}

void LogViewer::showItem(LogItem* item)
{
    ILogItemTarget* target = m_target.get();
    if (!target || !item)
        return;
    // Target and item are both held during the call, since what it sets off may drop other
    // references to them.
    const Ref<Object> hold = keepAlive(target);
    const Ref<LogItem> shown(item);
    target->showLogItem(item);
}

Ref<ui::Menu> LogViewer::getViewerPopupMenu()
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kClear, "Clear");
    ui::MenuHelper::addItem(menu.get(), kViewAsText, "View As Text");
    ui::MenuHelper::addCheckItem(menu.get(), kViewLog, "View Log");
    ui::MenuHelper::setState(menu.get(), kViewLog, 2);
    return menu;
}

// True means the command belongs to this viewer, even when there was no log or selection to act
// on.
bool LogViewer::doOwnCommand(int command)
{
    switch (command) {
    case kClear:
        if (m_log) {
            // Through the log, so that every view of it drops its rows.
            m_log->clear();
            if (!m_group)
                setObject(make<VectorObject>().get());
        }
        return true;
    case kViewAsText:
        if (m_log && getObjectActions()) {
            // The context names the log and not the selected item, so the command works on the
            // whole log.
            ActionContext context(m_log.get(), getObjectActions());
            getObjectActions()->doCommand(context, 1101);
        }
        return true;
    case kDelete:
        if (LogItem* selected = getSelectedItem(); selected && m_log) {
            // The log may hold the last reference, so the item is kept alive until removeItem has
            // returned.
            const Ref<LogItem> hold(selected);
            m_log->removeItem(selected);
        }
        return true;
    case kNextItem:
        // Without a target the selection does not move either.
        if (m_target)
            showItem(selectNextItem());
        return true;
    default:
        return false;
    }
}

void LogViewer::processKeyEvent(ui::KeyEvent& event)
{
    if (!m_target)
        return;
    switch (event.getKeyCode()) {
    case ui::KeyEvent::VK_ENTER:
        showItem(getSelectedItem());
        return;
    case ui::KeyEvent::VK_F4:
        showItem(selectNextItem());
        return;
    default:
        ObjectTreeViewer::processKeyEvent(event);
    }
}

// With a target, Enter shows the selected item; without one the tree's own handling stays in
// force.
void LogViewer::pressEnter()
{
    if (m_target)
        showItem(getSelectedItem());
    else
        ObjectTreeViewer::pressEnter();
}

void registerLogViewer(ObjectActions* actions)
{
    // Registered by address, so both handlers are static and last beyond this call.
    static LogItemUI logItemUI;
    static ProjectLogUI projectLogUI;
    registerLogClasses();
    registerClass<LogViewer>();
    RegisterIIDHelper(ILogViewer::s_interfaceName, ILogViewer::IID);
    // The classes are registered by now, so the viewer is known even when there are no actions to
    // take the handlers.
    if (!actions)
        return;
    actions->registerObjectUI(&LogItem::staticClass(), &logItemUI);
    actions->registerObjectUI(&ProjectLog::staticClass(), &projectLogUI);
}

} // namespace olv::app

// Matches the extern template declaration in the header, which leaves the instantiation to this
// source.
template class olv::ClassRecord<olv::app::LogViewer>;
