#include "app/actions/ui/RuntimeTypeUI.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Collections.h"

namespace olv::app {

bool VectorObjectUI::hasChildren(ActionContext& context)
{
    const auto* vector = dynamic_cast<VectorObject*>(context.object);
    return vector && vector->size() > 0;
}

Ref<VectorObject> VectorObjectUI::getChildren(ActionContext& context)
{
    return Ref<VectorObject>(dynamic_cast<VectorObject*>(context.object));
}

int VectorObjectUI::getIconIndex(ActionContext& context, int flags)
{
    if (!dynamic_cast<VectorObject*>(context.object))
        return -1;
    return flags != 0 ? 1 : 0;
}

void registerRuntimeTypeUI(ObjectActions* actions)
{
    static VectorObjectUI vectors;
    if (actions)
        actions->registerObjectUI(&VectorObject::staticClass(), &vectors);
}

} // namespace olv::app
