// The tree handlers of an executable's image model: static objects and their byte views list
// their children; the image's functions and variables keep their own texts (address, size,
// ordinal) over the code browser's captions, and functions their own children.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::native {

class StaticObjectPEUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

class VariableDataPEUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

// Functions and variables of an image. A function opened while the image is not analysed and
// its extent not known is scanned on its own first; its children are followed by the functions
// it calls and jumps to, then by its declaration's properties, its labels and its lists.
class ImageMemberUI : public app::ObjectUI {
public:
    String getCaption(app::ActionContext& context) override;
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    // A function's "View Formatted" and "Save Formatted..." print its C.
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;
    // A function's own icon, none for handlers, instruction blocks and settled signatures.
    int getIconIndex(app::ActionContext& context, int flags) override;
    // A function's format items and the object items.
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
};

// The image's "Code" node: opening it runs code discovery once, under the wait cursor, so its
// pages list the functions, thunk tables, padding runs and data objects found. Before the
// pages come "Function Statistics", "Variable Statistics", "Padding" and "Switch Tables".
class ImageCodeUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    // "Token Dictionary": the image's dictionary in a tree, when it has one.
    bool addViewerTabs(app::ActionContext& context, ui::ITabSheet* tabs) override;
};

// An executable's root lists the image's pages as "Pages" in front of its "Code" node.
class ObjectExeObjectUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

// A page lists its objects, then its base relocations ("Relocations").
class PagePEObjectUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

// A decoded instruction shows its bytes.
class InstructionObjectUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    int getIconIndex(app::ActionContext& context, int flags) override;
};

// A jump into another function opens that function.
class GotoMethodPEObjectUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

// The statistics' filtered lists print their functions or data with "View Formatted" and
// "Save Formatted..."; their children are the collection's own.
class FilterVectorPEObjectUI : public app::ObjectUI {
public:
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;
};

// Enters the handlers with `actions`; a second call enters the same handlers again.
void registerPEModelObjectUI(app::ObjectActions* actions);

} // namespace olv::native
