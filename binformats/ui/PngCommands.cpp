/*
 * Renders a parsed PNG into the image viewer or saves its bytes, reporting a rendering failure in
 * a message box.
 */
#include "binformats/ui/PngCommands.h"

#include "binformats/PngRenderer.h"
#include "binformats/ui/SaveBytesAs.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/MessageBox.h"

namespace olv::binformats {

namespace {

void tellFailure(const String& what, const ObjectPng& png, const Throwable& e)
{
    ui::messageBox(what + " " + png.getName() + ": " + e.getMessage(), "Olvani Vantrel",
                   ui::MB_OK | ui::MB_ICONERROR);
}

} // namespace

Ref<Object> showPng(ObjectPng* png, app::ObjectActions* actions)
{
    // Without a registry nothing is rendered, so a damaged image goes unreported in that case.
    if (!png || !actions)
        return nullptr;
    Ref<ui::Image> image;
    try {
        image = renderPng(png);
    } catch (const Throwable& e) {
        tellFailure("Cannot show", *png, e);
        return nullptr;
    }
    auto object = make<ui::ObjectImage>(image);
    return actions->openViewer(object.get(), png->toString());
}

bool savePngAs(ObjectPng* png)
{
    // A null PNG needs no check here, since saveBytesAs answers false for it.
    return saveBytesAs(png);
}

} // namespace olv::binformats
