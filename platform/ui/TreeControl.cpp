/*
 * Shows an IBrowseTree in a QTreeView through an item model that keeps no copy of the tree: an
 * index carries its TreeItem, and rows, texts and icons are read when the view asks. Opening an
 * item runs fetchMore, where the node callbacks add children to the tree; the tree tells the model
 * as its observer, and the model tells the view. The control turns view signals, keys and drops
 * into calls to its listeners. The childrenHint kept on an item links both halves: the model fills
 * it in, and refreshItem clears it.
 */
#include "platform/ui/TreeControl.h"

#include "platform/runtime/Throwable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>

namespace olv::ui {

// The item model over a tree: indexes carry their TreeNode. Children added while an item is
// being opened are announced together once the callbacks return, so that opening a folder
// of 100,000 entries costs one notification.
class TreeItemModel : public QAbstractItemModel, public TreeObserver {
public:
    explicit TreeItemModel(JTreeControl& control) : m_control(control) {}
    // Stops observing, so the tree is not left with a pointer to a dead model.
    ~TreeItemModel() override { setTree(nullptr); }

    void setTree(IBrowseTree* tree)
    {
        // The swap happens inside a reset, so the view forgets its indexes into the old tree. The
        // observer is removed before the assignment, which may release that tree.
        beginResetModel();
        if (m_tree)
            m_tree->removeObserver(this);
        m_tree = tree;
        if (m_tree)
            m_tree->addObserver(this);
        endResetModel();
    }
    IBrowseTree* tree() const { return m_tree.get(); }

    TreeItem itemOf(const QModelIndex& index) const
    {
        // The invalid index maps to null, which stands for the root in calls to the tree; indexOf
        // does the reverse.
        return index.isValid() ? static_cast<TreeItem>(index.internalPointer()) : nullptr;
    }
    QModelIndex indexOf(TreeItem item) const
    {
        return item && m_tree ? createIndex(m_tree->getIndex(item), 0, item) : QModelIndex();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        // The limit is rowCount, not the tree's own count, so children not yet announced during an
        // opening get no index.
        if (!m_tree || column != 0 || row < 0 || row >= rowCount(parent))
            return {};
        return createIndex(row, 0, m_tree->getChild(itemOf(parent), row));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        return m_tree ? indexOf(m_tree->getParent(itemOf(child))) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        if (!m_tree || parent.column() > 0)
            return 0;
        const TreeItem item = itemOf(parent);
        // While an item is being opened, the view must see just the rows it was told about,
        // although the tree already holds more.
        if (m_opening && item == m_openingItem)
            return m_openingAnnounced;
        return m_tree->getChildCount(item);
    }
    int columnCount(const QModelIndex&) const override { return 1; }

    // Drags carry only the address of this model: a drop is of the control's own selected item,
    // and drags from anywhere else are refused.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractItemModel::flags(index);
        if (m_control.m_dragDrop && index.isValid())
            f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        return f;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {QString::fromLatin1(kDragFormat)}; }
    QMimeData* mimeData(const QModelIndexList&) const override
    {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kDragFormat), QByteArray::number(reinterpret_cast<quintptr>(this)));
        return data;
    }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                         const QModelIndex& parent) const override
    {
        // A drop on the empty area has no valid parent and is refused.
        return m_control.m_dragDrop && parent.isValid() && isOwnDrag(data);
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override
    {
        if (!canDropMimeData(data, action, row, column, parent))
            return false;
        // Row and column play no part: a drop between two children counts as a drop on their
        // parent.
        m_control.dropSelectionOn(itemOf(parent));
        // Not accepted, so that the view takes no row away: the listener changes the tree.
        return false;
    }

    // A view asks this of every row it lays out, also rows far off screen. An item never
    // opened is taken to have children until its row is first drawn, when the caller is asked
    // (see data()); a wrong guess only shows an opener for a moment.
    bool hasChildren(const QModelIndex& parent) const override
    {
        if (!m_tree)
            return false;
        const TreeItem item = itemOf(parent);
        if (!item || m_tree->areChildrenLoaded(item) || m_tree->getChildCount(item) > 0)
            return rowCount(parent) > 0 || canFetchMore(parent);
        // The hint is -1 while the caller has not been asked, 0 for no children and 1 for some, so
        // -1 counts as yes here.
        return item->childrenHint != 0;
    }
    bool canFetchMore(const QModelIndex& parent) const override
    {
        const TreeItem item = itemOf(parent);
        // Unlike hasChildren, this may call out to the node callbacks when the hint is still -1.
        // The root is never fetched, so top-level items must already be in the tree.
        return m_tree && item && !m_tree->areChildrenLoaded(item) && childrenHint(item);
    }
    void fetchMore(const QModelIndex& parent) override
    {
        const TreeItem item = itemOf(parent);
        // The opening state has room for one item, so a fetch that arrives from within another one
        // does nothing.
        if (!m_tree || !item || m_tree->areChildrenLoaded(item) || m_opening)
            return;
        // Keeps the tree alive while the callbacks run.
        Ref<IBrowseTree> keep(m_tree);
        // Set before the callback, so that canFetchMore answers no while children are being added,
        // and an item that turns out empty is not fetched again.
        m_tree->setChildrenLoaded(item, true);
        m_opening = true;
        m_openingItem = item;
        // Children present before the opening are already known to the view and must not be
        // announced twice.
        m_openingAnnounced = m_tree->getChildCount(item);
        try {
            if (auto* callbacks = m_control.m_callbacks.get())
                callbacks->addChildItems(item);
            else
                m_tree->openPath(item);
        } catch (...) {
            // Children added before the failure still get announced. Without this m_opening would
            // stay set, and no item could be fetched any more.
            finishOpening(parent);
            throw;
        }
        finishOpening(parent);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const TreeItem item = itemOf(index);
        if (!m_tree || !item)
            return {};
        Object* object = m_tree->getItemObject(item);
        // Only a request for the text asks the caller about children; tooltips and icons do not.
        // An answer of yes needs no signal, as hasChildren already assumed it.
        if (role == Qt::DisplayRole && item->childrenHint < 0 && !m_tree->areChildrenLoaded(item) &&
            m_tree->getChildCount(item) == 0) {
            if (!childrenHint(item)) {
                // The view learns that the row has no opener once painting is done.
                QPersistentModelIndex row(index);
                // The persistent index follows the row if it moves and turns invalid if it is
                // removed before the queued call runs. With the model as context, Qt drops the
                // call if the model is destroyed first.
                QMetaObject::invokeMethod(
                    const_cast<TreeItemModel*>(this),
                    [this, row] {
                        if (row.isValid())
                            emit const_cast<TreeItemModel*>(this)->dataChanged(row, row);
                    },
                    Qt::QueuedConnection);
            }
        }
        try {
            ITreeItemProvider* provider = m_control.m_provider.get();
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
                if (provider)
                    return toQString(provider->getItemText(item, object));
                // Without a provider the object's own toString serves as text, and an item without
                // an object shows an empty one.
                return object ? toQString(object->toString()) : QString();
            }
            if (role == Qt::DecorationRole && m_control.m_images && provider) {
                const int icon = provider->getItemIconIndex(object, 0);
                if (icon >= 0)
                    return m_control.m_images->getIcon(icon);
            }
        } catch (const Throwable& t) {
            // The error takes the place of the row's text instead of passing through Qt's painting
            // code; tooltip and icon stay empty.
            return role == Qt::DisplayRole ? toQString(t.toString()) : QVariant();
        }
        return {};
    }

    void refresh(TreeItem item)
    {
        const QModelIndex i = indexOf(item);
        if (i.isValid())
            emit dataChanged(i, i);
    }

    // TreeObserver.
    void itemsAboutToBeInserted(TreeItem parent, int first, int last) override
    {
        // Insertions under the item being opened are held back for flushOpening; those under other
        // items are announced at once. itemsInserted makes the same test, so that begin and end
        // calls pair up.
        if (!(m_opening && parent == m_openingItem))
            beginInsertRows(indexOf(parent), first, last);
    }
    void itemsInserted(TreeItem parent, int, int) override
    {
        if (!(m_opening && parent == m_openingItem))
            endInsertRows();
        else
            m_openingPending = true;
    }
    void itemsAboutToBeRemoved(TreeItem parent, int first, int last) override
    {
        // The rows to be removed may include some the view has not heard of, so these are
        // announced first. With 3 rows announced and 5 more added, removing row 6 is valid only
        // once the view knows of 8.
        if (m_opening && parent == m_openingItem)
            flushOpening();
        beginRemoveRows(indexOf(parent), first, last);
    }
    void itemsRemoved(TreeItem parent, int first, int last) override
    {
        endRemoveRows();
        // Both ends are included: removing rows 2 to 4 lowers the count by 3.
        if (m_opening && parent == m_openingItem)
            m_openingAnnounced -= last - first + 1;
    }
    void itemChanged(TreeItem item) override { refresh(item); }

private:
    static constexpr const char* kDragFormat = "application/x-olvani-tree-item";
    bool isOwnDrag(const QMimeData* data) const
    {
        // The address differs between two live models, so a drag from another tree control in the
        // program does not match.
        return data && data->data(QString::fromLatin1(kDragFormat)) ==
                           QByteArray::number(reinterpret_cast<quintptr>(this));
    }
    // Asks the caller once whether an unopened item may have children, and keeps the answer.
    bool childrenHint(TreeItem item) const
    {
        // If the callback throws a Throwable, the answer is no, and that is kept until refreshItem
        // sets the hint back to -1.
        if (item->childrenHint < 0) {
            bool may = false;
            try {
                if (auto* callbacks = m_control.m_callbacks.get())
                    may = callbacks->nodeHasChildren(item);
                else
                    may = m_tree->getChildCount(item) > 0 || m_tree->canExpand(item);
            } catch (const Throwable&) {
            }
            item->childrenHint = may ? 1 : 0;
        }
        return item->childrenHint != 0;
    }
    // Announces what was added under the item being opened so far.
    void flushOpening()
    {
        const int count = m_tree->getChildCount(m_openingItem);
        // With 2 rows announced and 7 now in the tree, rows 2 to 6 are announced. An equal count
        // sends no signal.
        if (count > m_openingAnnounced) {
            const QModelIndex parent = indexOf(m_openingItem);
            // The rows are announced as appended: rowCount answers the old count until the
            // end, so the model does not walk every saved index of the view (those of all the
            // rows open) looking for rows to move, which made opening a big tree quadratic.
            beginInsertRows(parent, m_openingAnnounced, count - 1);
            // Must change between begin and end: rowCount has to give the old number before the
            // insertion and the new one when the view reacts to its end.
            m_openingAnnounced = count;
            endInsertRows();
        }
        m_openingAnnounced = count;
        m_openingPending = false;
    }
    void finishOpening(const QModelIndex&)
    {
        // Comes first because it needs m_openingItem, and rowCount must still answer with the
        // announced number.
        flushOpening();
        m_opening = false;
        m_openingItem = nullptr;
    }

    JTreeControl& m_control;
    Ref<IBrowseTree> m_tree;
    // True from fetchMore until finishOpening; the item and count below have meaning only in that
    // time.
    bool m_opening = false;
    TreeItem m_openingItem = nullptr;
    // How many rows of m_openingItem the view has been told of.
    int m_openingAnnounced = 0;
    bool m_openingPending = false;
};

JTreeControl::JTreeControl() : m_view(new QTreeView), m_model(std::make_unique<TreeItemModel>(*this))
{
    m_view->setHeaderHidden(true);
    // Lets the view measure one row for all, rather than ask for the size of each, which matters
    // for large folders.
    m_view->setUniformRowHeights(true);
    m_view->setModel(m_model.get());
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Must follow setModel, which gives the view a new selection model; an earlier connection
    // would watch the old one.
    QObject::connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged,
                     [this] { onSelectionChanged(); });
    QObject::connect(m_view, &QTreeView::collapsed, [this](const QModelIndex& index) {
        const TreeItem item = m_model->itemOf(index);
        if (auto* callbacks = m_callbacks.get(); callbacks && item)
            callbacks->itemCollapsed(item);
    });
    // A double click counts as Enter for the list listener.
    QObject::connect(m_view, &QTreeView::doubleClicked, [this](const QModelIndex&) {
        if (IListListener* l = listListener())
            l->enterPressed(eventSource());
    });
    setWidget(m_view);
}

JTreeControl::~JTreeControl()
{
    // The model goes away with this object, so a view that lives on has to let go of it first. The
    // pointer is null if Qt has already deleted the view.
    if (m_view)
        m_view->setModel(nullptr);
}

QAbstractItemModel* JTreeControl::model() const
{
    return m_model.get();
}

IListListener* JTreeControl::listListener() const
{
    return m_listListener.get();
}

void JTreeControl::setTree(IBrowseTree* tree)
{
    m_model->setTree(tree);
}

IBrowseTree* JTreeControl::getTree()
{
    return m_model->tree();
}

void JTreeControl::setImageList(ImageList* images)
{
    m_images = images;
    if (images && images->getImageSize().width > 0)
        m_view->setIconSize(QSize(images->getImageSize().width, images->getImageSize().height));
}

void JTreeControl::setColumnSetup(int column, int width)
{
    // The model has a single column, so -1 and 0 both mean that one and other numbers are ignored.
    if (column == -1 || column == 0)
        m_view->setColumnWidth(0, width);
}

TreeItem JTreeControl::getSelectedItem()
{
    return m_model->itemOf(m_view->currentIndex());
}

Object* JTreeControl::getSelectedObject()
{
    IBrowseTree* tree = getTree();
    TreeItem item = getSelectedItem();
    return tree && item ? tree->getItemObject(item) : nullptr;
}

void JTreeControl::selectItem(TreeItem item)
{
    // A null item clears the current row. A change made here reaches the item listeners just as a
    // click does, through currentChanged.
    m_view->setCurrentIndex(m_model->indexOf(item));
}

void JTreeControl::expandItem(TreeItem item)
{
    const QModelIndex index = m_model->indexOf(item);
    if (!index.isValid())
        return;
    // Fetching first puts the children in place before the view opens the row.
    if (m_model->canFetchMore(index))
        m_model->fetchMore(index);
    m_view->expand(index);
}

void JTreeControl::collapseItem(TreeItem item)
{
    m_view->collapse(m_model->indexOf(item));
}

bool JTreeControl::isExpanded(TreeItem item)
{
    return m_view->isExpanded(m_model->indexOf(item));
}

void JTreeControl::refreshItem(TreeItem item)
{
    // Makes the model ask again whether the item has children, the next time its text is drawn.
    if (item)
        item->childrenHint = -1;
    m_model->refresh(item);
}

void JTreeControl::removeItem(TreeItem item)
{
    // Works only for a tree that also offers ITree; with others nothing happens. The view's rows
    // go when the tree tells the model as its observer.
    if (auto tree = queryInterface<ITree>(getTree()))
        tree->removeItem(item);
}

void JTreeControl::dropChildren(TreeItem item)
{
    if (auto tree = queryInterface<ITree>(getTree()))
        tree->removeChildren(item);
}

void JTreeControl::ensureVisible(TreeItem item)
{
    // A scroll posted for later may come after the window that held the view has gone.
    if (m_view)
        m_view->scrollTo(m_model->indexOf(item));
}

bool JTreeControl::isItemVisible(TreeItem item)
{
    const QModelIndex index = m_model->indexOf(item);
    if (!index.isValid() || !m_view)
        return false;
    // The rectangle is empty for an item under a closed parent, which therefore counts as not
    // visible.
    const QRect row = m_view->visualRect(index);
    return row.isValid() && m_view->viewport()->rect().intersects(row);
}

void JTreeControl::setDragDrop(bool enabled)
{
    // The model reads this flag in flags and canDropMimeData, so it has to change together with
    // the view's settings.
    m_dragDrop = enabled;
    m_view->setDragEnabled(enabled);
    m_view->setAcceptDrops(enabled);
    m_view->setDropIndicatorShown(enabled);
    m_view->setDragDropMode(enabled ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    m_view->setDefaultDropAction(Qt::MoveAction);
}

void JTreeControl::dropSelectionOn(TreeItem target)
{
    IListListener* l = listListener();
    if (!l || !target)
        return;
    // The listener may release the control, yet m_dropTarget is still written after the call.
    const Ref<Object> keep = keepAlive(this);
    m_dropTarget = target;
    try {
        l->listNotify(eventSource(), NOTIFY_ITEM_DROPPED);
    } catch (...) {
        // Cleared on failure too, so that getDropTargetItem gives an item only while a drop is
        // being told.
        m_dropTarget = nullptr;
        throw;
    }
    m_dropTarget = nullptr;
}

void JTreeControl::onSelectionChanged()
{
    const Ref<Object> keep = keepAlive(this);
    // The row counts among the item's siblings, not from the top of the view. With no current item
    // the object is null and the row -1.
    ItemEvent e(eventSource(), getSelectedObject(), ItemEvent::SELECTED, m_view->currentIndex().row());
    m_itemListeners.forEach([&](ItemListener& l) { l.itemStateChanged(e); });
}

bool JTreeControl::onKeyPressed(KeyEvent& event)
{
    IListListener* l = listListener();
    if (!l)
        return false;
    const Ref<Object> keep = keepAlive(this);
    // Enter goes to enterPressed alone and is always taken; for other keys the listener decides by
    // consuming the event.
    if (event.getKeyCode() == KeyEvent::VK_ENTER) {
        l->enterPressed(eventSource());
        return true;
    }
    l->keyEvent(event);
    return event.isConsumed();
}

void JTreeControl::onPopupRequest(Point point)
{
    // A negative x means there is no position to look up, so the selection stays. Otherwise the
    // row under the point becomes current before the listener is told, so its menu applies to that
    // row.
    if (point.x >= 0) {
        const QModelIndex under =
            m_view->indexAt(m_view->viewport()->mapFrom(m_view, QPoint(point.x, point.y)));
        if (under.isValid())
            m_view->setCurrentIndex(under);
    }
    if (IListListener* l = listListener()) {
        const Ref<Object> keep = keepAlive(this);
        l->popupRequest(eventSource(), point);
    }
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JTreeControl>;
