/*
 * Copies a parsed bitmap's bytes into a stream, has an image viewer load it and hands the viewer
 * to the actions to be shown. It also enters the handler that offers this for bitmap objects.
 */
#include "resources/ui/BmpObjectUI.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/Component.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/MessageBox.h"

namespace olv::resources {

Ref<Object> showBmp(ObjectBmp* bmp, app::ObjectActions* actions)
{
    if (!bmp || !actions || !bmp->getSource())
        return nullptr;
    const Ref<Object> viewer = ui::createComponent(ui::ImageViewer::s_className);
    const Ref<ui::ISaveIOStream> load = queryInterface<ui::ISaveIOStream>(viewer.get());
    if (!load)
        return nullptr;
    const std::span<const std::uint8_t> bytes(bmp->getData(), static_cast<std::size_t>(bmp->getSize()));
    // The stream owns a copy, so its reading does not depend on the bitmap's buffer.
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
    // Registered by address, so it must outlive this call; repeated calls pass the same handler.
    static BmpObjectUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectBmp::staticClass(), &handler);
}

} // namespace olv::resources
