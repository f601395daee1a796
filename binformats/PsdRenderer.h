// PsdRenderer: turns the composite image of an ObjectPsd, or one of its layers, into pixels for
// the window library's image model. Each channel's data is read through its own decoder
// (stored, PackBits or inflate), a row of every channel at a time, and the rows are combined
// into 0xAARRGGBB words.
//
// Channels land by what they are: the composite's in order (grey, or red, green and blue, and
// one channel more is alpha), a layer's by their ids (0 to 2 colour, -1 transparency; masks
// are not drawn). Bitmap, greyscale, indexed and RGB images of 1, 8 and 16 bits render (16-bit
// samples by their high byte); other modes and depths are refused by name. Short or damaged
// channel data never yields a partial image: the consumer gets IMAGEERROR and getError()
// says why.
#pragma once

#include "binformats/Decoder.h"
#include "binformats/ObjectPsd.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/model/ImageModel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace olv::binformats {

class PsdRenderer : public Extends<PsdRenderer, CodeObject, ui::ImageProducer> {
public:
    static constexpr const char* s_className = "PsdRenderer";
    // Larger images are refused before anything is allocated: the image viewer's limit.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

    PsdRenderer() = default;
    ~PsdRenderer() override;

    // Set up for the composite image, or for one layer. A problem found here is kept and
    // reported by produce().
    void setup(ObjectPsd* document);
    void setup(ObjectPsdLayer* layer);
    // Drives the consumer through the whole image, ending with imageComplete(0), or with
    // imageComplete(IMAGEERROR) when it cannot be shown.
    void produce(ui::ImageConsumer* consumer);
    const String& getError() const { return m_error; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    // ImageProducer: production is the only operation; consumers are not kept.
    void addConsumer(ui::ImageConsumer*) override {}
    bool isConsumer(ui::ImageConsumer*) override { return false; }
    void removeConsumer(ui::ImageConsumer*) override {}
    void startProduction(ui::ImageConsumer* consumer) override { produce(consumer); }
    void requestTopDownLeftRightResend(ui::ImageConsumer*) override {}

    // Where each of red, green, blue and alpha comes from: a channel, or none.
    enum Role { Red, Green, Blue, Alpha, kRoles };

private:
    struct Source;
    void checkImage(ObjectPsd& document, std::int64_t width, std::int64_t height);
    void readPalette(const ObjectPsd& document);
    void checkChannelSizes() const;
    std::vector<Source> openSources() const;
    void readRow(Source& source, int y) const;
    void produceRows(ui::ImageConsumer& consumer);

    Ref<ObjectPsd> m_document;
    String m_error;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 8;
    int m_mode = 3;
    std::uint64_t m_rowBytes = 0;
    std::vector<PsdChannel> m_channels;
    // Index into m_channels per role, -1 for none.
    std::array<int, kRoles> m_roles{-1, -1, -1, -1};
    std::vector<std::uint32_t> m_palette;
};

// Renders the composite image, or a layer, into a new MemoryImage and answers it. Throws
// EFormat with the reason when it cannot be shown.
Ref<ui::Image> renderPsd(ObjectPsd* document);
Ref<ui::Image> renderPsdLayer(ObjectPsdLayer* layer);

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::PsdRenderer>;
