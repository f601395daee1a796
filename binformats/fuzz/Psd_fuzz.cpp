// libFuzzer entry: reads the input as a .psd file every way the program does (the record view
// with every record's fields, the model, the composite picture and every layer's). Anything
// else than the runtime's exceptions, a read outside the input, undefined behaviour or a hang
// stops the fuzzer.
#include "binformats/BinformatsClasses.h"
#include "binformats/ParserPsd.h"
#include "binformats/PsdRenderer.h"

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
    return parser->parse("fuzz.psd");
}

template <class T>
void render(T* object)
{
    auto renderer = make<PsdRenderer>();
    renderer->setup(object);
    auto image = make<ui::MemoryImage>();
    renderer->produce(image.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerPsdClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    try {
        if (Ref<Object> view = parse<ViewerPsd>(bytes.get()))
            viewEveryRecord(view.get());
    } catch (const Throwable&) {
    }
    Ref<ObjectPsd> document;
    try {
        document = ref_cast<ObjectPsd>(parse<ParserPsd>(bytes.get()));
    } catch (const EFormat&) {
    }
    if (!document)
        return 0;
    if (std::uint64_t{document->columns()} * document->rows() <= static_cast<std::uint64_t>(kFuzzPixels))
        render(document.get());
    for (int i = 0; i < document->getLayerCount(); ++i) {
        ObjectPsdLayer* layer = document->getLayer(i);
        if (static_cast<std::uint64_t>(layer->width()) * static_cast<std::uint64_t>(layer->height()) <=
            static_cast<std::uint64_t>(kFuzzPixels))
            render(layer);
    }
    return 0;
}
