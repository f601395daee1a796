// PngRenderer: turns an ObjectPng into pixels for the window library's image model. It inflates
// the IDAT data, undoes the row filters, walks the Adam7 passes of interlaced images and hands
// rows (pixels, when interlaced) to an image consumer: palette indexes through an
// IndexColorModel, every other colour type as 0xAARRGGBB words through a DirectColorModel.
//
// Every colour type and bit depth PNG allows renders; tRNS is applied, 16-bit samples are
// rounded to 8 bits, and gAMA, cHRM and sRGB are left unapplied. A damaged file (bad header,
// CRC error in a critical chunk, short or corrupt image data) never yields a partial image:
// the consumer gets IMAGEERROR and getError() says why.
#pragma once

#include "binformats/DecoderInput.h"
#include "binformats/ObjectPng.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/model/ImageModel.h"

#include <cstdint>
#include <vector>

namespace olv::binformats {

struct PngPass {
    int x0, y0, dx, dy;
};
// The seven Adam7 passes, in the order the data holds them.
inline constexpr PngPass kAdam7Passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

struct PngPassSize {
    int columns;
    int rows;
};
// Columns and rows of an Adam7 pass (0..6) over an image of that size.
PngPassSize adam7PassSize(int pass, int width, int height);
// Bytes of a row of `width` pixels of `bitsPerPixel` bits.
std::uint64_t pngRowBytes(std::uint64_t width, int bitsPerPixel);
// The Paeth predictor of the bytes to the left (a), above (b) and above-left (c).
std::uint8_t paethPredictor(int a, int b, int c);
// Undoes filter `type` over one row of `length` bytes in place; `previous` is the row above
// (zeros for the first row) and `bpp` the byte distance to the pixel to the left. Throws
// EFormat for a filter type above 4.
void unfilterPngRow(int type, std::uint8_t* row, const std::uint8_t* previous, std::size_t length, int bpp);

class PngRenderer : public Extends<PngRenderer, CodeObject, ui::ImageProducer> {
public:
    static constexpr const char* s_className = "PngRenderer";
    // Larger images are refused before anything is allocated: the image viewer's limit.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

    PngRenderer() = default;
    ~PngRenderer() override;

    // Reads and checks the image header, palette and transparency, checks the CRCs of the
    // critical chunks, and sets up the decoder over the IDAT data. A problem found here is
    // kept and reported by produce().
    void setup(ObjectPng* png);
    // Drives the consumer through the whole image, ending with imageComplete(0), or with
    // imageComplete(IMAGEERROR) when the image is damaged.
    void produce(ui::ImageConsumer* consumer);
    // Why the last setup or production failed; empty when it did not.
    const String& getError() const { return m_error; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isInterlaced() const { return m_interlaced; }

    // ImageProducer: production is the only operation; consumers are not kept.
    void addConsumer(ui::ImageConsumer*) override {}
    bool isConsumer(ui::ImageConsumer*) override { return false; }
    void removeConsumer(ui::ImageConsumer*) override {}
    void startProduction(ui::ImageConsumer* consumer) override { produce(consumer); }
    void requestTopDownLeftRightResend(ui::ImageConsumer*) override {}

private:
    void readHeader(const ObjectPng& png);
    void readPalette(const ObjectPng& png);
    void readTransparency(const ObjectPng& png);
    void produceRows(ui::ImageConsumer& consumer);
    void producePasses(ui::ImageConsumer& consumer);
    // Sizes both row buffers for rows of `rowBytes` bytes, the row above made zeros.
    void startRows(std::size_t rowBytes);
    // Reads, unfilters and converts the next row of `pixels` pixels.
    void readRow(int pixels);
    void convertRow(const std::uint8_t* row, int pixels);

    Ref<ObjectPng> m_png;
    Ref<DecoderInput> m_decoder;
    String m_error;
    int m_width = 0;
    int m_height = 0;
    int m_bitDepth = 0;
    int m_colorType = 0;
    int m_channels = 0;
    int m_bitsPerPixel = 32;
    bool m_interlaced = false;
    // Palette images: the colours, with the alpha of tRNS.
    std::vector<std::uint32_t> m_palette;
    // Grey and true-colour images: the tRNS colour key, one value per sample.
    bool m_hasKey = false;
    std::uint16_t m_key[3] = {0, 0, 0};

    // Rows as read: the filter byte, then the row's bytes. Swapped after each row.
    std::vector<std::uint8_t> m_current;
    std::vector<std::uint8_t> m_previous;
    std::size_t m_rowBytes = 0;
    int m_rowsRead = 0;
    int m_rowsTotal = 0;
    // The last row converted: palette indexes, or 0xAARRGGBB words.
    std::vector<std::uint8_t> m_indexes;
    std::vector<std::uint32_t> m_argb;
};

// Renders the PNG into a new MemoryImage and answers it. Throws EFormat with the reason when
// the image is damaged.
Ref<ui::Image> renderPng(ObjectPng* png);

} // namespace olv::binformats

extern template class olv::ClassRecord<olv::binformats::PngRenderer>;
