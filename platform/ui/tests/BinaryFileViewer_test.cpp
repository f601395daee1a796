#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/BinaryFileViewer.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QTest>

#include <unistd.h>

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

// A file's stream is read page by page from where the stream stands; its rows, its bytes and
// what it saves are those of a copy, and a file cut short since shows its lost rows empty.
TEST(BinaryFileViewer, ReadsAFileStreamByPages)
{
    testing::app();
    olv::testing::TempDir dir;
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
    const String path = dir.writeBytes("big.bin", bytes);
    Ref<InputStream> in = globalFileSystem().openInputStream(path);
    std::uint8_t skipped[40];
    ASSERT_EQ(in->read(skipped, 40), 40);
    auto paged = make<BinaryFileViewer>();
    ASSERT_TRUE(paged->load(in.get()));
    auto copied = make<BinaryFileViewer>();
    copied->setBytes({bytes.begin() + 40, bytes.end()});
    ASSERT_EQ(paged->getRowCount(), copied->getRowCount());
    for (const int row : {0, 1, 4093, 4094, 4095, 4096, 4372, 4373})
        EXPECT_EQ(paged->getRowText(row), copied->getRowText(row)) << row;
    EXPECT_EQ(paged->getBytes(), copied->getBytes());
    ASSERT_TRUE(paged->save(dir.path("saved.bin")));
    EXPECT_EQ(readFileBytes(dir.path("saved.bin")), copied->getBytes());

    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    EXPECT_EQ(paged->getRowText(1000).substring(0, 10), "00003e80  ");
    EXPECT_EQ(paged->getRowText(1000).trim(), "00003e80");
    EXPECT_EQ(paged->getRowCount(), copied->getRowCount());
}

} // namespace
} // namespace olv::ui
