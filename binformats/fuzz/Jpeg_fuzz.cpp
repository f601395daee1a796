// libFuzzer entry: reads the input as a JPEG file and lists every row and tile of every scan,
// as a tree opened all the way would, then decodes the image and a few of its tiles as "Show"
// does. Anything else than the runtime's exceptions, a read
// outside the input, undefined behaviour or a hang stops the fuzzer.
#include "binformats/BinformatsClasses.h"
#include "binformats/JpegImage.h"
#include "binformats/ObjectJpeg.h"
#include "binformats/ParserJpeg.h"
#include "binformats/tests/JpegTestFiles.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace olv;
using namespace olv::binformats;

template <class Show>
void show(Show&& decode)
{
    try {
        if (!decode())
            std::abort();
    } catch (const Throwable&) {
    }
}

void listTiles(ObjectJpeg& jpeg)
{
    const std::uint8_t* begin = jpeg.getData();
    const std::uint8_t* end = begin + jpeg.getSize();
    int shown = 0;
    jpegtest::forEachTile(jpeg, [&](JpegTile& tile) {
        const auto bytes = tile.getBytes();
        if (bytes.data() < begin || bytes.data() + bytes.size() > end)
            std::abort();
        // A tile decodes its scan from the start of its interval: a few keep each run short.
        if (shown++ < 8)
            show([&] { return decodeJpegTile(tile); });
    });
    show([&] { return decodeJpegImage(jpeg); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerJpegClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    auto parser = make<ParserJpeg>();
    parser->setSource(bytes.get());
    Ref<ObjectJpeg> jpeg = ref_cast<ObjectJpeg>(parser->parse("fuzz.jpg"));
    if (!jpeg)
        std::abort();
    // "Show" before the tree is opened decodes without the walk; after it, with the walk's tiles.
    show([&] { return decodeJpegImage(*jpeg); });
    listTiles(*jpeg);
    return 0;
}
