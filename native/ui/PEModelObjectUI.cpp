#include "native/ui/PEModelObjectUI.h"

#include "native/ObjectFilePE.h"

#include "app/actions/ui/ObjectActions.h"

namespace olv::native {

bool StaticObjectPEUI::hasChildren(app::ActionContext& context)
{
    auto* object = dynamic_cast<StaticObjectPE*>(context.object);
    return object && object->hasChildren();
}

Ref<VectorObject> StaticObjectPEUI::getChildren(app::ActionContext& context)
{
    auto* object = dynamic_cast<StaticObjectPE*>(context.object);
    return object ? object->getChildren() : nullptr;
}

bool VariableDataPEUI::hasChildren(app::ActionContext& context)
{
    auto* view = dynamic_cast<VariableDataPE*>(context.object);
    return view && view->hasChildren();
}

Ref<VectorObject> VariableDataPEUI::getChildren(app::ActionContext& context)
{
    auto* view = dynamic_cast<VariableDataPE*>(context.object);
    return view ? view->getChildren() : nullptr;
}

void registerPEModelObjectUI(app::ObjectActions* actions)
{
    static StaticObjectPEUI staticObject;
    static VariableDataPEUI dataView;
    if (!actions)
        return;
    actions->registerObjectUI(&StaticObjectPE::staticClass(), &staticObject);
    actions->registerObjectUI(&VariableDataPE::staticClass(), &dataView);
}

} // namespace olv::native
