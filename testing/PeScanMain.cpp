// olv-pe-scan: runs the method scan at function starts of an image and prints, per start, the
// scanned size, call type, parameter count, direct calls, imports called and jump targets.
//
//   olv-pe-scan [--tolerant] image.exe 0x401000 [0x401040 ...]
#include "testing/PeScan.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    int arg = 1;
    bool tolerant = false;
    if (arg < argc && std::string(argv[arg]) == "--tolerant") {
        tolerant = true;
        ++arg;
    }
    if (argc - arg < 2) {
        std::fprintf(stderr, "usage: olv-pe-scan [--tolerant] image start...\n");
        return 2;
    }
    const std::string path = argv[arg++];
    olv::Ref<olv::native::ObjectExe> exe = olv::testing::readPeImage(path);
    if (!exe) {
        std::fprintf(stderr, "olv-pe-scan: %s is no image that can be read\n", path.c_str());
        return 1;
    }
    std::vector<std::uint32_t> starts;
    for (; arg < argc; ++arg) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[arg], &end, 16);
        if (!end || *end != '\0' || value > 0xFFFFFFFFul) {
            std::fprintf(stderr, "olv-pe-scan: %s is no address\n", argv[arg]);
            return 2;
        }
        starts.push_back(static_cast<std::uint32_t>(value));
    }
    for (const auto& result : olv::testing::scanPeStarts(*exe->getImage(), starts, tolerant))
        std::printf("%s\n", olv::testing::formatPeScan(result).c_str());
    return 0;
}
