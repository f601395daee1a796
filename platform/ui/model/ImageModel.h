// The image model the renderers deliver into: producers, consumers, colour models and
// MemoryImage, whose pixels are 32-bit 0xAARRGGBB words laid out as QImage's ARGB32 format,
// so the window library shows them without a copy. Headless: decoders use it without Qt.
#pragma once

#include "platform/runtime/LargeBytes.h"
#include "platform/runtime/Object.h"

#include <cstdint>
#include <span>
#include <vector>

namespace olv::ui {

// The 0xAARRGGBB word of the four components.
constexpr std::uint32_t argb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Colour entries held in someone else's bytes: count entries of entrySize bytes, with the
// positions of red, green, blue (and alpha, -1 for none) inside an entry.
class ColorTable {
public:
    ColorTable() = default;
    ColorTable(const std::uint8_t* bytes, int count) : m_bytes(bytes), m_count(count) {}
    // Kept unused: the RGB, BGR and BGRA layouts complete the table's interface; the readers
    // use setBGRXFormat.
    void setRGBFormat() { setFormat(3, 0, 1, 2, -1); }
    void setBGRFormat() { setFormat(3, 2, 1, 0, -1); }
    void setBGRAFormat() { setFormat(4, 2, 1, 0, 3); }
    // The Windows palette layout: blue, green, red and a reserved byte.
    void setBGRXFormat() { setFormat(4, 2, 1, 0, -1); }
    void setFormat(int entrySize, int red, int green, int blue, int alpha);
    int getCount() const { return m_count; }
    int getEntrySize() const { return m_entrySize; }
    // Entry i as 0xAARRGGBB; opaque black outside the table.
    std::uint32_t getArgb(int index) const;

private:
    const std::uint8_t* m_bytes = nullptr;
    int m_count = 0;
    int m_entrySize = 3;
    int m_red = 0, m_green = 1, m_blue = 2, m_alpha = -1;
};

class ColorModel : public Extends<ColorModel, Object> {
public:
    static constexpr const char* s_className = "ColorModel";
    virtual int getPixelSize() const { return 32; }
    // The colour of one pixel value as 0xAARRGGBB.
    virtual std::uint32_t getArgb(std::uint32_t pixel) const { return pixel; }
};

// Pixels are indexes into a table of up to 2^bits colours (a copy is kept).
class IndexColorModel : public Extends<IndexColorModel, ColorModel> {
public:
    static constexpr const char* s_className = "IndexColorModel";
    IndexColorModel() = default;
    IndexColorModel(int bits, const ColorTable& table);
    IndexColorModel(int bits, std::vector<std::uint32_t> argb);
    int getPixelSize() const override { return m_bits; }
    int getMapSize() const { return static_cast<int>(m_colors.size()); }
    std::uint32_t getArgb(std::uint32_t pixel) const override;
    // The table as 0xAARRGGBB words, for consumers that look colours up in bulk.
    const std::vector<std::uint32_t>& getColors() const { return m_colors; }

private:
    int m_bits = 8;
    std::vector<std::uint32_t> m_colors;
};

// Pixels hold their colour components in bit fields.
class DirectColorModel : public Extends<DirectColorModel, ColorModel> {
public:
    static constexpr const char* s_className = "DirectColorModel";
    DirectColorModel() : DirectColorModel(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000) {}
    DirectColorModel(int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                     std::uint32_t alpha = 0);
    int getPixelSize() const override { return m_bits; }
    std::uint32_t getArgb(std::uint32_t pixel) const override;
    // True for 32-bit pixels that already are 0xAARRGGBB words (the default masks).
    bool isArgb() const
    {
        return m_bits == 32 && m_red == 0x00FF0000 && m_green == 0x0000FF00 && m_blue == 0x000000FF &&
               m_alpha == 0xFF000000;
    }

private:
    static std::uint32_t component(std::uint32_t pixel, std::uint32_t mask);
    int m_bits;
    std::uint32_t m_red, m_green, m_blue, m_alpha;
};

// Pixels of three or four bytes in a fixed order. Kept unused: a registered class of the image
// model; the renderers deliver through DirectColorModel and IndexColorModel.
class PackedColorModel : public Extends<PackedColorModel, ColorModel> {
public:
    static constexpr const char* s_className = "PackedColorModel";
    void setBGRFormat() { m_bytes = 3, m_alphaAt = -1; }
    void setBGRAFormat() { m_bytes = 4, m_alphaAt = 3; }
    int getPixelSize() const override { return 8 * m_bytes; }
    // A pixel read little-endian from its bytes: B, G, R(, A).
    std::uint32_t getArgb(std::uint32_t pixel) const override;

private:
    int m_bytes = 3;
    int m_alphaAt = -1;
};

struct ImageConsumer : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000050");
    static constexpr const char* s_interfaceName = "ImageConsumer";
    static constexpr int STATICIMAGEDONE = 3, IMAGEERROR = 1, IMAGEABORTED = 4;

    virtual void setDimensions(int width, int height) = 0;
    virtual void setColorModel(ColorModel* model) = 0;
    virtual void setHints(int hints) = 0;
    // One value per pixel, turned into colours by the model (the image's own when none).
    virtual void setPixels(int x, int y, int w, int h, ColorModel* model, const std::uint8_t* pixels,
                           int offset, int scan) = 0;
    virtual void setPixels(int x, int y, int w, int h, ColorModel* model, const std::uint32_t* pixels,
                           int offset, int scan) = 0;
    virtual void imageComplete(int status) = 0;
};

struct ImageProducer : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000051");
    static constexpr const char* s_interfaceName = "ImageProducer";
    virtual void addConsumer(ImageConsumer* consumer) = 0;
    virtual bool isConsumer(ImageConsumer* consumer) = 0;
    virtual void removeConsumer(ImageConsumer* consumer) = 0;
    // Adds the consumer and delivers the whole image to every consumer.
    virtual void startProduction(ImageConsumer* consumer) = 0;
    // Kept unused: part of the producer interface; no consumer asks for a resend.
    virtual void requestTopDownLeftRightResend(ImageConsumer* consumer) = 0;
};

// Something that can produce an image.
struct Image : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000052");
    static constexpr const char* s_interfaceName = "Image";
    virtual Ref<ImageProducer> getSource() = 0;
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
};

// An image held in memory: a consumer that renderers fill, and a producer of what it holds.
// Pixels outside the image are dropped, so 8x8 blocks at the right and bottom edges can be
// delivered whole.
class MemoryImage : public Extends<MemoryImage, Object, ImageConsumer, ImageProducer, Image> {
public:
    static constexpr const char* s_className = "MemoryImage";
    MemoryImage() = default;
    MemoryImage(int width, int height) { setDimensions(width, height); }

    // ImageConsumer. Throws IllegalArgumentException for a negative size or more than 2^28 pixels.
    // Every pixel starts opaque black.
    void setDimensions(int width, int height) override;
    // Like setDimensions, for a producer that writes every pixel through pixelWords() before
    // the image is read: the words are left as the memory holds them, not cleared first.
    void setDimensionsUnfilled(int width, int height);
    void setColorModel(ColorModel* model) override;
    void setHints(int) override {}
    void setPixels(int x, int y, int w, int h, ColorModel* model, const std::uint8_t* pixels, int offset,
                   int scan) override;
    void setPixels(int x, int y, int w, int h, ColorModel* model, const std::uint32_t* pixels, int offset,
                   int scan) override;
    void imageComplete(int status) override { m_status = status; }

    // The format of rows given to setPixels(x, y, w, h, bytes): 1, 2, 4 or 8 bits per pixel
    // through a colour table, or 24 / 32 bits as B, G, R(, A) bytes.
    void setFormat(int bitsPerPixel, const ColorTable* table);
    // Rows of w pixels in the format above, each row ceil(w * bits / 8) bytes long.
    void setPixels(int x, int y, int w, int h, std::span<const std::uint8_t> rows);
    // Swaps the red and blue components of every pixel (for decoders that wrote R, G, B).
    void flipRedAndBlue();

    // ImageProducer.
    void addConsumer(ImageConsumer* consumer) override;
    bool isConsumer(ImageConsumer* consumer) override;
    void removeConsumer(ImageConsumer* consumer) override;
    void startProduction(ImageConsumer* consumer) override;
    void requestTopDownLeftRightResend(ImageConsumer* consumer) override { startProduction(consumer); }

    // Image.
    Ref<ImageProducer> getSource() override { return Ref<ImageProducer>(this); }
    int getWidth() override { return m_width; }
    int getHeight() override { return m_height; }
    Ref<Image> getImage() { return Ref<Image>(this); }

    // 0xAARRGGBB words, row after row, top row first.
    std::span<const std::uint32_t> pixels() const { return {words(), pixelCount()}; }
    // The same words to write in place, for a producer that makes them as they are stored.
    std::uint32_t* pixelWords() { return words(); }
    std::uint32_t getPixel(int x, int y) const;
    int getStatus() const { return m_status; }

private:
    template <class Get>
    void store(int x, int y, int w, int h, Get&& argbAt);
    // What setPixels does with a model: look indexes up in a table, take words as they are,
    // or ask the model per pixel.
    enum class ModelKind { Table, Argb, Other };
    static ModelKind kindOf(ColorModel* model);

    std::size_t pixelCount() const
    {
        return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    }
    const std::uint32_t* words() const { return reinterpret_cast<const std::uint32_t*>(m_words.data()); }
    std::uint32_t* words() { return reinterpret_cast<std::uint32_t*>(m_words.data()); }
    // Sizes the words without writing them.
    void allocate(int width, int height);

    int m_width = 0;
    int m_height = 0;
    // A large picture lives in memory of its own, whose pages the next large block reuses
    // (pictures shown one after another) instead of taking fresh ones the system must clear.
    LargeBytes m_words;
    Ref<ColorModel> m_model;
    ModelKind m_modelKind = ModelKind::Argb;
    int m_bits = 32;
    std::vector<std::uint32_t> m_palette;
    int m_status = 0;
    std::vector<Ref<ImageConsumer>> m_consumers;
};

// An image of one byte per pixel, each an index into its colour table, delivered as it is held:
// the producer for consumers that keep indexes rather than colours (a GIF encoder).
class IndexedImage : public Extends<IndexedImage, Object, ImageProducer, Image> {
public:
    static constexpr const char* s_className = "IndexedImage";
    IndexedImage() = default;
    // Throws IllegalArgumentException when the pixels are not width * height bytes.
    IndexedImage(int width, int height, Ref<IndexColorModel> model, std::vector<std::uint8_t> pixels);

    // ImageProducer: production is the only operation; consumers are not kept.
    void addConsumer(ImageConsumer*) override {}
    bool isConsumer(ImageConsumer*) override { return false; }
    void removeConsumer(ImageConsumer*) override {}
    void startProduction(ImageConsumer* consumer) override;
    void requestTopDownLeftRightResend(ImageConsumer* consumer) override { startProduction(consumer); }

    // Image.
    Ref<ImageProducer> getSource() override { return Ref<ImageProducer>(this); }
    int getWidth() override { return m_width; }
    int getHeight() override { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    Ref<IndexColorModel> m_model;
    std::vector<std::uint8_t> m_pixels;
};

// A holder of an image, so that an image opens in a viewer like any other object.
class ObjectImage : public Extends<ObjectImage, Object> {
public:
    static constexpr const char* s_className = "ObjectImage";
    static constexpr bool s_persistable = false;
    ObjectImage() = default;
    explicit ObjectImage(Ref<Image> image) : m_image(std::move(image)) {}
    Image* getImage() const { return m_image.get(); }
    void setImage(Ref<Image> image) { m_image = std::move(image); }

private:
    Ref<Image> m_image;
};

void registerImageModelClasses();

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::ColorModel>;
extern template class olv::ClassRecord<olv::ui::IndexColorModel>;
extern template class olv::ClassRecord<olv::ui::DirectColorModel>;
extern template class olv::ClassRecord<olv::ui::PackedColorModel>;
extern template class olv::ClassRecord<olv::ui::MemoryImage>;
extern template class olv::ClassRecord<olv::ui::IndexedImage>;
extern template class olv::ClassRecord<olv::ui::ObjectImage>;
