/*
 * Turns the bytes of a .gif file into an image by parsing them to an ObjectGif and composing that,
 * and registers the viewer through a factory that knows it by class name.
 */
#include "binformats/ui/GifImageViewer.h"

#include "binformats/GifComposer.h"
#include "binformats/ParserGif.h"

#include "app/actions/ui/DocViewerHelper.h"

namespace olv::binformats {

Ref<ui::Image> GifImageViewer::decode(IByteArray* bytes, const String& name)
{
    auto parser = make<ParserGif>();
    parser->setSource(bytes);
    const Ref<ObjectGif> gif = ref_cast<ObjectGif>(parser->parse(name));
    return gif ? composeGif(gif.get())->getImage() : nullptr;
}

void registerGifImageViewer(ui::IDocViewerRegistryConfig* registry)
{
    registerClass<GifImageViewer>();
    // Repeated calls share this one factory.
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(GifImageViewer::s_className);
    if (registry)
        registry->registerExtension("gif", factory.get());
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::GifImageViewer>;
