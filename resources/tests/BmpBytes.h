// Bitmaps made here for the BMP tests and fuzz seeds: a device-independent bitmap (info header
// of any length, colour table, padded rows) and the .bmp file around it, with each value given.
#pragma once

#include "ResourceBytes.h"

#include <cstdint>
#include <vector>

namespace olv::resources::testing {

struct DibSpec {
    int bits = 8;
    int width = 4;
    int height = 3; // negative: rows stored top row first
    std::uint32_t colorsUsed = 0;
    std::uint32_t headerSize = 40;
    std::uint32_t compression = 0;
};

// The value of pixel (x, y) in the bitmaps made here, within the depth.
inline std::uint8_t dibValue(int x, int y, int bits)
{
    return static_cast<std::uint8_t>((x * 3 + y * 5 + x / 2) % (bits >= 8 ? 256 : 1 << bits));
}

inline std::size_t dibRowBytes(int width, int bits)
{
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

inline std::vector<std::uint8_t> makeDib(const DibSpec& s)
{
    ResourceBytes b;
    b.u32(s.headerSize).u32(static_cast<std::uint32_t>(s.width)).u32(static_cast<std::uint32_t>(s.height));
    b.u16(1).u16(static_cast<std::uint32_t>(s.bits)).u32(s.compression).u32(0).u32(2835).u32(2835);
    b.u32(s.colorsUsed).u32(0);
    while (b.size() < s.headerSize)
        b.u8(0xA5);
    const std::uint32_t entries = s.bits > 15 ? 0 : s.colorsUsed ? s.colorsUsed : 1u << s.bits;
    for (std::uint32_t i = 0; i < entries; ++i)
        b.u8(i * 7).u8(i * 3 + 1).u8(255 - i).u8(0); // blue, green, red, reserved
    const int rows = s.height < 0 ? -s.height : s.height;
    for (int stored = 0; stored < rows; ++stored) {
        const int y = s.height < 0 ? stored : rows - 1 - stored;
        std::vector<std::uint8_t> row(dibRowBytes(s.width, s.bits), 0);
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t v = dibValue(x, y, s.bits);
            if (s.bits >= 8) {
                for (int k = 0; k < s.bits / 8; ++k)
                    row[static_cast<std::size_t>(x * (s.bits / 8) + k)] = static_cast<std::uint8_t>(v + k);
            } else {
                const int perByte = 8 / s.bits;
                row[static_cast<std::size_t>(x / perByte)] |=
                    static_cast<std::uint8_t>(v << (8 - s.bits * (x % perByte + 1)));
            }
        }
        b.bytes(row);
    }
    return b.get();
}

// The 14-byte file header before the bitmap's bytes.
inline std::vector<std::uint8_t> bmpFile(const std::vector<std::uint8_t>& dib, std::uint32_t pixelOffset)
{
    ResourceBytes b;
    b.u16(0x4D42).u32(static_cast<std::uint32_t>(dib.size() + 14)).u16(0).u16(0).u32(pixelOffset);
    b.bytes(dib);
    return b.get();
}

} // namespace olv::resources::testing
