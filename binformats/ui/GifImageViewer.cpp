#include "binformats/ui/GifImageViewer.h"

#include "binformats/GifComposer.h"
#include "binformats/ParserGif.h"

#include "app/actions/ui/DocViewerHelper.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"

namespace olv::binformats {

bool GifImageViewer::load(const String& fileName)
{
    try {
        const Ref<InputStream> in = globalFileSystem().openInputStream(fileName);
        return loadBytes(queryInterface<IByteArray>(in).get(), fileName);
    } catch (const Throwable& e) {
        return m_lastError.keep(e, fileName);
    }
}

bool GifImageViewer::load(InputStream* in)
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

bool GifImageViewer::loadBytes(IByteArray* bytes, const String& name)
{
    if (!bytes)
        return m_lastError.keep(name + ": cannot be read as bytes");
    auto parser = make<ParserGif>();
    parser->setSource(bytes);
    const Ref<ObjectGif> gif = ref_cast<ObjectGif>(parser->parse(Path::getFileName(name)));
    if (!gif)
        return m_lastError.keep(name + ": not a GIF file");
    try {
        setImage(composeGif(gif.get())->getImage().get());
    } catch (const Throwable& e) {
        return m_lastError.keep(e, name);
    }
    m_lastError.clear();
    return true;
}

void registerGifImageViewer(ui::IDocViewerRegistryConfig* registry)
{
    registerClass<GifImageViewer>();
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(GifImageViewer::s_className);
    if (registry)
        registry->registerExtension("gif", factory.get());
}

} // namespace olv::binformats
