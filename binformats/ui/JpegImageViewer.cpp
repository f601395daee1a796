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

namespace {

// Keeps the viewer of a file it cannot show: the tab then tells why there is no picture (a
// progressive file, say) beside the file's segment tree.
class JpegDocViewer : public app::ClassDocViewer {
public:
    using ClassDocViewer::ClassDocViewer;
    Ref<Object> createViewerForFile(const String& fileName, Interface* registry) override
    {
        Ref<Object> viewer = createViewer(registry);
        if (const Ref<ui::ISaveFile> loader = queryInterface<ui::ISaveFile>(viewer.get()))
            loader->load(fileName);
        return viewer;
    }
};

} // namespace

void registerJpegImageViewer(ui::IDocViewerRegistryConfig* registry)
{
    registerClass<JpegImageViewer>();
    static const Ref<app::ClassDocViewer> factory = make<JpegDocViewer>(JpegImageViewer::s_className);
    if (registry) {
        registry->registerExtension("jpg", factory.get());
        registry->registerExtension("jpeg", factory.get());
    }
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::JpegImageViewer>;
