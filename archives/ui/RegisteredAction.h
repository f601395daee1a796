// Finding an action of one class among those a registry holds, so that a format's
// registration enters its actions once per registry and can take them out again.
#pragma once

#include "app/actions/ActionRegistry.h"

namespace olv::archives {

// The first action of the registry that is an `Action`, or none.
template <class Action>
Ref<Action> findRegisteredAction(app::IActionRegistry& registry)
{
    for (const Ref<app::IObjectAction>& action : registry.getAllActions())
        if (auto* ours = dynamic_cast<Action*>(action.get()))
            return Ref<Action>(ours);
    return nullptr;
}

} // namespace olv::archives
