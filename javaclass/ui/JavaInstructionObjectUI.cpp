/*
 * Binds the bytecode Instruction class to one function-static handler, whose address stays valid
 * between calls; null `actions` is ignored.
 */
#include "javaclass/ui/JavaInstructionObjectUI.h"

#include "javaclass/Instructions.h"

#include "app/actions/ui/ObjectActions.h"

namespace olv::javaclass {

void registerJavaInstructionObjectUI(app::ObjectActions* actions)
{
    static JavaInstructionObjectUI handler;
    if (actions)
        actions->registerObjectUI(&Instruction::staticClass(), &handler);
}

} // namespace olv::javaclass
