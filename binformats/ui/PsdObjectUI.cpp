/*
 * Serves parsed PSD documents and their layers with one handler, telling the two apart by cast
 * wherever they differ. Show renders either kind and opens a viewer. Save As writes a document's
 * own bytes through saveBytesAs, while a layer is first converted to a bitmap by psdLayerAsBmp.
 */
#include "binformats/ui/PsdObjectUI.h"

#include "binformats/PsdRenderer.h"
#include "binformats/ui/SaveBytesAs.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/os/BmpFile.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/Component.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <span>

namespace olv::binformats {

namespace {

// A null object fails both casts, so callers need no null check of their own.
bool isPsd(const Object* object)
{
    return dynamic_cast<const ObjectPsd*>(object) || dynamic_cast<const ObjectPsdLayer*>(object);
}

void tellFailure(const String& what, Object& object, const Throwable& e)
{
    ui::messageBox(what + " " + object.toString() + ": " + e.getMessage(), "Olvani Vantrel",
                   ui::MB_OK | ui::MB_ICONERROR);
}

Ref<ui::Image> renderObject(Object* object)
{
    if (auto* layer = dynamic_cast<ObjectPsdLayer*>(object))
        return renderPsdLayer(layer);
    if (auto* document = dynamic_cast<ObjectPsd*>(object))
        return renderPsd(document);
    return nullptr;
}

bool saveLayerAs(ObjectPsdLayer* layer)
{
    const String path = ui::askSaveFile(layer->toString());
    if (path.isEmpty())
        return false;
    try {
        // The whole bitmap is built before the file is touched, so a layer that cannot be rendered
        // leaves an existing file as it was.
        const std::vector<std::uint8_t> bmp = psdLayerAsBmp(layer);
        writeFileAtomically(path, bmp);
        return true;
    } catch (const Throwable& e) {
        tellFailure("Cannot save", *layer, e);
        return false;
    }
}

} // namespace

String PsdObjectUI::getCaption(app::ActionContext& context)
{
    return dynamic_cast<ObjectPsdLayer*>(context.object) ? String("Layer") : String();
}

bool PsdObjectUI::hasProperties(app::ActionContext& context)
{
    if (!dynamic_cast<ObjectPsd*>(context.object))
        return false;
    // A document answers true even with no layers; getProperties then gives an empty list.
    context.setHandled();
    return true;
}

Ref<VectorObject> PsdObjectUI::getProperties(app::ActionContext& context)
{
    auto* document = dynamic_cast<ObjectPsd*>(context.object);
    if (!document)
        return nullptr;
    context.setHandled();
    auto properties = make<VectorObject>();
    for (int i = 0; i < document->getLayerCount(); ++i)
        properties->add(Ref<Object>(document->getLayer(i)));
    return properties;
}

bool PsdObjectUI::holds(Object* object) const
{
    return isPsd(object);
}

void PsdObjectUI::show(Object* object, app::ObjectActions* actions)
{
    showPsd(object, actions);
}

void PsdObjectUI::saveAs(Object* object)
{
    savePsdAs(object);
}

Ref<Object> showPsd(Object* object, app::ObjectActions* actions)
{
    if (!isPsd(object) || !actions)
        return nullptr;
    Ref<ui::Image> image;
    try {
        image = renderObject(object);
    } catch (const Throwable& e) {
        tellFailure("Cannot show", *object, e);
        return nullptr;
    }
    auto holder = make<ui::ObjectImage>(image);
    // Titled as the tree shows the node: a layer is "Layer", not its class.
    app::ActionContext context = actions->makeContext(object);
    return actions->openViewer(holder.get(), actions->getCaption(context));
}

bool savePsdAs(Object* object)
{
    // Null or an object of another class falls through to saveBytesAs as null, which answers
    // false.
    if (auto* layer = dynamic_cast<ObjectPsdLayer*>(object))
        return saveLayerAs(layer);
    return saveBytesAs(dynamic_cast<ObjectPsd*>(object));
}

// Appends the pixels to the headers from the last row to the first. Rows need no padding, since
// four bytes a pixel keep each a multiple of four. A 2 by 2 layer adds 16 bytes: row 1, then row
// 0.
std::vector<std::uint8_t> psdLayerAsBmp(ObjectPsdLayer* layer)
{
    const Ref<ui::Image> image = renderPsdLayer(layer);
    auto* memory = dynamic_cast<ui::MemoryImage*>(image.get());
    if (!memory)
        throw EFormat("PSD: the layer has no picture");
    const auto width = static_cast<std::uint32_t>(memory->getWidth());
    const auto height = static_cast<std::uint32_t>(memory->getHeight());
    std::vector<std::uint8_t> out = os::bmpHeadersWithAlpha(width, height);
    // Empty headers signal a size the format cannot hold, so this must be tested before the pixel
    // space is reserved.
    if (out.empty())
        throw EFormat("PSD: the layer is too large for a bitmap");
    std::size_t at = out.size();
    // Widening width first makes the product a std::size_t computation instead of a 32-bit one.
    out.resize(at + std::size_t{width} * height * 4);
    const std::span<const std::uint32_t> pixels = memory->pixels();
    // Comparing before decrementing keeps the unsigned counter from wrapping inside the loop:
    // height 3 visits rows 2, 1, 0, and height 0 visits none.
    for (std::uint32_t y = height; y-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x, at += 4)
            storeLE32(out.data() + at, pixels[std::size_t{y} * width + x]);
    return out;
}

void registerPsdObjectUI(app::ObjectActions* actions)
{
    static PsdObjectUI handler;
    if (!actions)
        return;
    // One handler is entered under both classes, which is why its methods must tell documents from
    // layers.
    actions->registerObjectUI(&ObjectPsd::staticClass(), &handler);
    actions->registerObjectUI(&ObjectPsdLayer::staticClass(), &handler);
}

} // namespace olv::binformats
