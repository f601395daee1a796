// Decoding one GIF image: GifDataInputStream joins the image's data sub-blocks into one stream,
// an LzwDecoder turns its codes into colour indexes, and GifImageDecoder places the rows (in
// pass order when interlaced) and hands them to an image consumer through the image's colour
// table.
//
// Rows are 8 bits, one index per byte. Sizes are checked before anything is allocated, and a
// frame whose data is bad or ends early is an error (IMAGEERROR for the consumer), never a
// picture with stale rows. Decoding stops once the frame is full.
#pragma once

#include "binformats/LzwDecoder.h"
#include "binformats/ObjectGif.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/model/ImageModel.h"

#include <cstdint>
#include <vector>

namespace olv::binformats {

// The data sub-blocks of an image as one continuous stream: reads answer -1 at the zero block,
// and also when the source ends before it.
class GifDataInputStream : public Extends<GifDataInputStream, CodeObject, InputStream> {
public:
    static constexpr const char* s_className = "GifDataInputStream";

    GifDataInputStream() = default;
    explicit GifDataInputStream(InputStream* source);
    ~GifDataInputStream() override;

    int available() override { return 0; }
    void close() override { m_source = nullptr; }
    void mark(int) override {}
    bool markSupported() override { return false; }
    int read(void* buffer, int length) override { return read(buffer, 0, length); }
    int read() override;
    // A null buffer counts the bytes without copying them.
    int read(void* buffer, int offset, int length) override;
    void reset() override {}
    std::int64_t skip(std::int64_t count) override;

private:
    void loadBlock();

    Ref<InputStream> m_source;
    std::uint8_t m_block[256];
    int m_size = 0;
    int m_position = 0;
};

// The rows of an interlaced image of that height in the order its data holds them.
std::vector<int> gifInterlacedRows(int height);

class GifImageDecoder : public Extends<GifImageDecoder, ObjectRefCount> {
public:
    static constexpr const char* s_className = "GifImageDecoder";
    // Frames and screens above this are refused before anything is allocated: the image
    // viewer's limit.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

    GifImageDecoder() = default;
    ~GifImageDecoder() override;

    // Sets up the decoding of the file's last image (the model's image members). Throws EFormat
    // when the file holds no image.
    void configure(ObjectGif* gif);
    // The same for one frame of the file.
    void configure(ObjectGif* gif, const GifFrame& frame);
    // Decodes from `data` (the image's sub-blocks) with that LZW minimum code size.
    void open(InputStream* data, int codeSize, bool interlaced);

    // The frame's colour indexes, row after row, top row first. Throws EFormat on bad data.
    std::vector<std::uint8_t> decodeIndexes();
    // The frame alone through its colour table, transparency not applied; EFormat on bad data.
    Ref<ui::Image> getImage();
    // Delivers the frame to the consumer, ending with imageComplete(0), or with
    // imageComplete(IMAGEERROR) when its data is bad (getError() then says why).
    void produce(ui::ImageConsumer* consumer);
    const String& getError() const { return m_error; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isInterlaced() const { return m_interlaced; }
    // The colour table as 0xAARRGGBB words (256 of them: indexes past the table are opaque black).
    const std::vector<std::uint32_t>& getPalette() const { return m_palette; }

private:
    void setPalette(const std::uint8_t* table, int entries);

    Ref<ObjectGif> m_gif;
    int m_width = 0;
    int m_height = 0;
    int m_colorBits = 8;
    std::vector<std::uint32_t> m_palette;
    Ref<LzwDecoder> m_decoder;
    String m_error;
    bool m_interlaced = false;
};

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::GifDataInputStream>;
extern template class olv::ClassRecord<olv::binformats::GifImageDecoder>;
