// The file-action registration: every subsystem core's classes (the tokenizers, parsers,
// readers, viewers and printers the file actions create by name), then every subsystem's named
// file actions in a fixed order. The registry tries the actions of one name in registration
// order, and an action's kind table takes only classes registered before the action is made,
// so the order is the contract.
#pragma once

#include "app/actions/ActionRegistry.h"

namespace olv::app {

// Runs the steps once; later calls do nothing until unregisterFileActions.
void registerFileActions(IActionRegistry* registry);
// Takes every action the steps registered out of the registry again, last first.
void unregisterFileActions(IActionRegistry* registry);

} // namespace olv::app
