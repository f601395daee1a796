// Damaged files of every kind, selected in the workspace tree: each kind's real file cut short
// at several places and changed at random places (a fixed seed), shown in the tabbed viewer.
// The readers' failures become lines in the one log, the viewer keeps what it could build, and
// nothing crashes or reads out of bounds (run under AddressSanitizer by the hostile label).
#include "app/tests/FileKindFixtures.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>

namespace olv::app::kinds {
namespace {

using ::testing::HasSubstr;

struct Variant {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool truncated;
};

// Prefixes at a few places (inside the first header, halfway, one byte short) and copies with
// a handful of bytes overwritten.
std::vector<Variant> damaged(const std::vector<std::uint8_t>& good, const std::string& file)
{
    std::vector<Variant> out;
    for (const std::size_t size : {std::size_t{7}, std::size_t{40}, good.size() / 2, good.size() - 1})
        if (size < good.size())
            out.push_back({"cut" + std::to_string(size) + "-" + file,
                           std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(size)),
                           true});
    std::mt19937 random(20240615);
    for (int i = 0; i < 4; ++i) {
        std::vector<std::uint8_t> bytes = good;
        for (int j = 0; j < 8; ++j)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        out.push_back({"changed" + std::to_string(i) + "-" + file, std::move(bytes), false});
    }
    return out;
}

class FileKindsHostile : public ::testing::TestWithParam<std::string> {};

TEST_P(FileKindsHostile, DamagedFilesAreLoggedAndShownAsFarAsTheyGo)
{
    TempDir made;
    makeKindFile(made, GetParam());
    const std::vector<std::uint8_t> good = readFileBytes(made.path(String(GetParam())));
    TempDir dir;
    const std::vector<Variant> variants = damaged(good, GetParam());
    for (const Variant& v : variants)
        dir.writeBytes(String(v.name), v.bytes);

    BrowsedFolder folder(dir.path());
    ui::ScopedModalHooks hooks;
    hooks->messageBox = [](const String&, const String&, int) {
        return ui::IDOK;
    };
    hooks->popupMenu = [](ui::Menu&) {
        return 0;
    };
    hooks->fileDialog = [](ui::FileDialog&) {
        return String();
    };
    std::size_t reported = 0, refused = 0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::size_t before = folder.logLines().size();
        ASSERT_TRUE(folder.select(String(v.name)));
        // The text of any file is there to see, whatever its readers made of it.
        ASSERT_TRUE(folder.view());
        EXPECT_EQ(folder.view()->getObject(),
                  folder.tree()->getItemObject(folder.control()->getSelectedItem()));
        const std::vector<std::string> tabs = folder.tabCaptions();
        ASSERT_FALSE(tabs.empty());
        EXPECT_EQ(tabs.front(), "View");
        // Its node opens on whatever the parse made, or on the file's properties.
        folder.captions(folder.control()->getSelectedItem());
        const std::vector<std::string> log = folder.logLines();
        bool named = false;
        for (std::size_t i = before; i < log.size(); ++i) {
            if (log[i].find("Error : Action [") != std::string::npos) {
                // A failure names the action and the file with its full path, then the reason.
                EXPECT_THAT(log[i], HasSubstr("] on file [" + dir.path(String(v.name)).str() + "] failed"));
            }
            // A line of its own about the file, not the timed item of a run ("parse x (3 ms)").
            const bool timed = log[i].size() > 4 && log[i].compare(log[i].size() - 4, 4, " ms)") == 0;
            named = named || (!timed && log[i].find(v.name) != std::string::npos);
        }
        reported += named ? 1 : 0;
        refused += std::find(tabs.begin(), tabs.end(), "Objects") == tabs.end() ? 1 : 0;
    }
    // Readers that say what they could not read name some of the damaged files in the log; the
    // resource and PNG readers refuse a damaged file without a word, which then shows no parse.
    const std::string& kind = GetParam();
    if (kind == "hello.res" || kind == "pic.png") {
        EXPECT_GT(refused, 0u) << "no damaged " << kind << " was refused";
    } else if (kind != "hello.c,v") {
        EXPECT_GT(reported, 0u) << "no damaged " << kind << " was reported";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKindsHostile, ::testing::ValuesIn(kindFiles()), kindTestName);

} // namespace
} // namespace olv::app::kinds
