/*
 * Works on .bmp bytes in four ways that share no state. A bitmap without a file header gets one,
 * built from where its colour table ends; a whole file is checked field by field; 16-bit pixels
 * are unpacked through their channel masks into 0xAARRGGBB; and headers are written for a 32-bit
 * image. The 16-bit decoder expects a file that has already gone through the check, since it
 * leaves the known header sizes and the pixel limit to it. Refusals are thrown as EFormat, while a
 * bit count the decoder does not handle gives an empty result.
 */
#include "platform/os/BmpFile.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/String.h"
#include "platform/runtime/Throwable.h"

#include <bit>
#include <climits>

namespace olv::os {

namespace {

// Puts one prefix on the messages of checkBmpFile, checkRuns and decodeBmp16. It never returns, so
// the code after a failed test can rely on the test having held.
[[noreturn]] void refuse(const String& why)
{
    throw EFormat(String("bitmap: ") + why);
}

// Run-length pixels must reach the end-of-bitmap mark, or the last row, within the bytes;
// a decoder would quietly show a cut file as a partly black image.
void checkRuns(ByteCursor runs, int bits, std::int64_t height)
{
    // Only row ends and downward jumps are counted; columns are not tracked.
    std::int64_t row = 0;
    while (row < height) {
        if (runs.remaining() < 2)
            refuse("the compressed pixels end early");
        const unsigned count = runs.readU8();
        const unsigned code = runs.readU8();
        // A nonzero count repeats the byte just read, so these two bytes are the whole run. A zero
        // count turns that byte into an escape code.
        if (count != 0)
            continue;
        if (code == 0) {
            ++row;
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            if (runs.remaining() < 2)
                refuse("the compressed pixels end early");
            // A jump holds a column step and then a row step; only the second brings the last row
            // nearer.
            runs.skip(1);
            row += runs.readU8();
        } else {
            // Codes from 3 up count literal pixels, padded to an even number of bytes: 5 pixels
            // take 5 bytes at 8 bits, padded to 6, and 3 bytes at 4 bits, padded to 4.
            const std::size_t bytes = bits == 8 ? code : (code + 1) / 2;
            const std::size_t padded = (bytes + 1) / 2 * 2;
            if (padded > runs.remaining())
                refuse("the compressed pixels end early");
            runs.skip(padded);
        }
    }
}

// One channel of a 16-bit pixel: where its bits lie and how many there are.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    // Bits above the sixteenth cannot occur in a pixel and are dropped. Mask 0x07E0 gives shift 5
    // and width 6; an empty mask keeps width 0, which means there is no such channel.
    explicit Channel(std::uint32_t m) : mask(m & 0xFFFF)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            width = std::bit_width(mask >> shift);
        }
    }

    // Moves the channel's bits to the top of a byte, then fills the rest with shifted copies. With
    // width 5, the value 16 becomes 128, and 128 >> 5 adds 4, giving 132; 31 becomes 248 plus 7,
    // which is 255.
    std::uint32_t widen(std::uint32_t pixel) const
    {
        if (width == 0)
            return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        // From eight bits up there is nothing to repeat, so the top eight are kept; above eight,
        // the shift by 8 - width below would be negative.
        if (width >= 8)
            return v >> (width - 8);
        const std::uint32_t top = v << (8 - width);
        std::uint32_t out = 0;
        for (int filled = 0; filled < 8; filled += width)
            out |= top >> filled;
        return out & 0xFF;
    }
};

// Stores four bytes and then cuts back to the wanted count, so a 2-byte field keeps the low half:
// 32 is left as the bytes 20 00 in hex.
void appendLE(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t bytes = 4)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    storeLE32(out.data() + at, value);
    out.resize(at + bytes);
}

} // namespace

// Finds where the pixels begin, because the file header has to state it and the resource only
// implies it: header, masks, colour table, pixels. A 40-byte header with 8 bits and no stated
// colour count gives 40 + 256 * 4 = 1064, written as 1078 once the 14 bytes are in front.
std::vector<std::uint8_t> bitmapResourceToBmpFile(std::span<const std::uint8_t> dib)
{
    // Enough for the shortest header, whose last field, the bit count, ends at byte 12. Longer
    // headers are compared with the size below before their fields are read.
    if (dib.size() < 12)
        throw EFormat(String::format("bitmap resource: header needs 12 bytes, %zu present", dib.size()));
    const ByteCursor c(dib);
    const std::uint32_t headerSize = c.u32At(0);
    std::uint64_t colours = 0;
    std::uint64_t masks = 0;
    std::uint32_t entrySize = 4;
    if (headerSize == 12) { // the old core header: 16-bit sizes, 3-byte colour entries
        const unsigned bits = c.u16At(10);
        colours = bits >= 1 && bits <= 8 ? (1u << bits) : 0;
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= dib.size()) {
        const unsigned bits = c.u16At(14);
        const std::uint32_t compression = c.u32At(16);
        const std::uint32_t used = c.u32At(32);
        // A stated count wins at any depth; without one, only depths of 1 to 8 bits imply a full
        // table.
        colours = used != 0 ? used : (bits >= 1 && bits <= 8 ? (1u << bits) : 0);
        if (headerSize == 40 && (compression == 3 || compression == 6)) // bit-field masks follow
            masks = compression == 3 ? 12 : 16;
    } else {
        throw EFormat(String::format("bitmap resource: header size %u does not fit the %zu bytes", headerSize,
                                     dib.size()));
    }
    // Summed in 64 bits: a stated count near 2^32, times 4, would wrap in 32 bits and could pass
    // the test below.
    const std::uint64_t pixelStart = headerSize + masks + colours * entrySize;
    if (pixelStart > dib.size())
        throw EFormat(
            String::format("bitmap resource: colour table of %llu entries ends at %llu, past the %zu bytes",
                           static_cast<unsigned long long>(colours),
                           static_cast<unsigned long long>(pixelStart), dib.size()));
    std::vector<std::uint8_t> out;
    out.reserve(kBmpFileHeaderSize + dib.size());
    out.push_back('B');
    out.push_back('M');
    appendLE(out, static_cast<std::uint32_t>(kBmpFileHeaderSize + dib.size()));
    appendLE(out, 0);
    appendLE(out, static_cast<std::uint32_t>(kBmpFileHeaderSize + pixelStart));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// The order of the tests matters: the file size covers the header size field, the header size
// picks the layout and covers its fields, and the image size and bit count then give the table and
// row lengths. A step moved up would work with numbers not yet tested.
void checkBmpFile(std::span<const std::uint8_t> file, std::int64_t maxPixels)
{
    if (file.size() < kBmpFileHeaderSize + 16)
        refuse(String::format("%zu bytes are too few for the headers", file.size()));
    if (file.size() > INT_MAX)
        refuse("the file is too large");
    const ByteCursor c(file);
    const std::uint64_t headerSize = c.u32At(14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
        headerSize != 108 && headerSize != 124)
        refuse(String::format("unknown header size %llu", static_cast<unsigned long long>(headerSize)));
    if (kBmpFileHeaderSize + headerSize > file.size())
        refuse("the header runs past the end of the file");

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t colours = 0;
    std::uint64_t entrySize = 4;
    std::uint64_t masks = 0;
    if (headerSize == 12) {
        // The short header holds unsigned 16-bit sizes, so its height cannot be negative and its
        // rows are bottom-up.
        width = c.u16At(18);
        height = c.u16At(20);
        bits = c.u16At(24);
        entrySize = 3;
    } else {
        width = static_cast<std::int32_t>(c.u32At(18));
        height = static_cast<std::int32_t>(c.u32At(22));
        bits = c.u16At(28);
        compression = c.u32At(30);
        colours = c.u32At(46);
        // Three 4-byte masks sit between a 40-byte header and whatever comes next; a 52-byte
        // header already counts them in its own length.
        if (headerSize == 40 && compression == 3)
            masks = 12;
    }
    const bool topDown = height < 0;
    // Negated in 64 bits, so the lowest 32-bit height, -2147483648, has a positive counterpart
    // too.
    height = topDown ? -height : height;
    if (width <= 0 || height <= 0)
        refuse(String::format("%lld x %lld pixels", static_cast<long long>(width),
                              static_cast<long long>(height)));
    if (width * height > maxPixels)
        refuse(String::format("%lld x %lld pixels are more than this viewer shows",
                              static_cast<long long>(width), static_cast<long long>(height)));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        refuse(String::format("%u bits a pixel", bits));
    const bool rle = compression == 1 || compression == 2;
    if (!(compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
          (compression == 3 && (bits == 16 || bits == 32))))
        refuse(String::format("compression %u with %u bits a pixel", compression, bits));
    if (rle && topDown)
        refuse("a compressed bitmap cannot be stored top-down");

    if (bits <= 8) {
        // An index of this depth cannot reach past 1 << bits entries, 16 for 4 bits. A count of 0
        // stands for the full table.
        if (colours > (1u << bits))
            refuse(String::format("a colour table of %llu entries for %u bits a pixel",
                                  static_cast<unsigned long long>(colours), bits));
        if (colours == 0)
            colours = 1u << bits;
    } else {
        // Deeper pixels hold colours rather than indices, so a table stated here is left out of
        // the sum.
        colours = 0;
    }
    const std::uint64_t tableEnd = kBmpFileHeaderSize + headerSize + masks + colours * entrySize;
    if (tableEnd > file.size())
        refuse("the colour table runs past the end of the file");
    const std::uint64_t pixelStart = c.u32At(10);
    if (pixelStart < kBmpFileHeaderSize + headerSize || pixelStart >= file.size())
        refuse(String::format("pixels start at %llu in a file of %zu bytes",
                              static_cast<unsigned long long>(pixelStart), file.size()));
    if (rle) {
        checkRuns(c.cursorAt(pixelStart, file.size() - pixelStart), static_cast<int>(bits), height);
    } else {
        // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 gives 3
        // words, so 9 bytes of data take 12.
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        if (pixelStart + rowBytes * static_cast<std::uint64_t>(height) > file.size())
            refuse(String::format("%lld rows of %llu bytes do not fit the file",
                                  static_cast<long long>(height), static_cast<unsigned long long>(rowBytes)));
    }
}

// Splits each pixel through the masks, which start as 5-5-5 and are replaced when the compression
// is 3. With the default masks 0x7C00 becomes 0xFFFF0000: red 31 widens to 255, green and blue are
// 0, and alpha is 0xFF for want of a mask.
std::optional<BmpPixels> decodeBmp16(std::span<const std::uint8_t> file)
{
    const ByteCursor c(file);
    const std::uint32_t headerSize = c.u32At(14, "bitmap header");
    const bool core = headerSize == 12;
    if ((core ? c.u16At(24, "bitmap header") : c.u16At(28, "bitmap header")) != 16)
        return std::nullopt;
    const std::uint32_t compression = core ? 0 : c.u32At(30, "bitmap header");
    std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
    if (compression == 3) {
        if (headerSize == 64)
            return std::nullopt;
        // Offset 54 serves both layouts: the masks follow a 40-byte header and lie at the same
        // place inside a longer one. The fourth, for alpha, is read from 56 bytes up and otherwise
        // stays 0.
        for (std::size_t i = 0; i < (headerSize >= 56 ? 4u : 3u); ++i)
            masks[i] = c.u32At(kBmpFileHeaderSize + 40 + 4 * i, "bit-field masks");
    }
    const std::int64_t width = core ? c.u16At(18) : static_cast<std::int32_t>(c.u32At(18));
    const std::int64_t rawHeight = core ? c.u16At(20) : static_cast<std::int32_t>(c.u32At(22));
    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0)
        refuse("no pixels");
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 16 + 31) / 32 * 4;
    const std::size_t pixelStart = c.u32At(10);
    // Taken before argb is sized, so a file too short for its rows fails before the pixel memory
    // is asked for.
    const ByteCursor pixels =
        c.cursorAt(pixelStart, rowBytes * static_cast<std::size_t>(height), "bitmap pixels");

    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    BmpPixels out;
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
    out.hasAlpha = alpha.width > 0;
    out.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int64_t y = 0; y < height; ++y) {
        // Rows are stored last row first unless the height is negative.
        const std::size_t row = static_cast<std::size_t>(topDown ? y : height - 1 - y) * rowBytes;
        std::uint32_t* line = out.argb.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint32_t v = pixels.u16At(row + 2 * static_cast<std::size_t>(x));
            const std::uint32_t a = out.hasAlpha ? alpha.widen(v) : 0xFF;
            line[x] = a << 24 | red.widen(v) << 16 | green.widen(v) << 8 | blue.widen(v);
        }
    }
    return out;
}

// The fields go out in file order without naming offsets, so one added, dropped or resized would
// shift all that follow.
std::vector<std::uint8_t> bmpHeadersWithAlpha(std::uint32_t width, std::uint32_t height)
{
    constexpr std::uint32_t headerSize = 124;
    constexpr std::uint32_t pixelStart = kBmpFileHeaderSize + headerSize;
    if (std::uint64_t{width} * height * 4 > UINT32_MAX - pixelStart)
        return {};
    const std::uint32_t pixelBytes = width * height * 4;
    std::vector<std::uint8_t> out;
    out.reserve(pixelStart + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    appendLE(out, pixelStart + pixelBytes);
    appendLE(out, 0);
    appendLE(out, pixelStart);
    appendLE(out, headerSize);
    appendLE(out, width);
    appendLE(out, height);
    appendLE(out, 1, 2);  // planes
    appendLE(out, 32, 2); // bits a pixel
    appendLE(out, 3);     // bit fields
    appendLE(out, pixelBytes);
    appendLE(out, 2835); // 72 dots an inch, as metres
    appendLE(out, 2835);
    appendLE(out, 0);
    appendLE(out, 0);
    // Red, green, blue, alpha: the order in which decodeBmp16 reads masks too.
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        appendLE(out, mask);
    appendLE(out, 0x73524742);           // "sRGB"
    // The masks end at byte 70 and the colour space at 74; these 48 zeros lead to 122, where the
    // intent belongs.
    out.resize(out.size() + 36 + 12, 0); // end points and gamma, unused for sRGB
    appendLE(out, 4);                    // rendering intent: images
    out.resize(pixelStart, 0);           // profile offset, size and the reserved field
    return out;
}

} // namespace olv::os
