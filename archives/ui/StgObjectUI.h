// The per-class handlers of compound files. An opened compound file shows below its node what
// it holds: the folder "Storage" (whose storages and streams the workspace shows as folders
// and files) or, in its structure view, its pages; its popup offers "Save As ..." and
// "Enable Compression". The pages and the streams of the structure view build their children
// when they are opened.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::archives {

class StgObjectUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
    // A tree whose one top item is the file itself, so that its popup can be reached.
    Ref<Object> createViewer(app::ActionContext& context) override;
    Ref<ui::Menu> getPopupMenu(app::ActionContext& context) override;
    // Both commands are enabled for a compound file: ObjectActions runs a handler's command
    // only then.
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int command) override;
};

// The pages of the structure view and the chains (streams) below them.
class StgPageUI : public app::ObjectUI {
public:
    bool hasChildren(app::ActionContext& context) override;
    Ref<VectorObject> getChildren(app::ActionContext& context) override;
};

// Enters the process-wide handlers for ObjectStg and for the structure view's nodes with
// `actions`.
void registerStgObjectUI(app::ObjectActions* actions);

} // namespace olv::archives
