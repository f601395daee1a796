// Writes the fuzzers' starting files into a folder (made when missing): a plain dialog
// template with a font and an ordinal menu, an extended one, a menu, a version head, a
// message table and an icon directory, all small; for the dialog walk also a dialog of a
// dozen controls of every kind.
#include "resources/tests/BmpBytes.h"
#include "resources/tests/ResFileBytes.h"
#include "resources/tests/ResourceBytes.h"
#include "resources/tests/TemplateBytes.h"
#include "testing/FuzzSeeds.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using olv::resources::testing::bmpFile;
using olv::resources::testing::checkInOptionsDialog;
using olv::resources::testing::makeDib;
using olv::resources::testing::ResFileBytes;
using olv::resources::testing::ResourceBytes;
using olv::resources::testing::templateBytes;

ResourceBytes plainDialog()
{
    ResourceBytes b;
    b.u32(0x80C80040).u32(0).u16(2).u16(1).u16(2).u16(100).u16(50).ordinal(7).u16(0).text("Dlg");
    b.u16(8).text("Font");
    for (int i = 0; i < 2; ++i) {
        b.align4();
        b.u32(0x50010000).u32(0).u16(1).u16(2).u16(3).u16(4).u16(10 + i).ordinal(0x80).text("OK").u16(0);
    }
    return b;
}

ResourceBytes extendedDialog()
{
    ResourceBytes b;
    b.u16(1).u16(0xFFFF).u32(0).u32(0).u32(0x80C80040).u16(1).u16(0).u16(0).u16(90).u16(40);
    b.u16(0).text("CLASS").text("Ext").u16(9).u16(700).u8(1).u8(0).text("Tahoma").align4();
    b.u32(0).u32(0x200).u32(0x50000000).u16(1).u16(1).u16(20).u16(10).u32(5).text("Custom").ordinal(3).u16(2);
    return b.u8(1).u8(2);
}

ResourceBytes menu()
{
    ResourceBytes b;
    b.u16(0).u16(0).u16(0x10).text("&File").u16(0).u16(100).text("&Open").u16(0x80).u16(0).text("");
    return b.u16(0x90).text("&Help").u16(0x80).u16(101).text("About");
}

ResourceBytes version()
{
    ResourceBytes b;
    b.u16(92).u16(52).u16(0).text("VS_VERSION_INFO").u16(0);
    for (std::uint32_t v :
         {0xFEEF04BDu, 0x10000u, 0x10002u, 0x30004u, 0x10002u, 0x30004u, 0x3Fu, 3u, 0x40004u, 3u, 9u, 0u, 0u})
        b.u32(v);
    return b;
}

ResourceBytes messages()
{
    ResourceBytes b;
    b.u32(2).u32(1).u32(2).u32(28).u32(7).u32(7).u32(44);
    b.u16(12).u16(0).u8('O').u8('n').u8('e').u8(0).u32(0).u16(8).u16(1).u16('T').u16(0);
    return b.u16(8).u16(1).u16('X').u16(0);
}

ResourceBytes iconDirectory()
{
    ResourceBytes b;
    b.u16(0).u16(1).u16(2);
    for (int i = 0; i < 2; ++i)
        b.u8(16 << i).u8(16 << i).u8(0).u8(0).u16(1).u16(32).u32(0x468).u16(1 + i);
    return b;
}

// The parser's files: a .res of every kind above, an icon file and a resource section.
std::vector<std::uint8_t> resFile()
{
    ResFileBytes file;
    file.add(5, 1, 0x409, plainDialog()).add(5, 2, 0x407, extendedDialog()).add(4, 3, 0, menu());
    file.add(16, 1, 0, version()).add(11, 1, 0, messages()).add(14, 1, 0, iconDirectory());
    file.add(6, 1, 0, ResourceBytes().u16(0).u16(2).u16('h').u16('i'))
        .add(1, 1, 0, std::vector<std::uint8_t>(48, 0));
    return file.addNamed("TYPE", 0, "NAME", 0, 0, {1, 2, 3}).get();
}

ResourceBytes iconFile()
{
    ResourceBytes b;
    b.u16(0).u16(1).u16(1).u8(1).u8(1).u8(0).u8(0).u16(1).u16(32).u32(44).u32(22);
    return b.u32(40).u32(1).u32(2).u16(1).u16(32).bytes(std::vector<std::uint8_t>(28, 0));
}

// A section at address 0: one type (dialogs), one name, one language, its data entry at
// 0x48 and the template at 0x58.
ResourceBytes section()
{
    ResourceBytes b;
    b.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(5).u32(0x80000018);
    b.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(1).u32(0x80000030);
    b.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(0x409).u32(0x48);
    const ResourceBytes dialog = plainDialog();
    b.u32(0x58).u32(static_cast<std::uint32_t>(dialog.size())).u32(0).u32(0);
    return b.bytes(dialog.get());
}

} // namespace

// Writes the records' seeds into the folder, or with "--parser" first the parser's, with
// "--dialogs" the dialog walk's.
int olv::fuzzseeds::writeResourceSeeds(int argc, char** argv)
{
    const std::string mode = argc == 3 ? argv[1] : "";
    if (argc != 2 && mode != "--parser" && mode != "--dialogs" && mode != "--bmp")
        return 2;
    const std::filesystem::path folder(argv[argc - 1]);
    std::filesystem::create_directories(folder);
    std::vector<std::pair<const char*, ResourceBytes>> seeds;
    if (mode == "--parser")
        seeds = {{"res", ResourceBytes().bytes(resFile())}, {"ico", iconFile()}, {"section", section()}};
    else if (mode == "--bmp")
        seeds = {{"bmp8", ResourceBytes().bytes(bmpFile(makeDib({8, 6, 5, 16}), 14 + 40 + 64))},
                 {"bmp1-v5", ResourceBytes().bytes(bmpFile(makeDib({1, 10, -3, 0, 124}), 14 + 124 + 8))}};
    else if (mode == "--dialogs")
        seeds = {{"dialog", plainDialog()},
                 {"dialogex", extendedDialog()},
                 {"checkin", ResourceBytes().bytes(templateBytes(checkInOptionsDialog()))}};
    else
        seeds = {{"dialog", plainDialog()}, {"dialogex", extendedDialog()}, {"menu", menu()},
                 {"version", version()},    {"messages", messages()},       {"icons", iconDirectory()}};
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.get().data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return 1;
    }
    return 0;
}
