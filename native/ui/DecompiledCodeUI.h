// The tree handler of a decompiled function's "C++" block: selecting the block shows the
// function as C in a read-only code view with C colouring. Every other block keeps the code
// browser's viewer.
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

    // The function whose converted statements the block holds: the block is its "C++" block.
    static MethodPE* functionOf(const codemodel::ObjectBlock* block);
    // A read-only code view of the C text, coloured as C.
    static Ref<Object> createCodeView(const String& text);
};

} // namespace olv::native
