// The tree control ("JTreeControl"): a tree view over a tree model (ITree) through a lazy
// item model. Texts and icons are asked of the caller's item provider only for rows on
// screen, and children are added by the caller's node callbacks only when an item is opened.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/model/Tree.h"

#include <QAbstractItemModel>
#include <QTreeView>

namespace olv::ui {

// Texts and icons of items.
struct ITreeItemProvider : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000130");
    static constexpr const char* s_interfaceName = "ITreeItemProvider";
    virtual String getItemText(TreeItem item, Object* object) = 0;
    // An icon value of the control's image list, -1 for none.
    virtual int getItemIconIndex(Object* object, int flags) = 0;
};

// Children on demand: whether an item shows an opener, and adding its children when opened.
struct ITreeNodeCallbacks : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000131");
    static constexpr const char* s_interfaceName = "ITreeNodeCallbacks";
    virtual bool nodeHasChildren(TreeItem item) = 0;
    // Adds the item's children to the tree; answers whether it has any.
    virtual bool addChildItems(TreeItem item) = 0;
    virtual bool canExpand(TreeItem item) = 0;
    // Told after an item was closed; its children stay unless this drops them.
    virtual void itemCollapsed(TreeItem) {}
};

struct ITreeControl : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000132");
    static constexpr const char* s_interfaceName = "ITreeControl";
    // Shows a tree (none empties the control).
    virtual void setTree(IBrowseTree* tree) = 0;
    virtual IBrowseTree* getTree() = 0;
    virtual void setItemProvider(ITreeItemProvider* provider) = 0;
    virtual void setNodeCallbacks(ITreeNodeCallbacks* callbacks) = 0;
    virtual void setListListener(IListListener* listener) = 0;
    virtual void setImageList(ImageList* images) = 0;
    // The width of a column; column -1 is the tree column.
    virtual void setColumnSetup(int column, int width) = 0;
    virtual TreeItem getSelectedItem() = 0;
    virtual Object* getSelectedObject() = 0;
    virtual void selectItem(TreeItem item) = 0;
    // Opens an item, adding its children first when they were never added.
    virtual void expandItem(TreeItem item) = 0;
    virtual void collapseItem(TreeItem item) = 0;
    virtual bool isExpanded(TreeItem item) = 0;
    // Asks the item's text and icon again.
    virtual void refreshItem(TreeItem item) = 0;
    virtual void removeItem(TreeItem item) = 0;
    // Drops the item's children; they are added anew when it is opened again.
    virtual void dropChildren(TreeItem item) = 0;
    virtual void ensureVisible(TreeItem item) = 0;
    // Whether some of the item's row lies in the visible part of the control.
    virtual bool isItemVisible(TreeItem item) = 0;
    // Lets the user drag the selected item onto another item of the control. A drop is told to
    // the list listener as listNotify with NOTIFY_ITEM_DROPPED; nothing moves in the control.
    virtual void setDragDrop(bool enabled) = 0;
    // The item the selected item was dropped on, while the drop is being told; else none.
    virtual TreeItem getDropTargetItem() = 0;
};

// The code of listNotify telling that the selected item was dropped on another item.
inline constexpr int NOTIFY_ITEM_DROPPED = 4;

class TreeItemModel;

class JTreeControl : public Extends<JTreeControl, JComponent, ITreeControl, ItemSelectable> {
public:
    static constexpr const char* s_className = "JTreeControl";
    JTreeControl();
    ~JTreeControl() override;

    void setTree(IBrowseTree* tree) override;
    IBrowseTree* getTree() override;
    void setItemProvider(ITreeItemProvider* provider) override { m_provider = provider; }
    void setNodeCallbacks(ITreeNodeCallbacks* callbacks) override { m_callbacks = callbacks; }
    void setListListener(IListListener* listener) override { m_listListener = listener; }
    void setImageList(ImageList* images) override;
    void setColumnSetup(int column, int width) override;
    TreeItem getSelectedItem() override;
    Object* getSelectedObject() override;
    void selectItem(TreeItem item) override;
    void expandItem(TreeItem item) override;
    void collapseItem(TreeItem item) override;
    bool isExpanded(TreeItem item) override;
    void refreshItem(TreeItem item) override;
    void removeItem(TreeItem item) override;
    void dropChildren(TreeItem item) override;
    void ensureVisible(TreeItem item) override;
    bool isItemVisible(TreeItem item) override;
    void setDragDrop(bool enabled) override;
    TreeItem getDropTargetItem() override { return m_dropTarget; }
    // What a drop of the selected item on the item does: tells the list listener.
    void dropSelectionOn(TreeItem target);

    void addItemListener(ItemListener* listener) override { m_itemListeners.add(listener); }
    void removeItemListener(ItemListener* listener) override { m_itemListeners.remove(listener); }

    QTreeView* view() const { return m_view; }
    QAbstractItemModel* model() const;

protected:
    bool onKeyPressed(KeyEvent& event) override;
    void onPopupRequest(Point point) override;

private:
    friend class TreeItemModel;
    void onSelectionChanged();
    IListListener* listListener() const;

    QPointer<QTreeView> m_view;
    std::unique_ptr<TreeItemModel> m_model;
    ListenerList<ItemListener> m_itemListeners;
    // Callback tables belong to the control's owner: held without a reference, as listeners.
    WeakInterface<ITreeItemProvider> m_provider;
    WeakInterface<ITreeNodeCallbacks> m_callbacks;
    WeakInterface<IListListener> m_listListener;
    Ref<ImageList> m_images;
    bool m_dragDrop = false;
    TreeItem m_dropTarget = nullptr;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JTreeControl>;
