#include "binformats/ui/PngCommands.h"

#include "binformats/PngRenderer.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"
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
    if (!png)
        return false;
    Ref<ui::FileDialog> dialog = queryInterface<ui::FileDialog>(ui::createComponent("JFileDialog"));
    if (!dialog)
        return false;
    dialog->setMode(ui::FileDialog::SAVE);
    dialog->setFile(png->getName());
    if (!dialog->show())
        return false;
    try {
        writeFileAtomically(dialog->getFile(),
                            {png->getData(), static_cast<std::size_t>(std::max(png->getSize(), 0))});
        return true;
    } catch (const Throwable& e) {
        tellFailure("Cannot save", *png, e);
        return false;
    }
}

bool doPngCommand(ObjectPng* png, int command, app::ObjectActions* actions)
{
    if (command == kPngShowCommand)
        showPng(png, actions);
    else if (command == kPngSaveAsCommand)
        savePngAs(png);
    else
        return false;
    return true;
}

} // namespace olv::binformats
