// Small PNG files built in memory for the PNG tests: chunks with their CRCs, image data
// deflated by zlib, and the parse of a file into its model or view.
#pragma once

#include "binformats/ObjectPng.h"
#include "binformats/ParserPng.h"
#include "binformats/PngRenderer.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/Streams.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace olv::binformats::pngtest {

using Bytes = std::vector<std::uint8_t>;

// Grown by reserve and copy: GCC 12 at -O3 misreads vector::insert and resize at the end of
// a small vector as writes out of bounds (-Wstringop-overflow, -Warray-bounds).
inline void append(Bytes& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.reserve(out.size() + size);
    std::copy(bytes, bytes + size, std::back_inserter(out));
}

inline void append(Bytes& out, const Bytes& more)
{
    append(out, more.data(), more.size());
}

inline Bytes be32(std::uint32_t v)
{
    Bytes b(4);
    storeBE32(b.data(), v);
    return b;
}

// A chunk with its length and CRC; `crcDelta` is added to the CRC to damage it.
inline Bytes chunk(const char* type, const Bytes& data, std::uint32_t crcDelta = 0)
{
    Bytes out = be32(static_cast<std::uint32_t>(data.size()));
    append(out, type, 4);
    append(out, data);
    const auto crc = static_cast<std::uint32_t>(crc32_z(0, out.data() + 4, data.size() + 4));
    append(out, be32(crc + crcDelta));
    return out;
}

inline Bytes ihdrData(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0)
{
    Bytes d = be32(width);
    append(d, be32(height));
    d.insert(d.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colorType), 0, 0,
                       static_cast<std::uint8_t>(interlace)});
    return d;
}

inline Bytes ihdr(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace = 0)
{
    return chunk("IHDR", ihdrData(width, height, depth, colorType, interlace));
}

inline Bytes zlibOf(const Bytes& raw, int level = 6)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
    out.resize(size);
    return out;
}

// The signature followed by the chunks.
inline Bytes pngFile(std::initializer_list<Bytes> chunks)
{
    Bytes out(std::begin(png::kSignature), std::end(png::kSignature));
    for (const Bytes& c : chunks)
        append(out, c);
    return out;
}

// A complete file: IHDR, optional extra chunks before the data, one IDAT of the rows (each
// with its filter byte), IEND.
inline Bytes simplePng(const Bytes& header, const Bytes& rows, const std::vector<Bytes>& extra = {})
{
    Bytes out = pngFile({header});
    for (const Bytes& c : extra)
        append(out, c);
    append(out, chunk("IDAT", zlibOf(rows)));
    append(out, chunk("IEND", {}));
    return out;
}

// Adam7 of unfiltered packed rows: each pass row starts with filter byte 0.
inline Bytes interlace(const Bytes& packed, int width, int height, int bits)
{
    const std::size_t rowBytes = pngRowBytes(std::uint64_t(width), bits);
    auto pixelBits = [&](int x, int y, int bit) {
        const std::size_t at = static_cast<std::size_t>(x) * bits + bit;
        return (packed[y * rowBytes + at / 8] >> (7 - at % 8)) & 1;
    };
    Bytes out;
    for (int pass = 0; pass < 7; ++pass) {
        const PngPass p = kAdam7Passes[pass];
        const PngPassSize s = adam7PassSize(pass, width, height);
        if (s.columns == 0 || s.rows == 0)
            continue;
        for (int n = 0; n < s.rows; ++n) {
            Bytes row(pngRowBytes(std::uint64_t(s.columns), bits) + 1, 0);
            for (int j = 0; j < s.columns; ++j)
                for (int bit = 0; bit < bits; ++bit)
                    if (pixelBits(p.x0 + j * p.dx, p.y0 + n * p.dy, bit)) {
                        const std::size_t at = static_cast<std::size_t>(j) * bits + bit;
                        row[1 + at / 8] |= static_cast<std::uint8_t>(0x80 >> (at % 8));
                    }
            append(out, row);
        }
    }
    return out;
}

template <class Parser>
Ref<Object> parseWith(const Bytes& bytes)
{
    auto parser = make<Parser>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return parser->parse("test.png");
}

inline Ref<ObjectPng> parsePng(const Bytes& bytes)
{
    return ref_cast<ObjectPng>(parseWith<ParserPng>(bytes));
}

// Renders and answers the pixels as 0xAARRGGBB words; throws EFormat for a damaged image.
inline std::vector<std::uint32_t> renderPixels(const Bytes& bytes)
{
    Ref<ObjectPng> png = parsePng(bytes);
    if (!png)
        throw EFormat("not a PNG file");
    Ref<ui::Image> image = renderPng(png.get());
    const std::span<const std::uint32_t> pixels = static_cast<ui::MemoryImage*>(image.get())->pixels();
    return {pixels.begin(), pixels.end()};
}

} // namespace olv::binformats::pngtest
