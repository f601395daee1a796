// libFuzzer entry: reads the input as a BMP file into its header tree with every record's
// fields, checks it and decodes its 16-bit pixels as the image viewer does before showing it,
// and converts the bitmap after the file header to GIF. Anything else than the runtime's
// exceptions, a read outside the input, undefined behaviour or a hang stops the fuzzer.
#include "resources/ParserBmp.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifWriting.h"

#include "platform/os/BmpFile.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include "testing/fuzz/ViewEveryRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace olv;
using olv::testing::viewEveryRecord;

// Large pictures are legal but make the fuzzer slow; their sizes are tested elsewhere.
constexpr std::int64_t kFuzzPixels = 1 << 20;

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
