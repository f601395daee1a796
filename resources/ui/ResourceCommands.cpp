/*
 * Carries out the commands on a resource: it opens viewers for images, objects and raw bytes,
 * shows dialog previews and menu popups, and writes an icon as a GIF. The viewers are reached
 * through the ObjectActions of the context. Preview windows are instead held in one list tied to
 * the application object, which must exist before the first preview is shown.
 */
#include "resources/ui/ResourceCommands.h"

#include "resources/ResourceModel.h"
#include "resources/ui/DialogBuilder.h"

#include "binformats/GifWriting.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ImageViewer.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace olv::resources {

namespace {

// Previews are windows of their own: they stay until the user closes them, or until the
// message loop ends; the windows must go while the application is whole.
struct ShownPreviews : QObject {
    // As a child of the application this object is deleted with it; the windows go earlier, when
    // aboutToQuit is emitted.
    explicit ShownPreviews(QCoreApplication* application) : QObject(application)
    {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { windows.clear(); });
    }
    std::vector<Ref<ui::Dialog>> windows;
};

std::vector<Ref<ui::Dialog>>& shownPreviews()
{
    // QPointer turns null once the object is deleted, so a later call makes a new list instead of
    // following a dangling pointer.
    static QPointer<ShownPreviews> previews;
    if (!previews)
        previews = new ShownPreviews(QCoreApplication::instance());
    return previews->windows;
}

} // namespace

Ref<Object> createBitmapViewer(ResourceObject* bitmap)
{
    const Ref<Object> viewer = ui::createComponent(ui::ImageViewer::s_className);
    const Ref<ui::ISaveIOStream> load = queryInterface<ui::ISaveIOStream>(viewer.get());
    // Covers a null bitmap as well as a viewer that cannot load from a stream, so callers may pass
    // the result of a failed cast.
    if (!bitmap || !load)
        throw EFormat("no bitmap to show");
    if (!load->load(bitmap->openInputStream().get())) {
        const auto* component = dynamic_cast<ui::JComponent*>(viewer.get());
        throw EFormat("cannot show " + bitmap->toString() + ": " +
                      (component ? component->getLastError() : String("not a bitmap")));
    }
    return viewer;
}

Ref<Object> showBitmap(app::ActionContext& context)
{
    // May be null when the object is no resource; createBitmapViewer then throws before toString
    // is reached below.
    auto* bitmap = dynamic_cast<ResourceObject*>(context.object);
    const Ref<Object> viewer = createBitmapViewer(bitmap);
    return app::ObjectActions::of(context)->showViewer(ui::componentOf(viewer.get()).get(),
                                                       bitmap->toString());
}

void saveIconAsGif(app::ActionContext& context, const String& path)
{
    const QImage icon = app::ObjectActions::of(context)->getIcon(context, 0);
    if (icon.isNull())
        throw IOException("cannot save " + path + ": no icon to save");
    binformats::saveImageAsGif(ui::indexedImageOf(icon).get(), path);
}

void showDialog(ResourceObject* dialog)
{
    const Ref<ui::Dialog> preview = createDialogPreview(dialog);
    // Checked here because showPreview returns silently when there is no component, and the user
    // would get no reason.
    if (!queryInterface<ui::Component>(preview))
        throw EFormat("cannot show " + (dialog ? dialog->toString() : String()) + ": no dialog template");
    showPreview(preview);
}

void showPreview(const Ref<ui::Dialog>& preview)
{
    const Ref<ui::Component> window = queryInterface<ui::Component>(preview);
    if (!window)
        return;
    auto& previews = shownPreviews();
    // Closed previews are released when the next one is shown, not at the moment they are closed.
    // The new window joins the list after this sweep, which would drop it while it is still
    // invisible.
    std::erase_if(previews, [](const Ref<ui::Dialog>& p) {
        const Ref<ui::Component> shown = queryInterface<ui::Component>(p);
        return !shown || !shown->isVisible();
    });
    window->setVisible(true);
    previews.push_back(preview);
}

void showMenu(app::ActionContext& context)
{
    auto* menu = dynamic_cast<MenuResource*>(context.object);
    if (!menu)
        return;
    const Ref<ui::Menu> popup = createMenuPopup(menu);
    ui::MenuHelper::show(popup.get(), context.component, -1, -1);
}

Ref<Object> showInObjectViewer(app::ActionContext& context)
{
    return context.object
               ? app::ObjectActions::of(context)->openViewer(context.object, context.object->toString())
               : nullptr;
}

Ref<Object> viewResourceData(app::ActionContext& context)
{
    auto* resource = dynamic_cast<ResourceObject*>(context.object);
    if (!resource || !resource->getData())
        throw IOException("the resource holds no bytes");
    const auto bytes = resource->getBytes();
    // The bytes are copied into a memory stream because the viewer takes an input stream.
    const Ref<ByteArrayStream> stream = newByteArrayStream(static_cast<int>(bytes.size()));
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    // Fills in the actions before openViewer is called on the context; actions that are already
    // set stay.
    if (!context.objectActions)
        context.objectActions = app::ObjectActions::of(context);
    return context.openViewer(stream->getInputStream().get(), false);
}

} // namespace olv::resources
