#include "binformats/ui/PngImageViewer.h"

#include "binformats/ParserPng.h"
#include "binformats/PngRenderer.h"

#include "app/actions/ui/DocViewerHelper.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"

namespace olv::binformats {

bool PngImageViewer::load(const String& fileName)
{
    try {
        const Ref<InputStream> in = globalFileSystem().openInputStream(fileName);
        return loadBytes(queryInterface<IByteArray>(in).get(), fileName);
    } catch (const Throwable& e) {
        return m_lastError.keep(e, fileName);
    }
}

bool PngImageViewer::load(InputStream* in)
{
    if (!in)
        return false;
    try {
        if (const Ref<IByteArray> bytes = queryInterface<IByteArray>(in))
            return loadBytes(bytes.get(), String());
        auto memory =
            make<MemoryInputStream>(std::make_shared<const std::vector<std::uint8_t>>(readAll(*in)));
        return loadBytes(memory.get(), String());
    } catch (const Throwable& e) {
        return m_lastError.keep(e);
    }
}

bool PngImageViewer::loadBytes(IByteArray* bytes, const String& name)
{
    if (!bytes)
        return m_lastError.keep(name + ": cannot be read as bytes");
    auto parser = make<ParserPng>();
    parser->setSource(bytes);
    const Ref<ObjectPng> png = ref_cast<ObjectPng>(parser->parse(Path::getFileName(name)));
    if (!png)
        return m_lastError.keep(name + ": not a PNG file");
    try {
        setImage(renderPng(png.get()).get());
    } catch (const Throwable& e) {
        return m_lastError.keep(e, name);
    }
    m_lastError.clear();
    return true;
}

void registerPngImageViewer(ui::IDocViewerRegistryConfig* registry)
{
    registerClass<PngImageViewer>();
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(PngImageViewer::s_className);
    if (registry)
        registry->registerExtension("png", factory.get());
}

} // namespace olv::binformats
