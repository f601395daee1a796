#include "platform/runtime/Streams.h"
#include "platform/ui/BinaryFileViewer.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QTest>

namespace olv::ui {
namespace {

// The dump's rows read as those of xxd over the same bytes (offset, hex, characters), apart
// from the spacing of the groups.
TEST(BinaryFileViewer, RowsMatchAHexDumpOfTheFile)
{
    testing::app();
    olv::testing::TempDir dir;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 40; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
    dir.writeBytes("data.bin", bytes);
    auto viewer = ref_cast<BinaryFileViewer>(createComponent("BinaryFileViewer"));
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(viewer->load(dir.path("data.bin")));
    EXPECT_EQ(viewer->getRowCount(), 3);

    const auto xxd = olv::testing::runPeer({"xxd", "-g", "0", "-c", "16", dir.path("data.bin").str()});
    std::vector<std::string> lines;
    std::string line;
    for (char c : xxd.out)
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    ASSERT_EQ(lines.size(), 3u);
    for (int row = 0; row < 3; ++row) {
        std::string ours = viewer->getRowText(row).str();
        std::string theirs = lines[static_cast<std::size_t>(row)];
        std::erase(ours, ' ');
        std::erase(theirs, ' ');
        theirs.erase(8, 1); // xxd's colon after the offset
        EXPECT_EQ(ours, theirs) << row;
    }
    viewer->setDisplaySetting(4);
    EXPECT_EQ(viewer->getRowText(0).substring(0, 19), "00000000  00070e15 ");
    EXPECT_EQ(viewer->getRowText(3), "");
    EXPECT_FALSE(viewer->load(dir.path("missing")));
}

TEST(BinaryFileViewer, LoadsFromAStreamAndShowsAnEmptyOne)
{
    testing::app();
    auto viewer = make<BinaryFileViewer>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>{});
    ASSERT_TRUE(viewer->load(in.get()));
    EXPECT_EQ(viewer->getRowCount(), 0);
    EXPECT_EQ(viewer->getRowText(0).substring(0, 10), "00000000  ");
    EXPECT_FALSE(viewer->load(static_cast<InputStream*>(nullptr)));
}

} // namespace
} // namespace olv::ui
