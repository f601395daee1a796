// Writes the GIF fuzzer's starting files into a folder (made when missing): a still image, an
// interlaced one with a local table, and a small animation with every kind of extension and
// disposal.
#include "binformats/tests/GifTestFiles.h"
#include "testing/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>

using namespace olv::binformats::giftest;

int olv::fuzzseeds::writeGifSeeds(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gif_fuzz_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    Bytes pattern(6 * 5);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(i * 7 % 4);
    const Bytes files[] = {
        GifBuilder(6, 5, 1).image(0, 0, 6, 5, pattern).done(),
        GifBuilder(6, 5, 1).image(0, 0, 6, 5, pattern, 2, true, 3).done(),
        GifBuilder(8, 6, 1)
            .application("NETSCAPE2.0", {1, 0, 0})
            .comment("seed")
            .plainText(12, "t")
            .extension(0x42, {1, 2})
            .control(1)
            .image(0, 0, 6, 5, pattern)
            .control(2, 3)
            .image(2, 1, 3, 2, {3, 1, 2, 3, 0, 3})
            .control(3, 0)
            .image(5, 4, 2, 2, {0, 1, 2, 3})
            .done(),
    };
    int n = 0;
    for (const Bytes& file : files) {
        const std::filesystem::path path = folder / ("seed" + std::to_string(n++) + ".gif");
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(file.data(), 1, file.size(), f);
            std::fclose(f);
        } else {
            return 1;
        }
    }
    return 0;
}
