/*
 * Turns pixels of several layouts into 32-bit ARGB words and passes images from producers to
 * consumers. Colour models translate one pixel value at a time, and ColorTable reads palette
 * entries from raw bytes. MemoryImage is both ends of the path: it takes in blocks, converts and
 * clips them, and sends its words on to its consumers. IndexedImage keeps index bytes and sends
 * them with their model. A consumer is given the dimensions first, then pixels, then the
 * completion notice; setColorModel and setFormat affect only blocks stored after them.
 */
#include "platform/ui/model/ImageModel.h"

#include "platform/runtime/LargeBytes.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>

namespace olv::ui {

namespace {

// Black with full alpha: the fill of a new image and the answer for an index that has no colour.
constexpr std::uint32_t kOpaque = 0xFF000000;
// 2^28 pixels, which is 1 GiB at four bytes each; 16384 x 16384 is just allowed.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

} // namespace

// The colour arguments are byte offsets within one entry and must be below entrySize; a negative
// alpha means entries have none. With size 4 and offsets 2, 1, 0, -1, an entry starting 30 20 10
// (hex) reads as 0xFF102030.
void ColorTable::setFormat(int entrySize, int red, int green, int blue, int alpha)
{
    m_entrySize = entrySize;
    m_red = red;
    m_green = green;
    m_blue = blue;
    m_alpha = alpha;
}

std::uint32_t ColorTable::getArgb(int index) const
{
    if (!m_bytes || index < 0 || index >= m_count)
        return kOpaque;
    const std::uint8_t* e = m_bytes + static_cast<std::ptrdiff_t>(index) * m_entrySize;
    return argb(e[m_red], e[m_green], e[m_blue], m_alpha >= 0 ? e[m_alpha] : 255);
}

// Copies the colours out, so later changes to the table do not reach the model. At most 2^bits are
// kept, with bits limited to 1 to 8: a 256-entry table at 4 bits gives 16 colours.
IndexColorModel::IndexColorModel(int bits, const ColorTable& table) : m_bits(bits)
{
    const int count = std::min(table.getCount(), 1 << std::clamp(bits, 1, 8));
    for (int i = 0; i < count; ++i)
        m_colors.push_back(table.getArgb(i));
}

IndexColorModel::IndexColorModel(int bits, std::vector<std::uint32_t> colors)
    : m_bits(bits), m_colors(std::move(colors))
{}

std::uint32_t IndexColorModel::getArgb(std::uint32_t pixel) const
{
    return pixel < m_colors.size() ? m_colors[pixel] : kOpaque;
}

DirectColorModel::DirectColorModel(int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                   std::uint32_t alpha)
    : m_bits(bits), m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
{}

std::uint32_t DirectColorModel::component(std::uint32_t pixel, std::uint32_t mask)
{
    // Without this return the loop below would find no set bit to stop at.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // Right only for a mask whose ones are adjacent, since the shifted mask serves as the
    // component's largest value.
    const std::uint32_t max = mask >> shift;
    const std::uint32_t value = (pixel & mask) >> shift;
    // Scales to 0..255, rounding to nearest. For mask 0xF800 the maximum is 31, and a value of 16
    // gives (16 * 255 + 15) / 31 = 132. The product is 64-bit because a mask may be wider than
    // eight bits.
    return max == 255 ? value : static_cast<std::uint32_t>((std::uint64_t(value) * 255 + max / 2) / max);
}

std::uint32_t DirectColorModel::getArgb(std::uint32_t pixel) const
{
    // No alpha mask means opaque; component() would return 0 for it and make the pixel
    // transparent.
    return argb(component(pixel, m_red), component(pixel, m_green), component(pixel, m_blue),
                m_alpha ? component(pixel, m_alpha) : 255);
}

std::uint32_t PackedColorModel::getArgb(std::uint32_t pixel) const
{
    const std::uint32_t a = m_alphaAt >= 0 ? (pixel >> 24) : 255;
    return argb((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255, a);
}

void MemoryImage::allocate(int width, int height)
{
    // Checked before any member changes, so a refused size leaves the image as it was. The product
    // is taken in 64 bits because two large ints would overflow.
    if (width < 0 || height < 0 || std::int64_t(width) * height > kMaxPixels)
        throw IllegalArgumentException(String::format("image of %d x %d pixels", width, height));
    m_width = width;
    m_height = height;
    const std::size_t bytes = pixelCount() * sizeof(std::uint32_t);
    m_words.reserve(bytes);
    m_words.setFilledSize(bytes);
}

void MemoryImage::setDimensions(int width, int height)
{
    allocate(width, height);
    std::fill_n(words(), pixelCount(), kOpaque);
}

// Skips the black fill for callers that go on to write every pixel; until they do, the contents
// are not to be relied on.
void MemoryImage::setDimensionsUnfilled(int width, int height)
{
    allocate(width, height);
}

// argbAt receives coordinates within the block, not the image. A block at x = -2 with w = 5 writes
// columns 0 to 2 and asks for block columns 2 to 4.
template <class Get>
void MemoryImage::store(int x, int y, int w, int h, Get&& argbAt)
{
    // Only the part inside the image is written; the rest of the block is dropped.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Added in 64 bits so that x + w cannot wrap; a block wholly outside leaves the loops empty.
    const int x1 = std::min<std::int64_t>(std::int64_t(x) + w, m_width);
    const int y1 = std::min<std::int64_t>(std::int64_t(y) + h, m_height);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
            words()[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(col)] = argbAt(col - x, row - y);
}

void MemoryImage::setColorModel(ColorModel* model)
{
    m_model = model;
    // Cached so that blocks sent without a model need no dynamic_cast; it must change together
    // with m_model.
    m_modelKind = kindOf(model);
}

// Table promises an IndexColorModel, which the byte setPixels relies on for its static_cast. A
// null model counts as Argb, meaning that 32-bit pixels are colours already.
MemoryImage::ModelKind MemoryImage::kindOf(ColorModel* model)
{
    if (!model)
        return ModelKind::Argb;
    if (dynamic_cast<IndexColorModel*>(model))
        return ModelKind::Table;
    if (auto* direct = dynamic_cast<DirectColorModel*>(model); direct && direct->isArgb())
        return ModelKind::Argb;
    return ModelKind::Other;
}

void MemoryImage::setPixels(int x, int y, int w, int h, ColorModel* model, const std::uint8_t* pixels,
                            int offset, int scan)
{
    // The block's own model wins over the image's. With neither, the palette from setFormat is
    // used, and a byte beyond the palette becomes a grey of that level.
    ColorModel* m = model ? model : m_model.get();
    auto at = [&](int i, int j) {
        return pixels[offset + static_cast<std::ptrdiff_t>(j) * scan + i];
    };
    // Tables are looked up directly: a call per pixel costs more than the lookup.
    if ((model ? kindOf(model) : m_modelKind) == ModelKind::Table) {
        const std::vector<std::uint32_t>& colors = static_cast<IndexColorModel*>(m)->getColors();
        store(x, y, w, h, [&](int i, int j) {
            const std::uint8_t v = at(i, j);
            return v < colors.size() ? colors[v] : kOpaque;
        });
        return;
    }
    store(x, y, w, h, [&](int i, int j) {
        const std::uint8_t v = at(i, j);
        if (m)
            return m->getArgb(v);
        return v < m_palette.size() ? m_palette[v] : argb(v, v, v);
    });
}

void MemoryImage::setPixels(int x, int y, int w, int h, ColorModel* model, const std::uint32_t* pixels,
                            int offset, int scan)
{
    ColorModel* m = model ? model : m_model.get();
    if ((model ? kindOf(model) : m_modelKind) != ModelKind::Argb) {
        // m can be called unchecked because kindOf puts a null model under Argb.
        store(x, y, w, h, [&](int i, int j) {
            return m->getArgb(pixels[offset + static_cast<std::ptrdiff_t>(j) * scan + i]);
        });
        return;
    }
    // Words that are colours already are copied a row at a time, clipped like any block.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(x) + w, m_width));
    const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(y) + h, m_height));
    // The x0 < x1 test skips blocks that lie beside the image. The source start moves by the
    // clipped part: x = -2, y = -1 and scan = 8 begin at offset + 10.
    for (int row = y0; x0 < x1 && row < y1; ++row)
        std::copy_n(pixels + offset + static_cast<std::ptrdiff_t>(row - y) * scan + (x0 - x), x1 - x0,
                    words() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) +
                        static_cast<std::size_t>(x0));
}

void MemoryImage::setFormat(int bitsPerPixel, const ColorTable* table)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8 &&
        bitsPerPixel != 24 && bitsPerPixel != 32)
        throw IllegalArgumentException(String::format("image format of %d bits per pixel", bitsPerPixel));
    m_bits = bitsPerPixel;
    // Cleared even without a table, so no colours carry over from an earlier format.
    m_palette.clear();
    if (table)
        for (int i = 0; i < table->getCount(); ++i)
            m_palette.push_back(table->getArgb(i));
}

void MemoryImage::setPixels(int x, int y, int w, int h, std::span<const std::uint8_t> rows)
{
    if (w <= 0 || h <= 0)
        return;
    // Rows are rounded up to whole bytes and no further: 10 pixels at 4 bits take 5 bytes. Rows
    // padded to a wider boundary must be repacked first.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * static_cast<std::size_t>(m_bits) + 7) / 8;
    // Dividing avoids the overflow that h * rowBytes could have; the early return for w <= 0 keeps
    // the divisor above zero.
    if (rows.size() / rowBytes < static_cast<std::size_t>(h))
        throw IllegalArgumentException(String::format(
            "%d rows of %zu bytes need more than the %zu bytes given", h, rowBytes, rows.size()));
    store(x, y, w, h, [&](int i, int j) -> std::uint32_t {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(j) * rowBytes;
        if (m_bits >= 24) {
            const std::uint8_t* p = row + static_cast<std::size_t>(i) * static_cast<std::size_t>(m_bits / 8);
            // Bytes are stored blue, green, red and, at 32 bits, alpha.
            return argb(p[2], p[1], p[0], m_bits == 32 ? p[3] : 255);
        }
        const int perByte = 8 / m_bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 is in byte 1 with shift
        // 8 - 4 * 2 = 0, the low half.
        const int shift = 8 - m_bits * (i % perByte + 1);
        const std::uint32_t index = (row[i / perByte] >> shift) & ((1u << m_bits) - 1);
        return index < m_palette.size() ? m_palette[index] : kOpaque;
    });
}

void MemoryImage::flipRedAndBlue()
{
    std::uint32_t* const all = words();
    for (std::size_t i = 0, n = pixelCount(); i < n; ++i) {
        const std::uint32_t p = all[i];
        // Alpha and green stay in place: 0xFF102030 becomes 0xFF302010, and a second call restores
        // it.
        all[i] = (p & 0xFF00FF00) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
    }
}

std::uint32_t MemoryImage::getPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw IndexOutOfBoundsException(
            String::format("pixel (%d, %d) outside %d x %d", x, y, m_width, m_height));
    return words()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                   static_cast<std::size_t>(x)];
}

void MemoryImage::addConsumer(ImageConsumer* consumer)
{
    // Null and repeated consumers are ignored, so each one is served once per production.
    if (consumer && !isConsumer(consumer))
        m_consumers.emplace_back(consumer);
}

bool MemoryImage::isConsumer(ImageConsumer* consumer)
{
    return std::any_of(m_consumers.begin(), m_consumers.end(),
                       [&](const auto& c) { return c.get() == consumer; });
}

void MemoryImage::removeConsumer(ImageConsumer* consumer)
{
    std::erase_if(m_consumers, [&](const auto& c) { return c.get() == consumer; });
}

void MemoryImage::startProduction(ImageConsumer* consumer)
{
    addConsumer(consumer);
    // Walks a copy, since a consumer may remove itself from the list during these calls.
    for (const Ref<ImageConsumer>& c : std::vector<Ref<ImageConsumer>>(m_consumers)) {
        // An image registered with itself is skipped: its own setDimensions would blacken the
        // words about to be sent.
        if (c.get() == static_cast<ImageConsumer*>(this))
            continue;
        c->setDimensions(m_width, m_height);
        c->setPixels(0, 0, m_width, m_height, nullptr, words(), 0, m_width);
        c->imageComplete(ImageConsumer::STATICIMAGEDONE);
    }
}

IndexedImage::IndexedImage(int width, int height, Ref<IndexColorModel> model,
                           std::vector<std::uint8_t> pixels)
    : m_width(width), m_height(height), m_model(std::move(model)), m_pixels(std::move(pixels))
{
    // Tests m_pixels because the parameter has already been moved from. One byte per pixel is
    // required exactly: 4 x 3 needs 12.
    if (width < 0 || height < 0 || std::int64_t(width) * height != std::int64_t(m_pixels.size()))
        throw IllegalArgumentException("the pixels do not fill the image");
}

// Serves just the consumer given and does not remember it, unlike MemoryImage.
void IndexedImage::startProduction(ImageConsumer* consumer)
{
    if (!consumer)
        return;
    consumer->setDimensions(m_width, m_height);
    consumer->setColorModel(m_model.get());
    consumer->setPixels(0, 0, m_width, m_height, m_model.get(), m_pixels.data(), 0, m_width);
    consumer->imageComplete(ImageConsumer::STATICIMAGEDONE);
}

void registerImageModelClasses()
{
    registerClass<ColorModel>();
    registerClass<IndexColorModel>();
    registerClass<DirectColorModel>();
    registerClass<PackedColorModel>();
    registerClass<MemoryImage>();
    registerClass<IndexedImage>();
    registerClass<ObjectImage>();
}

} // namespace olv::ui

// The same seven classes as registered above. These lines stand outside olv::ui because an
// explicit instantiation must be in a namespace that encloses its template.
template class olv::ClassRecord<olv::ui::ColorModel>;
template class olv::ClassRecord<olv::ui::IndexColorModel>;
template class olv::ClassRecord<olv::ui::DirectColorModel>;
template class olv::ClassRecord<olv::ui::PackedColorModel>;
template class olv::ClassRecord<olv::ui::MemoryImage>;
template class olv::ClassRecord<olv::ui::IndexedImage>;
template class olv::ClassRecord<olv::ui::ObjectImage>;
