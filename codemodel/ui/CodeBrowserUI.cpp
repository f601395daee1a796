#include "codemodel/ui/CodeBrowserUI.h"

#include "codemodel/ParsedDocumentTree.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"

namespace olv::codemodel {

namespace {

ObjectTokenized* tokenizedOf(const app::ActionContext& context)
{
    return dynamic_cast<ObjectTokenized*>(context.object);
}

} // namespace

bool CodeBrowserUI::hasChildren(app::ActionContext& context)
{
    ObjectTokenized* object = tokenizedOf(context);
    return object && object->hasChildren();
}

Ref<VectorObject> CodeBrowserUI::getChildren(app::ActionContext& context)
{
    ObjectTokenized* object = tokenizedOf(context);
    return object ? object->getChildren() : nullptr;
}

Ref<Object> CodeBrowserUI::createViewer(app::ActionContext& context)
{
    Ref<Object> viewer = globalRuntime().createObject("CppJavaTreeViewer");
    if (auto* shows = findInterface<app::IObjectViewer>(viewer.get())) {
        shows->setObjectActions(context.objectActions ? context.objectActions
                                                      : app::ObjectActions::getGlobal());
        shows->setObject(context.object);
    }
    return viewer;
}

void registerTokenObjectActions(app::ObjectActions* actions)
{
    static CodeBrowserUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectTokenized::staticClass(), &handler);
}

} // namespace olv::codemodel
