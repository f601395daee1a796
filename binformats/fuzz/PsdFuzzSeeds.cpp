// Writes the .psd fuzzer's starting file into a folder (made when missing): a small layered
// file with RLE, raw and zip channels.
#include "binformats/tests/PsdSamples.h"
#include "testing/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace olv::binformats::psdtest;

int olv::fuzzseeds::writePsdSeeds(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: psd_fuzz_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const Bytes file = smallLayeredPsd();
    std::ofstream out(folder / "seed0.psd", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}
