#include "resources/ui/VbFormObjectUI.h"

#include "languages/vb/VBCodeModel.h"

#include "app/actions/ui/ObjectActions.h"

namespace olv::resources {

void registerVbFormObjectUI(app::ObjectActions* actions)
{
    static VbFormObjectUI handler;
    if (!actions)
        return;
    actions->registerObjectUI(&languages::FormVB::staticClass(), &handler);
    actions->registerObjectUI(&languages::ClassVB::staticClass(), &handler);
}

} // namespace olv::resources
