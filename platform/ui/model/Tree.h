// The tree model ("Tree"): items that each carry an object, added by the caller, usually only
// when their parent is first opened. The tree control shows it through a lazy item model and
// asks the caller's callbacks for texts and children as rows come into view.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Object.h"

#include <memory>
#include <vector>

namespace olv::ui {

struct TreeNode;
// An item of a tree; none stands for the invisible root above the top items. An item stays
// valid until it (or an item above it) is removed.
using TreeItem = TreeNode*;

// Keeps or drops a reference on an item's object while the item exists.
struct ITreeItemHolder : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000040");
    static constexpr const char* s_interfaceName = "ITreeItemHolder";
    virtual void keepItemObject(Object* object) = 0;
    virtual void dropItemObject(Object* object) = 0;
};

// A tree whose items are made when they are opened: can an item be opened, and open it
// (add its children).
struct IDynamicTree : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000041");
    static constexpr const char* s_interfaceName = "IDynamicTree";
    virtual bool canExpand(TreeItem item) = 0;
    virtual bool openPath(TreeItem item) = 0;
};

// Told of every change, before and after, so that an item model can follow the tree.
class TreeObserver {
public:
    virtual void itemsAboutToBeInserted(TreeItem parent, int first, int last) = 0;
    virtual void itemsInserted(TreeItem parent, int first, int last) = 0;
    virtual void itemsAboutToBeRemoved(TreeItem parent, int first, int last) = 0;
    virtual void itemsRemoved(TreeItem parent, int first, int last) = 0;
    virtual void itemChanged(TreeItem item) = 0;

protected:
    ~TreeObserver() = default;
};

// The reading side of a tree, what the tree control needs.
struct IBrowseTree : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000042");
    static constexpr const char* s_interfaceName = "IBrowseTree";
    virtual int getChildCount(TreeItem parent) = 0;
    virtual TreeItem getChild(TreeItem parent, int index) = 0;
    virtual TreeItem getParent(TreeItem item) = 0;
    // The position of the item among its parent's children.
    virtual int getIndex(TreeItem item) = 0;
    virtual Object* getItemObject(TreeItem item) = 0;
    // Whether the item's children were added (it was opened); set by whoever adds them.
    virtual bool areChildrenLoaded(TreeItem item) = 0;
    virtual void setChildrenLoaded(TreeItem item, bool loaded) = 0;
    // The dynamic tree's answers; false without one.
    virtual bool canExpand(TreeItem item) = 0;
    virtual bool openPath(TreeItem item) = 0;
    virtual void addObserver(TreeObserver* observer) = 0;
    virtual void removeObserver(TreeObserver* observer) = 0;
};

struct ITree : IBrowseTree {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000043");
    static constexpr const char* s_interfaceName = "ITree";
    using InterfaceBase = IBrowseTree;

    // Adds an item for the object at the end of the parent's children.
    virtual TreeItem addItem(TreeItem parent, Object* object) = 0;
    // Index -1 or past the end appends.
    virtual TreeItem insertItem(TreeItem parent, int index, Object* object) = 0;
    virtual void setItemObject(TreeItem item, Object* object) = 0;
    virtual void removeItem(TreeItem item) = 0;
    // Removes every child and marks the item as not opened.
    virtual void removeChildren(TreeItem item) = 0;
    virtual bool hasChildren(TreeItem item) = 0;
    // A new item for the object takes the item's place, with the item as its only child.
    virtual TreeItem insertParent(TreeItem item, Object* object) = 0;
    // Moves the item (with its children) to the end of another item's children.
    virtual void moveItem(TreeItem item, TreeItem newParent) = 0;
    virtual void clear() = 0;
    virtual void setItemHolder(ITreeItemHolder* holder) = 0;
    virtual void setDynamicTree(IDynamicTree* tree) = 0;
};

struct TreeNode {
    TreeNode* parent = nullptr;
    int row = 0;
    bool loaded = false;
    // Whether an unopened item may have children, as the control last learnt it: -1 not
    // asked yet. Asked only for rows on screen.
    signed char childrenHint = -1;
    Object* object = nullptr;
    Ref<Object> held; // when the tree has no item holder, it holds the objects itself
    std::vector<std::unique_ptr<TreeNode>> children;
};

class Tree : public Extends<Tree, CodeObject, ITree> {
public:
    static constexpr const char* s_className = "Tree";
    Tree();
    ~Tree() override;

    int getChildCount(TreeItem parent) override;
    TreeItem getChild(TreeItem parent, int index) override;
    TreeItem getParent(TreeItem item) override;
    int getIndex(TreeItem item) override;
    Object* getItemObject(TreeItem item) override;
    bool areChildrenLoaded(TreeItem item) override;
    void setChildrenLoaded(TreeItem item, bool loaded) override;
    bool canExpand(TreeItem item) override;
    bool openPath(TreeItem item) override;
    void addObserver(TreeObserver* observer) override;
    void removeObserver(TreeObserver* observer) override;

    TreeItem addItem(TreeItem parent, Object* object) override { return insertItem(parent, -1, object); }
    TreeItem insertItem(TreeItem parent, int index, Object* object) override;
    void setItemObject(TreeItem item, Object* object) override;
    void removeItem(TreeItem item) override;
    void removeChildren(TreeItem item) override;
    bool hasChildren(TreeItem item) override { return getChildCount(item) > 0; }
    TreeItem insertParent(TreeItem item, Object* object) override;
    void moveItem(TreeItem item, TreeItem newParent) override;
    void clear() override { removeChildren(nullptr); }
    void setItemHolder(ITreeItemHolder* holder) override;
    void setDynamicTree(IDynamicTree* tree) override { m_dynamic = tree; }

private:
    TreeNode* node(TreeItem item) { return item ? item : &m_root; }
    void attach(TreeNode* n, Object* object);
    void detach(TreeNode* n);
    void renumber(TreeNode* parent, std::size_t from);
    // Unlinks the item from its parent, telling the observers, and hands its node over.
    std::unique_ptr<TreeNode> takeOut(TreeItem item);
    template <class F> void notify(F&& f)
    {
        for (TreeObserver* o : std::vector<TreeObserver*>(m_observers))
            f(*o);
    }

    TreeNode m_root;
    Ref<ITreeItemHolder> m_holder;
    Ref<IDynamicTree> m_dynamic;
    std::vector<TreeObserver*> m_observers;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::Tree>;
