// libFuzzer entry: reads the input as a PNG file three ways (the chunk views with every
// field, the model, the rendering into a consumer that checks where each pixel lands).
// Anything else than the runtime's exceptions, a read outside the input, undefined
// behaviour or a hang stops the fuzzer.
#include "binformats/BinformatsClasses.h"
#include "binformats/ParserPng.h"
#include "binformats/PngRenderer.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace olv;
using namespace olv::binformats;

// Takes every pixel it is given, without storing the image, and stops at one outside it.
class CheckingConsumer : public Extends<CheckingConsumer, Object, ui::ImageConsumer> {
public:
    static constexpr const char* s_className = "CheckingConsumer";
    void setDimensions(int w, int h) override
    {
        m_width = w;
        m_height = h;
    }
    void setColorModel(ui::ColorModel* model) override { m_model = model; }
    void setHints(int) override {}
    void setPixels(int x, int y, int w, int h, ui::ColorModel*, const std::uint8_t* pixels, int offset,
                   int scan) override
    {
        check(x, y, w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                m_sum += m_model->getArgb(pixels[offset + j * scan + i]);
    }
    void setPixels(int x, int y, int w, int h, ui::ColorModel*, const std::uint32_t* pixels, int offset,
                   int scan) override
    {
        check(x, y, w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                m_sum += pixels[offset + j * scan + i];
    }
    void imageComplete(int) override {}

private:
    void check(int x, int y, int w, int h) const
    {
        if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > m_width || y + h > m_height || !m_model)
            std::abort();
    }
    int m_width = 0;
    int m_height = 0;
    Ref<ui::ColorModel> m_model;
    std::uint32_t m_sum = 0;
};

template <class Parser>
Ref<Object> parse(IByteArray* bytes)
{
    auto parser = make<Parser>();
    parser->setSource(bytes);
    return parser->parse("fuzz.png");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerPngClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    try {
        if (Ref<Object> view = parse<ViewerPng>(bytes.get()))
            for (const auto& child : static_cast<ObjectByteArray&>(*view))
                if (auto* record = dynamic_cast<ObjectProperties*>(child.get()))
                    record->getProperties();
    } catch (const Throwable&) {
    }
    Ref<ObjectPng> png = ref_cast<ObjectPng>(parse<ParserPng>(bytes.get()));
    if (!png)
        return 0;
    auto renderer = make<PngRenderer>();
    renderer->setup(png.get());
    auto consumer = make<CheckingConsumer>();
    renderer->produce(consumer.get());
    return 0;
}
