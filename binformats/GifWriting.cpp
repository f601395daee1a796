/*
 * Turns images into single-image GIF streams by feeding rows of colour indexes to a GifEncoder. A
 * parsed GIF has its last frame decoded to indexes and encoded again, a device-independent bitmap
 * is first measured and checked by readIndexedDib() and then read in place, and a ui::Image pushes
 * its own pixels into the encoder as a consumer. The first two drive the encoder in one order:
 * output, size, palette, header, start of image data, rows, finish.
 */
#include "binformats/GifWriting.h"

#include "binformats/GifEncoder.h"
#include "binformats/GifImageDecoder.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace olv::binformats {

namespace {

std::uint32_t loadLE32(const std::uint8_t* p)
{
    // The bytes are widened to unsigned before the shift, since a top byte of 0x80 or more would
    // not fit a signed int after moving up 24 bits.
    return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Where the parts of a bitmap resource lie; every part checked to fit the bytes.
struct DibLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    // The table and pixel positions are byte offsets from the start of the bitmap, and rowBytes
    // includes each row's padding.
    std::size_t table = 0;
    std::size_t entries = 0;
    std::size_t pixels = 0;
    std::size_t rowBytes = 0;
};

DibLayout readIndexedDib(std::span<const std::uint8_t> dib)
{
    if (dib.size() < 40)
        throw EFormat("the bitmap's header is cut short");
    const std::uint8_t* p = dib.data();
    const std::uint32_t headerSize = loadLE32(p);
    // Later subtractions of the table offset from the size rely on this check to stay above zero.
    if (headerSize < 40 || headerSize > dib.size())
        throw EFormat(String::format("a bitmap header of %u bytes does not fit the bitmap", headerSize));
    DibLayout d;
    const auto width = static_cast<std::int32_t>(loadLE32(p + 4));
    const auto height = static_cast<std::int32_t>(loadLE32(p + 8));
    d.bits = p[14] | p[15] << 8;
    const std::uint32_t compression = loadLE32(p + 16);
    const std::uint32_t used = loadLE32(p + 32);
    if (d.bits > 8)
        throw EFormat(String::format("a bitmap of %d bits per pixel cannot be written as GIF", d.bits));
    if (d.bits != 1 && d.bits != 2 && d.bits != 4 && d.bits != 8)
        throw EFormat(String::format("a bitmap of %d bits per pixel", d.bits));
    if (compression != 0)
        throw EFormat("a compressed bitmap cannot be written as GIF");
    // INT32_MIN is refused because std::abs() cannot represent its positive counterpart.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        throw EFormat(String::format("a bitmap of %d x %d pixels", width, height));
    d.width = width;
    d.height = std::abs(height);
    d.topDown = height < 0;
    d.table = headerSize;
    // A count of zero stands for a full table, so 8 bits per pixel give 256 entries.
    d.entries = used != 0 ? used : std::size_t{1} << d.bits;
    // Dividing the remaining bytes by 4 avoids the overflow that multiplying a huge entry count
    // could cause, and keeps the pixel offset within the bitmap.
    if (d.entries > (dib.size() - d.table) / 4)
        throw EFormat(String::format("a colour table of %zu entries does not fit the bitmap", d.entries));
    d.pixels = d.table + 4 * d.entries;
    // Rows are padded to whole 32-bit words: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 gives
    // 2 words, hence 8 bytes.
    d.rowBytes = (static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.bits) + 31) / 32 * 4;
    if (static_cast<std::uint64_t>(d.rowBytes) * static_cast<std::uint64_t>(d.height) > dib.size() - d.pixels)
        throw EFormat("the bitmap's rows do not fit its bytes");
    return d;
}

} // namespace

void writeGifImage(ObjectGif* gif, OutputStream* out)
{
    if (!gif || gif->getFrames().empty())
        throw EFormat("The file holds no image");
    const GifFrame& frame = gif->getFrames().back();
    auto decoder = make<GifImageDecoder>();
    decoder->configure(gif, frame);
    const std::vector<std::uint8_t> indexes = decoder->decodeIndexes();

    auto encoder = make<GifEncoder>();
    encoder->setOutput(out);
    encoder->setDimensions(decoder->getWidth(), decoder->getHeight());
    int bits = (gif->screenFlags() & 7) + 1;
    std::span<const std::uint8_t> table;
    if (frame.colorTable >= 0 && frame.colorTableEntries > 0) {
        // For a power of two the trailing zeros are its logarithm, so 256 entries give 8 bits; a
        // single entry would give 0 and is raised to 1.
        bits = std::max(1, std::countr_zero(static_cast<unsigned>(frame.colorTableEntries)));
        table = {gif->getData() + frame.colorTable, 3 * static_cast<std::size_t>(frame.colorTableEntries)};
    }
    encoder->setPalette(table, bits);
    encoder->setInterlaced(decoder->isInterlaced());
    encoder->writeHeader();
    encoder->startImageData(frame.lzwCodeSize);
    // Rows go out in the order the source stores them, so interlaced files stay interlaced.
    const auto width = static_cast<std::size_t>(decoder->getWidth());
    auto writeRow = [&](int y) {
        // decodeIndexes() yields one byte per pixel, so rows are handed over as 8-bit samples
        // whatever the palette's depth.
        encoder->writeRow(indexes.data() + static_cast<std::size_t>(y) * width, decoder->getWidth(), 8);
    };
    if (decoder->isInterlaced())
        for (int y : gifInterlacedRows(decoder->getHeight()))
            writeRow(y);
    else
        for (int y = 0; y < decoder->getHeight(); ++y)
            writeRow(y);
    encoder->finish();
}

std::vector<std::uint8_t> reencodeGif(ObjectGif* gif)
{
    auto out = make<ByteArrayStream>();
    writeGifImage(gif, out.get());
    return out->takeBytes();
}

void writeBitmapAsGif(std::span<const std::uint8_t> dib, OutputStream* out)
{
    const DibLayout d = readIndexedDib(dib);
    std::vector<std::uint8_t> table;
    // A table may declare more colours than a pixel can address: 300 entries at 8 bits are cut to
    // 256, while d.pixels still skips all 300.
    const std::size_t entries = std::min(d.entries, std::size_t{1} << d.bits);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* bgr = dib.data() + d.table + 4 * i;
        // Bitmap entries are blue, green, red and a fourth byte that is dropped; the GIF palette
        // takes red first.
        table.insert(table.end(), {bgr[2], bgr[1], bgr[0]});
    }
    auto encoder = make<GifEncoder>();
    encoder->setOutput(out);
    encoder->setDimensions(d.width, d.height);
    encoder->setPalette(table, d.bits);
    encoder->writeHeader();
    // GIF has no LZW minimum code size below 2, so two-colour bitmaps use 2 as well.
    encoder->startImageData(std::max(2, d.bits));
    for (int row = 0; row < d.height; ++row) {
        // GIF rows run from the top, so in a bottom-up bitmap of height 10 the first row written
        // is stored row 9.
        const int stored = d.topDown ? row : d.height - 1 - row;
        encoder->writeRow(dib.data() + d.pixels + static_cast<std::size_t>(stored) * d.rowBytes, d.width,
                          d.bits);
    }
    encoder->finish();
}

void saveImageAsGif(ui::Image* image, const String& path)
{
    if (!image)
        throw NullPointerException("no image to save");
    const Ref<ui::ImageProducer> producer = image->getSource();
    if (!producer)
        throw IOException("the image has no pixels to save");
    auto out = make<ByteArrayStream>();
    auto encoder = make<GifEncoder>();
    encoder->setOutput(out.get());
    producer->startProduction(encoder.get());
    producer->removeConsumer(encoder.get());
    // Completion is tested as soon as startProduction() returns, so a producer that has not
    // delivered everything by then counts as failed. The encoded bytes are still in memory, and
    // the file at the path is untouched.
    if (!encoder->isFinished())
        throw IOException("the image was not completed");
    writeFileAtomically(path, out->bytes());
}

} // namespace olv::binformats
