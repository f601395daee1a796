// Damaged and hostile bitmaps: headers, tables and rows that do not fit the bytes read as a
// plain block, and bitmaps a GIF cannot hold write nothing and leave the old file as it was.
#include "BmpTestFiles.h"

#include "resources/ResourceSaving.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace olv::resources {
namespace {

using namespace testing;
using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// Feeds damaged bitmaps to the parser and to the GIF writer, which answer differently. The parser
// must still return a tree, with the bytes it cannot place in one unnamed block, while the writer
// must throw an IOException and leave the target alone. The first two tests damage one chosen
// field or length at a time and check the exact answer. The last sweeps truncations and byte
// changes and has no expectations of its own: it fails when something other than an IOException
// escapes or the process crashes.
class BmpHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        registerBmpClasses();
    }
};

TEST_F(BmpHostile, WhatIsNoBitmapOrDoesNotFitIsOneBlock)
{
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> shape;
    };
    Bytes hugeHeader = fileOf({8, 2, 2});
    // Bytes 14 to 17 of the file are biSize, the first field after the file header.
    hugeHeader[14] = hugeHeader[15] = hugeHeader[16] = hugeHeader[17] = 0xFF;
    Bytes hugeTable = fileOf({8, 2, 2});
    // biClrUsed is at offset 32 of the info header. The headers still fit here, so they keep their
    // nodes, and the 1024 table bytes and 8 row bytes become one block of 1032.
    hugeTable[14 + 32] = hugeTable[14 + 33] = hugeTable[14 + 34] = hugeTable[14 + 35] = 0xFF;
    Bytes noPixels = fileOf({24, 1, 1});
    const Bytes whole = fileOf({8, 2, 2});
    // 54 is 14 + 40, so the file ends right after its headers and there is no block for pixels.
    noPixels.resize(54);
    const Case cases[] = {
        {"not BM", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 2}, {":8"}},
        {"empty", Bytes{}, {}},
        {"header cut", Bytes(whole.begin(), whole.begin() + 30), {":30"}},
        {"biSize 0xFFFFFFFF", hugeHeader, {":" + std::to_string(hugeHeader.size())}},
        {"biClrUsed 0xFFFFFFFF", hugeTable, {"File Header", "File Header", ":1032"}},
        {"1x1 header over no pixels", noPixels, {"File Header", "File Header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(c.file), c.shape);
    }
}

TEST_F(BmpHostile, BitmapsAGifCannotHoldWriteNoFile)
{
    olv::testing::TempDir dir;
    const String path = dir.path("old.gif").str();
    dir.write("old.gif", "old");
    Bytes cut = makeDib({8, 8, 8});
    Bytes hugeTable = makeDib({8, 2, 2});
    std::fill(hugeTable.begin() + 32, hugeTable.begin() + 36, 0xFF);
    // An 8x8 bitmap has 40 + 1024 + 64 = 1128 bytes; with 1127 only the last pixel is missing.
    cut.resize(cut.size() - 1);
    struct Case {
        const char* name;
        Bytes dib;
        const char* why;
    };
    const Case cases[] = {
        {"24 bits", makeDib({24, 4, 4}), "24 bits per pixel"},
        {"run-length", makeDib({8, 4, 4, 0, 40, 1}), "compressed"},
        {"rows cut", cut, "rows do not fit"},
        {"table past the end", hugeTable, "colour table"},
        {"header longer than the bytes", Bytes{0xFF, 0xFF, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            saveBitmapAsGif(bitmapOf(c.dib).get(), path);
            ADD_FAILURE() << "written";
        } catch (const IOException& e) {
            // The message must name both the target file and the reason.
            EXPECT_THAT(e.getMessage().str(), HasSubstr(path.str()));
            EXPECT_THAT(e.getMessage().str(), HasSubstr(c.why));
        }
        EXPECT_EQ(readFileBytes(path), (Bytes{'o', 'l', 'd'}));
    }
    // A device that fills up fails the write, and stays the device it was.
    EXPECT_THROW(saveBitmapAsGif(bitmapOf(makeDib({8, 8, 8})).get(), "/dev/full"), IOException);
    // Replacing the path by a rename would leave a regular file here, which the character device
    // check would catch.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(BmpHostile, EveryTruncationAndByteChangeReadsWithoutFault)
{
    // The file has 14 + 124 + 1024 + 5 * 8 = 1202 bytes, and the loop reads each length from 0 to
    // the whole.
    const Bytes good = fileOf({8, 6, 5, 0, 124});
    for (std::size_t n = 0; n <= good.size(); ++n)
        parseBmp(Bytes(good.begin(), good.begin() + static_cast<long>(n)));
    olv::testing::TempDir dir;
    const Bytes dib(good.begin() + 14, good.end());
    // The headers end at 14 + 124 = 138, so 160 also reaches the first 22 bytes of the colour
    // table.
    for (std::size_t at = 0; at < 160; ++at)
        for (std::uint8_t v : {0x00, 0x7F, 0x80, 0xFF}) {
            Bytes changed = good;
            changed[at] = v;
            parseBmp(changed);
            // Changes below offset 14 touch only the file header, so those rounds save the
            // unchanged bitmap.
            Bytes bitmap(changed.begin() + 14, changed.end());
            try {
                saveBitmapAsGif(bitmapOf(bitmap).get(), dir.path("x.gif").str());
            } catch (const IOException&) {
            }
        }
}

} // namespace
} // namespace olv::resources
