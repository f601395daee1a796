// The file properties dialog beside the tools that know the answers: size, modification time
// and write permission as stat(1) gives them (a 5 GiB sparse file, a date set by touch, a file
// made read-only by chmod), and its dialog template as the resource compiler decompiles it.
#include "workspace/ui/FileSetDialogs.h"
#include "workspace/ui/FileSetObjectUI.h"
#include "workspace/ui/tests/FileSetTestSupport.h"

#include "workspace/RootFileSets.h"

#include "resources/DialogTemplateReader.h"

#include "platform/runtime/CodeModule.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace olv::workspace::testing {
namespace {

using olv::testing::runPeer;

TEST(FileSetDialogsPeer, FileDialogAgreesWithStat)
{
    ui::testing::app();
    useProgramResources();
    olv::testing::TempDir dir;
    dir.write("dated.txt", "dated\n");
    dir.write("locked.txt", "locked\n");
    // The second argument is the directory the tool runs in, which is why the names here are
    // relative. The tools run before the scan, so the tree is built from the final sizes, dates
    // and permissions.
    runPeer({"truncate", "-s", "5G", "big.bin"}, dir.path().str());
    runPeer({"touch", "-d", "2001-02-03 04:05:06", "dated.txt"}, dir.path().str());
    runPeer({"chmod", "a-w", "locked.txt"}, dir.path().str());
    auto root = make<RootFileSet>(dir.path(), make<FileSetType>());
    root->scanDisk(true, true);
    for (const char* name : {"big.bin", "dated.txt", "locked.txt"}) {
        SCOPED_TRACE(name);
        // Asks for the size in bytes, the modification time in seconds since 1970 and the
        // permissions as letters, such as "-r--r--r--".
        std::istringstream stat(runPeer({"stat", "-c", "%s %Y %A", dir.path(name).str()}).out);
        long long size = 0, seconds = 0;
        std::string mode;
        stat >> size >> seconds >> mode;
        auto dialog = make<DlgDataFile>();
        dialog->setObject(root->findDataFile(name));
        EXPECT_EQ(dialog->size, size);
        ASSERT_TRUE(dialog->modified);
        // The dialog's time is in milliseconds, so the division drops the fraction. Both sides
        // count from the same moment, so the time zone does not matter.
        EXPECT_EQ(dialog->modified->getTime() / 1000, seconds);
        // One w for owner, group or others makes the file writable: "-rw-r--r--" gives false,
        // "-r--r--r--" true.
        EXPECT_EQ(dialog->readOnly, mode.find('w') == std::string::npos) << mode;
        // Copies the dialog's fields into its controls. The text of the size item is read after
        // this call for that reason.
        dialog->updateData(false);
        EXPECT_EQ(dialog->getText(DlgDataFile::ITEM_SIZE), String::valueOf(size));
    }
}

struct Control {
    std::string text;
    int id, x, y, cx, cy;
};

// The controls of one dialog of a decompiled resource script.
std::vector<Control> controlsOf(const std::string& script, int id)
{
    std::vector<Control> out;
    std::istringstream lines(script);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        // The number must stand at the very start of the line, so looking for 12 does not match
        // "112 DIALOG".
        if (line.rfind(std::to_string(id) + " DIALOG", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside || line == "BEGIN")
            continue;
        if (line == "END")
            break;
        // Controls are indented; the style and caption lines between the header and BEGIN are not,
        // and are skipped here.
        if (line.rfind("  ", 0) != 0)
            continue;
        Control c{};
        std::string rest = line;
        const std::size_t quote = rest.find('"');
        if (quote != std::string::npos) {
            const std::size_t close = rest.find('"', quote + 1);
            c.text = rest.substr(quote + 1, close - quote - 1);
            // Skips the closing quote and the comma behind it. From `  LTEXT "Size", 12, 7, 20,
            // 40, 8` the text is "Size" and the numbers " 12, 7, 20, 40, 8" remain.
            rest = rest.substr(close + 2);
        } else {
            // A control without text has its id right after the keyword, so the indentation and
            // the keyword are cut off.
            rest = rest.substr(rest.find_first_not_of(' '));
            rest = rest.substr(rest.find(' ') + 1);
        }
        char comma = 0;
        std::istringstream numbers(rest);
        // Reads the id and the four bounds; styles that follow them are ignored.
        numbers >> c.id >> comma >> c.x >> comma >> c.y >> comma >> c.cx >> comma >> c.cy;
        out.push_back(c);
    }
    return out;
}

TEST(FileSetDialogsPeer, TemplateIsWhatWindresDecompiles)
{
    ui::testing::app();
    useProgramResources();
    olv::testing::TempDir dir;
    runPeer({"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", OLV_RESOURCE_DIR "/Program.res", "-o",
             dir.path("program.rc").str()});
    const std::vector<Control> controls = controlsOf(dir.read("program.rc").str(), DlgDataFile::kTemplateId);
    // The loop below indexes this list, so a wrong count has to stop the test here.
    ASSERT_EQ(controls.size(), 16u);
    auto reader = make<resources::DialogTemplateReader>(
        *globalCodeModule().findResource(5, DlgDataFile::kTemplateId), 0, &globalCodeModule());
    auto dialog = make<DlgDataFile>();
    EXPECT_EQ(reader->getTitle(), "File Properties");
    EXPECT_EQ(dialog->getTitle(), "File Properties");
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const Control& c = controls[static_cast<std::size_t>(i)];
        // An id of -1 may appear as 65535 on the other side. Cut to 16 bits the two are equal.
        EXPECT_EQ(static_cast<std::uint16_t>(reader->getItem(i)->getId()), static_cast<std::uint16_t>(c.id));
        EXPECT_EQ(reader->getItem(i)->getText(), c.text);
        // Position and size are compared with the script's numbers as they stand, without scaling.
        const ui::Rectangle bounds = dialog->getContainer()->getItemBounds(i);
        EXPECT_EQ((std::vector<int>{bounds.x, bounds.y, bounds.width, bounds.height}),
                  (std::vector<int>{c.x, c.y, c.cx, c.cy}));
        // The name and path items are left out for the dialog; their template text was compared
        // through the reader above.
        if (!c.text.empty() && i != DlgDataFile::ITEM_NAME && i != DlgDataFile::ITEM_PATH) {
            EXPECT_EQ(dialog->getText(i), c.text);
        }
    }
}

} // namespace
} // namespace olv::workspace::testing
