/*
 * Connects parsed GIF files to the user interface: their caption, their properties, and the
 * commands that show or save the picture. The context methods first get the ObjectGif through
 * gifOf and answer empty when the object is something else. Showing composes the picture and hands
 * it to a viewer, while saving re-encodes it to a chosen path. Both catch a Throwable, tell the
 * user and answer null or false.
 */
#include "binformats/ui/GifObjectUI.h"

#include "binformats/GifComposer.h"
#include "binformats/GifRecords.h"
#include "binformats/GifWriting.h"
#include "binformats/ui/SaveBytesAs.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

namespace olv::binformats {

namespace {

ObjectGif* gifOf(const app::ActionContext& context)
{
    return dynamic_cast<ObjectGif*>(context.object);
}

// Views the record that starts at offset `at`, with the bytes running on to the end of the data.
// `at` must not exceed the size, or the negative difference would become a huge length.
Ref<ObjectProperties> recordView(const ObjectGif& gif, ObjectFields* type, int at)
{
    const std::span<const std::uint8_t> bytes(gif.getData() + at,
                                              static_cast<std::size_t>(gif.getSize() - at));
    return make<ObjectProperties>(Ref<ObjectFields>(type),
                                  RecordData(bytes, false, static_cast<std::uint64_t>(at)));
}

} // namespace

String GifObjectUI::getCaption(app::ActionContext& context)
{
    ObjectGif* gif = gifOf(context);
    return gif ? gif->toString() : String();
}

bool GifObjectUI::hasProperties(app::ActionContext& context)
{
    if (!gifOf(context))
        return false;
    context.setHandled();
    return true;
}

Ref<VectorObject> GifObjectUI::getProperties(app::ActionContext& context)
{
    ObjectGif* gif = gifOf(context);
    if (!gif)
        return nullptr;
    // Marked before the header is checked, so a truncated GIF counts as handled with an empty
    // list, unlike a foreign object, which gives null.
    context.setHandled();
    auto properties = make<VectorObject>();
    // A file cut inside its header has nothing to show; one without an image shows its header only.
    if (gif->getHeader() < 0)
        return properties;
    const GifRecords& r = gifRecords();
    properties->add(recordView(*gif, r.fileHeader, gif->getHeader()));
    if (gif->getImageDescriptor() < 0)
        return properties;
    properties->add(recordView(*gif, r.image, gif->getImageDescriptor()));
    properties->add(make<ObjectPropInt>("m_lzwCodeSize", gif->getLzwCodeSize()));
    properties->add(make<ObjectPropInt>("m_imageSize", gif->getImageSize()));
    return properties;
}

bool saveGifAs(ObjectGif* gif)
{
    if (!gif)
        return false;
    const String path = ui::askSaveFile(gif->getName());
    // No path means no message, just false.
    if (path.isEmpty())
        return false;
    try {
        // The encoding is finished before the write begins, so an encoding error leaves an
        // existing file untouched.
        writeFileAtomically(path, reencodeGif(gif));
        return true;
    } catch (const Throwable& e) {
        e.showErrorMessage();
        return false;
    }
}

Ref<Object> showGif(ObjectGif* gif, app::ObjectActions* actions)
{
    if (!gif || !actions)
        return nullptr;
    Ref<ui::MemoryImage> image;
    try {
        image = composeGif(gif);
    } catch (const Throwable& e) {
        ui::messageBox("Cannot show " + gif->getName() + ": " + e.getMessage(), "Olvani Vantrel",
                       ui::MB_OK | ui::MB_ICONERROR);
        return nullptr;
    }
    auto object = make<ui::ObjectImage>(image->getImage());
    return actions->openViewer(object.get(), gif->toString());
}

void registerGifObjectUI(app::ObjectActions* actions)
{
    // Static because `actions` is given its address, which must stay valid after this function
    // returns.
    static GifObjectUI handler;
    if (actions)
        actions->registerObjectUI(&ObjectGif::staticClass(), &handler);
}

} // namespace olv::binformats
