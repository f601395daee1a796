// libFuzzer entry: reads the input as a GIF file three ways (the block view with every record's
// fields, the model, and the decoding of every frame and the composed picture). Anything else
// than the runtime's exceptions, a read outside the input, undefined behaviour or a hang stops
// the fuzzer.
#include "binformats/BinformatsClasses.h"
#include "binformats/GifComposer.h"
#include "binformats/GifImageDecoder.h"
#include "binformats/GifRecords.h"
#include "binformats/ParserGif.h"

#include "platform/runtime/RuntimeClasses.h"

#include "testing/fuzz/ViewEveryRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace olv;
using olv::testing::viewEveryRecord;
using namespace olv::binformats;

// Large pictures are legal but make the fuzzer slow; their sizes are tested elsewhere.
constexpr std::int64_t kFuzzPixels = 1 << 20;

template <class Parser>
Ref<Object> parse(IByteArray* bytes)
{
    auto parser = make<Parser>();
    parser->setSource(bytes);
    return parser->parse("fuzz.gif");
}

bool small(const ObjectGif& gif)
{
    if (std::int64_t(gif.screenWidth()) * gif.screenHeight() > kFuzzPixels)
        return false;
    for (const GifFrame& frame : gif.getFrames()) {
        const std::uint8_t* d = gif.getData() + frame.descriptor;
        if (std::int64_t(gif::readWord(d + 5)) * gif::readWord(d + 7) > kFuzzPixels ||
            gif::readWord(d + 1) + gif::readWord(d + 5) > 4096 ||
            gif::readWord(d + 3) + gif::readWord(d + 7) > 4096)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerGifClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    try {
        if (Ref<Object> view = parse<ViewerGif>(bytes.get()))
            viewEveryRecord(view.get());
    } catch (const Throwable&) {
    }
    Ref<ObjectGif> gif = ref_cast<ObjectGif>(parse<ParserGif>(bytes.get()));
    if (!gif || !small(*gif))
        return 0;
    for (const GifFrame& frame : gif->getFrames()) {
        auto decoder = make<GifImageDecoder>();
        decoder->configure(gif.get(), frame);
        auto image = make<ui::MemoryImage>();
        decoder->produce(image.get());
    }
    try {
        composeGif(gif.get());
    } catch (const EFormat&) {
    }
    return 0;
}
