/*
 * Decodes .png bytes by parsing them into a model and rendering that, and enters the viewer for
 * its extension.
 */
#include "binformats/ui/PngImageViewer.h"

#include "binformats/ParserPng.h"
#include "binformats/PngRenderer.h"

#include "app/actions/ui/DocViewerHelper.h"

namespace olv::binformats {

Ref<ui::Image> PngImageViewer::decode(IByteArray* bytes, const String& name)
{
    auto parser = make<ParserPng>();
    parser->setSource(bytes);
    const Ref<ObjectPng> png = ref_cast<ObjectPng>(parser->parse(name));
    // No model becomes no image, which the base reports as a foreign format; exceptions pass
    // through to the base as well.
    return png ? renderPng(png.get()) : nullptr;
}

void registerPngImageViewer(ui::IDocViewerRegistryConfig* registry)
{
    registerClass<PngImageViewer>();
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(PngImageViewer::s_className);
    if (registry)
        registry->registerExtension("png", factory.get());
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::PngImageViewer>;
