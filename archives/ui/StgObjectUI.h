// The per-class handler of an opened compound file: below its node in the workspace tree is
// its root storage, the folder "Storage", whose storages and streams the workspace shows as
// folders and files (the folder table lists the streams with their sizes).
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
};

// Enters the process-wide handler for ObjectStg with `actions`.
void registerStgObjectUI(app::ObjectActions* actions);

} // namespace olv::archives
