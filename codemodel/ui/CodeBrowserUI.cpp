#include "codemodel/ui/CodeBrowserUI.h"

#include "codemodel/Methods.h"
#include "codemodel/ParsedDocumentTree.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/FormatCommands.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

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

Ref<ui::Menu> CodeBrowserUI::getPopupMenu(app::ActionContext& context)
{
    if (!asKindOf<ObjectBlock>(context.object) && !asKindOf<EnumC>(context.object))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    app::addFormatMenuItems(menu.get());
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    app::updateMenuState(menu.get(), context);
    context.setHandled();
    return menu;
}

int CodeBrowserUI::getCommandState(app::ActionContext&, const String& command)
{
    const auto is = [&command](int id) {
        return command == String::valueOf(id);
    };
    if (is(app::kCmdViewFormatted) || is(app::kCmdSaveFormatted))
        return 1;
    if (is(app::kCmdViewFormattedJava) || is(app::kCmdViewFormattedCpp))
        return 3;
    return 0;
}

void CodeBrowserUI::doCommand(app::ActionContext& context, int command)
{
    // 1108 is accepted and does nothing.
    constexpr int kCmdAccepted = 1108;
    FormatStep plain;
    switch (command) {
    case kCmdAccepted:
        break;
    case app::kCmdViewFormatted:
        app::viewFormattedChosen(plain, context);
        break;
    case app::kCmdViewFormattedJava:
        app::viewFormattedJava(context, &plain);
        break;
    case app::kCmdViewFormattedCpp:
        app::viewFormattedCpp(context, &plain);
        break;
    case app::kCmdSaveFormatted:
        app::saveFormattedChosen(plain, context);
        break;
    default:
        return;
    }
    context.setHandled();
}

void registerTokenObjectActions(app::ObjectActions* actions)
{
    static CodeBrowserUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectTokenized::staticClass(), &handler);
}

} // namespace olv::codemodel
