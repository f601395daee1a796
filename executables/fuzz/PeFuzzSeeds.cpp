// Writes the fuzz target's first inputs into the folder given: a PE image, a COFF object with
// relocations, line numbers and symbols, and a library with linker members, long names, an
// import object and an object member.
#include "executables/tests/PeFixtures.h"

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

int main(int argc, char** argv)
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
    return 0;
}
