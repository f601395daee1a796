/*
 * Decodes a parsed PNG in two stages. setup() checks the header first, since the later steps
 * depend on its colour type and depth, then the CRCs, palette and transparency, and lays a decoder
 * over the IDAT chunks; what fails there is kept in m_error. produce() pulls the rows one by one:
 * readRow() inflates and unfilters a row against the one before it, and convertRow() leaves the
 * pixels in m_indexes or m_argb, from where they go to the consumer. renderPng() runs both stages
 * and turns a kept error back into an exception.
 */
#include "binformats/PngRenderer.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace olv::binformats {

namespace {

// Deflate cannot expand by more than this: a 258-byte match costs at least two bits.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// The data of every IDAT chunk, read as one stream without copying. It holds the model, whose
// source keeps the bytes alive.
class ImageDataStream : public Extends<ImageDataStream, InputStreamBase> {
public:
    static constexpr const char* s_className = "PngImageDataStream";
    explicit ImageDataStream(ObjectPng* png) : m_png(png) {}

    // Sums the chunks from the current one on, then takes off what was read of the current one:
    // with chunks of 100 and 50 bytes and 30 read, 150 - 30 = 120. At the end m_offset is 0, so
    // the subtraction cannot wrap. The sum is capped because the result is an int.
    int available() override
    {
        std::uint64_t left = 0;
        for (std::size_t i = m_chunk; i < chunks().size(); ++i)
            left += chunks()[i].length();
        left -= m_offset;
        return static_cast<int>(std::min<std::uint64_t>(left, INT32_MAX));
    }
    // The read limit is ignored: a mark is just a position, and the bytes stay in the model.
    // Without a mark, reset() goes back to the first chunk.
    void mark(int) override { m_mark = {m_chunk, m_offset}; }
    bool markSupported() override { return true; }
    void reset() override { std::tie(m_chunk, m_offset) = m_mark; }
    // Crosses chunk borders within one call: with chunks of 3 and 5 bytes, a read of 6 takes 3 and
    // 3 and stops at offset 3 of the second. Fewer than `len` bytes come back only at the end of
    // the last chunk, and -1 only when none are left or `len` is negative.
    int read(void* buffer, int len) override
    {
        if (len <= 0)
            return len == 0 ? 0 : -1;
        auto* out = static_cast<std::uint8_t*>(buffer);
        int done = 0;
        while (done < len && m_chunk < chunks().size()) {
            const std::span<const std::uint8_t> data = chunks()[m_chunk].data();
            const auto n = static_cast<int>(std::min<std::size_t>(data.size() - m_offset, len - done));
            std::memcpy(out + done, data.data() + m_offset, static_cast<std::size_t>(n));
            done += n;
            m_offset += static_cast<std::size_t>(n);
            // An IDAT chunk without data also passes here, with n = 0; if it did not advance
            // m_chunk, the loop would never end.
            if (m_offset == data.size()) {
                ++m_chunk;
                m_offset = 0;
            }
        }
        return done == 0 ? -1 : done;
    }
    using InputStreamBase::read;

private:
    const std::vector<PngChunk>& chunks() const { return m_png->getImageData(); }
    Ref<ObjectPng> m_png;
    std::size_t m_chunk = 0;
    std::size_t m_offset = 0;
    std::pair<std::size_t, std::size_t> m_mark{0, 0};
};

// Samples per pixel; a palette pixel has one, its index. The 0 for an unknown colour type is what
// readHeader() tests to refuse it.
int channelsOf(int colorType)
{
    switch (colorType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

// The default branch stands for colour types 2, 4 and 6 but would also accept an unknown type at
// depth 8 or 16, so channelsOf() has to rule those out first.
bool depthAllowed(int colorType, int depth)
{
    switch (colorType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default:
        return depth == 8 || depth == 16;
    }
}

// An absent chunk passes; whether it is required is decided where it is used.
void requireCrc(const PngChunk& chunk)
{
    if (chunk && !chunk.crcMatches())
        throw EFormat("CRC error in chunk " + png::chunkTypeName(chunk.type()));
}

// The inflated bytes an image needs: each row (of each pass) with its filter byte.
std::uint64_t imageDataBytes(int width, int height, int bitsPerPixel, bool interlaced)
{
    if (!interlaced)
        return std::uint64_t(height) * (pngRowBytes(std::uint64_t(width), bitsPerPixel) + 1);
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const PngPassSize s = adam7PassSize(pass, width, height);
        // A pass without columns has no filter bytes in the data either, so its rows must not be
        // counted. A 1 x 1 image has only pass 0.
        if (s.columns > 0 && s.rows > 0)
            total += std::uint64_t(s.rows) * (pngRowBytes(std::uint64_t(s.columns), bitsPerPixel) + 1);
    }
    return total;
}

} // namespace

// Counts the positions x0, x0 + dx, ... below the width, rounding up. For pass 1 (x0 = 4, dx = 8)
// a width of 13 gives (13 - 4 + 7) / 8 = 2, columns 4 and 12; a width of 4 or less gives 0.
PngPassSize adam7PassSize(int pass, int width, int height)
{
    const PngPass& p = kAdam7Passes[pass];
    const int columns = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    const int rows = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
    return {columns, rows};
}

// Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. The product is 64 bits wide
// because 2^26 pixels of 64 bits make 2^32 bits.
std::uint64_t pngRowBytes(std::uint64_t width, int bitsPerPixel)
{
    return (width * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8;
}

// With the estimate p = a + b - c, the distances |p - a|, |p - b| and |p - c| reduce to the three
// below. For a = 10, b = 20, c = 12 they are 8, 2 and 6, so b is chosen. Ties go to a, then b; the
// encoder used the same order, so changing it would corrupt the row.
std::uint8_t paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Works from left to right because row[i - bpp] must already be restored when it is used;
// `previous` must be unfiltered too. Sums wrap modulo 256, as in 200 + 100 = 44.
void unfilterPngRow(int type, std::uint8_t* row, const std::uint8_t* previous, std::size_t length, int bpp)
{
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(bpp), length);
    switch (type) {
    case 0:
        return;
    case 1:
        for (std::size_t i = first; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
        return;
    case 2:
        for (std::size_t i = 0; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
        return;
    // The sum of left and above is formed as an int, so its ninth bit survives the halving: 200
    // and 100 average to 150. The first pixel has nothing to its left and adds half of the byte
    // above.
    case 3:
        for (std::size_t i = 0; i < first; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + (previous[i] >> 1));
        for (std::size_t i = first; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + previous[i]) >> 1));
        return;
    case 4:
        // Left of the row's start a and c are 0, where the predictor gives b.
        for (std::size_t i = 0; i < first; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
        for (std::size_t i = first; i < length; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] +
                                               paethPredictor(row[i - bpp], previous[i], previous[i - bpp]));
        return;
    default:
        throw EFormat(String::format("filter type %d is not a PNG filter", type));
    }
}

PngRenderer::~PngRenderer() = default;

// Throws only for a null PNG; a Throwable from the checks ends up in m_error. What an earlier
// setup left is cleared first, so a renderer can be set up again. The old m_key values may stay,
// as they count only while m_hasKey is set.
void PngRenderer::setup(ObjectPng* png)
{
    if (!png)
        throw NullPointerException("no PNG to render");
    m_png = png;
    m_decoder.reset();
    m_error = String();
    m_palette.clear();
    m_hasKey = false;
    try {
        readHeader(*png);
        // The header is missing from this list because readHeader() checks its CRC before using
        // its fields, and tRNS because a bad CRC there only drops the chunk.
        for (const PngChunk* chunk : {&png->getPalette(), &png->getImageTrailer()})
            requireCrc(*chunk);
        for (const PngChunk& chunk : png->getImageData())
            requireCrc(chunk);
        // The palette has to come first: readTransparency() writes alpha into its entries and
        // checks its length against them.
        readPalette(*png);
        readTransparency(*png);
        if (png->getImageData().empty())
            throw EFormat("the PNG has no IDAT chunk");
        // Refuses a small file that claims a huge image before any row is decoded. 1000 x 1000
        // pixels of 32 bits need 1000 * 4001 bytes, so fewer than 3877 compressed bytes cannot
        // hold them.
        std::uint64_t compressed = 0;
        for (const PngChunk& chunk : png->getImageData())
            compressed += chunk.length();
        const std::uint64_t needed = imageDataBytes(m_width, m_height, m_bitsPerPixel, m_interlaced);
        if (compressed * kMaxInflateRatio < needed)
            throw EFormat(String::format("%llu bytes of image data are too few for a %d x %d image",
                                         static_cast<unsigned long long>(compressed), m_width, m_height));
        m_decoder = make<DecoderInput>(make<ImageDataStream>(png).get());
    } catch (const Throwable& e) {
        // produce() reports an error when the message is set or the decoder is missing, so
        // dropping the decoder covers an empty message as well.
        m_error = e.getMessage();
        m_decoder.reset();
    }
}

// The length is tested before any field is read, and the CRC before any is used. Width and height
// are big-endian dwords at 0 and 4; five single bytes follow from offset 8.
void PngRenderer::readHeader(const ObjectPng& png)
{
    const PngChunk& header = png.getImageHeader();
    if (!header)
        throw EFormat("the PNG has no IHDR chunk");
    if (header.length() != 13)
        throw EFormat(String::format("the IHDR chunk holds %u bytes instead of 13", header.length()));
    requireCrc(header);
    const std::uint8_t* d = header.data().data();
    const std::uint32_t width = loadBE32(d);
    const std::uint32_t height = loadBE32(d + 4);
    // The product is formed in 64 bits, as two 32-bit sides can overflow 32. With neither side 0,
    // the limit also holds for each side alone, so both keep their value as an int.
    if (width == 0 || height == 0 || std::uint64_t(width) * height > kMaxPixels)
        throw EFormat(
            String::format("an image of %u x %u pixels: at most 2^26 pixels are shown", width, height));
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_bitDepth = d[8];
    m_colorType = d[9];
    if (channelsOf(m_colorType) == 0)
        throw EFormat(String::format("colour type %d is not a PNG colour type", m_colorType));
    if (!depthAllowed(m_colorType, m_bitDepth))
        throw EFormat(
            String::format("bit depth %d is not allowed for colour type %d", m_bitDepth, m_colorType));
    if (d[10] != 0)
        throw EFormat(String::format("compression method %d is unknown", d[10]));
    if (d[11] != 0)
        throw EFormat(String::format("filter method %d is unknown", d[11]));
    if (d[12] > 1)
        throw EFormat(String::format("interlace method %d is unknown", d[12]));
    m_interlaced = d[12] == 1;
    m_channels = channelsOf(m_colorType);
    m_bitsPerPixel = m_channels * m_bitDepth;
}

// Takes 1 to 256 entries of three bytes. They start out opaque, and readTransparency() may lower
// their alpha afterwards.
void PngRenderer::readPalette(const ObjectPng& png)
{
    // Other colour types may carry a PLTE as a hint for small displays; it is not used.
    if (m_colorType != 3)
        return;
    const PngChunk& plte = png.getPalette();
    if (!plte)
        throw EFormat("a palette image without a PLTE chunk");
    const std::uint32_t length = plte.length();
    if (length == 0 || length % 3 != 0 || length / 3 > 256)
        throw EFormat(String::format("a PLTE chunk of %u bytes", length));
    const std::uint8_t* p = plte.data().data();
    for (std::uint32_t i = 0; i < length / 3; ++i, p += 3)
        m_palette.push_back(ui::argb(p[0], p[1], p[2], 255));
}

// Colour types 4 and 6 match neither branch below, so a tRNS chunk has no effect on images that
// carry their own alpha.
void PngRenderer::readTransparency(const ObjectPng& png)
{
    // An ancillary chunk with a bad CRC, or of the wrong size, is dropped as decoders do.
    const PngChunk& trns = png.getTransparency();
    if (!trns || !trns.crcMatches())
        return;
    const std::uint8_t* t = trns.data().data();
    const std::uint32_t length = trns.length();
    const auto mask = static_cast<std::uint16_t>(m_bitDepth == 16 ? 0xFFFF : (1u << m_bitDepth) - 1);
    // The chunk may be shorter than the palette: 3 alpha bytes for 16 colours leave the other 13
    // opaque. A longer one is ignored as a whole.
    if (m_colorType == 3 && length > 0 && length <= m_palette.size()) {
        for (std::uint32_t i = 0; i < length; ++i)
            m_palette[i] = (m_palette[i] & 0x00FFFFFF) | (std::uint32_t(t[i]) << 24);
    } else if ((m_colorType == 0 && length == 2) || (m_colorType == 2 && length == 6)) {
        // Key values are stored as 16 bits whatever the depth. Masking brings them to the range of
        // the raw samples that convertRow() compares: at depth 4 the mask is 15 and a stored
        // 0x0013 becomes 3.
        for (std::uint32_t i = 0; i < length / 2; ++i)
            m_key[i] = static_cast<std::uint16_t>(loadBE16(t + 2 * i) & mask);
        m_hasKey = true;
    }
}

// Apart from the null check, failures reach the consumer as IMAGEERROR. An error from one
// production stays in m_error, so later calls fail as well until setup() runs again.
void PngRenderer::produce(ui::ImageConsumer* consumer)
{
    if (!consumer)
        throw NullPointerException("no image consumer");
    if (!m_png && m_error.isEmpty())
        m_error = "the renderer was not set up";
    if (!m_error.isEmpty() || !m_decoder) {
        consumer->imageComplete(ui::ImageConsumer::IMAGEERROR);
        return;
    }
    try {
        m_decoder->reset();
        consumer->setDimensions(m_width, m_height);
        // The model must match the buffer the rows are sent from: m_indexes for colour type 3,
        // m_argb for the others.
        Ref<ui::ColorModel> model;
        if (m_colorType == 3)
            model = make<ui::IndexColorModel>(m_bitDepth, m_palette);
        else
            model = make<ui::DirectColorModel>();
        consumer->setColorModel(model.get());
        m_rowsRead = 0;
        m_rowsTotal = 0;
        if (m_interlaced)
            producePasses(*consumer);
        else
            produceRows(*consumer);
        consumer->imageComplete(0);
    } catch (const Throwable& e) {
        m_error = e.getMessage();
        consumer->imageComplete(ui::ImageConsumer::IMAGEERROR);
    }
    m_current = {};
    m_previous = {};
}

// The same buffer is sent for row after row and overwritten by the next readRow(), so the consumer
// has to take the pixels during setPixels().
void PngRenderer::produceRows(ui::ImageConsumer& consumer)
{
    consumer.setHints(14);
    m_rowsTotal = m_height;
    startRows(pngRowBytes(std::uint64_t(m_width), m_bitsPerPixel));
    for (int y = 0; y < m_height; ++y) {
        readRow(m_width);
        if (m_colorType == 3)
            consumer.setPixels(0, y, m_width, 1, nullptr, m_indexes.data(), 0, m_width);
        else
            consumer.setPixels(0, y, m_width, 1, nullptr, m_argb.data(), 0, m_width);
    }
}

void PngRenderer::producePasses(ui::ImageConsumer& consumer)
{
    consumer.setHints(6);
    for (int pass = 0; pass < 7; ++pass)
        m_rowsTotal += adam7PassSize(pass, m_width, m_height).rows;
    for (int pass = 0; pass < 7; ++pass) {
        const PngPass& p = kAdam7Passes[pass];
        const PngPassSize size = adam7PassSize(pass, m_width, m_height);
        // Such a pass has no bytes in the stream. Reading a row for it would swallow the start of
        // the next pass.
        if (size.columns == 0 || size.rows == 0)
            continue;
        // Each pass filters its first row against zeros.
        startRows(pngRowBytes(std::uint64_t(size.columns), m_bitsPerPixel));
        for (int n = 0; n < size.rows; ++n) {
            readRow(size.columns);
            // Maps a pass position back to the image: in pass 5 (x0 = 1, y0 = 0, steps of 2), row
            // n = 3 and column j = 2 land at x = 5, y = 6. Before the last pass, neighbours in a
            // row lie apart in the image, hence one call per pixel.
            const int y = p.y0 + n * p.dy;
            for (int j = 0; j < size.columns; ++j) {
                const int x = p.x0 + j * p.dx;
                if (m_colorType == 3)
                    consumer.setPixels(x, y, 1, 1, nullptr, &m_indexes[j], 0, 1);
                else
                    consumer.setPixels(x, y, 1, 1, nullptr, &m_argb[j], 0, 1);
            }
        }
    }
}

// The extra byte is the filter type, which m_rowBytes leaves out. Zeroing m_current matters too:
// readRow() swaps before it reads, so that buffer becomes the row above the first one.
void PngRenderer::startRows(std::size_t rowBytes)
{
    m_rowBytes = rowBytes;
    m_current.assign(rowBytes + 1, 0);
    m_previous.assign(rowBytes + 1, 0);
}

// The swap turns the row read last into the row above. The decoder may deliver fewer bytes than
// asked, so it is called until the row is full; an early end or a read error is reported with the
// row count.
void PngRenderer::readRow(int pixels)
{
    std::swap(m_current, m_previous);
    const auto need = static_cast<int>(m_rowBytes + 1);
    int got = 0;
    while (got < need) {
        int n = 0;
        try {
            n = m_decoder->read(m_current.data(), got, need - got);
        } catch (const IOException& e) {
            throw EFormat(
                String::format("the image data is damaged in row %d of %d: ", m_rowsRead + 1, m_rowsTotal) +
                e.getMessage());
        }
        if (n <= 0)
            throw EFormat(String::format("the image data ends after %d of %d rows", m_rowsRead, m_rowsTotal));
        got += n;
    }
    const int filter = m_current[0];
    if (filter > 4)
        throw EFormat(String::format("row %d of %d has filter type %d, not a PNG filter", m_rowsRead + 1,
                                     m_rowsTotal, filter));
    // The distance to the left pixel is at least one byte: at 1, 2 or 4 bits per pixel the filters
    // work on the neighbouring byte, while 16-bit RGBA gives 8. Both pointers skip the filter
    // byte.
    unfilterPngRow(filter, m_current.data() + 1, m_previous.data() + 1, m_rowBytes,
                   std::max(1, m_bitsPerPixel / 8));
    ++m_rowsRead;
    convertRow(m_current.data() + 1, pixels);
}

// Only reads `row`, which must stay unchanged because the next row is unfiltered against it.
void PngRenderer::convertRow(const std::uint8_t* row, int pixels)
{
    const auto count = static_cast<std::size_t>(pixels);
    const int depth = m_bitDepth;
    // Sample s of the row at its own depth; samples below 8 bits are packed from the high bit.
    auto sample = [&](std::size_t s) -> std::uint32_t {
        if (depth == 16)
            return (std::uint32_t(row[2 * s]) << 8) | row[2 * s + 1];
        if (depth == 8)
            return row[s];
        // At depth 2, sample 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked
        // with 3.
        const std::size_t bit = s * static_cast<std::size_t>(depth);
        return (row[bit >> 3] >> (8 - depth - static_cast<int>(bit & 7))) & ((1u << depth) - 1);
    };
    if (m_colorType == 3) {
        m_indexes.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            m_indexes[i] = static_cast<std::uint8_t>(sample(i));
        return;
    }
    m_argb.resize(count);
    std::uint32_t* out = m_argb.data();
    // Shortcut for 8-bit samples, which need no scaling. With a colour key the general loop below
    // is used, as this one does not compare. Palette images have already returned, so the default
    // case is grey.
    if (depth == 8 && !m_hasKey) {
        const std::uint8_t* p = row;
        switch (m_colorType) {
        case 6:
            for (std::size_t i = 0; i < count; ++i, p += 4)
                out[i] = ui::argb(p[0], p[1], p[2], p[3]);
            return;
        case 2:
            for (std::size_t i = 0; i < count; ++i, p += 3)
                out[i] = ui::argb(p[0], p[1], p[2], 255);
            return;
        case 4:
            for (std::size_t i = 0; i < count; ++i, p += 2)
                out[i] = ui::argb(p[0], p[0], p[0], p[1]);
            return;
        default:
            for (std::size_t i = 0; i < count; ++i)
                out[i] = ui::argb(p[i], p[i], p[i], 255);
            return;
        }
    }
    const std::uint32_t max = depth == 16 ? 0xFFFF : (1u << depth) - 1;
    // Rounded to the nearest 8-bit value: 16-bit v / 257, and 1, 2 and 4-bit values spread
    // over 0..255.
    auto to8 = [&](std::uint32_t v) {
        // At depth 4, 7 becomes (1785 + 7) / 15 = 119. The largest 16-bit sum, 65535 * 255 +
        // 32767, still fits 32 bits.
        return (v * 255 + max / 2) / max;
    };
    const auto channels = static_cast<std::size_t>(m_channels);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t s = i * channels;
        std::uint32_t v[4] = {sample(s), 0, 0, 0};
        for (std::size_t k = 1; k < channels; ++k)
            v[k] = sample(s + k);
        switch (m_colorType) {
        // The key is compared with the raw sample, not the rounded one: 0x1234 and 0x1235 both
        // round to 18, but only the exact value may turn transparent.
        case 0: {
            const std::uint32_t g = to8(v[0]);
            out[i] = ui::argb(g, g, g, m_hasKey && v[0] == m_key[0] ? 0 : 255);
            break;
        }
        case 2: {
            const bool clear = m_hasKey && v[0] == m_key[0] && v[1] == m_key[1] && v[2] == m_key[2];
            out[i] = ui::argb(to8(v[0]), to8(v[1]), to8(v[2]), clear ? 0 : 255);
            break;
        }
        case 4: {
            const std::uint32_t g = to8(v[0]);
            out[i] = ui::argb(g, g, g, to8(v[1]));
            break;
        }
        // Only 16-bit RGBA arrives here; the 8-bit form took the shortcut, since colour type 6
        // never gets a key.
        default:
            out[i] = ui::argb(to8(v[0]), to8(v[1]), to8(v[2]), to8(v[3]));
            break;
        }
    }
}

// A null PNG leaves as the NullPointerException of setup(); other failures are read from the
// image's status and thrown with the renderer's message.
Ref<ui::Image> renderPng(ObjectPng* png)
{
    auto renderer = make<PngRenderer>();
    renderer->setup(png);
    auto image = make<ui::MemoryImage>();
    renderer->produce(image.get());
    if (image->getStatus() == ui::ImageConsumer::IMAGEERROR)
        throw EFormat(renderer->getError());
    return image->getImage();
}

} // namespace olv::binformats

// The header declares this instantiation extern, so code including it relies on the single
// definition made here.
template class olv::ClassRecord<olv::binformats::PngRenderer>;
