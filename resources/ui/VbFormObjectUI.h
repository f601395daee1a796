// The per-class handler of Visual Basic forms and class modules in the code trees, registered for
// FormVB and ClassVB; controls and user controls reach it through their class chain.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::resources {

class VbFormObjectUI : public app::ObjectUI {};

// Enters the process-wide handler for FormVB, then for ClassVB, with `actions`.
void registerVbFormObjectUI(app::ObjectActions* actions);

} // namespace olv::resources
