/*
 * Keeps an ordered tree whose nodes are owned by their parent's child list, and tells observers
 * before and after items are inserted or removed. A null parent stands for the hidden root.
 * Inserting and removing go through attach and detach, which pass each object to the holder, or to
 * the node itself when no holder is set. insertParent and moveItem carry a whole subtree through
 * takeOut instead, so its objects stay held. Each node stores its own row, which must be
 * renumbered whenever siblings shift.
 */
#include "platform/ui/model/Tree.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>

namespace olv::ui {

Tree::Tree() = default;

Tree::~Tree()
{
    // Cleared first so that no observer is told of the teardown; removing the children still lets
    // the holder drop their objects.
    m_observers.clear();
    removeChildren(nullptr);
}

int Tree::getChildCount(TreeItem parent)
{
    return static_cast<int>(node(parent)->children.size());
}

TreeItem Tree::getChild(TreeItem parent, int index)
{
    TreeNode* p = node(parent);
    if (index < 0 || index >= static_cast<int>(p->children.size()))
        return nullptr;
    return p->children[static_cast<std::size_t>(index)].get();
}

TreeItem Tree::getParent(TreeItem item)
{
    // The root's address is never handed out: top-level items answer null, as does a null item.
    return item && item->parent != &m_root ? item->parent : nullptr;
}

int Tree::getIndex(TreeItem item)
{
    return item ? item->row : -1;
}

Object* Tree::getItemObject(TreeItem item)
{
    return item ? item->object : nullptr;
}

bool Tree::areChildrenLoaded(TreeItem item)
{
    return node(item)->loaded;
}

void Tree::setChildrenLoaded(TreeItem item, bool loaded)
{
    node(item)->loaded = loaded;
}

bool Tree::canExpand(TreeItem item)
{
    return m_dynamic && m_dynamic->canExpand(item);
}

bool Tree::openPath(TreeItem item)
{
    return m_dynamic && m_dynamic->openPath(item);
}

void Tree::addObserver(TreeObserver* observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Tree::removeObserver(TreeObserver* observer)
{
    std::erase(m_observers, observer);
}

void Tree::attach(TreeNode* n, Object* object)
{
    n->object = object;
    if (!object)
        return;
    if (m_holder)
        m_holder->keepItemObject(object);
    else
        n->held = object;
}

// Releases the objects of the whole subtree, children before their parent, but leaves the nodes in
// place for the caller to destroy.
void Tree::detach(TreeNode* n)
{
    for (auto& child : n->children)
        detach(child.get());
    if (n->object && m_holder)
        m_holder->dropItemObject(n->object);
    n->held.reset();
    n->object = nullptr;
}

// Restores the rule that children[i]->row equals i, which removal relies on to find an item
// without a search. Rows before from have not moved.
void Tree::renumber(TreeNode* parent, std::size_t from)
{
    for (std::size_t i = from; i < parent->children.size(); ++i)
        parent->children[i]->row = static_cast<int>(i);
}

// Unlinks the item with its subtree and objects intact. Its parent and row are stale until the
// caller sets them.
std::unique_ptr<TreeNode> Tree::takeOut(TreeItem item)
{
    TreeNode* p = item->parent;
    TreeItem parentItem = getParent(item);
    const int row = item->row;
    notify([&](TreeObserver& o) { o.itemsAboutToBeRemoved(parentItem, row, row); });
    std::unique_ptr<TreeNode> taken = std::move(p->children[static_cast<std::size_t>(row)]);
    p->children.erase(p->children.begin() + row);
    renumber(p, static_cast<std::size_t>(row));
    notify([&](TreeObserver& o) { o.itemsRemoved(parentItem, row, row); });
    return taken;
}

TreeItem Tree::insertItem(TreeItem parent, int index, Object* object)
{
    TreeNode* p = node(parent);
    const int count = static_cast<int>(p->children.size());
    // An index out of range appends, so -1 serves as "at the end".
    if (index < 0 || index > count)
        index = count;
    auto n = std::make_unique<TreeNode>();
    n->parent = p;
    attach(n.get(), object);
    TreeNode* raw = n.get();
    notify([&](TreeObserver& o) { o.itemsAboutToBeInserted(parent, index, index); });
    p->children.insert(p->children.begin() + index, std::move(n));
    // Also gives the new node its own row, since it starts at index.
    renumber(p, static_cast<std::size_t>(index));
    notify([&](TreeObserver& o) { o.itemsInserted(parent, index, index); });
    return raw;
}

void Tree::setItemObject(TreeItem item, Object* object)
{
    if (!item || item->object == object)
        return;
    // It lives until the return, so the old object also outlasts the itemChanged calls.
    Ref<Object> keep(item->object); // the old object may be the holder's last reference
    if (item->object && m_holder)
        m_holder->dropItemObject(item->object);
    item->held.reset();
    attach(item, object);
    notify([&](TreeObserver& o) { o.itemChanged(item); });
}

void Tree::removeItem(TreeItem item)
{
    if (!item)
        return;
    TreeNode* p = item->parent;
    TreeItem parentItem = getParent(item);
    const int row = item->row;
    notify([&](TreeObserver& o) { o.itemsAboutToBeRemoved(parentItem, row, row); });
    // Must come before the erase, which destroys the node and its subtree; from there on item
    // dangles, hence the parent and row saved above.
    detach(item);
    p->children.erase(p->children.begin() + row);
    renumber(p, static_cast<std::size_t>(row));
    notify([&](TreeObserver& o) { o.itemsRemoved(parentItem, row, row); });
}

void Tree::removeChildren(TreeItem item)
{
    TreeNode* n = node(item);
    // Reset even when there are no children to remove.
    n->loaded = false;
    n->childrenHint = -1;
    if (n->children.empty())
        return;
    const int last = static_cast<int>(n->children.size()) - 1;
    // One range covers all direct children, 0 to 2 for three of them; deeper descendants are not
    // announced separately.
    notify([&](TreeObserver& o) { o.itemsAboutToBeRemoved(item, 0, last); });
    for (auto& child : n->children)
        detach(child.get());
    n->children.clear();
    notify([&](TreeObserver& o) { o.itemsRemoved(item, 0, last); });
}

TreeItem Tree::insertParent(TreeItem item, Object* object)
{
    if (!item)
        throw IllegalArgumentException("Tree::insertParent: no item");
    const int row = item->row;
    TreeItem parentItem = getParent(item);
    std::unique_ptr<TreeNode> moved = takeOut(item);

    // The new item takes the row just vacated. If item was last, at row 2 of 3, two siblings
    // remain and index 2 appends.
    TreeItem added = insertItem(parentItem, row, object);
    moved->parent = added;
    moved->row = 0;
    notify([&](TreeObserver& o) { o.itemsAboutToBeInserted(added, 0, 0); });
    added->children.push_back(std::move(moved));
    added->loaded = true;
    notify([&](TreeObserver& o) { o.itemsInserted(added, 0, 0); });
    return added;
}

void Tree::moveItem(TreeItem item, TreeItem newParent)
{
    if (!item)
        return;
    // The walk starts at newParent itself, so it refuses both the item and its descendants;
    // otherwise the subtree would end up owning itself.
    for (TreeItem up = newParent; up; up = getParent(up))
        if (up == item)
            throw IllegalArgumentException("Tree::moveItem: an item cannot move under itself");
    std::unique_ptr<TreeNode> moved = takeOut(item);

    TreeNode* np = node(newParent);
    // Counted after takeOut, so a move under the same parent lands last: from row 0 of 3, two
    // siblings remain and at is 2.
    const int at = static_cast<int>(np->children.size());
    moved->parent = np;
    moved->row = at;
    notify([&](TreeObserver& o) { o.itemsAboutToBeInserted(newParent, at, at); });
    np->children.push_back(std::move(moved));
    notify([&](TreeObserver& o) { o.itemsInserted(newParent, at, at); });
}

// Objects already attached are not handed over, so the holder belongs in place before the first
// item with an object is inserted.
void Tree::setItemHolder(ITreeItemHolder* holder)
{
    m_holder = holder;
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::Tree>;
