// The per-class handlers that make the object runtime's own kinds of object browsable in the
// tree and table viewers. So far the vectors: a vector's elements are its children, which is
// how a parsed file's records open below its node.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {

class ObjectActions;

class VectorObjectUI : public ObjectUI {
public:
    // When the vector is not empty.
    bool hasChildren(ActionContext& context) override;
    // The vector itself.
    Ref<VectorObject> getChildren(ActionContext& context) override;
    // 1 for the open form (non-zero flags), else 0.
    int getIconIndex(ActionContext& context, int flags) override;
};

// Registers the handlers with `actions`; a second call re-enters the same handlers.
void registerRuntimeTypeUI(ObjectActions* actions);

} // namespace olv::app
