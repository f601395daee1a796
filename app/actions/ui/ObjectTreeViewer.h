// "ObjectTreeViewer": any object as a tree. The object (or each element of a vector) is a top
// item; an item's children are asked of the per-class handlers only when it is first opened,
// and texts and icons only for rows on screen. It is the viewer of last resort, registered for
// the root class Object.
#pragma once

#include "app/actions/ui/ComponentEx.h"

#include "platform/ui/TreeControl.h"
#include "platform/ui/model/Tree.h"

namespace olv::app {

class ObjectTreeViewer
    : public Extends<ObjectTreeViewer, ComponentEx, ui::ITreeItemProvider, ui::ITreeNodeCallbacks> {
public:
    static constexpr const char* s_className = "ObjectTreeViewer";
    ObjectTreeViewer();
    ~ObjectTreeViewer() override;

    void showObject() override;
    void clearView() override;
    Object* getSelectedObject() override;
    Object* getSelectionParent() override;
    bool afterAction(int flags) override;
    void setViewerObjectActions(ObjectActions* actions) override;
    bool acceptsObject(Object* object) override;

    virtual void addRootItems();
    String getItemText(ui::TreeItem item, Object* object) override;
    int getItemIconIndex(Object* object, int flags) override;
    bool nodeHasChildren(ui::TreeItem item) override;
    bool addChildItems(ui::TreeItem item) override;
    bool canExpand(ui::TreeItem item) override;

    ui::ITree* getTree() const { return m_tree.get(); }
    ui::ITreeControl* getTreeControl() const { return m_control; }

    bool m_showComments = false;
    // The tree model holds every row's object whatever this says, so that an object released
    // elsewhere never leaves a row pointing at freed memory.
    bool m_holdItemObjects = true;
    bool m_collectionExpansion = true;
    bool m_expandOnShow = true;

private:
    ActionContext itemContext(ui::TreeItem item, Object* object);

    Ref<ui::ITree> m_tree;
    ui::ITreeControl* m_control = nullptr; // the inner control's interface
};

// Registers the tree viewer's class and its factory for the class Object.
void registerObjectTreeViewer(IDocViewerRegistryConfig* registry);

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ObjectTreeViewer>;
