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

String ImageMemberUI::getCaption(app::ActionContext& context)
{
    return context.object ? context.object->toString() : String();
}

bool ImageMemberUI::hasChildren(app::ActionContext& context)
{
    auto* function = dynamic_cast<MethodPE*>(context.object);
    return function && function->hasChildren();
}

Ref<VectorObject> ImageMemberUI::getChildren(app::ActionContext& context)
{
    auto* function = dynamic_cast<MethodPE*>(context.object);
    return function ? function->getChildren() : nullptr;
}

void registerPEModelObjectUI(app::ObjectActions* actions)
{
    static StaticObjectPEUI staticObject;
    static VariableDataPEUI dataView;
    static ImageMemberUI members;
    if (!actions)
        return;
    actions->registerObjectUI(&MethodPE::staticClass(), &members);
    actions->registerObjectUI(&VariablePE::staticClass(), &members);
    actions->registerObjectUI(&StaticObjectPE::staticClass(), &staticObject);
    actions->registerObjectUI(&VariableDataPE::staticClass(), &dataView);
}

} // namespace olv::native
