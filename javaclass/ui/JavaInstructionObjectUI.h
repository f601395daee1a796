// The per-class handler of decoded bytecode instructions: the default answers, with the
// instruction icon of the shared image list.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::app {
class ObjectActions;
}

namespace olv::javaclass {

class JavaInstructionObjectUI : public app::ObjectUI {
public:
    static constexpr int kIconIndex = 40;
    int getIconIndex(app::ActionContext&, int) override { return kIconIndex; }
};

// Enters the process-wide handler for the bytecode Instruction class with `actions`.
void registerJavaInstructionObjectUI(app::ObjectActions* actions);

} // namespace olv::javaclass
