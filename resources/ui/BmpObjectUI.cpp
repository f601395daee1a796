#include "resources/ui/BmpObjectUI.h"

#include "binformats/ui/SaveBytesAs.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/Component.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/MessageBox.h"

namespace olv::resources {

namespace {

ObjectBmp* bmpOf(const app::ActionContext& context)
{
    return dynamic_cast<ObjectBmp*>(context.object);
}

} // namespace

Ref<ui::Menu> BmpObjectUI::getPopupMenu(app::ActionContext& context)
{
    if (!bmpOf(context))
        return nullptr;
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kBmpShowCommand, "Show");
    ui::MenuHelper::addItem(menu.get(), kBmpSaveAsCommand, "Save As ...");
    ui::MenuHelper::addSeparator(menu.get());
    app::addObjectMenuItems(menu.get(), 0);
    return menu;
}

int BmpObjectUI::getCommandState(app::ActionContext& context, const String& command)
{
    if (!bmpOf(context))
        return 0;
    return command == String::valueOf(kBmpShowCommand) || command == String::valueOf(kBmpSaveAsCommand) ? 1
                                                                                                        : 0;
}

void BmpObjectUI::doCommand(app::ActionContext& context, int command)
{
    ObjectBmp* bmp = bmpOf(context);
    if (!bmp || (command != kBmpShowCommand && command != kBmpSaveAsCommand))
        return;
    if (command == kBmpShowCommand)
        showBmp(bmp, context.objectActions ? context.objectActions : app::ObjectActions::getGlobal());
    else
        binformats::saveBytesAs(bmp);
    context.setHandled();
}

Ref<Object> showBmp(ObjectBmp* bmp, app::ObjectActions* actions)
{
    if (!bmp || !actions || !bmp->getSource())
        return nullptr;
    const Ref<Object> viewer = ui::createComponent(ui::ImageViewer::s_className);
    const Ref<ui::ISaveIOStream> load = queryInterface<ui::ISaveIOStream>(viewer.get());
    if (!load)
        return nullptr;
    const std::span<const std::uint8_t> bytes(bmp->getData(), static_cast<std::size_t>(bmp->getSize()));
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!load->load(in.get())) {
        const auto* component = dynamic_cast<ui::JComponent*>(viewer.get());
        ui::messageBox("Cannot show " + bmp->getName() + ": " +
                           (component ? component->getLastError() : String("not a bitmap")),
                       "Olvani Vantrel", ui::MB_OK | ui::MB_ICONERROR);
        return nullptr;
    }
    return actions->showViewer(ui::componentOf(viewer.get()).get(), bmp->toString());
}

void registerBmpObjectUI(app::ObjectActions* actions)
{
    static BmpObjectUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectBmp::staticClass(), &handler);
}

} // namespace olv::resources
