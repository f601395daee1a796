// The GIF readers and decoder on files built here: the code bit streams, LZW decoding with its
// edge cases, interlace order, both walks of the blocks, and the composed last frame.
#include "GifTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifComposer.h"
#include "binformats/GifImageDecoder.h"
#include "binformats/LzwBitStream.h"
#include "binformats/LzwDecoder.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace giftest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Shared fixture for the suites below. The using-aliases are this same class under other names, so
// each suite gets its own name in the results and the same set-up. The interlace suite is declared
// with TEST and does without it, as gifInterlacedRows is a plain function of a height.
class GifTest : public ::testing::Test {
protected:
    // Runs before each test and not once per suite, so in one process the three registrations are
    // repeated many times and have to tolerate that.
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerGifClasses();
    }
};

// An output stream that records each write.
class RecordingOutput : public Extends<RecordingOutput, OutputStreamBase> {
public:
    // Copies the bytes, because the writer under test may refill its buffer after the call. Each
    // call becomes its own entry, which lets a test check how the output was cut into pieces and
    // not just its content. The using-declaration below brings back the base's other write
    // overloads, which this override would hide.
    void write(const void* buffer, int len) override
    {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        writes.emplace_back(p, p + len);
    }
    void flush() override { ++flushes; }
    using OutputStreamBase::write;
    std::vector<Bytes> writes;
    int flushes = 0;
};

// The local reference to the memory stream ends on return, so the callers depend on the reader
// holding one of its own.
Ref<LzwStreamReader> readerOver(const Bytes& bytes)
{
    auto in = make<MemoryInputStream>(bytes);
    return make<LzwStreamReader>(in.get());
}

using LzwBitStreamTest = GifTest;

// Feeds the same values to the memory writer and the stream writer. First case: 0x100 in the low 9
// bits and 0x101 above it make 0x20300, so the bytes 0x00 and 0x03 drain and the 2 bits left over
// hold the value 2.
TEST_F(LzwBitStreamTest, WritersPackValuesLowBitsFirst)
{
    struct Case {
        std::vector<std::pair<int, int>> values; // value, width
        Bytes drained;
        // Bits that do not yet fill a byte. They are not part of the drained bytes; they appear in
        // the closed form as a last byte whose upper bits are zero, so a single 1-bit value closes
        // as 0x01.
        int pending;
        Bytes closed; // what a stream writer gives at its close
    };
    // The second case puts 5 in bits 0 to 2 and 17 in bits 3 to 7: 5 + 17 * 8 = 141 = 0x8D. The
    // 4-bit case shows the first value in the low nibble, so 0xA then 0x5 gives 0x5A.
    const Case cases[] = {
        {{{0x100, 9}, {0x101, 9}}, {0x00, 0x03}, 2, {0x00, 0x03, 0x02}},
        {{{5, 3}, {17, 5}}, {0x8D}, 0, {0x8D}},
        {{{0xA, 4}, {0x5, 4}}, {0x5A}, 0, {0x5A}},
        {{{0x41, 8}, {0x42, 8}}, {0x41, 0x42}, 0, {0x41, 0x42}},
        {{{1, 1}}, {}, 1, {0x01}},
    };
    for (const Case& c : cases) {
        // Larger than the output of the longest case, so the limit of the block plays no part
        // here; it has its own test below.
        std::uint8_t block[16] = {};
        auto memory = make<LzwBitWriter>();
        memory->init(block, sizeof block);
        auto out = make<RecordingOutput>();
        auto stream = make<LzwStreamWriter>(out.get());
        for (const auto& [value, width] : c.values) {
            memory->setWidth(width), memory->put(value);
            stream->setWidth(width), stream->put(value);
        }
        // Only whole bytes count. The memory writer is not finished, so its leftover bits stay
        // visible in getPendingBits.
        EXPECT_EQ(Bytes(block, block + memory->getCount()), c.drained);
        EXPECT_EQ(memory->getPendingBits(), c.pending);
        stream->finish();
        Bytes written;
        // The pieces are joined before the comparison, since this test is about the bytes and not
        // about where the writer splits them.
        for (const Bytes& w : out->writes)
            written.insert(written.end(), w.begin(), w.end());
        EXPECT_EQ(written, c.closed);
        EXPECT_EQ(out->flushes, 1);
    }
}

// 600 values of 12 bits are 7200 bits or 900 bytes: one full buffer of 512 goes out during the
// puts, and the other 388 wait for finish. No partial byte is left, so the sizes come out exact.
TEST_F(LzwBitStreamTest, StreamWriterWritesFullBuffersThenTheRestAtItsClose)
{
    auto out = make<RecordingOutput>();
    auto writer = make<LzwStreamWriter>(out.get());
    writer->setWidth(12);
    for (int i = 0; i < 600; ++i)
        writer->put(i);
    // Checked before finish, so this one write can only come from the buffer having filled up. The
    // size is asserted because the next line indexes the list.
    ASSERT_EQ(out->writes.size(), 1u);
    EXPECT_EQ(out->writes[0].size(), 512u);
    writer->finish();
    ASSERT_EQ(out->writes.size(), 2u);
    EXPECT_EQ(out->writes[1].size(), 388u);
}

TEST_F(LzwBitStreamTest, MemoryWriterKeepsWithinItsBlock)
{
    std::uint8_t block[3] = {};
    std::uint8_t guard = 0xEE;
    auto writer = make<LzwBitWriter>();
    // The writer is told of two bytes out of three, so block[2] serves as a sentinel that must
    // stay zero.
    writer->init(block, 2);
    writer->setWidth(8);
    const Bytes data = {1, 2, 3, 4, 5, 6, 7};
    // Two bytes fit, the next four wait in the accumulator, and a seventh would overflow it.
    EXPECT_THROW(writer->writeBytes(data.data(), 7), IllegalStateException);
    EXPECT_EQ(block[2], 0);
    EXPECT_EQ(guard, 0xEE);
    // The count stays at the two bytes really stored, even though more values were accepted before
    // the throw.
    EXPECT_EQ(writer->getCount(), 2);
}

TEST_F(LzwBitStreamTest, ReaderGivesCodesUntilTheBitsRunOut)
{
    struct Case {
        Bytes bytes;
        std::vector<int> widths;
        std::vector<int> codes;
    };
    // In the first case 0x01FF has 16 bits: one 9-bit code leaves 7, too few for another, so the
    // reader gives -1 and not a short code. In the third, the 24 bits 0x060300 give 0x100, then
    // 0x101, and the low two of the remaining six bits give 1.
    const Case cases[] = {
        {{0xFF, 0x01}, {9, 9}, {0x1FF, -1}},
        {{0x8D}, {3, 5}, {5, 17}},
        // A width change takes effect at the next code; pending bits keep their place.
        {{0x00, 0x03, 0x06}, {9, 9, 2}, {0x100, 0x101, 0x1}},
        {{}, {8}, {-1}},
    };
    for (const Case& c : cases) {
        auto reader = readerOver(c.bytes);
        std::vector<int> codes;
        for (int width : c.widths) {
            // Set before each code, because a case may change the width between two codes.
            reader->setWidth(width);
            codes.push_back(reader->readCode());
        }
        EXPECT_EQ(codes, c.codes);
    }
}

using LzwDecoderTest = GifTest;

// Outcome of one decoding. The pixels stay empty when the decoder reports a failure, and for 4-bit
// output they are packed bytes with two pixels in each.
struct Decoded {
    std::vector<int> pixels;
    int result = 0;
    String error;
};

// Decodes a packed code string in a single request for count pixels. The codes themselves start
// one bit wider than codeSize, since the clear and end codes come on top of the colours: code size
// 2 starts with 3-bit codes.
Decoded decodeCodes(const Bytes& packed, int codeSize, int count, int bitsPerPixel = 8)
{
    auto reader = readerOver(packed);
    auto decoder = make<LzwDecoder>(reader.get(), codeSize);
    // Filled with 0xEE so that bytes the decoder leaves untouched differ from the small indexes
    // the tests expect.
    Bytes buffer(static_cast<std::size_t>(count) + 1, 0xEE);
    Decoded d;
    d.result = decoder->readPixels(buffer.data(), count, bitsPerPixel);
    // Rounded up for an odd count: 5 pixels of 4 bits take 3 bytes.
    const int bytes = bitsPerPixel == 4 ? (count + 1) / 2 : count;
    // A negative result means an error, and what the buffer then holds is not looked at.
    if (d.result >= 0)
        d.pixels.assign(buffer.begin(), buffer.begin() + bytes);
    d.error = decoder->getError();
    return d;
}

// Code 6 comes before entry 6 exists, so it means the previous string plus its own first index: 1
// gives 1 1. The second 6 finds that entry, gives 1 1 again and adds entry 7. Then 2 is read with
// 4 bits. Together 1 + 2 + 2 + 1 = 6 pixels.
TEST_F(LzwDecoderTest, DecodesTheCodeEqualToTheNextFreeOne)
{
    // Clear 4, end 5, first free 6; the width grows to 4 once entry 7 is added.
    const Bytes packed = packCodes({{4, 3}, {1, 3}, {6, 3}, {6, 3}, {2, 4}, {5, 4}});
    const Decoded d = decodeCodes(packed, 2, 6);
    EXPECT_EQ(d.result, 6);
    EXPECT_THAT(d.pixels, ElementsAre(1, 1, 1, 1, 1, 2));
}

// The first three strings give 1 + 2 + 3 = 6 pixels. The clear itself is still read with 4 bits,
// and only the code after it with 3. Then 2 and 3 add entry 6 as 2 3, so the last 6 gives 2 3 and
// not the 1 1 it stood for before the clear.
TEST_F(LzwDecoderTest, AClearInTheMiddleResetsTableAndWidth)
{
    // 1, 6 (=1 1), 7 (=1 1 1) grows the width to 4; the clear goes back to 3 and codes 6, 7 are
    // new strings again.
    const Bytes packed = packCodes({{4, 3}, {1, 3}, {6, 3}, {7, 3}, {4, 4}, {2, 3}, {3, 3}, {6, 3}, {5, 4}});
    const Decoded d = decodeCodes(packed, 2, 10);
    EXPECT_EQ(d.result, 10);
    EXPECT_THAT(d.pixels, ElementsAre(1, 1, 1, 1, 1, 1, 2, 3, 2, 3));
}

// With code size 8 the clear code is 256, the end code 257 and the first free code 258. That
// leaves 3838 entries up to 4096, fewer than the 6000 indexes decoded here.
TEST_F(LzwDecoderTest, TheTableStopsAt4096WithTheWidthAt12)
{
    Bytes indexes(6000);
    // The factor 7 is odd, so the values 0, 7, 14 and so on pass through all 256 indexes before
    // they repeat.
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<std::uint8_t>((i * 7) & 0xFF);
    // Both settings have to give the same pixels. The error text is printed on failure, because
    // the result alone does not tell which code the decoder refused.
    for (bool clearWhenFull : {true, false}) {
        const Decoded d = decodeCodes(lzwRootCodes(8, indexes, clearWhenFull), 8, 6000);
        ASSERT_EQ(d.result, 6000) << d.error.str();
        EXPECT_EQ(Bytes(d.pixels.begin(), d.pixels.end()), indexes);
    }
}

// Pixels 1 and 2 share the byte 0x12. The fifth pixel has no partner and gives 0xF0: its low
// nibble is zero although the buffer was filled with 0xEE, so the decoder must set the whole last
// byte. The result still counts pixels, 5, and not bytes.
TEST_F(LzwDecoderTest, FourBitPixelsGoHighNibbleFirst)
{
    const Bytes packed = lzwRootCodes(4, {1, 2, 3, 4, 15});
    const Decoded d = decodeCodes(packed, 4, 5, 4);
    EXPECT_EQ(d.result, 5);
    EXPECT_THAT(d.pixels, ElementsAre(0x12, 0x34, 0xF0));
}

TEST_F(LzwDecoderTest, BadCodesAreErrors)
{
    struct Case {
        const char* what;
        Bytes packed;
        int count;
        const char* error;
    };
    // With code size 2 the first free code is 6. After a clear and one root code, 6 would be legal
    // but 7 is not; directly after a clear even 6 has no previous string to extend. An end code
    // before the last requested pixel counts as too little data, the same as running out of bits.
    const Case cases[] = {
        {"above next free", packCodes({{4, 3}, {1, 3}, {7, 3}}), 4, "above the next free code"},
        {"next free after clear", packCodes({{4, 3}, {6, 3}}), 2, "after a clear has no string"},
        {"ends early", packCodes({{4, 3}, {1, 3}, {2, 3}}), 5, "GIF image data ends early"},
        {"end code early", packCodes({{4, 3}, {1, 3}, {5, 3}}), 5, "GIF image data ends early"},
    };
    // The count of 5 matters for the case without an end code. Its 9 bits take two bytes, and the
    // reader cannot tell the 7 padding bits from codes. If they are zero they give index 0 once at
    // width 3 and once at width 4, so 4 pixels would be found and a request for 4 would succeed.
    for (const Case& c : cases) {
        const Decoded d = decodeCodes(c.packed, 2, c.count);
        EXPECT_LT(d.result, 0) << c.what;
        EXPECT_THAT(d.error.str(), ::testing::HasSubstr(c.error)) << c.what;
    }
}

// The size is checked on construction, before a code is read, so the same reader can serve all
// attempts. A missing pixel buffer is only noticed by readPixels.
TEST_F(LzwDecoderTest, CodeSizesOutsideTwoToEightAreRefused)
{
    auto reader = readerOver({0});
    for (int size : {0, 1, 9, 12})
        EXPECT_THROW(make<LzwDecoder>(reader.get(), size), IllegalArgumentException) << size;
    Bytes buffer(1);
    auto decoder = make<LzwDecoder>(reader.get(), 2);
    EXPECT_THROW(decoder->readPixels(nullptr, 1, 8), NullPointerException);
}

// Each code here is the next free one, so the strings grow by one index each: 1, 2, 3 and so on.
// Thirteen strings make 91 pixels and the fourteenth would reach 105, so the decoder has to cut it
// after 9 pixels.
TEST_F(LzwDecoderTest, DecodingStopsOnceTheRequestIsFilled)
{
    // Codes that would expand without end: the decoder reads only what the pixels need.
    std::vector<std::pair<int, int>> codes = {{4, 3}, {1, 3}};
    int width = 3, next = 6;
    for (int i = 0; i < 4000; ++i) {
        codes.push_back({next, width});
        // Follows the decoder's own growth: once code 7 is out, the next free code is 8 = 1 << 3
        // and the following code takes 4 bits. The width stays at 12 at the top.
        if (++next == (1 << width) && width < 12)
            ++width;
        if (next == 4096)
            break;
    }
    // The buffer has only 101 bytes, so writing the fourteenth string in full would run past its
    // end.
    const Decoded d = decodeCodes(packCodes(codes), 2, 100);
    EXPECT_EQ(d.result, 100);
}

using GifDataStreamTest = GifTest;

// Each sub-block is a size byte and that many data bytes. In the first case the sizes 3 and 2
// disappear, the size 0 ends the stream, and the two 9s behind it are not delivered. A block that
// is cut short gives the bytes it has: size 2 with one byte left yields just 4.
TEST_F(GifDataStreamTest, JoinsSubBlocksAndEndsAtTheZeroBlockOrTheSourcesEnd)
{
    struct Case {
        Bytes source;
        Bytes expected;
    };
    const Case cases[] = {
        {{3, 1, 2, 3, 2, 4, 5, 0, 9, 9}, {1, 2, 3, 4, 5}},
        {{3, 1, 2, 3, 2, 4}, {1, 2, 3, 4}}, // cut inside a block
        {{3, 1, 2, 3}, {1, 2, 3}},          // no terminator
        {{0, 1, 2}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        auto in = make<MemoryInputStream>(c.source);
        auto blocks = make<GifDataInputStream>(in.get());
        Bytes got;
        for (int b = blocks->read(); b >= 0; b = blocks->read())
            got.push_back(static_cast<std::uint8_t>(b));
        EXPECT_EQ(got, c.expected);
        // Reading again after the end keeps giving -1 and does not start on the bytes after the
        // terminator.
        EXPECT_EQ(blocks->read(), -1);
        auto again = make<GifDataInputStream>(make<MemoryInputStream>(c.source).get());
        std::uint8_t buffer[16];
        // A fresh stream is used, as the first one is at its end. One bulk read crosses sub-block
        // borders and returns 5 for the first case, not the 3 of its first block. With no data at
        // all it returns -1, not 0.
        EXPECT_EQ(again->read(buffer, 0, 16), c.expected.empty() ? -1 : int(c.expected.size()));
        EXPECT_EQ(again->read(buffer, 0, 16), -1);
    }
}

// The skip of 4 takes the three bytes of the first block and one of the second, without counting
// the size byte between them. Skipping at the end returns -1, not 0.
TEST_F(GifDataStreamTest, SkipCountsWithoutCopying)
{
    auto blocks = make<GifDataInputStream>(make<MemoryInputStream>(Bytes{3, 1, 2, 3, 2, 4, 5, 0}).get());
    EXPECT_EQ(blocks->skip(4), 4);
    EXPECT_EQ(blocks->read(), 5);
    EXPECT_EQ(blocks->skip(1), -1);
}

// The passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd from 1.
// For 10 rows that is 0 8, then 4, then 2 6, then the odd rows. With 3 rows the second pass starts
// beyond the image and adds nothing.
TEST(GifInterlace, RowsComeInPassOrder)
{
    EXPECT_THAT(gifInterlacedRows(10), ElementsAre(0, 8, 4, 2, 6, 1, 3, 5, 7, 9));
    EXPECT_THAT(gifInterlacedRows(3), ElementsAre(0, 2, 1));
    EXPECT_THAT(gifInterlacedRows(1), ElementsAre(0));
    EXPECT_TRUE(gifInterlacedRows(0).empty());
}

// The node tree as lines: "name" for vectors, with children indented by two blanks.
void dumpNode(Object* node, int depth, std::vector<std::string>& lines)
{
    // Every node gives one line, also those that are not vectors, so the position in the list
    // follows the order of the walk.
    lines.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + node->toString().str());
    if (auto* vector = dynamic_cast<ObjectVector*>(node))
        for (const auto& child : *vector)
            dumpNode(child.get(), depth + 1, lines);
}

// The root itself gets no line; its children stand at depth 0 without indentation.
std::vector<std::string> dump(ObjectByteArray* root)
{
    std::vector<std::string> lines;
    for (const auto& child : *root)
        dumpNode(child.get(), 0, lines);
    return lines;
}

// The cast is not checked, so the caller must pass a node it already knows to be an
// ObjectProperties, as the test below does after its dynamic_cast.
std::vector<std::string> fieldsOf(Object* view)
{
    std::vector<std::string> fields;
    const Ref<VectorObject> properties = static_cast<ObjectProperties*>(view)->getProperties();
    for (const auto& p : *properties)
        fields.push_back(p->toString().str());
    return fields;
}

using GifViewTest = GifTest;

// The class and name of each node below the root: "Name" for vectors, "=N" for an unnamed
// binary block of N bytes.
std::vector<std::string> topNodes(ObjectByteArray* root)
{
    std::vector<std::string> nodes;
    for (const auto& child : *root) {
        // The length is shown instead of the content, which lets a test state how many bytes the
        // walk left over.
        if (auto* block = dynamic_cast<ObjectBinaryVector*>(child.get()))
            nodes.push_back(block->getName().str() + "=" + std::to_string(block->getLength()));
        else
            nodes.push_back(child->toString().str());
    }
    return nodes;
}

TEST_F(GifViewTest, ShowsHeaderTablesExtensionsImagesAndTrailer)
{
    // The third argument selects the size of the global table: 7 gives 2^(7+1) = 256 entries,
    // which the Entries line below confirms.
    const Bytes file = GifBuilder(4, 2, 7)
                           .comment("hi")
                           .application("NETSCAPE2.0", {1, 0, 0})
                           .control(2, 3)
                           .image(0, 0, 4, 2, Bytes(8, 1), 1)
                           .done();
    const Ref<ObjectByteArray> root = viewGif(file);
    ASSERT_TRUE(root);
    const std::vector<std::string> lines = dump(root.get());
    // Asserted, because the checks that follow index the list directly.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "File Header");
    EXPECT_THAT(lines[1], ::testing::HasSubstr("Version"));
    EXPECT_THAT(lines[1], ::testing::HasSubstr("89a"));
    EXPECT_EQ(lines[2], "  FileHeader");
    EXPECT_EQ(lines[3], "  Color Table");
    EXPECT_THAT(lines[4], ::testing::HasSubstr("Entries"));
    EXPECT_THAT(lines[4], ::testing::HasSubstr("256"));
    // Top-level nodes in file order; the local table stands beside the image, not below it.
    EXPECT_EQ(topNodes(root.get()),
              (std::vector<std::string>{"File Header", "Comment", "Application", "GraphicControl", "Image",
                                        "Color Table", "Trailer"}));
    const auto* comment = root->getAs<ObjectVector>(1);
    ASSERT_TRUE(comment);
    // The sub-blocks come after a node's own fields, so the data is found as the last child. In
    // the image the code length stands just before it.
    EXPECT_EQ(comment->getAs<ObjectBinaryVector>(comment->size() - 1)->getName(), "SubBlock");
    const auto* image = root->getAs<ObjectVector>(4);
    ASSERT_TRUE(image);
    EXPECT_THAT(image->get(image->size() - 2)->toString().str(), ::testing::HasSubstr("LZW Code Length"));
    EXPECT_EQ(image->getAs<ObjectBinaryVector>(image->size() - 1)->getName(), "SubBlock");
    // The header's fields come from the record view.
    const auto* header = static_cast<ObjectVector*>(root->get(0));
    ObjectProperties* screen = nullptr;
    // Takes the first child that is a record view and passes over the nodes before it, such as the
    // version line.
    for (const auto& child : *header)
        if (!screen)
            screen = dynamic_cast<ObjectProperties*>(child.get());
    ASSERT_TRUE(screen);
    // The builder's screen width 4 appears in hexadecimal and in decimal.
    EXPECT_THAT(fieldsOf(screen), ::testing::Contains(::testing::HasSubstr("width = 0x0004 (4)")));
}

// A structure that does not fit into the remaining bytes is not shown in part: all bytes from its
// start become one unnamed block and the walk ends. Complete nodes before it stay.
TEST_F(GifViewTest, EdgeCasesOfTheWalk)
{
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> nodes;
    };
    // Has no trailer, so that the cases can append raw blocks of their own.
    const Bytes base = GifBuilder(1, 1, 0).unfinished(); // 6 + 7 + 6 bytes
    auto with = [&](const Bytes& more) {
        Bytes b = base;
        b.insert(b.end(), more.begin(), more.end());
        return b;
    };
    // The leftover lengths follow from the start of the cut structure. A comment with its
    // introducer, label, size and two data bytes gives 5, with or without the missing terminator.
    // A cut header or table leaves everything after the first three bytes: 10 - 3 = 7 and 17 - 3 =
    // 14. A second 0x3B is a trailer again, and only the unknown bytes 0x99 0x98 remain.
    const Case cases[] = {
        {"unknown label",
         GifBuilder(1, 1, 0).extension(0x42, {7, 8}).done(),
         {"File Header", "Extension", "Trailer"}},
        {"graphic control",
         GifBuilder(1, 1, 0).control(1).done(),
         {"File Header", "GraphicControl", "Trailer"}},
        {"bytes after the trailer",
         with({0x3B, 0x3B, 0x99, 0x98}),
         {"File Header", "Trailer", "Trailer", "=2"}},
        {"header cut", Bytes(base.begin(), base.begin() + 10), {"=7"}},
        {"table cut", Bytes(base.begin(), base.end() - 2), {"=14"}},
        {"sub-blocks cut", with({0x21, 0xFE, 5, 1, 2}), {"File Header", "=5"}},
        {"no terminator", with({0x21, 0xFE, 2, 1, 2}), {"File Header", "=5"}},
        {"image cut", with({0x2C, 0, 0, 0, 0, 1, 0, 1}), {"File Header", "=8"}},
        {"graphic control cut", with({0x21, 0xF9, 4, 0}), {"File Header", "=4"}},
    };
    for (const Case& c : cases) {
        const Ref<ObjectByteArray> root = viewGif(c.file);
        ASSERT_TRUE(root) << c.what;
        EXPECT_EQ(topNodes(root.get()), c.nodes) << c.what;
        // The model walk stops at the same place without reading outside the bytes.
        EXPECT_TRUE(parseGif(c.file)) << c.what;
    }
    // The unknown extension keeps its sub-block.
    const Ref<ObjectByteArray> root = viewGif(cases[0].file);
    const auto* extension = dynamic_cast<ObjectVector*>(root->get(1));
    ASSERT_TRUE(extension);
    const auto* sub = dynamic_cast<ObjectBinaryVector*>(extension->get(extension->size() - 1));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getName(), "SubBlock");
    EXPECT_EQ(sub->getLength(), 2u);
}

// The plain text header normally has 12 bytes. A stated size of 14 leaves 2, which go to a Rest
// node between the fields and the text's sub-block.
TEST_F(GifViewTest, APlainTextSizeAboveTwelveMakesARestBlock)
{
    const Bytes file = GifBuilder(1, 1, 0).plainText(14, "ab").done();
    const Ref<ObjectByteArray> root = viewGif(file);
    ASSERT_TRUE(root);
    const auto* text = dynamic_cast<ObjectVector*>(root->get(1));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getName(), "PlainText");
    const auto* rest = dynamic_cast<ObjectBinaryVector*>(text->get(text->size() - 2));
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->getName(), "Rest");
    EXPECT_EQ(rest->getLength(), 2u);
    const auto* sub = dynamic_cast<ObjectBinaryVector*>(text->get(text->size() - 1));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getLength(), 2u);
    // Ending in the trailer shows that the walk skipped exactly 14 header bytes; with 12 it would
    // have taken the extra two for sub-block sizes.
    EXPECT_EQ(dump(root.get()).back(), "Trailer");
    // The model passes it as well and reaches the image after it.
    const Ref<ObjectGif> gif =
        parseGif(GifBuilder(1, 1, 0).plainText(14, "ab").image(0, 0, 1, 1, {1}).done());
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->getFrames().size(), 1u);
}

// Both entry points answer a wrong or too short signature with a null reference and no exception,
// so callers have to test the result.
TEST_F(GifViewTest, NotAGifGivesNone)
{
    EXPECT_FALSE(viewGif({'G', 'I', 'X', '8', '9', 'a'}));
    EXPECT_FALSE(parseGif({'G', 'I'}));
    EXPECT_FALSE(parseGif({}));
}

using GifModelTest = GifTest;

// The model stores byte offsets into the file, with -1 for absent. The header record starts at 6,
// after the signature and version, and its 7 bytes put the global table at 13.
TEST_F(GifModelTest, ImageMembersDescribeTheLastImage)
{
    const Bytes twoImages = GifBuilder(4, 4, 1)
                                .image(0, 0, 2, 2, {0, 1, 2, 3}, 2)
                                .control(1, 0)
                                .image(1, 2, 3, 1, {3, 2, 1})
                                .done();
    const Ref<ObjectGif> gif = parseGif(twoImages);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->getFrames().size(), 2u);
    const GifFrame& last = gif->getFrames()[1];
    EXPECT_EQ(gif->getImageDescriptor(), last.descriptor);
    EXPECT_EQ(gif->getImageStart(), last.imageStart);
    EXPECT_EQ(gif->getLzwCodeSize(), 2);
    EXPECT_EQ(gif->getHeader(), 6);
    EXPECT_EQ(gif->getGlobalColorTable(), 13);
    // The local table of the first image stays the one in force; the second image has none
    // and decodes with the global table.
    EXPECT_EQ(gif->getColorTable(), gif->getFrames()[0].colorTable);
    EXPECT_EQ(gif->getImageColorTable(), gif->getFrames()[0].colorTable);
    EXPECT_EQ(last.colorTable, gif->getGlobalColorTable());
    EXPECT_EQ(last.colorTableEntries, 4);
    // A graphic control belongs to the image that follows it, so only the second frame has one.
    EXPECT_GE(last.graphicControl, 0);
    EXPECT_EQ(gif->getFrames()[0].graphicControl, -1);
}

// The ten data bytes fit in one sub-block: 1 size byte + 10 + 1 zero byte = 12.
TEST_F(GifModelTest, ImageSizeCountsSizeBytesAndTheZeroBlock)
{
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Ref<ObjectGif> gif = parseGif(GifBuilder(1, 1, 0).imageData(0, 0, 1, 1, subBlocks(data)).done());
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->getImageSize(), 12);
}

// Parsing accepts such a file, and only composing refuses it, so code that needs a picture must
// expect EFormat or look at the frames first.
TEST_F(GifModelTest, AFileWithoutAnImageHasHeaderOnly)
{
    const Ref<ObjectGif> gif = parseGif(GifBuilder(3, 3, 0).comment("none").done());
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->getImageDescriptor(), -1);
    EXPECT_TRUE(gif->getFrames().empty());
    try {
        composeGif(gif.get());
        FAIL() << "composed a file without image";
    } catch (const EFormat& e) {
        EXPECT_EQ(e.getMessage(), "The file holds no image");
    }
}

using GifDecoderTest = GifTest;

TEST_F(GifDecoderTest, DecodesLocalAndGlobalTablesAndInterlacedRows)
{
    Bytes indexes(5 * 10);
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<std::uint8_t>((i * 3 + i / 5) % 4);
    // Four files: with and without interlacing, each with the global table alone (local is -1) or
    // with a local table as well.
    for (bool interlaced : {false, true})
        for (int local : {-1, 1}) {
            const Ref<ObjectGif> gif =
                parseGif(GifBuilder(5, 10, 1, 3).image(0, 0, 5, 10, indexes, local, interlaced).done());
            ASSERT_TRUE(gif);
            auto decoder = make<GifImageDecoder>();
            decoder->configure(gif.get());
            EXPECT_EQ(decoder->decodeIndexes(), indexes);
            // A decoder decodes its frame once; the image comes from a second one.
            decoder = make<GifImageDecoder>();
            decoder->configure(gif.get());
            // "color_resolution" 3 no longer makes 4-bit rows: one index a byte.
            const Ref<ui::Image> image = decoder->getImage();
            auto* memory = dynamic_cast<ui::MemoryImage*>(image.get());
            ASSERT_TRUE(memory);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(memory->getPixel(x, y), tableColor(indexes[y * 5 + x], local < 0 ? 0 : 1));
        }
}

// All these files parse; the faults come to light only when the image data is decoded.
TEST_F(GifDecoderTest, BadDataIsAnErrorForTheConsumer)
{
    struct Case {
        const char* what;
        Bytes file;
        const char* error;
    };
    // The first case has 10 indexes for 16 pixels. The code 7 directly after a clear is past the
    // first free code 6. In the cut file the sub-block promises 5 bytes but holds one: 0x8C read
    // at width 3 gives clear, then code 1, then 2 spare bits, so 1 pixel of 16.
    const Case cases[] = {
        {"ends early", GifBuilder(4, 4, 1).image(0, 0, 4, 4, Bytes(10, 1)).done(), "ends early"},
        {"code size 0", GifBuilder(1, 1, 1).image(0, 0, 1, 1, {1}, -1, false, 0).done(), "outside 2 to 8"},
        {"code size 12", GifBuilder(1, 1, 1).imageData(0, 0, 1, 1, {1, 0, 0}, -1, false, 12).done(),
         "outside 2 to 8"},
        {"code past next free",
         GifBuilder(2, 1, 1).imageData(0, 0, 2, 1, subBlocks(packCodes({{4, 3}, {7, 3}}))).done(),
         "above the next free"},
        {"cut file", GifBuilder(4, 4, 1).imageData(0, 0, 4, 4, {5, 0x8C}).unfinished(), "ends early"},
    };
    for (const Case& c : cases) {
        const Ref<ObjectGif> gif = parseGif(c.file);
        ASSERT_TRUE(gif) << c.what;
        auto decoder = make<GifImageDecoder>();
        decoder->configure(gif.get());
        auto image = make<ui::MemoryImage>();
        // The decoder does not let the error out as an exception here: the consumer learns of it
        // through its status, and the text stays in the decoder. composeGif turns the same fault
        // into an EFormat.
        decoder->produce(image.get());
        EXPECT_EQ(image->getStatus(), ui::ImageConsumer::IMAGEERROR)
            << c.what << ": " << decoder->getError().str();
        EXPECT_THAT(decoder->getError().str(), ::testing::HasSubstr(c.error)) << c.what;
        EXPECT_THROW(composeGif(gif.get()), EFormat) << c.what;
    }
}

using GifComposeTest = GifTest;

TEST_F(GifComposeTest, FramesComposeWithTransparencyAndDisposal)
{
    // A 3x1 screen starting as the background colour (entry 0): frame 1 paints all three pixels with index 1,
    // frame 2 paints the middle one with index 2 (its transparent index 3 elsewhere), frame 3 paints the
    // right one.
    const std::uint32_t c1 = tableColor(1), c2 = tableColor(2), c3 = tableColor(0), none = 0;
    struct Case {
        int disposal1, disposal2;
        std::vector<std::uint32_t> expected;
    };
    // Disposal 0 and 1 leave the frame, 2 clears its rectangle and 3 restores what was there
    // before it. For {2, 0}, frame 1 is cleared to none in all three pixels, frame 2 fills only
    // the middle with c2, and frame 3 the right with c3.
    const Case cases[] = {
        {0, 0, {c1, c2, c3}},     {1, 1, {c1, c2, c3}},
        {2, 0, {none, c2, c3}},   // frame 1 cleared before frame 2
        {0, 2, {none, none, c3}}, // frame 2's rectangle cleared: it covered all three
        {0, 3, {c1, c1, c3}},     // frame 2 undone: frame 1 shows again
        {3, 0, {c3, c2, c3}},     // frame 1 undone: back to the background colour
    };
    for (const Case& c : cases) {
        const Bytes file = GifBuilder(3, 1, 1)
                               .control(c.disposal1)
                               .image(0, 0, 3, 1, {1, 1, 1})
                               .control(c.disposal2, 3)
                               .image(0, 0, 3, 1, {3, 2, 3})
                               .control(0)
                               .image(2, 0, 1, 1, {0})
                               .done();
        const Ref<ui::MemoryImage> image = composeGif(parseGif(file).get());
        EXPECT_THAT(image->pixels(), ElementsAreArray(c.expected)) << c.disposal1 << " " << c.disposal2;
    }
}

TEST_F(GifComposeTest, ScreenAndFrameSizesAndIndexesBeyondTheTable)
{
    // A frame reaching outside the screen is clipped; one outside it draws nothing.
    Ref<ui::MemoryImage> image = composeGif(
        parseGif(GifBuilder(2, 2, 1).image(1, 1, 2, 2, {1, 2, 3, 0}).image(5, 5, 1, 1, {2}).done()).get());
    const std::uint32_t background = tableColor(0);
    EXPECT_THAT(image->pixels(), ElementsAre(background, background, background, tableColor(1)));
    // A first frame with a transparent index starts from a transparent screen.
    image = composeGif(parseGif(GifBuilder(2, 1, 1).control(0, 3).image(1, 0, 1, 1, {2}).done()).get());
    EXPECT_THAT(image->pixels(), ElementsAre(0u, tableColor(2)));
    // A 0x0 screen takes the first frame's extent.
    image = composeGif(parseGif(GifBuilder(0, 0, 1).image(1, 0, 2, 1, {1, 2}).done()).get());
    // The extent includes the frame's offset: left 1 plus width 2 gives 3.
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 1);
    // Index 5 of a 4-entry table, and a file without any table: opaque black.
    image = composeGif(parseGif(GifBuilder(2, 1, 1).image(0, 0, 2, 1, {5, 1}, -1, false, 3).done()).get());
    EXPECT_EQ(image->pixels()[0], 0xFF000000u);
    image = composeGif(parseGif(GifBuilder(1, 1, -1).image(0, 0, 1, 1, {1}).done()).get());
    EXPECT_EQ(image->pixels()[0], 0xFF000000u);
    // A huge screen over a 1x1 frame is refused before anything is allocated.
    EXPECT_THROW(composeGif(parseGif(GifBuilder(65535, 65535, 1).image(0, 0, 1, 1, {1}).done()).get()),
                 EFormat);
    EXPECT_THROW(composeGif(parseGif(GifBuilder(1, 1, 1).imageData(0, 0, 65535, 65535, {0}).done()).get()),
                 EFormat);
}

} // namespace
} // namespace olv::binformats
