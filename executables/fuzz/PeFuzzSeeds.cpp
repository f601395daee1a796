// Writes the fuzz target's first inputs into the folder given: a PE image, a COFF object with
// relocations, line numbers and symbols, and a library with linker members, long names, an
// import object and an object member; a debug file and an image with data directories.
#include "executables/tests/DirectoryFixtures.h"
#include "executables/tests/PeFixtures.h"
#include "testing/FuzzSeeds.h"

#include <filesystem>
#include <fstream>

using namespace olv::executables::testing;

namespace {

void save(const std::filesystem::path& folder, const char* name, const Bytes& bytes)
{
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.b.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int olv::fuzzseeds::writePeSeeds(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    Section code{".text", std::string("\x55\x89\xE5\xE8\0\0\0\0\xC3", 9)};
    code.relocations = {{4, 2, 20}};
    code.lines = {{2, 0}, {3, 4}};
    const std::vector<Symbol> symbols = {Symbol{".file", 0, -2, 103, 1, "f.c"}, Symbol{"_main"},
                                         Symbol{"_a_long_function_name"}};
    const Bytes object = coffObject({code, Section{"/4", "debug"}}, symbols, {".debug_info"});
    save(folder, "object", object);
    save(folder, "image", peImage({code, Section{".rdata", "hello", 0x40000040}}));
    Bytes lib = archive();
    addMember(lib, "/", std::string("\0\0\0\1\0\0\0\x60_main\0", 14));
    addMember(lib, "//", "a_long_member_name.o/\n");
    addMember(lib, "/0", std::string("\0\0\xFF\xFF\0\0\x4C\x01\0\0\0\0\x0B\0\0\0\0\0\0\0_f\0f.dll\0", 29));
    addMember(lib, "o.o/", text(object));
    save(folder, "library", lib);
    save(folder, "debug", dbgFile());
    // An image with exports, imports and relocations in its .rdata.
    DirectoryImage d;
    d.at(0x2000, {0, 0, 0, 0x2300, 1, 2, 1, 0x2040, 0x2060, 0x2070});
    d.at(0x2040, {0x1000, 0x2080});
    d.at(0x2060, {0x20A0});
    d.str(0x2080, "NTDLL.RtlAllocateHeap");
    d.str(0x20A0, "HeapAlloc");
    d.at(0x2100, {0x2200, 0, 0, 0x2300, 0x2240});
    d.at(0x2200, {0x80000011, 0x2320, 0});
    d.at(0x2240, {0x80000011, 0x2320, 0});
    d.str(0x2300, "lib.dll");
    d.str(0x2322, "send");
    d.at(0x2700, {0x1000, 12});
    d.text16(0x2708, {0x3010, 0x3014});
    d.directory(0, 0x2000, 0x100);
    d.directory(1, 0x2100, 0x28);
    d.directory(5, 0x2700, 12);
    save(folder, "directories", d.build());
    return 0;
}
