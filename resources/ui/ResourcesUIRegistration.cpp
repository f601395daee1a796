/*
 * Start-up step that makes the dialog builder's classes known first, then passes one action
 * registry to the three handler registrations in turn.
 */
#include "resources/ui/ResourcesUIRegistration.h"

#include "resources/ui/BmpObjectUI.h"
#include "resources/ui/DialogBuilder.h"
#include "resources/ui/ResourceObjectUI.h"
#include "resources/ui/VbFormObjectUI.h"

namespace olv::resources {

void registerResourcesUI(app::ObjectActions* actions)
{
    registerDialogBuilderClasses();
    registerResourceObjectUI(actions);
    registerBmpObjectUI(actions);
    registerVbFormObjectUI(actions);
}

} // namespace olv::resources
