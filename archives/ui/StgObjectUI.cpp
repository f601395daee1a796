#include "archives/ui/StgObjectUI.h"

#include "archives/ObjectStg.h"

#include "app/actions/ui/ObjectActions.h"

namespace olv::archives {

namespace {

ObjectStg* stgOf(const app::ActionContext& context)
{
    return dynamic_cast<ObjectStg*>(context.object);
}

} // namespace

bool StgObjectUI::hasChildren(app::ActionContext& context)
{
    const ObjectStg* stg = stgOf(context);
    return stg && stg->size() > 0;
}

Ref<VectorObject> StgObjectUI::getChildren(app::ActionContext& context)
{
    ObjectStg* stg = stgOf(context);
    if (!stg)
        return nullptr;
    auto children = make<VectorObject>();
    for (int i = 0; i < stg->size(); ++i)
        children->add(Ref<Object>(stg->get(i)));
    return children;
}

void registerStgObjectUI(app::ObjectActions* actions)
{
    static StgObjectUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectStg::staticClass(), &handler);
}

} // namespace olv::archives
