// Small .psd files built byte by byte for the tests: a header, the colour mode data, resource
// blocks, layer records with their channel data, and the composite image, raw or run-length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace olv::binformats::psdtest {

using Bytes = std::vector<std::uint8_t>;

// Grown by reserve and copy: GCC 12 at -O3 misreads vector::insert and resize at the end of
// a small vector as writes out of bounds (-Wstringop-overflow, -Warray-bounds).
inline void append(Bytes& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.reserve(out.size() + size);
    std::copy(bytes, bytes + size, std::back_inserter(out));
}

inline void be16(Bytes& out, std::uint32_t v)
{
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    append(out, bytes, sizeof bytes);
}

inline void be32(Bytes& out, std::uint32_t v)
{
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}

inline void append(Bytes& out, const Bytes& more)
{
    append(out, more.data(), more.size());
}

inline Bytes header(int channels, std::uint32_t rows, std::uint32_t columns, int depth = 8, int mode = 3)
{
    Bytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    be16(out, static_cast<std::uint32_t>(channels));
    be32(out, rows);
    be32(out, columns);
    be16(out, static_cast<std::uint32_t>(depth));
    be16(out, static_cast<std::uint32_t>(mode));
    return out;
}

// A length-prefixed section.
inline Bytes section(const Bytes& content)
{
    Bytes out;
    be32(out, static_cast<std::uint32_t>(content.size()));
    append(out, content);
    return out;
}

// An image resource block with an empty name.
inline Bytes resource(int id, const Bytes& data)
{
    Bytes out = {'8', 'B', 'I', 'M'};
    be16(out, static_cast<std::uint32_t>(id));
    out.insert(out.end(), {0, 0});
    append(out, section(data));
    if (data.size() % 2 != 0)
        out.push_back(0);
    return out;
}

// One row coded as literal runs of at most 128 bytes.
inline Bytes packBitsLiteral(const Bytes& row)
{
    Bytes out;
    for (std::size_t at = 0; at < row.size(); at += 128) {
        const std::size_t n = std::min<std::size_t>(128, row.size() - at);
        out.push_back(static_cast<std::uint8_t>(n - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(at),
                   row.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return out;
}

// A channel's rows of `width` bytes.
using Plane = std::vector<Bytes>;

// Compression 1: every plane's row counts, then every plane's rows.
inline Bytes rleData(const std::vector<Plane>& planes, bool withCompression = true)
{
    Bytes out;
    if (withCompression)
        be16(out, 1);
    Bytes rows;
    for (const Plane& plane : planes)
        for (const Bytes& row : plane) {
            const Bytes coded = packBitsLiteral(row);
            be16(out, static_cast<std::uint32_t>(coded.size()));
            append(rows, coded);
        }
    append(out, rows);
    return out;
}

// Compression 0: every plane's rows as they stand.
inline Bytes rawData(const std::vector<Plane>& planes)
{
    Bytes out;
    be16(out, 0);
    for (const Plane& plane : planes)
        for (const Bytes& row : plane)
            append(out, row);
    return out;
}

// A plane of `rows` rows of `width` bytes, sample (x, y) = f(x, y).
template <class F>
Plane plane(int width, int rows, F f)
{
    Plane out(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<std::size_t>(y)].push_back(static_cast<std::uint8_t>(f(x, y)));
    return out;
}

struct LayerChannel {
    int id;
    Bytes data; // compression word and what follows
};

struct Layer {
    std::int32_t top, left, bottom, right;
    std::vector<LayerChannel> channels;
};

// The layer information: count, records, channel data; then an empty global mask.
inline Bytes layerSection(const std::vector<Layer>& layers, int count)
{
    Bytes info;
    be16(info, static_cast<std::uint32_t>(static_cast<std::uint16_t>(count)));
    for (const Layer& layer : layers) {
        be32(info, static_cast<std::uint32_t>(layer.top));
        be32(info, static_cast<std::uint32_t>(layer.left));
        be32(info, static_cast<std::uint32_t>(layer.bottom));
        be32(info, static_cast<std::uint32_t>(layer.right));
        be16(info, static_cast<std::uint32_t>(layer.channels.size()));
        for (const LayerChannel& c : layer.channels) {
            be16(info, static_cast<std::uint32_t>(static_cast<std::uint16_t>(c.id)));
            be32(info, static_cast<std::uint32_t>(c.data.size()));
        }
        append(info, {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0x08, 0});
        be32(info, 0);
    }
    for (const Layer& layer : layers)
        for (const LayerChannel& c : layer.channels)
            append(info, c.data);
    Bytes out = section(info);
    be32(out, 0);
    return out;
}

inline Bytes psdFile(const Bytes& head, const Bytes& colorModeData, const Bytes& resources,
                     const Bytes& layerAndMask, const Bytes& imageData)
{
    Bytes out = head;
    append(out, section(colorModeData));
    append(out, section(resources));
    append(out, section(layerAndMask));
    append(out, imageData);
    return out;
}

} // namespace olv::binformats::psdtest
