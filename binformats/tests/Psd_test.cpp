// The .psd readers and renderer on files built here: the record tree with its section edge
// cases, the document and layer model, PackBits, and the pictures of every colour mode shown.
#include "PsdTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/PackBitsDecoder.h"
#include "binformats/ParserPsd.h"
#include "binformats/PsdRenderer.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"
#include "testing/ThrownMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace olv::binformats {
namespace {

using namespace psdtest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

// Fixture behind the PsdViewTest, PsdModelTest and PsdRenderTest aliases, which only give each
// group its own suite name in the report. SetUp runs before every one of those tests, so the three
// register functions must tolerate being called again in the same process.
class PsdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerPsdClasses();
    }
};

// Parses with ViewerPsd and returns the tree, or null when the bytes do not begin like a .psd; the
// refusal test relies on that null. The function's own references to parser and stream end on
// return, yet callers read record fields afterwards, so the tree has to keep the bytes itself.
Ref<ObjectByteArray> view(const Bytes& bytes)
{
    auto parser = make<ViewerPsd>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return ref_cast<ObjectByteArray>(parser->parse("x.psd"));
}

// The same path as view, but through ParserPsd, giving the document model that the renderer takes.
// Null means a foreign file, while a damaged .psd throws; tests therefore check the pointer before
// using it.
Ref<ObjectPsd> parse(const Bytes& bytes)
{
    auto parser = make<ParserPsd>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return ref_cast<ObjectPsd>(parser->parse("x.psd"));
}

// The tree as lines, children indented by two blanks: binary blocks as "name=length", record
// views by their name, every other node by its text.
void dumpNode(Object* node, int depth, Lines& lines)
{
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    // Binary blocks are handled first and end here, so a line shows only their name and length. An
    // unnamed block of three bytes becomes "=3".
    if (auto* block = dynamic_cast<ObjectBinaryVector*>(node)) {
        lines.push_back(indent + block->getName().str() + "=" + std::to_string(block->getLength()));
        return;
    }
    lines.push_back(indent + node->toString().str());
    if (auto* vector = dynamic_cast<ObjectVector*>(node))
        for (const auto& child : *vector)
            dumpNode(child.get(), depth + 1, lines);
}

// Leaves out the root's own text and starts its sections at depth 0, so section names stand
// unindented and can be searched for as whole lines. A null root gives an empty list.
Lines dump(const Bytes& bytes)
{
    const Ref<ObjectByteArray> root = view(bytes);
    Lines lines;
    if (root)
        for (const auto& child : *root)
            dumpNode(child.get(), 0, lines);
    return lines;
}

// The field lines of a record view.
Lines fieldsOf(Object* node)
{
    Lines fields;
    // A node that is not a record view yields no lines instead of failing.
    auto* view = dynamic_cast<ObjectProperties*>(node);
    if (!view)
        return fields;
    // The reference keeps the property list alive for the loop. Only one level of nesting is
    // followed, so the fields of a resource appear indented by two blanks under the resource
    // itself.
    const Ref<VectorObject> properties = view->getProperties();
    for (const auto& p : *properties) {
        fields.push_back(p->toString().str());
        if (auto* inner = dynamic_cast<ObjectVector*>(p.get()))
            for (const auto& q : *inner)
                fields.push_back("  " + q->toString().str());
    }
    return fields;
}

// Puts the row in the high nibble and the column in the low one, so a sample tells where it came
// from: with base 0x10, x 2 and y 1 give 0x10 + 0x10 + 2 = 0x22. This holds while the width stays
// within 16.
Plane ramp(int width, int rows, int base)
{
    return plane(width, rows, [&](int x, int y) { return base + 16 * y + x; });
}

// A 3 x 2 RGB file without resources or layers.
Bytes rgb3x2(const Bytes& imageData)
{
    // The header arguments are channels, rows, columns, so the width comes last. Depth and colour
    // mode follow when given; left out, as here, they mean 8 bits and RGB.
    return psdFile(header(3, 2, 3), {}, {}, {}, imageData);
}

// The three planes cover 0x10 to 0x22, 0x50 to 0x62 and 0x90 to 0xA2. The ranges do not meet, so a
// swapped or shifted channel changes the expected pixel.
std::vector<Plane> rgbPlanes()
{
    return {ramp(3, 2, 0x10), ramp(3, 2, 0x50), ramp(3, 2, 0x90)};
}

using PsdViewTest = PsdTest;

// Compares the last section for each kind of compression. Raw gives one block per channel of 3 x 2
// = 6 bytes. RLE puts the row counts of all channels first, two 16-bit counts or 4 bytes each, and
// then 8 bytes per channel, as each row is a control byte plus three literals. Zip data is one
// block, since the channels share a stream.
TEST_F(PsdViewTest, CompositeBlocksFollowTheCompression)
{
    // The bytes after the compression word are not a complete zlib stream. The tree only measures
    // the block and does not inflate it, so five arbitrary bytes do.
    const Bytes zip = [] {
        Bytes d;
        be16(d, 2);
        append(d, {0x78, 0x9C, 1, 2, 3});
        return d;
    }();
    struct Case {
        const char* what;
        Bytes file;
        Lines imageData;
    };
    const Case cases[] = {
        {"raw",
         rgb3x2(rawData(rgbPlanes())),
         {"ImageData", "  compression = 0x0000 raw", "  Pixels 0=6", "  Pixels 1=6", "  Pixels 2=6"}},
        {"rle",
         rgb3x2(rleData(rgbPlanes())),
         {"ImageData", "  compression = 0x0001 rle", "  0=4", "  1=4", "  2=4", "  Pixels 0=8",
          "  Pixels 1=8", "  Pixels 2=8"}},
        {"zip", rgb3x2(zip), {"ImageData", "  compression = 0x0002 zip_no_prediction", "  Pixels=5"}},
        {"trailing bytes",
         [] {
             // Bytes left over after the last channel are kept as an unnamed block, which dumpNode
             // prints as "=3".
             Bytes f = rgb3x2(rawData(rgbPlanes()));
             append(f, {1, 2, 3});
             return f;
         }(),
         {"ImageData", "  compression = 0x0000 raw", "  Pixels 0=6", "  Pixels 1=6", "  Pixels 2=6", "=3"}},
    };
    for (const Case& c : cases) {
        const Lines lines = dump(c.file);
        // Guards the iterator arithmetic below, which steps six lines into the list.
        ASSERT_GE(lines.size(), 6u) << c.what;
        EXPECT_THAT(Lines(lines.begin(), lines.begin() + 5),
                    ElementsAre("FileHeader", "ColorModeData", "ImageResources", "  length = 0x00000000 (0)",
                                "LayerAndMask"))
            << c.what;
        // Starts at the seventh line: the sixth, the only child of the empty LayerAndMask section,
        // is passed over by both comparisons.
        EXPECT_THAT(Lines(lines.begin() + 6, lines.end()), ElementsAreArray(c.imageData)) << c.what;
    }
}

// Each resource block picks the layout of its content by its id. 1033 and 1036 share the thumbnail
// layout, 1005 has the resolution fields, and 1010 shows the plain form of a size and its data.
TEST_F(PsdViewTest, ResourceIdsChooseTheirMember)
{
    Bytes thumbnail(28, 0);
    // The field is a big-endian dword at offsets 20 to 23, so setting its last byte makes it 2.
    // That matches the two bytes appended after the 28-byte thumbnail header.
    thumbnail[23] = 2; // compressed_size
    thumbnail.insert(thumbnail.end(), {0xAB, 0xCD});
    Bytes resolution(16, 0);
    // The resolution is 16.16 fixed point: bytes 00 48 00 00 are 72 whole units, read as the dword
    // 0x00480000 = 72 * 65536 = 4718592.
    resolution[1] = 72;
    const Bytes resources = [&] {
        Bytes r = resource(1033, thumbnail);
        append(r, resource(1036, thumbnail));
        append(r, resource(1005, resolution));
        append(r, resource(1010, {9, 8, 7}));
        return r;
    }();
    const Ref<ObjectByteArray> root = view(psdFile(header(3, 2, 3), {}, resources, {}, rawData(rgbPlanes())));
    ASSERT_TRUE(root);
    // Child 2 of the root is the image resources section, after the file header and the colour
    // mode data.
    auto* section = dynamic_cast<ObjectVector*>(root->get(2));
    ASSERT_TRUE(section);
    ASSERT_EQ(section->size(), 5); // the length, then four blocks
    const auto member = [&](int block) {
        const Lines fields = fieldsOf(section->get(block));
        // os_type, id, name, the resource and its fields.
        return Lines(fields.begin() + 3, fields.end());
    };
    for (int block : {1, 2}) {
        const Lines fields = member(block);
        EXPECT_THAT(fields, ::testing::Contains("  compressed_size = 0x00000002 (2)")) << block;
        EXPECT_THAT(fields, ::testing::Contains(::testing::StartsWith("  pixels"))) << block;
    }
    EXPECT_THAT(member(3), ::testing::Contains("  horz_res = 0x00480000 (4718592)"));
    EXPECT_THAT(member(4), ::testing::Contains("  size = 0x00000003 (3)"));
    EXPECT_THAT(member(4), ::testing::Contains(::testing::StartsWith("  data")));

    // The model lists the four resources alone, while the tree's section has five children because
    // its length is a child too.
    const Ref<ObjectPsd> document = parse(psdFile(header(3, 2, 3), {}, resources, {}, rawData(rgbPlanes())));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->getResources().size(), 4u);
}

// Two layers: the first RLE with its transparency first, the second raw.
std::vector<Layer> twoLayers()
{
    // The rectangle is top, left, bottom, right, so this layer is 2 x 2 pixels placed one pixel in
    // from the document's corner. Its channels have the bases 0x20, 0x40, 0x60 and 0x80 for the
    // ids -1, 0, 1 and 2.
    Layer a{1, 1, 3, 3, {}};
    for (int id : {-1, 0, 1, 2}) {
        Bytes data = rleData({ramp(2, 2, 0x20 * (id + 2))});
        a.channels.push_back({id, data});
    }
    // One row of two pixels, with no channel -1. Its samples are 0x00 and 0x01 for id 0, 0x40 and
    // 0x41 for id 1, 0x80 and 0x81 for id 2.
    Layer b{0, 0, 1, 2, {}};
    for (int id : {0, 1, 2})
        b.channels.push_back({id, rawData({plane(2, 1, [&](int x, int) { return 0x40 * id + x; })})});
    return {a, b};
}

// Checks the whole layer section line by line, so any change in field order, nesting or block
// length shows up. The RLE count blocks are named by the channel's position in the layer, 0 to 3,
// and not by its id, which runs from -1 to 2.
TEST_F(PsdViewTest, LayersShowTheirRecordsAndChannelData)
{
    // One byte of colour mode data puts the end of the global mask at an odd offset.
    Bytes layers = layerSection(twoLayers(), 2);
    // The section's content begins at 26 + 4 + 1 + 4 + 4 = 39, and the global mask ends at 39 + 4
    // + 172 + 4 = 219. This byte carries the section on to the even offset 220 and is what the
    // Padding line stands for.
    layers.push_back(0);
    const Lines lines = dump(psdFile(header(3, 2, 3), {0}, {}, layers, rawData(rgbPlanes())));
    // The lengths can be checked by hand. The records take 16 + 2 + 4 * 6 + 16 = 58 and 16 + 2 + 3
    // * 6 + 16 = 52 bytes, the channel data 48 + 12 = 60; with the 2-byte layer count that is 172
    // = 0xac. The section adds two length dwords and the padding byte: 181 = 0xb5.
    const Lines expected = {"LayerAndMask",
                            "  length = 0x000000b5 (181)",
                            "  LayerRecords",
                            "    length = 0x000000ac",
                            "    LayerRecords",
                            "    LayerRecord",
                            "      top = 0x00000001 (1)",
                            "      left = 0x00000001 (1)",
                            "      bottom = 0x00000003 (3)",
                            "      right = 0x00000003 (3)",
                            "      channel_count = 0x0004 (4)",
                            "      ChannelInfo",
                            "      ChannelInfo",
                            "      ChannelInfo",
                            "      ChannelInfo",
                            "      Blend",
                            "    LayerRecord",
                            "      top = 0x00000000 (0)",
                            "      left = 0x00000000 (0)",
                            "      bottom = 0x00000001 (1)",
                            "      right = 0x00000002 (2)",
                            "      channel_count = 0x0003 (3)",
                            "      ChannelInfo",
                            "      ChannelInfo",
                            "      ChannelInfo",
                            "      Blend",
                            "    ImageData",
                            "      ImageData",
                            "        compression = 0x0001 rle",
                            "        0=4",
                            "        pixels=6",
                            "      ImageData",
                            "        compression = 0x0001 rle",
                            "        1=4",
                            "        pixels=6",
                            "      ImageData",
                            "        compression = 0x0001 rle",
                            "        2=4",
                            "        pixels=6",
                            "      ImageData",
                            "        compression = 0x0001 rle",
                            "        3=4",
                            "        pixels=6",
                            "    ImageData",
                            "      ImageData",
                            "        compression = 0x0000 raw",
                            "        pixels=2",
                            "      ImageData",
                            "        compression = 0x0000 raw",
                            "        pixels=2",
                            "      ImageData",
                            "        compression = 0x0000 raw",
                            "        pixels=2",
                            "  GlobalLayerMask",
                            "    length = 0x00000000",
                            "  Padding = 0x00000000"};
    // The search compares whole lines, so the indented ImageData lines of the layers do not stop
    // it. Only the unindented one, the composite's section, ends the range.
    const auto from = std::find(lines.begin(), lines.end(), "LayerAndMask");
    const auto to = std::find(lines.begin(), lines.end(), "ImageData");
    EXPECT_THAT(Lines(from, to), ElementsAreArray(expected));
}

// A negative count marks the composite's transparency; the layers are read all the same.
TEST_F(PsdViewTest, ANegativeLayerCountReadsItsLayers)
{
    const Bytes file = psdFile(header(3, 2, 3), {}, {}, layerSection(twoLayers(), -2), rawData(rgbPlanes()));
    const Lines lines = dump(file);
    // Whole lines are counted, indentation included, so LayerRecords is not taken for a
    // LayerRecord.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "    LayerRecord"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "    LayerRecords"), 1);
    const Ref<ObjectPsd> document = parse(file);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->getLayerCount(), 2);
    // Four channels of 12 bytes in the first layer and three of 4 bytes in the second: 48 + 12 =
    // 60. The composite still has its own three channels.
    EXPECT_EQ(document->getLayerDataSize(), 60u);
    EXPECT_EQ(document->getChannels().size(), 3u);
}

using PsdModelTest = PsdTest;

// Checks that the model's layers refer back to their document and that channel sizes leave out the
// compression word and the row counts, which a decoder must not read as pixels.
TEST_F(PsdModelTest, LayersPointAtTheirRecordsAndChannels)
{
    const Bytes file = psdFile(header(3, 2, 3), {}, {}, layerSection(twoLayers(), 2), rleData(rgbPlanes()));
    const Ref<ObjectPsd> document = parse(file);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->getLayerCount(), 2);
    const ObjectPsdLayer* a = document->getLayer(0);
    EXPECT_EQ(a->getDocument(), document.get());
    EXPECT_EQ(std::vector<int>({a->top(), a->left(), a->bottom(), a->right()}),
              std::vector<int>({1, 1, 3, 3}));
    ASSERT_EQ(a->getChannels().size(), 4u);
    EXPECT_EQ(a->getChannelInfo().size(), 4u);
    // Each channel takes 2 bytes of compression, 4 of row counts and 6 of packed rows, a control
    // byte and two literals for each of the two rows.
    EXPECT_EQ(a->getTotalSize(), 4u * 12);
    for (std::size_t i = 0; i < 4; ++i) {
        const PsdChannel& c = a->getChannels()[i];
        EXPECT_EQ(c.id, static_cast<int>(i) - 1);
        EXPECT_EQ(c.compression, 1);
        EXPECT_EQ(c.size, 6u);
        // The packed rows begin directly after the counts, two 16-bit values for two rows.
        EXPECT_EQ(c.data - c.rleCounts, 4);
    }
    const ObjectPsdLayer* b = document->getLayer(1);
    EXPECT_EQ(b->getChannels()[2].compression, 0);
    EXPECT_EQ(b->getChannels()[2].size, 2u);
    EXPECT_EQ(document->getChannels().size(), 3u);
    // For the composite too, the size covers packed rows alone: two rows of 4 bytes.
    EXPECT_EQ(document->getChannels()[1].size, 8u);
}

// Parsing must stop with a message naming the section that does not fit. Each case damages one
// thing in an otherwise readable file, so the message also shows which check was reached.
TEST_F(PsdModelTest, SectionsPastTheirEndsAndTooManyChannelsAreRefused)
{
    const Bytes good = psdFile(header(3, 2, 3), {}, {}, layerSection(twoLayers(), 2), rleData(rgbPlanes()));
    // Overwrites a big-endian length in a fresh copy of the good file, so the cases do not affect
    // one another.
    auto withDword = [&](std::size_t at, std::uint32_t v) {
        Bytes f = good;
        f[at] = static_cast<std::uint8_t>(v >> 24), f[at + 1] = static_cast<std::uint8_t>(v >> 16);
        f[at + 2] = static_cast<std::uint8_t>(v >> 8), f[at + 3] = static_cast<std::uint8_t>(v);
        return f;
    };
    // The layer information length comes after the 26-byte header, two empty sections with 4-byte
    // lengths, and the length of the layer section itself: offset 38.
    const std::size_t layerInfoAt = 26 + 4 + 4 + 4;
    struct Case {
        Bytes file;
        const char* message;
    };
    // The channel counts lie just above the format's maximum of 56, at the field's maximum, and at
    // zero. Those files have no image data either, so the count must be checked before the
    // sections. The lengths 0x7FFFFFF0 and 0x7FFFFFFF would overflow a signed 32-bit sum of
    // position and length, so the end check must not rely on one.
    const Case cases[] = {
        {psdFile(header(57, 2, 3), {}, {}, {}, {}), "PSD: 57 channels"},
        {psdFile(header(65535, 2, 3), {}, {}, {}, {}), "PSD: 65535 channels"},
        {psdFile(header(0, 2, 3), {}, {}, {}, {}), "PSD: 0 channels"},
        {Bytes(good.begin(), good.begin() + 20), "PSD: file header past the end"},
        {withDword(26, 0x7FFFFFF0), "PSD: color mode data past the end"},
        {withDword(30, 0x40), "PSD: image resources past the end"},
        {withDword(34, 0x7FFFFFFF), "PSD: layer and mask information past the end"},
        {withDword(layerInfoAt, 0x1000), "PSD: layer information past the end"},
        {Bytes(good.begin(), good.end() - 3), "PSD: image data past the end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(olv::testing::messageOf([&] { parse(c.file); }), c.message);
    // A layer of 57 channels.
    std::vector<Layer> wide = {{0, 0, 1, 1, {}}};
    // The header still says three channels, so the refusal can only come from the layer's own
    // count. The repeated id 0 does not matter, because the count is refused first.
    for (int i = 0; i < 57; ++i)
        wide[0].channels.push_back({0, rawData({{{1}}})});
    EXPECT_EQ(olv::testing::messageOf([&] {
                  parse(psdFile(header(3, 2, 3), {}, {}, layerSection(wide, 1), rleData(rgbPlanes())));
              }),
              "PSD: 57 channels");
    // Not a PSD at all.
    EXPECT_FALSE(parse({'8', 'B', 'P', 'X', 0, 0}));
    // Two bytes are too few to hold the signature, and that counts as a foreign file, not as a cut
    // one. The 20-byte case above has its signature and therefore throws.
    EXPECT_FALSE(view({'8', 'B'}));
}

// The control byte 0x02 announces three literals, 0xFE is -2 and repeats the next byte three
// times, and 0x80 does nothing. Asking for four bytes stops after the first repeat, so the decoder
// must remember the two still owed.
TEST(PackBitsDecoder, RunsContinueAcrossRequests)
{
    auto source = make<MemoryInputStream>(Bytes{0x02, 0x61, 0x62, 0x63, 0xFE, 0x78, 0x80});
    auto decoder = make<PackBitsDecoder>(Ref<InputStream>(source.get()));
    std::uint8_t out[8] = {};
    EXPECT_EQ(decoder->read(out, 0, 4), 4);
    EXPECT_THAT(Bytes(out, out + 4), ElementsAre(0x61, 0x62, 0x63, 0x78));
    EXPECT_TRUE(decoder->isInsideRun());
    EXPECT_EQ(decoder->read(out, 4, 2), 2);
    EXPECT_THAT(Bytes(out, out + 6), ElementsAre(0x61, 0x62, 0x63, 0x78, 0x78, 0x78));
    EXPECT_FALSE(decoder->isInsideRun());
    // Skipping 0x80 leads to the end of the input between packets, which is a normal end and
    // returns -1.
    EXPECT_EQ(decoder->read(out, 0, 4), -1);

    // Here the input ends inside a packet: a literal of three bytes with one present, and a repeat
    // without its value. That throws instead of returning a short count.
    for (const Bytes& cut : {Bytes{0x02, 0x61}, Bytes{0xFE}}) {
        auto in = make<MemoryInputStream>(cut);
        auto d = make<PackBitsDecoder>(Ref<InputStream>(in.get()));
        EXPECT_EQ(olv::testing::messageOf([&] { d->read(out, 0, 8); }), "Unexpected end-of-file.");
    }
}

using PsdRenderTest = PsdTest;

// Casts the renderer's result to the image class whose pixels can be read back.
Ref<ui::MemoryImage> rendered(ObjectPsd* document)
{
    return ref_cast<ui::MemoryImage>(renderPsd(document));
}

// Packs a pixel in the order getPixel returns it, alpha in the top byte: argb(255, 0x11, 0x51,
// 0x91) is 0xFF115191.
std::uint32_t argb(int a, int r, int g, int b)
{
    return static_cast<std::uint32_t>(a << 24 | r << 16 | g << 8 | b);
}

// compressBound gives the largest size the output can need; compress2 then writes the real length
// into size, and the buffer is cut to it so that no unused bytes end up in the file.
Bytes zlibRows(const Bytes& raw)
{
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), raw.size(), 9);
    out.resize(size);
    return out;
}

// Looks at two pixels of one small picture in each colour mode and compression. The pixels differ
// in both row and column, so a wrong row stride or channel order shows.
TEST_F(PsdRenderTest, ChannelsLandByWhatTheyAre)
{
    const Plane alpha = plane(3, 2, [](int x, int y) { return 0x80 + x + y; });
    std::vector<Plane> rgba = rgbPlanes();
    rgba.push_back(alpha);
    // The palette is stored by component: 256 reds, then 256 greens, then 256 blues. Index 0x11 is
    // therefore red 0x11, green 0x11 and blue 255 - 17 = 0xEE.
    Bytes palette(768);
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i), palette[256 + i] = 0x11,
        palette[512 + i] = static_cast<std::uint8_t>(255 - i);
    // Zip with prediction: each row stored as differences, all channels in one stream.
    Bytes deltas;
    // Prediction starts anew in each row: the first sample is stored as it is and the others as
    // the difference modulo 256, so 0x10 0x11 0x12 becomes 0x10 1 1.
    for (const Plane& p : rgbPlanes())
        for (const Bytes& row : p)
            for (std::size_t x = 0; x < row.size(); ++x)
                deltas.push_back(static_cast<std::uint8_t>(row[x] - (x ? row[x - 1] : 0)));
    Bytes zip;
    be16(zip, 3);
    append(zip, zlibRows(deltas));

    struct Case {
        const char* what;
        Bytes file;
        std::uint32_t pixel10; // x 1, y 0
        std::uint32_t pixel21;
    };
    // In the bitmap a set bit is black and the leftmost pixel is the highest bit: 0x40 sets x 1 in
    // row 0 and 0x20 sets x 2 in row 1. The 16-bit samples are big-endian and only the high byte
    // is kept, so x 1 takes byte 2 of its row, 0x10 + 2 = 0x12.
    const Case cases[] = {
        {"RGB", rgb3x2(rleData(rgbPlanes())), argb(255, 0x11, 0x51, 0x91), argb(255, 0x22, 0x62, 0xA2)},
        {"RGBA", psdFile(header(4, 2, 3), {}, {}, {}, rleData(rgba)), argb(0x81, 0x11, 0x51, 0x91),
         argb(0x83, 0x22, 0x62, 0xA2)},
        {"grey", psdFile(header(1, 2, 3, 8, 1), {}, {}, {}, rawData({ramp(3, 2, 0x10)})),
         argb(255, 0x11, 0x11, 0x11), argb(255, 0x22, 0x22, 0x22)},
        {"indexed", psdFile(header(1, 2, 3, 8, 2), palette, {}, {}, rawData({ramp(3, 2, 0x10)})),
         argb(255, 0x11, 0x11, 0xEE), argb(255, 0x22, 0x11, 0xDD)},
        {"bitmap", psdFile(header(1, 2, 3, 1, 0), {}, {}, {}, rawData({{{0x40}, {0x20}}})),
         argb(255, 0, 0, 0), argb(255, 0, 0, 0)},
        {"16-bit",
         psdFile(header(3, 2, 3, 16), {}, {}, {},
                 rawData({ramp(6, 2, 0x10), ramp(6, 2, 0x50), ramp(6, 2, 0x90)})),
         argb(255, 0x12, 0x52, 0x92), argb(255, 0x24, 0x64, 0xA4)},
        {"zip with prediction", rgb3x2(zip), argb(255, 0x11, 0x51, 0x91), argb(255, 0x22, 0x62, 0xA2)},
    };
    for (const Case& c : cases) {
        const Ref<ObjectPsd> document = parse(c.file);
        ASSERT_TRUE(document) << c.what;
        // Declared before the assertion because the macro puts its statement in a block of its
        // own.
        Ref<ui::MemoryImage> image;
        ASSERT_NO_THROW(image = rendered(document.get())) << c.what;
        EXPECT_EQ(image->getWidth(), 3) << c.what;
        EXPECT_EQ(image->getPixel(1, 0), c.pixel10) << c.what << std::hex << " " << image->getPixel(1, 0);
        EXPECT_EQ(image->getPixel(2, 1), c.pixel21) << c.what << std::hex << " " << image->getPixel(2, 1);
    }
}

TEST_F(PsdRenderTest, LayersTakeTheirChannelsById)
{
    std::vector<Layer> layers = twoLayers();
    // A zip layer channel beside the others, and a user mask that is not drawn.
    Layer zipped{0, 0, 2, 2, {}};
    // The ids run against the drawing order, so a renderer going by position would swap red and
    // blue. The samples are 0x30 + id, which makes the mask 0x2E; alpha staying 255 below shows
    // that it was not used.
    for (int id : {2, 1, 0, -2}) {
        Bytes data;
        be16(data, 2);
        append(data, zlibRows(Bytes(4, static_cast<std::uint8_t>(0x30 + id))));
        zipped.channels.push_back({id, data});
    }
    layers.push_back(zipped);
    const Ref<ObjectPsd> document =
        parse(psdFile(header(3, 2, 3), {}, {}, layerSection(layers, 3), rleData(rgbPlanes())));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->getLayerCount(), 3);
    // Pixels are counted from the layer's own corner. This is the last pixel of the 2 x 2 layer,
    // base + 0x11, although the layer begins at 1, 1 in the document.
    auto a = ref_cast<ui::MemoryImage>(renderPsdLayer(document->getLayer(0)));
    // Channel id -1 (0x20 base) is alpha, 0 (0x40) red, 1 (0x60) green, 2 (0x80) blue.
    EXPECT_EQ(a->getPixel(1, 1), argb(0x31, 0x51, 0x71, 0x91));
    auto b = ref_cast<ui::MemoryImage>(renderPsdLayer(document->getLayer(1)));
    EXPECT_EQ(b->getWidth(), 2);
    // Without a channel -1 the layer is opaque. Its width is its own 2, not the document's 3.
    EXPECT_EQ(b->getPixel(1, 0), argb(255, 0x01, 0x41, 0x81));
    auto c = ref_cast<ui::MemoryImage>(renderPsdLayer(document->getLayer(2)));
    EXPECT_EQ(c->getPixel(1, 1), argb(255, 0x30, 0x31, 0x32));
}

// All these files parse; only drawing them fails, so their records can still be inspected. Each
// message must give the reason the picture cannot be shown.
TEST_F(PsdRenderTest, WhatCannotBeShownSaysWhy)
{
    auto rowCut = [] {
        // Every channel's first row, and nothing for its second.
        Bytes d;
        be16(d, 1);
        // The counts go channel by channel, 4 for the first row and 0 for the second, and they add
        // up to the bytes written below. The shortage therefore appears only when the second row
        // is unpacked.
        for (int i = 0; i < 3; ++i)
            be16(d, 4), be16(d, 0);
        for (int i = 0; i < 3; ++i)
            append(d, {0x02, 0x10, 0x11, 0x12});
        return d;
    };
    auto runCrossing = [] {
        // The first row's run repeats four bytes into a row of three.
        Bytes d;
        be16(d, 1);
        for (int i = 0; i < 6; ++i)
            be16(d, 2);
        // 0xFD is -3 and repeats its byte four times, one more than the three columns. Each row is
        // packed on its own, so a run may not continue into the next; the message counts rows from
        // 1.
        for (int i = 0; i < 6; ++i)
            append(d, {0xFD, 0x10});
        return d;
    };
    auto zipShort = [] {
        Bytes d;
        be16(d, 2);
        // The stream inflates without error but yields 6 bytes, where three channels of 3 x 2 need
        // 18.
        append(d, zlibRows(Bytes(6, 1)));
        return d;
    };
    struct Case {
        Bytes file;
        const char* message;
    };
    // The last case is one row of 2^27 pixels, twice the limit, over empty planes. It expects the
    // message about size and not the one about missing data, so the limit must be checked before
    // any row is unpacked.
    const Case cases[] = {
        {psdFile(header(4, 2, 3, 8, 4), {}, {}, {},
                 rawData({ramp(3, 2, 0), ramp(3, 2, 0), ramp(3, 2, 0), ramp(3, 2, 0)})),
         "PSD: CMYK images are not shown"},
        {psdFile(header(3, 2, 3, 8, 9), {}, {}, {}, rawData(rgbPlanes())), "PSD: Lab images are not shown"},
        {psdFile(header(3, 2, 3, 8, 7), {}, {}, {}, rawData(rgbPlanes())),
         "PSD: multichannel images are not shown"},
        {psdFile(header(3, 2, 3, 8, 8), {}, {}, {}, rawData(rgbPlanes())),
         "PSD: duotone images are not shown"},
        {psdFile(header(3, 2, 3, 32), {}, {}, {}, rawData({ramp(12, 2, 0), ramp(12, 2, 0), ramp(12, 2, 0)})),
         "PSD: depth 32 is not shown for this colour mode"},
        {psdFile(header(1, 2, 3, 8, 2), Bytes(12), {}, {}, rawData({ramp(3, 2, 0)})),
         "PSD: an indexed image needs 768 bytes of colours, not 12"},
        {rgb3x2(rowCut()), "PSD: channel data ends early"},
        {rgb3x2(runCrossing()), "PSD: a run crosses the end of row 1"},
        {rgb3x2(zipShort()), "PSD: channel data ends early"},
        {psdFile(header(3, 1, 1u << 27), {}, {}, {}, rleData({{{}}, {{}}, {{}}})),
         "PSD: an image of 134217728 x 1 pixels: at most 2^26 pixels are shown"},
    };
    for (const Case& c : cases) {
        const Ref<ObjectPsd> document = parse(c.file);
        ASSERT_TRUE(document) << c.message;
        EXPECT_EQ(olv::testing::messageOf([&] { renderPsd(document.get()); }), c.message);
    }
    // The bottom lies above the top, giving a height of 2 - 5 = -3. Parsing accepts the record as
    // it stands, and the layer renderer refuses it before using that height.
    std::vector<Layer> upsideDown = {{5, 0, 2, 2, {{0, rawData({})}}}};
    const Ref<ObjectPsd> document =
        parse(psdFile(header(3, 2, 3), {}, {}, layerSection(upsideDown, 1), rleData(rgbPlanes())));
    ASSERT_TRUE(document);
    EXPECT_EQ(olv::testing::messageOf([&] { renderPsdLayer(document->getLayer(0)); }),
              "PSD: the layer is empty (top 5, left 0, bottom 2, right 2)");
}

} // namespace
} // namespace olv::binformats
