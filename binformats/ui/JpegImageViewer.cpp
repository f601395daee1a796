#include "binformats/ui/JpegImageViewer.h"

#include "binformats/JpegImage.h"
#include "binformats/ParserJpeg.h"

#include "app/actions/ui/DocViewerHelper.h"

namespace olv::binformats {

Ref<ui::Image> JpegImageViewer::decode(IByteArray* bytes, const String& name)
{
    auto parser = make<ParserJpeg>();
    parser->setSource(bytes);
    const Ref<ObjectJpeg> jpeg = ref_cast<ObjectJpeg>(parser->parse(name));
    return jpeg ? decodeJpegImage(*jpeg) : nullptr;
}

void registerJpegImageViewer(ui::IDocViewerRegistryConfig* registry)
{
    registerClass<JpegImageViewer>();
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(JpegImageViewer::s_className);
    if (registry) {
        registry->registerExtension("jpg", factory.get());
        registry->registerExtension("jpeg", factory.get());
    }
}

} // namespace olv::binformats
