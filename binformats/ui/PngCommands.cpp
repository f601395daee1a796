#include "binformats/ui/PngCommands.h"

#include "binformats/PngRenderer.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/MessageBox.h"

namespace olv::binformats {

namespace {

// The image viewer in a frame of its own, as the viewer registry will open images.
Ref<ui::Component> openImageViewer(ui::ObjectImage& object, const String& title)
{
    auto viewer = ref_cast<ui::ImageViewer>(ui::createComponent("ImageViewer"));
    auto frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
    if (!viewer || !frame)
        return nullptr;
    viewer->setImage(object.getImage());
    frame->setLayout(make<ui::JBorderLayout>().get());
    frame->add(viewer.get(), ui::JBorderLayout::CENTER);
    frame->setTitle(title);
    frame->setBounds({100, 50, 600, 400});
    frame->show();
    return viewer;
}

void tellFailure(const String& what, const ObjectPng& png, const Throwable& e)
{
    ui::messageBox(what + " " + png.getName() + ": " + e.getMessage(), "Olvani Vantrel",
                   ui::MB_OK | ui::MB_ICONERROR);
}

} // namespace

Ref<ui::Component> showPng(ObjectPng* png)
{
    if (!png)
        return nullptr;
    Ref<ui::Image> image;
    try {
        image = renderPng(png);
    } catch (const Throwable& e) {
        tellFailure("Cannot show", *png, e);
        return nullptr;
    }
    auto object = make<ui::ObjectImage>(image);
    return openImageViewer(*object, png->toString());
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

bool doPngCommand(ObjectPng* png, int command)
{
    if (command == kPngShowCommand)
        showPng(png);
    else if (command == kPngSaveAsCommand)
        savePngAs(png);
    else
        return false;
    return true;
}

} // namespace olv::binformats
