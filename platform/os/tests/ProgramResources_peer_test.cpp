/*
 * Checks the resources built into the program, and the readers for them, against what the windres
 * resource compiler writes and ImageMagick reads. The first tests take the embedded bytes from raw
 * comparison through lookup by type, id and language to the decoded main menu and the toolbar
 * strip. The last one compiles a small script of its own, so that language fallback, named
 * resources and extended menus are tried on real compiler output. The outside programs run through
 * runPeer, and their files live in a TempDir of the test that needs them.
 */
#include "platform/os/BmpFile.h"
#include "platform/os/MenuTemplate.h"
#include "platform/os/ProgramResources.h"
#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

namespace olv::os {
namespace {

using olv::testing::runPeer;
using olv::testing::TempDir;

// Copies the view into a vector, because spans have no == of their own and the files they are
// compared with are read into vectors.
std::vector<std::uint8_t> bytesOf(std::span<const std::uint8_t> s)
{
    return {s.begin(), s.end()};
}

TEST(ProgramResources, EmbeddedBytesAreExactlyWhatWindresWrote)
{
    // This shows only that embedding changed nothing; the fresh compile below shows that
    // Program.res itself still matches its script and bitmap.
    EXPECT_EQ(bytesOf(programResourceBytes()), readFileBytes(OLV_RESOURCE_DIR "/Program.res"));

    // Compiled once more here, from the same script and bitmap.
    TempDir dir;
    // The copy has to come before the compile, which runs with the temporary directory as its
    // working directory and leaves again.res there.
    std::filesystem::copy_file(OLV_RESOURCE_DIR "/toolbar.bmp", dir.path("toolbar.bmp").str());
    runPeer({"i686-w64-mingw32-windres", "-O", "res", "-o", "again.res", OLV_RESOURCE_SCRIPT},
            dir.path().str());
    EXPECT_EQ(bytesOf(programResourceBytes()), readFileBytes(dir.path("again.res")));
}

TEST(ProgramResources, MainMenuAndToolbarBitmapAreFoundByTypeAndId)
{
    ASSERT_TRUE(findResource(ResourceType::Menu, 129));
    ASSERT_TRUE(findResource(ResourceType::Bitmap, 1005, kLanguageEnglishUS));
    EXPECT_FALSE(findResource(ResourceType::Menu, 1005));
    // A dialog template shares the menu's id: the type tells them apart.
    ASSERT_TRUE(findResource(ResourceType::Dialog, 129));
    // Dereferencing is fine here because the assertions above have already ended the test if
    // either lookup found nothing.
    EXPECT_FALSE(
        std::ranges::equal(*findResource(ResourceType::Dialog, 129), *findResource(ResourceType::Menu, 129)));
    EXPECT_FALSE(findResource(ResourceType::Dialog, 130));
    EXPECT_EQ(programResources().find(ResourceType::Menu, 129)->language, kLanguageEnglishUS);
}

TEST(ProgramResources, TheProgramsCodeModuleFindsThem)
{
    CodeModule module("Test Module");
    installProgramResources(module);
    const SharedBytes menu = module.findResource(ResourceType::Menu, 129);
    ASSERT_TRUE(menu);
    EXPECT_EQ(*menu, bytesOf(*findResource(ResourceType::Menu, 129)));
    EXPECT_FALSE(module.findResource(ResourceType::Menu, 7));
    EXPECT_FALSE(module.findResource(ResourceType::Menu, 129, 0x10000));
}

TEST(ProgramResources, MainMenuTemplateHoldsTheFivePopups)
{
    const auto menu = decodeMenuTemplate(*findResource(ResourceType::Menu, 129));
    // An assertion rather than an expectation, since the code below indexes up to menu[4]; the
    // size checks on the submenus guard their indexes in the same way.
    ASSERT_EQ(menu.size(), 5u);
    std::vector<std::string> captions;
    for (const auto& popup : menu) {
        EXPECT_TRUE(popup.isPopup());
        captions.push_back(popup.text.str());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"&File", "&Edit", "&View", "&Tools", "&Help"}));

    const auto& file = menu[0].items;
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(file[0].text, "&New Workspace\tCtrl+N");
    EXPECT_EQ(file[0].id, 57600u);
    // Separators take up a place in the item list, so they count towards the twelve and shift the
    // indexes after them.
    EXPECT_TRUE(file[4].isSeparator());
    EXPECT_EQ(file[9].text, "Recent Workspaces");
    ASSERT_EQ(file[9].items.size(), 1u);
    EXPECT_EQ(file[9].items[0].id, 57616u);
    EXPECT_EQ(file[9].items[0].options, MenuTemplateItem::Grayed);
    EXPECT_EQ(file[11].id, 57665u);
    ASSERT_EQ(menu[3].items.size(), 1u);
    EXPECT_TRUE(menu[3].items[0].isSeparator());
    EXPECT_EQ(menu[4].items[2].text, "&About Harbo...");
}

// The toolbar strip turned back into a .bmp file reads in ImageMagick as 160 cells of 17 x 16,
// with the breakpoint's red dot in image 124 and white for "no paint".
TEST(ProgramResources, ToolbarBitmapBecomesAFileOtherReadersOpen)
{
    TempDir dir;
    const auto bmp = bitmapResourceToBmpFile(*findResource(ResourceType::Bitmap, 1005));
    dir.writeBytes("strip.bmp", bmp);
    // Cells are 17 pixels wide, so image 124 starts at column 124 * 17 = 2108, and x = 2115 is its
    // column 7, near the middle. The full width is 160 * 17 = 2720.
    const auto r = runPeer({"/usr/bin/identify", "-format", "%w %h %[pixel:p{2115,7}] %[pixel:p{0,0}]",
                            dir.path("strip.bmp").str()});
    EXPECT_EQ(r.out, "2720 16 srgb(230,30,30) srgb(255,255,255)");
}

// Entries compiled by the real resource compiler: the same id in two languages, a named
// resource, an extended menu.
TEST(ResourceFile, FindsEntriesWindresWrote)
{
    TempDir dir;
    dir.write("t.rc", "LANGUAGE 7, 1\n"
                      "7 RCDATA { \"german\" }\n"
                      "LANGUAGE 9, 2\n"
                      "7 RCDATA { \"british\" }\n"
                      "LANGUAGE 0, 0\n"
                      "8 RCDATA { \"neutral\" }\n"
                      "LANGUAGE 9, 1\n"
                      "Readme RCDATA { \"named\" }\n"
                      "200 MENUEX\n"
                      "BEGIN\n"
                      "  POPUP \"&Go\", 0, 0, 0\n"
                      "  BEGIN\n"
                      "    MENUITEM \"&Run\", 1005, 0, 0x8\n"
                      "    MENUITEM \"\", 0, 0x800\n"
                      "    MENUITEM \"&Stop\", 1003, 0, 0x3\n"
                      "  END\n"
                      "END\n");
    runPeer({"i686-w64-mingw32-windres", "-O", "res", "-o", "t.res", "t.rc"}, dir.path().str());
    const auto bytes = readFileBytes(dir.path("t.res"));
    const ResourceFile file(bytes);
    // Five entries: id 7 twice, id 8, Readme and the menu. The two with id 7 stay separate because
    // their languages differ.
    ASSERT_EQ(file.entries().size(), 5u);

    // A failed lookup turns into the text "none", so it shows up as a readable mismatch instead of
    // a null dereference.
    auto text = [](const ResourceEntry* e) {
        return e ? std::string(reinterpret_cast<const char*>(e->data.data()), e->data.size()) : "none";
    };
    // A language number is the sublanguage shifted left by 10 plus the primary language: LANGUAGE
    // 7, 1 gives 0x0407 and LANGUAGE 9, 2 gives 0x0809.
    EXPECT_EQ(text(file.find(ResourceType::RcData, 7, 0x0407)), "german");
    EXPECT_EQ(text(file.find(ResourceType::RcData, 7, 0x0809)), "british");
    EXPECT_EQ(text(file.find(ResourceType::RcData, 7, 0x0409)), "british"); // same primary language
    EXPECT_EQ(text(file.find(ResourceType::RcData, 7, 0x040c)), "german");  // none closer: the first
    // No German entry exists for id 8, so the one under LANGUAGE 0, 0 answers.
    EXPECT_EQ(text(file.find(ResourceType::RcData, 8, 0x0407)), "neutral");
    // The script spells the name Readme, yet it has to be found in capitals.
    EXPECT_EQ(text(file.find(ResourceId::of(ResourceType::RcData), ResourceId::named("README"))), "named");
    EXPECT_EQ(file.find(ResourceType::RcData, 9), nullptr);

    const auto menu = decodeMenuTemplate(file.find(ResourceType::Menu, 200)->data);
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(menu[0].items.size(), 3u);
    EXPECT_EQ(menu[0].items[0].text, "&Run");
    EXPECT_EQ(menu[0].items[0].id, 1005u);
    // Extended items carry type and state as separate numbers. State 0x8 must come out as Checked,
    // type 0x800 as a separator, and state 0x3 as Grayed and nothing more.
    EXPECT_EQ(menu[0].items[0].options, MenuTemplateItem::Checked);
    EXPECT_TRUE(menu[0].items[1].isSeparator());
    EXPECT_EQ(menu[0].items[2].options, MenuTemplateItem::Grayed);
}

} // namespace
} // namespace olv::os
