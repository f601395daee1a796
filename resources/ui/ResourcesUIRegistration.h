// The resources' ui/ library at start-up: the dialog builder's classes, and the handlers of
// resources, bitmaps and VB forms ("Preview Form").
#pragma once

#include "app/actions/ui/ObjectActions.h"

namespace olv::resources {

void registerResourcesUI(app::ObjectActions* actions);

} // namespace olv::resources
