// Helpers of the JPEG tests: segments, tables and entropy-coded bits built by hand, the parse
// of a byte vector, and the names of a parse tree's nodes.
#pragma once

#include "binformats/BinformatsClasses.h"
#include "binformats/ObjectJpeg.h"
#include "binformats/ParserJpeg.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/model/ImageModel.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace olv::binformats::jpegtest {

using Bytes = std::vector<std::uint8_t>;

inline void registerAll()
{
    registerRuntimeClasses();
    registerBinformatsClasses();
    registerJpegClasses();
}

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

// A marker segment: 0xFF, the marker, the big-endian length (which counts itself), the payload.
inline Bytes segment(std::uint8_t marker, const Bytes& payload)
{
    const std::size_t length = payload.size() + 2;
    Bytes out = {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    append(out, payload);
    return out;
}

inline Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        append(out, p);
    return out;
}

inline const Bytes kSoi = {0xFF, 0xD8};
inline const Bytes kEoi = {0xFF, 0xD9};

struct Component {
    int id;
    int hv;    // horizontal factor in the high nibble
    int other; // the quantisation table in a frame, the table selectors in a scan
};

inline Bytes sof(std::uint8_t marker, int width, int height, const std::vector<Component>& components,
                 int precision = 8)
{
    Bytes p = {static_cast<std::uint8_t>(precision), static_cast<std::uint8_t>(height >> 8),
               static_cast<std::uint8_t>(height),    static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(width),     static_cast<std::uint8_t>(components.size())};
    for (const Component& c : components)
        append(p, {static_cast<std::uint8_t>(c.id), static_cast<std::uint8_t>(c.hv),
                   static_cast<std::uint8_t>(c.other)});
    return segment(marker, p);
}

inline Bytes sos(const std::vector<Component>& components, int ss = 0, int se = 63, int ahal = 0)
{
    Bytes p = {static_cast<std::uint8_t>(components.size())};
    for (const Component& c : components)
        append(p, {static_cast<std::uint8_t>(c.id), static_cast<std::uint8_t>(c.other)});
    append(p,
           {static_cast<std::uint8_t>(ss), static_cast<std::uint8_t>(se), static_cast<std::uint8_t>(ahal)});
    return segment(0xDA, p);
}

// One table of a DHT segment: class and id byte, sixteen counts, the symbols.
inline Bytes huffmanTable(int classAndId, const std::vector<int>& counts, const std::vector<int>& symbols)
{
    Bytes p = {static_cast<std::uint8_t>(classAndId)};
    for (int i = 0; i < 16; ++i)
        p.push_back(static_cast<std::uint8_t>(i < static_cast<int>(counts.size()) ? counts[i] : 0));
    for (int s : symbols)
        p.push_back(static_cast<std::uint8_t>(s));
    return p;
}

// A table whose every code has 8 bits: the code of symbols[i] is i.
inline Bytes eightBitTable(int classAndId, const std::vector<int>& symbols)
{
    std::vector<int> counts(16, 0);
    counts[7] = static_cast<int>(symbols.size());
    return huffmanTable(classAndId, counts, symbols);
}

// A table of one symbol with the one-bit code 0.
inline Bytes oneCodeTable(int classAndId, int symbol)
{
    return huffmanTable(classAndId, {1}, {symbol});
}

// Bits written most significant first; the end pads with ones and 0xFF bytes get their 0x00.
class BitWriter {
public:
    BitWriter& put(std::uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            m_byte = static_cast<std::uint8_t>((m_byte << 1) | ((value >> i) & 1));
            if (++m_count == 8)
                flush();
        }
        return *this;
    }
    Bytes finish()
    {
        while (m_count != 0)
            put(1, 1);
        return m_out;
    }

private:
    void flush()
    {
        m_out.push_back(m_byte);
        if (m_byte == 0xFF)
            m_out.push_back(0x00);
        m_byte = 0;
        m_count = 0;
    }
    Bytes m_out;
    std::uint8_t m_byte = 0;
    int m_count = 0;
};

inline Ref<ObjectJpeg> parseJpeg(const Bytes& bytes)
{
    auto parser = make<ParserJpeg>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return ref_cast<ObjectJpeg>(parser->parse("test.jpg"));
}

// Calls `visit` with every tile of every "Data" node, as a tree opened all the way lists them.
template <class Visit>
void forEachTile(ObjectJpeg& jpeg, Visit visit)
{
    for (const auto& child : jpeg) {
        auto* data = dynamic_cast<JpegData*>(child.get());
        if (!data)
            continue;
        const Ref<VectorObject> rows = data->getChildren();
        for (const auto& row : *rows) {
            auto* r = dynamic_cast<JpegTileRow*>(row.get());
            if (!r)
                continue;
            (void)r->toString();
            const Ref<VectorObject> tiles = r->getChildren();
            for (const auto& tile : *tiles)
                visit(static_cast<JpegTile&>(*tile));
        }
    }
}

inline std::vector<std::string> childNames(const VectorObject& node)
{
    std::vector<std::string> names;
    for (const auto& child : node)
        names.push_back(child->toString().str());
    return names;
}

} // namespace olv::binformats::jpegtest

namespace olv::binformats::jpegtest {

// A binary PGM (P5) or PPM (P6) file of 8-bit samples, as R, G, B per pixel (grey repeated).
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

inline RgbImage readPnm(const Bytes& file)
{
    RgbImage image;
    std::size_t at = 0;
    auto number = [&]() {
        while (at < file.size() && (std::isspace(file[at]) || file[at] == '#')) {
            if (file[at] == '#')
                while (at < file.size() && file[at] != '\n')
                    ++at;
            else
                ++at;
        }
        int v = 0;
        while (at < file.size() && std::isdigit(file[at]))
            v = v * 10 + (file[at++] - '0');
        return v;
    };
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '5' && file[1] != '6'))
        return image;
    const int channels = file[1] == '6' ? 3 : 1;
    at = 2;
    image.width = number();
    image.height = number();
    number();
    ++at;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    if (file.size() < at + count * channels)
        return RgbImage();
    for (std::size_t p = 0; p < count; ++p)
        for (int k = 0; k < 3; ++k)
            image.rgb.push_back(file[at + p * channels + (channels == 3 ? k : 0)]);
    return image;
}

// The R, G, B bytes of an image model's pixels.
inline RgbImage rgbOf(ui::Image& image)
{
    auto* memory = dynamic_cast<ui::MemoryImage*>(&image);
    RgbImage out;
    if (!memory)
        return out;
    out.width = memory->getWidth();
    out.height = memory->getHeight();
    for (const std::uint32_t argb : memory->pixels()) {
        out.rgb.push_back(static_cast<std::uint8_t>(argb >> 16));
        out.rgb.push_back(static_cast<std::uint8_t>(argb >> 8));
        out.rgb.push_back(static_cast<std::uint8_t>(argb));
    }
    return out;
}

} // namespace olv::binformats::jpegtest
