// The handlers of the language front ends' trees, entered with the action framework at start-up:
// the XML, DTD and HTML documents (XmlObjectUI) and the web-server logs and their records
// (ObjectLogUI, LogObjectUI).
#pragma once

#include "app/actions/ui/ObjectActions.h"

namespace olv::languages {

// Enters one handler of each kind with `actions` (nothing without one).
void registerLanguagesObjectUI(app::ObjectActions* actions);

} // namespace olv::languages
