/*
 * Turns a file or stream into bytes, lets the subclass decode them, and shows either the image or
 * the reason for the failure. Both load overloads end in loadBytes, where decode is called and the
 * view is changed.
 */
#include "binformats/ui/ParsedImageViewer.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"

namespace olv::binformats {

bool ParsedImageViewer::load(const String& fileName)
{
    try {
        const Ref<InputStream> in = globalFileSystem().openInputStream(fileName);
        // A stream that offers no byte access arrives as null, which loadBytes reports.
        return loadBytes(queryInterface<IByteArray>(in).get(), fileName);
    } catch (const Throwable& e) {
        return m_lastError.keep(e, fileName);
    }
}

bool ParsedImageViewer::load(InputStream* in)
{
    if (!in)
        return false;
    try {
        if (const Ref<IByteArray> bytes = queryInterface<IByteArray>(in))
            return loadBytes(bytes.get(), String());
        // Without direct byte access the stream is read to its end into memory, which then serves
        // as the byte array.
        auto memory =
            make<MemoryInputStream>(std::make_shared<const std::vector<std::uint8_t>>(readAll(*in)));
        return loadBytes(memory.get(), String());
    } catch (const Throwable& e) {
        return m_lastError.keep(e);
    }
}

Ref<ui::Image> ParsedImageViewer::decode(IByteArray*, const String&)
{
    return nullptr;
}

bool ParsedImageViewer::loadBytes(IByteArray* bytes, const String& name)
{
    if (!bytes)
        return m_lastError.keep(name + ": cannot be read as bytes");
    Ref<ui::Image> image;
    try {
        image = decode(bytes, Path::getFileName(name));
    } catch (const UnsupportedOperationException& e) {
        // A file of a kind left out: the view tells why, and that is no fault to trace.
        m_lastError.note(name.isEmpty() ? e.getMessage() : name + ": " + e.getMessage());
        showText(getLastError());
        return false;
    } catch (const Throwable& e) {
        m_lastError.keep(e, name);
        showText(getLastError());
        return false;
    }
    // No image without an exception means a foreign format: "a.png" gives "a.png: not a PNG file".
    if (!image) {
        m_lastError.keep(name + ": not a " + formatName() + " file");
        showText(getLastError());
        return false;
    }
    setImage(image.get());
    m_lastError.clear();
    return true;
}

} // namespace olv::binformats

// The header declares this instantiation extern, so its definition has to be here.
template class olv::ClassRecord<olv::binformats::ParsedImageViewer>;
