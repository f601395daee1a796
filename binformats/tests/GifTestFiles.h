// Small GIF files built in memory for the GIF tests: an independent LSB-first code packer, an
// LZW stream of root codes only (what a decoder must follow whatever the table holds), a file
// builder for screens, tables, extensions and images, and the parse of a file into its model
// or view.
#pragma once

#include "binformats/ObjectGif.h"
#include "binformats/ParserGif.h"

#include "platform/runtime/Streams.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace olv::binformats::giftest {

using Bytes = std::vector<std::uint8_t>;

// Codes of given widths packed least significant bit first, the last byte padded with zeros.
inline Bytes packCodes(const std::vector<std::pair<int, int>>& codesAndWidths)
{
    Bytes out;
    std::uint32_t acc = 0;
    int pending = 0;
    for (const auto& [code, width] : codesAndWidths) {
        acc |= std::uint32_t(code) << pending;
        pending += width;
        while (pending >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            pending -= 8;
        }
    }
    if (pending > 0)
        out.push_back(static_cast<std::uint8_t>(acc));
    return out;
}

// A clear, every index as a root code at the width a decoder has reached, then the end code.
// The table fills as the decoder adds entries; at 4096 a clear starts again unless `clearWhenFull`
// is false (the width then stays 12).
inline Bytes lzwRootCodes(int codeSize, const Bytes& indexes, bool clearWhenFull = true, bool endCode = true)
{
    std::vector<std::pair<int, int>> codes;
    const int clear = 1 << codeSize;
    int width = codeSize + 1, next = clear + 2;
    bool first = true;
    codes.push_back({clear, width});
    for (std::uint8_t index : indexes) {
        if (next == 4096 && clearWhenFull) {
            codes.push_back({clear, width});
            width = codeSize + 1, next = clear + 2, first = true;
        }
        codes.push_back({index, width});
        if (!first && next < 4096 && ++next == (1 << width) && width < 12)
            ++width;
        first = false;
    }
    if (endCode)
        codes.push_back({clear + 1, width});
    return packCodes(codes);
}

// Data cut into sub-blocks of at most `blockSize` bytes, then the zero block.
inline Bytes subBlocks(const Bytes& data, int blockSize = 255, bool terminator = true)
{
    Bytes out;
    for (std::size_t at = 0; at < data.size(); at += static_cast<std::size_t>(blockSize)) {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(blockSize), data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    if (terminator)
        out.push_back(0);
    return out;
}

// The colour of entry i of the tables the builder writes; `seed` tells tables apart.
inline std::uint32_t tableColor(int i, int seed = 0)
{
    const int r = (i * 37 + seed * 101) & 0xFF, g = (i * 91 + 7 + seed * 53) & 0xFF,
              b = (i * 13 + 200 + seed) & 0xFF;
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

class GifBuilder {
public:
    // A screen of w x h with a global table of 2^(bits + 1) colours (bits -1: none).
    GifBuilder(int w, int h, int bits = 1, int colorResolution = 7)
    {
        add("GIF89a");
        word(w), word(h);
        out.push_back(static_cast<std::uint8_t>((bits >= 0 ? 0x80 | bits : 0) | (colorResolution << 4)));
        out.push_back(0), out.push_back(0);
        if (bits >= 0)
            table(bits, 0);
    }
    GifBuilder& control(int disposal, int transparent = -1, int delay = 0)
    {
        out.insert(out.end(), {0x21, 0xF9, 4});
        out.push_back(static_cast<std::uint8_t>((disposal << 2) | (transparent >= 0 ? 1 : 0)));
        word(delay);
        out.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
        out.push_back(0);
        return *this;
    }
    // An image of indexes; a local table of 2^(localBits + 1) colours when localBits >= 0.
    GifBuilder& image(int left, int top, int w, int h, const Bytes& indexes, int localBits = -1,
                      bool interlaced = false, int codeSize = 2)
    {
        Bytes stored = indexes;
        if (interlaced) {
            // The rows in the order an interlaced file holds them.
            stored.clear();
            static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = kStart[p]; y < h; y += kStep[p])
                    stored.insert(stored.end(), indexes.begin() + y * w, indexes.begin() + (y + 1) * w);
        }
        return imageData(left, top, w, h, subBlocks(lzwRootCodes(codeSize, stored)), localBits, interlaced,
                         codeSize);
    }
    // An image with the data sub-blocks as given.
    GifBuilder& imageData(int left, int top, int w, int h, const Bytes& blocks, int localBits = -1,
                          bool interlaced = false, int codeSize = 2)
    {
        out.push_back(0x2C);
        word(left), word(top), word(w), word(h);
        out.push_back(
            static_cast<std::uint8_t>((localBits >= 0 ? 0x80 | localBits : 0) | (interlaced ? 0x40 : 0)));
        if (localBits >= 0)
            table(localBits, ++tables);
        out.push_back(static_cast<std::uint8_t>(codeSize));
        out.insert(out.end(), blocks.begin(), blocks.end());
        return *this;
    }
    GifBuilder& comment(const std::string& text)
    {
        out.insert(out.end(), {0x21, 0xFE});
        append(subBlocks(Bytes(text.begin(), text.end())));
        return *this;
    }
    GifBuilder& application(const std::string& idAndAuthor, const Bytes& data)
    {
        out.insert(out.end(), {0x21, 0xFF, 11});
        add(idAndAuthor);
        append(subBlocks(data));
        return *this;
    }
    // A plain-text extension whose "size" byte is `size` (12 is the standard), with size bytes
    // of grid fields and one sub-block of text.
    GifBuilder& plainText(int size, const std::string& text)
    {
        out.insert(out.end(), {0x21, 0x01, static_cast<std::uint8_t>(size)});
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<std::uint8_t>(i + 1));
        append(subBlocks(Bytes(text.begin(), text.end())));
        return *this;
    }
    GifBuilder& extension(int label, const Bytes& data)
    {
        out.insert(out.end(), {0x21, static_cast<std::uint8_t>(label)});
        append(subBlocks(data));
        return *this;
    }
    GifBuilder& raw(const Bytes& bytes)
    {
        append(bytes);
        return *this;
    }
    Bytes done()
    {
        out.push_back(0x3B);
        return out;
    }
    Bytes unfinished() const { return out; }

private:
    // Grown by reserve and copy: GCC 12 at -O3 misreads vector::insert at the end of a small
    // vector as a write out of bounds (-Wstringop-overflow).
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out.reserve(out.size() + size);
        std::copy(bytes, bytes + size, std::back_inserter(out));
    }
    void add(const std::string& s) { add(s.data(), s.size()); }
    void append(const Bytes& b) { add(b.data(), b.size()); }
    void word(int v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void table(int bits, int seed)
    {
        for (int i = 0; i < (2 << bits); ++i) {
            const std::uint32_t c = tableColor(i, seed);
            out.insert(out.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c)});
        }
    }
    Bytes out;
    int tables = 0;
};

template <class Parser, class Result>
Ref<Result> parseAs(const Bytes& bytes, const char* name = "a.gif")
{
    auto parser = make<Parser>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return ref_cast<Result>(parser->parse(name));
}

inline Ref<ObjectGif> parseGif(const Bytes& bytes)
{
    return parseAs<ParserGif, ObjectGif>(bytes);
}

inline Ref<ObjectByteArray> viewGif(const Bytes& bytes)
{
    return parseAs<ViewerGif, ObjectByteArray>(bytes);
}

} // namespace olv::binformats::giftest
