// Writes the RIFF and TIFF fuzzers' starting files into two folders (made when missing): a
// WAVE, an AVI with nested lists and a WebP; a little-endian TIFF with strips and a chain of
// two directories, and a big-endian one with tiles.
#include "binformats/tests/RiffTiffTestFiles.h"
#include "testing/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace olv::binformats::rifftiff;

namespace {

void write(const std::filesystem::path& folder, const char* name, const Bytes& bytes)
{
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Both byte orders get the same layout: the header points to a directory at 8, which links to a
// second at 120, whose 0 ends the chain. Eight entries take 2 + 8 * 12 + 4 = 102 bytes, so the
// first directory ends at 110, clear of the second.
Bytes tiff(bool big)
{
    TiffWriter w(big);
    w.header(8)
        .directory(8,
                   {{256, 3, 1, 4},
                    {258, 3, 3, 200},
                    {270, 2, 6, 208},
                    {273, 4, 2, 216},
                    {279, 3, 2, 224},
                    {282, 5, 1, 228},
                    {324, 4, 1, 240},
                    {325, 4, 1, 8}},
                   120)
        .directory(120, {{256, 4, 1, 2}, {33432, 2, 3, 0x41420000}}, 0);
    // Values too long for an entry's four bytes live from 200 on, at the offsets the entries name:
    // three shorts here, the text at 208.
    w.put(200, 8, 2).put(202, 8, 2).put(204, 8, 2);
    w.bytes(208, {'s', 'e', 'e', 'd', 0, 0});
    w.put(216, 236, 4).put(220, 240, 4).put(224, 4, 2).put(226, 4, 2).put(228, 72, 4).put(232, 1, 4);
    // The tile at 240 with its 8 bytes ends exactly at 248, the file's size.
    return w.size(248).done();
}

} // namespace

int olv::fuzzseeds::writeRiffTiffSeeds(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: riff_tiff_fuzz_seeds <riff folder> <tiff folder>\n");
        return 2;
    }
    // RIFF aligns chunks to even offsets, so the 9-byte and 3-byte bodies bring in the padding
    // case.
    write(argv[1], "seed.wav",
          riff("WAVE", chunk("fmt ", Bytes(16, 1)) + chunk("data", Bytes(9, 2)) +
                           list("INFO", chunk("ICMT", {'h', 'i', 0}))));
    // The strl list sits inside hdrl, so a reader has to go down two list levels.
    write(argv[1], "seed.avi",
          riff("AVI ", list("hdrl", chunk("avih", Bytes(8, 1)) + list("strl", chunk("strh", Bytes(5, 2)))) +
                           list("movi", chunk("00dc", Bytes(7, 3)) + chunk("01wb", Bytes(4, 4))) +
                           chunk("idx1", Bytes(16, 5))));
    write(argv[1], "seed.webp",
          riff("WEBP", chunk("VP8X", Bytes(10)) + chunk("ALPH", Bytes(3, 9)) + chunk("VP8 ", Bytes(12, 7))));
    write(argv[2], "seed-ii.tif", tiff(false));
    write(argv[2], "seed-mm.tif", tiff(true));
    return 0;
}
