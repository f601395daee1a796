// libFuzzer entry: reads the input as a BMP file into its header tree with every record's
// fields, checks it and decodes its 16-bit pixels as the image viewer does before showing it,
// and converts the bitmap after the file header to GIF. Anything else than the runtime's
// exceptions, a read outside the input, undefined behaviour or a hang stops the fuzzer.
#include "resources/ParserBmp.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifWriting.h"

#include "platform/os/BmpFile.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace olv;

// Large pictures are legal but make the fuzzer slow; their sizes are tested elsewhere.
constexpr std::int64_t kFuzzPixels = 1 << 20;

void viewEveryRecord(Object* node)
{
    if (auto* record = dynamic_cast<ObjectProperties*>(node))
        record->getProperties();
    if (auto* vector = dynamic_cast<ObjectVector*>(node))
        for (const auto& child : *vector)
            viewEveryRecord(child.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        resources::registerBmpClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> file(data, data + size);
    auto bytes = make<MemoryInputStream>(file);
    auto parser = make<resources::ParserBmp>();
    parser->setSource(bytes.get());
    viewEveryRecord(parser->parse("fuzz.bmp").get());
    try {
        os::checkBmpFile(file, kFuzzPixels);
        os::decodeBmp16(file);
    } catch (const Throwable&) {
    }
    if (size > 14) {
        try {
            auto out = make<ByteArrayStream>();
            binformats::writeBitmapAsGif(std::span(file).subspan(14), out.get());
        } catch (const Throwable&) {
        }
    }
    return 0;
}
