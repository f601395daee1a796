// The PNG readers and renderer on files built here: the records, the chunk walk of both
// readers, row filters, Adam7 passes and the pixels of every colour type.
#include "PngTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::binformats {
namespace {

using namespace pngtest;

// Fixture that the aliased suites share: each alias gives its tests a suite name of their own
// while they keep this SetUp. PngFilters and PngPasses use plain TEST because they call free
// functions that work on bytes and numbers.
class PngTest : public ::testing::Test {
protected:
    // Runs before each test, so the three registrations must stand being repeated in one process.
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerPngClasses();
    }
};

// Reads the tree's top level in order. The cast is unchecked, so the root must be a VectorObject;
// in a view the first name is the file header and the chunks follow from index 1.
std::vector<std::string> childNames(const Object& root)
{
    std::vector<std::string> names;
    for (const auto& child : static_cast<const VectorObject&>(root))
        names.push_back(child->toString().str());
    return names;
}

// Gives each property as its "name = value" text, in record order. The view must be an
// ObjectProperties, which the cast does not check, so a block of leftover bytes must not be passed
// here.
std::vector<std::string> fieldsOf(Object* view)
{
    std::vector<std::string> fields;
    // The named Ref keeps the property list alive for the whole loop; the strings copied out of it
    // outlive it.
    const Ref<VectorObject> properties = static_cast<ObjectProperties*>(view)->getProperties();
    for (const auto& p : *properties)
        fields.push_back(p->toString().str());
    return fields;
}

// A 1x1 RGB image with the ancillary chunks the view shows.
Bytes rgbPixelFile()
{
    // Eight 4-byte values make 32 bytes of data, the length the view test expects to read back for
    // cHRM.
    const Bytes chrm = [] {
        Bytes d;
        for (std::uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
            append(d, be32(v));
        return d;
    }();
    // The image data is one row: filter type 0, then the three samples of the single pixel.
    return simplePng(ihdr(1, 1, 8, 2), {0, 10, 20, 30},
                     {chunk("cHRM", chrm), chunk("gAMA", be32(45455)), chunk("sRGB", {0})});
}

using PngRecordsTest = PngTest;

TEST_F(PngRecordsTest, DeclaredOnceInTheirOrder)
{
    // Registering twice in a row must leave one set of declarations; a second set would show up as
    // repeated names in the exact list compared below.
    registerPngRecords();
    registerPngRecords();
    Namespace* ns = Namespace::getNamespace("Png");
    ASSERT_NE(ns, nullptr);
    std::vector<std::string> names;
    for (const auto& type : ns->getTypes())
        names.push_back(type->getName().str());
    EXPECT_EQ(names, (std::vector<std::string>{"FileHeader", "Chunk", "ImageHeader", "Palette",
                                               "ImageTrailer", "Transparency", "Chroma", "Gamma", "ImageData",
                                               "SignificantBits", "StandardRGBColorSpace", "UnknownChunk"}));
    EXPECT_EQ(ns->getEnumCount(), 4);
    // Starts at a value neither enum lookup expects, so a lookup that left it untouched could not
    // pass for a match.
    std::int64_t v = -1;
    ASSERT_TRUE(ns->getEnum("ColorType")->findValue("TRUE_COLOR_WITH_ALPHA", v));
    EXPECT_EQ(v, 6);
    ASSERT_TRUE(ns->getEnum("InterlaceMethod")->findValue("ADAM7", v));
    EXPECT_EQ(v, 1);
}

using PngView = PngTest;

TEST_F(PngView, ChunksAreNamedByTypeWithTheirRecordsFields)
{
    const Bytes file = rgbPixelFile();
    Ref<Object> root = parseWith<ViewerPng>(file);
    ASSERT_TRUE(root);
    EXPECT_EQ(childNames(*root),
              (std::vector<std::string>{"FileHeader", "IHDR", "cHRM", "gAMA", "sRGB", "IDAT", "IEND"}));
    auto& tree = static_cast<ObjectByteArray&>(*root);
    EXPECT_EQ(static_cast<ObjectProperties*>(tree.get(0))->getType()->getName(), "FileHeader");
    // Fields count from the chunk's length at 0 and its type at 1, so the record's own fields
    // begin at 2. In IHDR width is 2, height 3 and bit depth 4, which puts the colour type at 5
    // and the interlace method at 8.
    EXPECT_EQ(fieldsOf(tree.get(1))[0], "length = 0x0000000d (13)");
    EXPECT_EQ(fieldsOf(tree.get(1))[5], "color_type = 0x02 TRUE_COLOR");
    EXPECT_EQ(fieldsOf(tree.get(1))[8], "interlace_method = 0x00 NONE");
    // cHRM is not among the chunks with records of their own.
    const std::vector<std::string> chrm = fieldsOf(tree.get(2));
    ASSERT_EQ(chrm.size(), 4u);
    EXPECT_EQ(chrm[0], "length = 0x00000020 (32)");
    // Only the start of these fields is compared: the view must have them in this order, but the
    // text of their values is not pinned here.
    EXPECT_EQ(chrm[1].substr(0, 7), "type = ");
    EXPECT_EQ(chrm[2].substr(0, 4), "data");
    EXPECT_EQ(chrm[3].substr(0, 6), "crc = ");
    EXPECT_EQ(fieldsOf(tree.get(3))[2], "gamma = 0x0000b18f (45455)");
    EXPECT_EQ(fieldsOf(tree.get(4))[2], "rendering_intent = 0x00 (0)");
}

TEST_F(PngView, TheSignatureAloneGivesAnEmptyModel)
{
    const Bytes file = pngFile({});
    Ref<Object> view = parseWith<ViewerPng>(file);
    ASSERT_TRUE(view);
    EXPECT_EQ(childNames(*view), std::vector<std::string>{"FileHeader"});
    Ref<ObjectPng> png = parsePng(file);
    ASSERT_TRUE(png);
    // A chunk that never came leaves an empty range that tests false, not an error, so callers
    // have to check before they read the header.
    EXPECT_FALSE(png->getImageHeader());
    EXPECT_TRUE(png->getImageData().empty());
    EXPECT_EQ(png->size(), 0);

    // Nothing at all, a signature cut after four bytes, and eight bytes that are not the
    // signature: both readers must return null for each, where the bare signature above still
    // gives an object.
    for (const Bytes& foreign :
         {Bytes{}, Bytes{0x89, 'P', 'N', 'G'}, Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}}) {
        EXPECT_FALSE(parseWith<ViewerPng>(foreign));
        EXPECT_FALSE(parsePng(foreign));
    }
}

// One input for both readers. The children are the view's full top level, starting with the file
// header, and the model's expected content is worked out from the last of them.
struct WalkCase {
    const char* name;
    Bytes tail; // after the signature
    std::vector<std::string> children;
};

// Each chunk moves the walk by 12 + its length; what cannot be a chunk ends it in a block.
std::vector<WalkCase> walkCases()
{
    const Bytes iend = chunk("IEND", {});
    // The largest 32-bit length. Adding the 12 bytes of framing in 32 bits would wrap to 11, which
    // seems to fit the 12 bytes present, so the bounds check must not wrap.
    Bytes hugeLength = be32(0xFFFFFFFF);
    hugeLength.insert(hugeLength.end(), {'t', 'E', 'X', 't', 1, 2, 3, 4});
    // Claims 100 bytes of data where 6 follow, and makes 14 bytes in all. With the 12 of IEND
    // behind it the leftover block is 26 bytes at 0x8: the walk does not search on for a later
    // chunk.
    Bytes pastEnd = be32(100);
    pastEnd.insert(pastEnd.end(), {'t', 'E', 'X', 't', 1, 2, 3, 4, 5, 6});
    Bytes badCrc = chunk("IDAT", {1, 2, 3}, 1);
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            append(out, p);
        return out;
    };
    // Offsets follow from the sizes: 8 bytes of signature and 12 of an empty IEND put whatever
    // comes next at 0x14. The odd type is written as two literals because a hex escape takes every
    // hex digit after it, so the b would otherwise join \xff.
    return {
        {"ShortIhdrStepsByItsLength", join({chunk("IHDR", {1, 2, 3}), iend}), {"FileHeader", "IHDR", "IEND"}},
        {"LongGammaStepsByItsLength",
         join({chunk("gAMA", Bytes(9, 7)), iend}),
         {"FileHeader", "gAMA", "IEND"}},
        {"ChunksAfterIend", join({iend, chunk("zzZz", {5})}), {"FileHeader", "IEND", "zzZz"}},
        {"BytesAfterIend", join({iend, {1, 2, 3}}), {"FileHeader", "IEND", "3 bytes at 0x14"}},
        {"LengthOverTwoToThe31", join({iend, hugeLength}), {"FileHeader", "IEND", "12 bytes at 0x14"}},
        {"LengthPastTheEnd", join({pastEnd, iend}), {"FileHeader", "26 bytes at 0x8"}},
        {"CrcErrorsAreMarked", join({badCrc, iend}), {"FileHeader", "IDAT (CRC error)", "IEND"}},
        {"OddTypeBytesShowAsQuestionMarks",
         chunk("a\x01\xff"
               "b",
               {}),
         {"FileHeader", "a??b"}},
    };
}

class PngWalk : public PngTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(PngWalk, ViewAndModelStepTheSameWay)
{
    Bytes file = pngFile({});
    append(file, GetParam().tail);
    Ref<Object> view = parseWith<ViewerPng>(file);
    ASSERT_TRUE(view);
    EXPECT_EQ(childNames(*view), GetParam().children);
    // The model holds no views, only the block of what the walk could not step over.
    Ref<ObjectPng> png = parsePng(file);
    ASSERT_TRUE(png);
    const std::string& last = GetParam().children.back();
    // A block ends the walk, so it can only be the last child; looking at that one name is enough
    // to know whether the model must hold one object or none.
    const bool block = last.find("bytes at") != std::string::npos;
    ASSERT_EQ(png->size(), block ? 1 : 0);
    if (block) {
        EXPECT_EQ(png->get(0)->toString(), last);
    }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(PngChunks, PngWalk, ::testing::ValuesIn(walkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PngView, ShortFixedChunksShowAsUnknownChunks)
{
    Ref<Object> view = parseWith<ViewerPng>(pngFile({chunk("IHDR", {1, 2, 3}), chunk("IEND", {})}));
    auto* ihdrView = static_cast<ObjectProperties*>(static_cast<ObjectByteArray&>(*view).get(1));
    // Three bytes cannot fill the IHDR record, so the chunk falls back to the general one with
    // length, type, data and crc. Its name in the tree stays IHDR, as the walk cases show.
    EXPECT_EQ(ihdrView->getType()->getName(), "UnknownChunk");
    EXPECT_EQ(fieldsOf(ihdrView).size(), 4u);
}

using PngModel = PngTest;

TEST_F(PngModel, KeepsTheLastOfEachChunkAndEveryIdatInOrder)
{
    const Bytes plte1 = chunk("PLTE", {1, 1, 1});
    const Bytes plte2 = chunk("PLTE", {2, 2, 2, 3, 3, 3});
    const Bytes idat1 = chunk("IDAT", {1});
    const Bytes idat2 = chunk("IDAT", {2, 2});
    const Bytes idat3 = chunk("IDAT", {3, 3, 3});
    const Bytes file = pngFile({ihdr(1, 1, 8, 3), plte1, plte2, chunk("gAMA", be32(1)), chunk("tRNS", {0}),
                                idat1, idat2, idat3, chunk("IEND", {})});
    Ref<ObjectPng> png = parsePng(file);
    ASSERT_TRUE(png);
    const std::uint8_t* base = png->getData();
    // A chunk's pointer is the start of the whole chunk, its length field, while length() counts
    // the data alone. IHDR therefore sits at 8, right after the signature.
    EXPECT_EQ(png->getImageHeader().pointer(), base + 8);
    EXPECT_EQ(png->getPalette().length(), 6u);
    // IHDR takes 12 + 13 = 25 bytes and the first palette 12 + 3 = 15, so this is the second
    // palette: the later one replaces the earlier.
    EXPECT_EQ(png->getPalette().pointer(), base + 8 + 25 + 15);
    EXPECT_EQ(png->getGamma().length(), 4u);
    EXPECT_FALSE(png->getStandardRGB());
    ASSERT_EQ(png->getImageData().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(png->getImageData()[i].length(), i + 1);
    EXPECT_LT(png->getImageData()[0].pointer(), png->getImageData()[1].pointer());
    EXPECT_EQ(png->getTransparency().length(), 1u);
    EXPECT_EQ(png->getImageTrailer().pointer(), base + file.size() - 12);
    EXPECT_EQ(png->toString(), "test.png");
}

TEST(PngFilters, PaethPicksTheNearestWithTiesToTheLeftThenAbove)
{
    struct Case {
        int a, b, c, expected;
    };
    // The estimate is a + b - c and the nearest of the three wins. For 4, 13, 10 it is 7, at
    // distances 3, 6 and 3, so the tie goes to the left. For 13, 4, 10 above and corner tie at 3
    // and above wins. For 50, 60, 200 it is -90, which must stay signed: wrapped to 166 it would
    // pick 200.
    for (const Case& t : {Case{7, 7, 7, 7},
                          {4, 13, 10, 4},
                          {13, 4, 10, 4},
                          {2, 4, 0, 4},
                          {12, 6, 10, 6},
                          {3, 9, 3, 9},
                          {50, 60, 200, 50},
                          {255, 0, 255, 0}}) {
        SCOPED_TRACE(testing::Message() << t.a << " " << t.b << " " << t.c);
        EXPECT_EQ(paethPredictor(t.a, t.b, t.c), t.expected);
    }
}

TEST(PngFilters, EachFilterUndoesItsOwnEncoding)
{
    // Bytes 3 apart (an RGB row) over a row above; encoded here by the definition of each filter.
    const Bytes above = {10, 200, 30, 40, 250, 60, 70, 80, 90};
    const Bytes row = {1, 255, 3, 100, 5, 6, 0, 8, 250};
    const int bpp = 3;
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(type);
        Bytes encoded(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Bytes of the first pixel have no left neighbour and count it, and the one above it,
            // as 0.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = above[i];
            const int c = i >= bpp ? above[i - bpp] : 0;
            // The sum for the average must not wrap at 8 bits. At index 4 it is 255 + 250 = 505,
            // giving 252, and 5 - 252 is stored as 9.
            const int predicted[] = {0, a, b, (a + b) / 2, paethPredictor(a, b, c)};
            encoded[i] = static_cast<std::uint8_t>(row[i] - predicted[type]);
        }
        // Decodes in place from left to right: the left neighbour each byte needs is one already
        // restored in the same buffer.
        unfilterPngRow(type, encoded.data(), above.data(), encoded.size(), bpp);
        EXPECT_EQ(encoded, row);
    }
    Bytes any = row;
    // Filter types end at 4; a higher one must throw, not leave the row as it was.
    EXPECT_THROW(unfilterPngRow(5, any.data(), above.data(), any.size(), bpp), EFormat);
}

TEST(PngPasses, SizesOfSmallImages)
{
    // Passes count from 0 here. Pass 1 starts at column 4 and pass 2 at row 4, so a 3 x 3 image
    // has no columns in the one and no rows in the other; the other dimension keeps its own count,
    // and either zero means the pass is empty.
    const PngPassSize five[7] = {{1, 1}, {1, 1}, {2, 1}, {1, 2}, {3, 1}, {2, 3}, {5, 2}};
    const PngPassSize three[7] = {{1, 1}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {1, 2}, {3, 1}};
    for (int pass = 0; pass < 7; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(adam7PassSize(pass, 5, 5).columns, five[pass].columns);
        EXPECT_EQ(adam7PassSize(pass, 5, 5).rows, five[pass].rows);
        EXPECT_EQ(adam7PassSize(pass, 3, 3).columns, three[pass].columns);
        EXPECT_EQ(adam7PassSize(pass, 3, 3).rows, three[pass].rows);
    }
    // Bits are rounded up to whole bytes, without the filter byte: 3 pixels of 4 bits are 12 bits,
    // so 2 bytes.
    EXPECT_EQ(pngRowBytes(3, 8), 3u);
    EXPECT_EQ(pngRowBytes(3, 4), 2u);
    EXPECT_EQ(pngRowBytes(9, 1), 2u);
    EXPECT_EQ(pngRowBytes(1, 64), 8u);
}

// An image consumer that writes down what it is told.
class RecordingConsumer : public Extends<RecordingConsumer, Object, ui::ImageConsumer> {
public:
    static constexpr const char* s_className = "RecordingConsumer";
    // Each callback adds one line, so a test compares both what was sent and in which order. The
    // two setPixels overloads are told apart as bytes, for palette indexes, and words, for ARGB;
    // the pixel values themselves are not recorded.
    void setDimensions(int w, int h) override { calls.push_back(String::format("size %d %d", w, h).str()); }
    void setColorModel(ui::ColorModel* model) override
    {
        calls.push_back(model->getClass()->getClassName().str());
    }
    void setHints(int hints) override { calls.push_back("hints " + std::to_string(hints)); }
    void setPixels(int x, int y, int w, int h, ui::ColorModel*, const std::uint8_t*, int, int) override
    {
        calls.push_back(String::format("bytes %d %d %d %d", x, y, w, h).str());
    }
    void setPixels(int x, int y, int w, int h, ui::ColorModel*, const std::uint32_t*, int, int) override
    {
        calls.push_back(String::format("words %d %d %d %d", x, y, w, h).str());
    }
    void imageComplete(int status) override { calls.push_back("complete " + std::to_string(status)); }
    std::vector<std::string> calls;
};

std::vector<std::string> recordProduction(const Bytes& file)
{
    Ref<ObjectPng> png = parsePng(file);
    auto renderer = make<PngRenderer>();
    // The renderer must have its picture before production starts; the finished list can be read
    // as soon as startProduction returns.
    renderer->setup(png.get());
    auto consumer = make<RecordingConsumer>();
    renderer->startProduction(consumer.get());
    return consumer->calls;
}

using PngRender = PngTest;

TEST_F(PngRender, RowsGoOverWholeAndInterlacedPixelsOneByOne)
{
    const Bytes plte = chunk("PLTE", {0, 0, 0, 255, 255, 255});
    EXPECT_EQ(recordProduction(simplePng(ihdr(2, 2, 1, 3), {0, 0x40, 0, 0x80}, {plte})),
              (std::vector<std::string>{"size 2 2", "IndexColorModel", "hints 14", "bytes 0 0 2 1",
                                        "bytes 0 1 2 1", "complete 0"}));
    // Passes 1, 6 and 7 of a 2 x 2 image, each row filtered on its own.
    EXPECT_EQ(recordProduction(simplePng(ihdr(2, 2, 8, 6, 1),
                                         Bytes{0, 1, 2, 3, 4, 0, 5, 6, 7, 8, 0, 1, 1, 1, 1, 1, 1, 1, 1})),
              (std::vector<std::string>{"size 2 2", "DirectColorModel", "hints 6", "words 0 0 1 1",
                                        "words 1 0 1 1", "words 0 1 1 1", "words 1 1 1 1", "complete 0"}));
    // A header without image data ends in the error status alone: no size or colour model is
    // announced first.
    EXPECT_EQ(recordProduction(pngFile({ihdr(1, 1, 8, 2)})), std::vector<std::string>{"complete 1"});
}

TEST_F(PngRender, OneRgbPixelWithSubKeepsItsBytes)
{
    // The first pixel has nothing to its left, so Sub adds 0 and 10, 20, 30 come out as 0A, 14,
    // 1E.
    EXPECT_EQ(renderPixels(simplePng(ihdr(1, 1, 8, 2), {1, 10, 20, 30})),
              std::vector<std::uint32_t>{0xFF0A141E});
}

TEST_F(PngRender, SubOfFourBitPixelsWorksOnWholeBytes)
{
    // Indexes 1, 2, 3 pack into 0x12 0x30; Sub works a byte at a time: 0x30 - 0x12 = 0x1E.
    const Bytes plte = chunk("PLTE", {0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30});
    // Decoding gives back 0x30: its high half is index 3 and its low half is padding beyond the
    // width of 3.
    EXPECT_EQ(renderPixels(simplePng(ihdr(3, 1, 4, 3), {1, 0x12, 0x1E}, {plte})),
              (std::vector<std::uint32_t>{0xFF0A0A0A, 0xFF141414, 0xFF1E1E1E}));
}

TEST_F(PngRender, ImageDataSplitOverChunksDecodesAsOne)
{
    // The rows use filters 0, 2 and 4, so each needs the one before: 4, 5, 6 over 1, 2, 3 gives 5,
    // 7, 9, and the last row then becomes 12, 15, 18.
    const Bytes rows = {0, 1, 2, 3, 2, 4, 5, 6, 4, 7, 8, 9};
    const Bytes z = zlibOf(rows);
    const Bytes one = simplePng(ihdr(1, 3, 8, 2), rows);
    // The cuts after 3 and 5 bytes fall inside the zlib stream, so no chunk can be inflated by
    // itself.
    const Bytes three = pngFile({ihdr(1, 3, 8, 2), chunk("IDAT", Bytes(z.begin(), z.begin() + 3)),
                                 chunk("IDAT", Bytes(z.begin() + 3, z.begin() + 5)),
                                 chunk("IDAT", Bytes(z.begin() + 5, z.end())), chunk("IEND", {})});
    EXPECT_EQ(renderPixels(three), renderPixels(one));
}

// Samples of every colour type: 16-bit values round to the nearest 8-bit step, smaller ones
// spread over 0..255, and tRNS makes its colour key clear.
TEST_F(PngRender, SamplesOfEachColourTypeBecomeArgb)
{
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::uint32_t> pixels;
    };
    // 0x1B holds the 2-bit samples 0 to 3, which spread to 00, 55, AA and FF. In 16 bits 0x0080 is
    // just under half a step and gives 0, 0x0081 just over and gives 1. The grey key 0xFFF5
    // matches sample 5 because only the low 4 bits count at that depth. The RGB key is compared at
    // full 16 bits: 0x0507 differs from 0x0506 though both end as 05. Palette entries beyond the
    // end of tRNS stay opaque.
    const Case cases[] = {
        {"Grey2", simplePng(ihdr(4, 1, 2, 0), {0, 0x1B}), {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"Grey16",
         simplePng(ihdr(3, 1, 16, 0), {0, 0x00, 0x80, 0x00, 0x81, 0xFF, 0xFF}),
         {0xFF000000, 0xFF010101, 0xFFFFFFFF}},
        {"GreyKey",
         simplePng(ihdr(2, 1, 4, 0), {0, 0x5A}, {chunk("tRNS", {0xFF, 0xF5})}),
         {0x00555555, 0xFFAAAAAA}},
        {"RgbKey16",
         simplePng(ihdr(2, 1, 16, 2), {0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 7},
                   {chunk("tRNS", {1, 2, 3, 4, 5, 6})}),
         {0x00010305, 0xFF010305}},
        {"GreyAlpha", simplePng(ihdr(1, 1, 8, 4), {0, 9, 128}), {0x80090909}},
        {"PaletteAlpha",
         simplePng(ihdr(3, 1, 8, 3), {0, 0, 1, 2},
                   {chunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}), chunk("tRNS", {0, 77})}),
         {0x00010203, 0x4D040506, 0xFF070809}},
        {"TransparencyWithBadCrcIsDropped",
         simplePng(ihdr(1, 1, 8, 3), {0, 0}, {chunk("PLTE", {1, 2, 3}), chunk("tRNS", {0}, 1)}),
         {0xFF010203}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(renderPixels(c.file), c.pixels);
    }
}

// Every colour type and depth, interlaced or not, gives the same pixels; sub-byte pixels of
// the passes are placed one at a time.
TEST_F(PngRender, InterlacedImagesMatchTheirPlainForm)
{
    // A fixed seed, so that a failure comes back with the same bytes.
    std::mt19937 rng(7);
    const int types[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                            {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const auto& [type, depth] : types) {
        // 9 x 10 has pixels in all seven passes; 3 x 3 and 1 x 5 leave some empty, and those must
        // take no bytes from the stream, not even a filter byte.
        for (const auto& [width, height] : {std::pair{9, 10}, {3, 3}, {1, 5}}) {
            SCOPED_TRACE(testing::Message()
                         << "type " << type << " depth " << depth << " " << width << "x" << height);
            const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
            const std::size_t rowBytes = pngRowBytes(std::uint64_t(width), channels * depth);
            Bytes packed(rowBytes * height);
            // The unused bits at the end of a row are random too, so a renderer that let padding
            // reach a pixel would be likely to fail.
            for (auto& b : packed)
                b = static_cast<std::uint8_t>(rng());
            Bytes rows;
            for (int y = 0; y < height; ++y) {
                rows.push_back(0);
                rows.insert(rows.end(), packed.begin() + y * rowBytes, packed.begin() + (y + 1) * rowBytes);
            }
            std::vector<Bytes> extra;
            if (type == 3) {
                // A full palette of 2^depth entries, 6 bytes at depth 1 and 768 at depth 8, so
                // every random index has a colour and an alpha.
                Bytes palette(3u << depth), alpha(1u << depth);
                for (auto* part : {&palette, &alpha})
                    for (auto& b : *part)
                        b = static_cast<std::uint8_t>(rng());
                extra = {chunk("PLTE", palette), chunk("tRNS", alpha)};
            }
            const Bytes plain = simplePng(ihdr(width, height, depth, type), rows, extra);
            const Bytes interlaced = simplePng(ihdr(width, height, depth, type, 1),
                                               interlace(packed, width, height, channels * depth), extra);
            EXPECT_EQ(renderPixels(interlaced), renderPixels(plain));
        }
    }
}

} // namespace
} // namespace olv::binformats
