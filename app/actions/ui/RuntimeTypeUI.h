// The per-class handlers that make the object runtime's own kinds of object browsable in the
// tree and table viewers: vectors (their elements are their children, which is how a parsed
// file's records open below its node), collections and items (their own properties and
// children), strings, blobs and named values (their icons), objects that carry their own
// handler, and aggregates (their own children joined by those of the object they wrap).
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {

class ObjectActions;

class VectorObjectUI : public ObjectUI {
public:
    // When the vector is not empty, or its elements are still to be made.
    bool hasChildren(ActionContext& context) override;
    // The vector itself.
    Ref<VectorObject> getChildren(ActionContext& context) override;
    // 1 for the open form (non-zero flags), else 0.
    int getIconIndex(ActionContext& context, int flags) override;
};

// An item's properties are its own answers.
class ObjectItemUI : public ObjectUI {
public:
    bool hasProperties(ActionContext& context) override;
    Ref<VectorObject> getProperties(ActionContext& context) override;
};

// As an item, with the collection's own children and the icon of a data object.
class ObjectCollectionUI : public ObjectItemUI {
public:
    bool hasChildren(ActionContext& context) override;
    Ref<VectorObject> getChildren(ActionContext& context) override;
    int getIconIndex(ActionContext& context, int flags) override;
};

// An item with the icon of a data object ("ObjectProperties").
class ObjectPropertiesUI : public ObjectItemUI {
public:
    int getIconIndex(ActionContext& context, int flags) override;
};

// One fixed icon.
class FixedIconUI : public ObjectUI {
public:
    explicit FixedIconUI(int index) : m_index(index) {}
    int getIconIndex(ActionContext&, int) override { return m_index; }

private:
    int m_index;
};

// Everything is asked of the object's own handler; it gives no font.
class ObjectWithUIHandler : public ObjectUI {
public:
    String getCaption(ActionContext& context) override;
    bool hasProperties(ActionContext& context) override;
    Ref<VectorObject> getProperties(ActionContext& context) override;
    Ref<VectorString> getColumnNames(ActionContext& context) override;
    Ref<VectorObject> getColumnValues(ActionContext& context) override;
    bool hasChildren(ActionContext& context) override;
    Ref<VectorObject> getChildren(ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(ActionContext& context) override;
    int getCommandState(ActionContext& context, const String& command) override;
    int getIconIndex(ActionContext& context, int flags) override;
    QImage getIconImage(ActionContext& context, int flags) override;
    void addTreeNodes(ActionContext& context, ui::ITree* tree, ui::TreeItem item) override;
    Ref<Object> createViewer(ActionContext& context) override;
    Ref<Object> createOptionsPage(ActionContext& context) override;
    bool addViewerTabs(ActionContext& context, ui::ITabSheet* tabs) override;
    void doCommand(ActionContext& context, int id) override;
    void keyPressed(ActionContext& context, ui::KeyEvent& event) override;
};

// An aggregate answers with the object it wraps: its children follow the aggregate's own,
// its icon, viewer, commands and keys are the wrapped object's. Without one it is a plain
// collection.
class ObjectAggregateUI : public ObjectUI {
public:
    bool hasChildren(ActionContext& context) override;
    Ref<VectorObject> getChildren(ActionContext& context) override;
    int getIconIndex(ActionContext& context, int flags) override;
    Ref<Object> createViewer(ActionContext& context) override;
    int getCommandState(ActionContext& context, const String& command) override;
    void doCommand(ActionContext& context, int id) override;
    void keyPressed(ActionContext& context, ui::KeyEvent& event) override;
};

// Registers the handlers with `actions`; a second call re-enters the same handlers.
void registerRuntimeTypeUI(ObjectActions* actions);

} // namespace olv::app
