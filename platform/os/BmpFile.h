// The headers of .bmp files and of the headerless bitmaps that resources hold: checked before
// any decoder sees the pixels, made whole for a reader that wants a file, and written for an
// image with alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace olv::os {

inline constexpr std::size_t kBmpFileHeaderSize = 14;

// A bitmap resource (a device-independent bitmap without the file header) as the bytes of a
// .bmp file, so that any image reader can open it. Throws EFormat when the header or its
// colour table does not fit the bytes.
std::vector<std::uint8_t> bitmapResourceToBmpFile(std::span<const std::uint8_t> dib);

// Checks what a pixel decoder relies on against the bytes that are there: header size, image
// size (at most `maxPixels`), bit count and compression, colour table, pixel offset, and the
// rows or the run-length codes reaching their end. Throws EFormat "bitmap: ..." otherwise.
void checkBmpFile(std::span<const std::uint8_t> file, std::int64_t maxPixels);

// Pixels as 0xAARRGGBB, the top row first.
struct BmpPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> argb;
};

// The pixels of a 16-bit bitmap that passed checkBmpFile: 5-5-5 without bit-field masks, else
// as the masks say. Each channel is widened to eight bits by repeating its bits from the top,
// so that its largest value is 255 (31 of five bits, 63 of six). None for another bit count,
// and for the masks of a 64-byte OS/2 header, whose compression 3 means something else. Throws
// EFormat when the pixels do not fit the bytes.
std::optional<BmpPixels> decodeBmp16(std::span<const std::uint8_t> file);

// The file header and the 124-byte header of a bottom-up, 32-bit image with an alpha mask,
// with room reserved for the pixels, which the caller appends as little-endian 0xAARRGGBB,
// last row first. Empty when the pixels would not fit 4 GB.
std::vector<std::uint8_t> bmpHeadersWithAlpha(std::uint32_t width, std::uint32_t height);

} // namespace olv::os
