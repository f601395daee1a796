// The language front ends' ui/ library at start-up: the handlers of XML and HTML documents and
// of web-log statistics.
#pragma once

#include "app/actions/ui/ObjectActions.h"

namespace olv::languages {

void registerLanguagesUI(app::ObjectActions* actions);

} // namespace olv::languages
