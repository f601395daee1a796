/*
 * Decodes .psd bytes by parsing them into a document and rendering its composite, and enters the
 * viewer for its extension.
 */
#include "binformats/ui/PsdImageViewer.h"

#include "binformats/ParserPsd.h"
#include "binformats/PsdRenderer.h"

#include "app/actions/ui/DocViewerHelper.h"

namespace olv::binformats {

Ref<ui::Image> PsdImageViewer::decode(IByteArray* bytes, const String& name)
{
    auto parser = make<ParserPsd>();
    parser->setSource(bytes);
    const Ref<ObjectPsd> document = ref_cast<ObjectPsd>(parser->parse(name));
    // A missing document is answered as no image rather than rendered, so the base shows its "not
    // a PSD file" message.
    return document ? renderPsd(document.get()) : nullptr;
}

void registerPsdImageViewer(ui::IDocViewerRegistryConfig* registry)
{
    registerClass<PsdImageViewer>();
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(PsdImageViewer::s_className);
    if (registry)
        registry->registerExtension("psd", factory.get());
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::PsdImageViewer>;
