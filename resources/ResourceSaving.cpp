/*
 * Each save has its complete output in memory before writeFileAtomically is called, so a failed
 * conversion never reaches the chosen file. Failures of either step meet in one catch, which
 * rethrows them as an IOException naming the path.
 */
#include "resources/ResourceSaving.h"

#include "resources/ResourceModel.h"

#include "binformats/GifWriting.h"

#include "platform/os/BmpFile.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

namespace olv::resources {

namespace {

[[noreturn]] void cannotSave(const String& path, const Throwable& e)
{
    throw IOException("cannot save " + path + ": " + e.getMessage());
}

// The span is a view, not a copy, so the bytes must stay alive until the write or conversion ends.
std::span<const std::uint8_t> bytesOf(ResourceObject* resource)
{
    // Throwing here keeps missing bytes from being saved as an empty file.
    if (!resource || !resource->getData())
        throw IOException("the resource holds no bytes");
    return resource->getBytes();
}

} // namespace

void saveBitmapAsBmp(ResourceObject* bitmap, const String& path)
{
    try {
        writeFileAtomically(path, os::bitmapResourceToBmpFile(bytesOf(bitmap)));
    } catch (const Throwable& e) {
        cannotSave(path, e);
    }
}

void saveBitmapAsGif(ResourceObject* bitmap, const String& path)
{
    try {
        auto out = make<ByteArrayStream>();
        binformats::writeBitmapAsGif(bytesOf(bitmap), out.get());
        writeFileAtomically(path, out->bytes());
    } catch (const Throwable& e) {
        cannotSave(path, e);
    }
}

void saveResourceData(ResourceObject* resource, const String& path)
{
    try {
        writeFileAtomically(path, bytesOf(resource));
    } catch (const Throwable& e) {
        cannotSave(path, e);
    }
}

} // namespace olv::resources
