// The tree handler of a decompiled function's "C++" block: selecting the block shows the
// function as C in a read-only code view with C colouring, and "View Formatted" and "Save
// Formatted..." print the same C. Every other block keeps the code browser's viewer and
// commands.
#pragma once

#include "app/actions/ui/ObjectUI.h"

namespace olv::codemodel {
class ObjectBlock;
}

namespace olv::native {

class MethodPE;

class DecompiledCodeUI : public app::ObjectUI {
public:
    Ref<Object> createViewer(app::ActionContext& context) override;
    int getCommandState(app::ActionContext& context, const String& command) override;
    void doCommand(app::ActionContext& context, int id) override;

    // The format commands of a decompiled function or its "C++" block: enabled (1) for those
    // objects, 0 for anything else. Run through the executable views' format step, which
    // prints their C.
    static int formatCommandState(const Object* object, const String& command);
    static void doFormatCommand(app::ActionContext& context, int id);

    // A read-only code view of the C text, coloured as C.
    static Ref<Object> createCodeView(const String& text);
};

} // namespace olv::native
