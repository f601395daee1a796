// The handlers of the Java tools' objects in the workspace views: the Java log items (icon 97),
// the two settings records (caption, properties, "Properties..." opening their dialog, their
// panel in the settings views) and jdb's threads (caption, properties, table row).
#pragma once

#include "app/actions/ui/ObjectActions.h"

namespace olv::build {

// Made once for the process; also registers the compile dialog's class.
void registerJavaItemUIs(app::ObjectActions* actions);

} // namespace olv::build
