// The code model's ui/ library at start-up: the handlers of tokens and token dictionaries, and
// of the code model's objects in the code trees.
#pragma once

#include "app/actions/ui/ObjectActions.h"

namespace olv::codemodel {

void registerCodeModelUI(app::ObjectActions* actions);

} // namespace olv::codemodel
