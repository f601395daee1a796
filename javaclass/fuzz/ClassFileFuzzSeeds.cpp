// Writes the fuzzer's starting files into a folder (made when missing): the small class the
// tests use, with numbers of both widths, the later constant tags, wide iinc and both switches.
#include "javaclass/tests/ClassFileBytes.h"
#include "testing/FuzzSeeds.h"

#include <filesystem>
#include <fstream>

int olv::fuzzseeds::writeClassFileSeeds(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::filesystem::create_directories(argv[1]);
    const auto bytes = olv::javaclass::testing::sampleClass();
    std::ofstream out(std::filesystem::path(argv[1]) / "Sample.class", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
