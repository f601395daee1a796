// BMP files read into their header tree, and bitmaps written as .bmp and .gif files: the colour
// table rule, longer info headers, repeated header pairs, rows of every depth top row first,
// and the failures that must leave an existing file as it was.
#include "BmpTestFiles.h"

#include "resources/ParserBmp.h"
#include "resources/ResourceModel.h"
#include "resources/ResourceSaving.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifImageDecoder.h"
#include "binformats/ParserGif.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectProps.h"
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
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds bitmaps whose every value is known, then checks both directions against that: files
// parsed into a tree, and bitmap resources saved as GIF or BMP. Parsed trees are compared as text,
// by shape for nodes and block lengths and by outline where field values matter. Saved GIFs are
// decoded again to palette indexes and compared with the formula that drew the pixels, and saved
// BMPs are compared byte for byte. SetUp registers the classes first, as the tests create parsers,
// decoders and bitmaps.
class Bmp : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerGifClasses();
        registerBmpClasses();
    }
};

TEST_F(Bmp, TreeHoldsTheHeadersTheColourTableAndThePixels)
{
    struct Case {
        const char* name;
        DibSpec spec;
        std::vector<std::string> shape;
    };
    // The lengths follow from the depth. With 16 colours used the table is 16 * 4 = 64 bytes, and
    // three rows of 4 bytes make 12. One bit at width 10 needs 2 * 4 = 8 table bytes and two rows
    // padded to 4 bytes each. A V5 header has 124 - 40 = 84 bytes beyond the plain one, and
    // biClrUsed 0 at 8 bits means a full table of 256 entries.
    const Case cases[] = {
        {"8 bits, 16 colours used", {8, 4, 3, 16}, {"File Header", "File Header", "  ColorTable:64", ":12"}},
        {"24 bits", {24, 4, 3}, {"File Header", "File Header", ":36"}},
        {"1 bit of width 10", {1, 10, 2}, {"File Header", "File Header", "  ColorTable:8", ":8"}},
        {"V5 header",
         {8, 2, 2, 0, 124},
         {"File Header", "File Header", "  Extra Header:84", "  ColorTable:1024", ":8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(fileOf(c.spec)), c.shape);
    }
    // 14 + 40 + 64 = 118; at 24 bits there is no table, which leaves 54.
    EXPECT_EQ(pixelOffsetFor({8, 4, 3, 16}), 118u);
    EXPECT_EQ(pixelOffsetFor({24, 4, 3}), 54u);
    const std::vector<std::string> fields = outline(fileOf({8, 4, 3, 16}));
    EXPECT_THAT(fields,
                ::testing::IsSupersetOf(
                    {"  bfType=0x4d42 (19778)", "  bfOffBits=0x00000076 (118)", "  biSize=0x00000028 (40)",
                     "  biWidth=0x00000004 (4)", "  biHeight=0x00000003 (3)", "  biBitCount=0x0008 (8)",
                     "  biCompression=0x00000000 BI_RGB", "  biClrUsed=0x00000010 (16)"}));
}

TEST_F(Bmp, BytesStartingWithBmAfterATableAreAnotherPair)
{
    const Bytes inner = fileOf({4, 2, 2});
    DibSpec outer{8, 2, 2, 2};
    Bytes file = bmpFile(makeDib(outer), pixelOffsetFor(outer));
    // Cuts off the outer rows, so the inner file's "BM" stands at 14 + 40 + 2 * 4 = 62, exactly
    // where the outer pixels would begin.
    file.resize(pixelOffsetFor(outer));
    file.insert(file.end(), inner.begin(), inner.end());
    EXPECT_EQ(shape(file), (std::vector<std::string>{"File Header", "File Header", "  ColorTable:8",
                                                     "File Header", "File Header", "  ColorTable:64", ":8"}));
}

// The GIF's indexes, top row first, through this program's own reader.
Bytes gifIndexes(const String& path, int* width = nullptr)
{
    auto parser = make<binformats::ParserGif>();
    auto source = make<MemoryInputStream>(readFileBytes(path));
    parser->setSource(source.get());
    Ref<binformats::ObjectGif> gif = ref_cast<binformats::ObjectGif>(parser->parse("x.gif"));
    auto decoder = make<binformats::GifImageDecoder>();
    // The decoder takes its size and data from the parsed GIF, so this comes before the width and
    // the indexes are read.
    decoder->configure(gif.get());
    if (width)
        *width = decoder->getWidth();
    return decoder->decodeIndexes();
}

TEST_F(Bmp, BitmapsOfEveryIndexedDepthBecomeGifsTopRowFirst)
{
    olv::testing::TempDir dir;
    // The height of -4 stores the top row first and the others the bottom row first, yet each GIF
    // must come out top row first. In the 16-colour case pixel (4, 1) is 12 + 5 + 2 = 19, past the
    // end of its table, and must still come back as 19.
    for (const DibSpec& spec : {DibSpec{1, 10, 3}, DibSpec{4, 7, -4}, DibSpec{8, 5, 2, 16}, DibSpec{2, 9, 2},
                                DibSpec{8, 3, 3, 0, 108}}) {
        SCOPED_TRACE(std::to_string(spec.bits) + " bits, height " + std::to_string(spec.height));
        const String path = dir.path("out.gif").str();
        saveBitmapAsGif(bitmapOf(makeDib(spec)).get(), path);
        int width = 0;
        const Bytes indexes = gifIndexes(path, &width);
        ASSERT_EQ(width, spec.width);
        const int rows = spec.height < 0 ? -spec.height : spec.height;
        // One byte per pixel without row padding: 10 x 3 gives 30. The size is checked before the
        // loop below indexes into it.
        ASSERT_EQ(indexes.size(), static_cast<std::size_t>(spec.width * rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < spec.width; ++x)
                ASSERT_EQ(indexes[static_cast<std::size_t>(y * spec.width + x)], dibValue(x, y, spec.bits))
                    << x << "," << y;
    }
}

TEST_F(Bmp, SavedBmpFilesPointAtTheirPixels)
{
    olv::testing::TempDir dir;
    // A bitmap with a short colour table and one with none: the offsets written must be 118 and
    // 54. Counting a full table for the first would give 14 + 40 + 1024 = 1078.
    for (const DibSpec& spec : {DibSpec{8, 4, 3, 16}, DibSpec{24, 4, 3}}) {
        const String path = dir.path("saved.bmp").str();
        saveBitmapAsBmp(bitmapOf(makeDib(spec)).get(), path);
        const Bytes file = readFileBytes(path);
        EXPECT_EQ(file, fileOf(spec));
    }
}

} // namespace
} // namespace olv::resources
