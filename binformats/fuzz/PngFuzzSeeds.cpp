// Writes the fuzzer's starting files into a folder (made when missing): small PNGs of each
// colour type, plain and interlaced, with palette, transparency and image data split over
// several chunks.
#include "binformats/tests/PngTestFiles.h"
#include "testing/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>

using namespace olv::binformats::pngtest;

namespace {

// Gives the bytes that go into the zlib stream: for each row one filter byte, then the packed
// pixels, with `bits` counted per pixel. An interlaced image repeats this for each of the seven
// Adam7 passes.
Bytes rowsOf(int width, int height, int bits, bool interlaced)
{
    Bytes rows;
    auto add = [&](int columns, int count) {
        // A pass without columns adds nothing, not even filter bytes.
        for (int n = 0; columns > 0 && n < count; ++n) {
            // The filter byte moves through PNG's types 0 to 4 with the position. Seven 8-bit
            // pixels make rows of 8 bytes, starting at 0, 8, 16, 24 and 32, which gives filters 0,
            // 3, 1, 4 and 2.
            rows.push_back(static_cast<std::uint8_t>(rows.size() % 5));
            for (std::uint64_t i = 0; i < olv::binformats::pngRowBytes(std::uint64_t(columns), bits); ++i)
                rows.push_back(static_cast<std::uint8_t>(rows.size() * 29));
        }
    };
    if (!interlaced)
        add(width, height);
    for (int pass = 0; interlaced && pass < 7; ++pass) {
        const olv::binformats::PngPassSize s = olv::binformats::adam7PassSize(pass, width, height);
        add(s.columns, s.rows);
    }
    return rows;
}

} // namespace

int olv::fuzzseeds::writePngSeeds(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const int forms[][3] = {{0, 1, 1}, {0, 16, 0}, {2, 8, 1}, {3, 2, 1}, {3, 8, 0}, {4, 8, 0}, {6, 16, 1}};
    for (const auto& [type, depth, interlace] : forms) {
        const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
        const Bytes z = zlibOf(rowsOf(7, 5, channels * depth, interlace == 1));
        Bytes file = pngFile({ihdr(7, 5, depth, type, interlace)});
        // Three bytes for each of the 2^depth entries, 12 at depth 2 and 768 at depth 8, so no
        // pixel index falls outside the palette.
        if (type == 3)
            append(file, chunk("PLTE", Bytes(3u << depth, 0x40)));
        if (type == 3 || type == 0)
            append(file, chunk("tRNS", type == 3 ? Bytes{0, 90} : Bytes{0, 1}));
        append(file, chunk("gAMA", be32(45455)));
        // The cut falls inside the zlib stream, so a reader has to join both chunks before
        // inflating.
        append(file, chunk("IDAT", Bytes(z.begin(), z.begin() + z.size() / 2)));
        append(file, chunk("IDAT", Bytes(z.begin() + z.size() / 2, z.end())));
        append(file, chunk("IEND", {}));
        const auto name = folder / ("seed-" + std::to_string(type) + "-" + std::to_string(depth) + ".png");
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size())
            return 1;
        std::fclose(f);
    }
    return 0;
}
