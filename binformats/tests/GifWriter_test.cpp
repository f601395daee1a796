// The GIF writer on images made here: the head for each colour model, the LZW codes and their
// widths up to the table's restart, the data sub-blocks, every packed depth read back through
// this program's own decoder, failures that must reach the caller, and a parsed GIF encoded again.
#include "GifTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/GifEncoder.h"
#include "binformats/GifImageDecoder.h"
#include "binformats/GifWriting.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace giftest;
using ::testing::ElementsAre;

// Every test here calls the encoder, the decoder and the parser directly and compares bytes or
// indexes in memory, so nothing touches the disk. LzwEncoderTest below is an alias of this
// fixture, which lets the LZW tests run under a suite name of their own with the same setup.
class GifWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These three calls run again before each test in the same process, so registration has to
        // tolerate being repeated.
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerGifClasses();
    }
};
using LzwEncoderTest = GifWriter;

// Records each code with the width it was written at.
class RecordingWriter : public Extends<RecordingWriter, LzwStreamWriter> {
public:
    RecordingWriter(OutputStream* out) : Extends(out) {}
    void put(int value) override
    {
        // The width is read before the base class writes the code, so the pair holds the width
        // this code goes out at even if writing changes it for the next one.
        codes.emplace_back(value, getWidth());
        LzwStreamWriter::put(value);
    }
    // In order of writing: first is the code, second its width in bits.
    std::vector<std::pair<int, int>> codes;
};

// An output that fails once `limit` bytes have been written.
class FailingOutput : public Extends<FailingOutput, ByteArrayStream> {
public:
    explicit FailingOutput(std::size_t limit) : m_limit(limit) {}
    void write(const void* buffer, int len) override
    {
        // The check comes before anything is stored, so a refused write leaves none of its bytes
        // behind and the total never passes the limit. A write that ends exactly at the limit
        // still succeeds.
        if (bytes().size() + static_cast<std::size_t>(len) > m_limit)
            throw IOException("No space left on device");
        ByteArrayStream::write(buffer, len);
    }
    using ByteArrayStream::write;

private:
    std::size_t m_limit;
};

Ref<ui::IndexColorModel> grayModel(int bits, int entries)
{
    std::vector<std::uint32_t> colors;
    // An opaque grey ramp from 0 to 255: three entries give 0, 127 and 255. With two or more
    // entries the last is exactly 255, which the head test relies on to find the end of the
    // model's colours. The max keeps a single entry from dividing by zero.
    for (int i = 0; i < entries; ++i)
        colors.push_back(0xFF000000u | std::uint32_t(i * 255 / std::max(1, entries - 1)) * 0x010101u);
    return make<ui::IndexColorModel>(bits, std::move(colors));
}

// Packs one value per entry into rows of `bits` bits, as BMP rows hold them (6 bits: four values
// in three bytes from the lowest bits up).
Bytes pack(const Bytes& values, int bits)
{
    Bytes out;
    if (bits == 6) {
        // Each group gives three bytes even when fewer than four values are left, so 13 values
        // take 12 bytes. The values 1, 2, 3, 4 make the group 0x103081, stored as 0x81, 0x30,
        // 0x10.
        for (std::size_t i = 0; i < values.size(); i += 4) {
            std::uint32_t group = 0;
            for (std::size_t k = 0; k < 4 && i + k < values.size(); ++k)
                group |= std::uint32_t(values[i + k]) << (6 * k);
            out.insert(out.end(), {static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(group >> 8),
                                   static_cast<std::uint8_t>(group >> 16)});
        }
        return out;
    }
    const int perByte = 8 / bits;
    // Rounded up to whole bytes and filled with zeros, because the loop below only ORs bits in;
    // unused bits at the end stay zero.
    out.assign((values.size() + perByte - 1) / perByte, 0);
    // The first value lands in the highest bits: at 2 bits, 1, 2, 3 are shifted by 6, 4 and 2 and
    // give 0x6C. Values must fit in the given bits, or they would spill into their neighbours.
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i / perByte] |= static_cast<std::uint8_t>(values[i] << (8 - bits * (int(i % perByte) + 1)));
    return out;
}

// The file's last image as indexes, top row first, through this program's own reader.
Bytes decodeIndexes(const Bytes& file)
{
    // The local reference keeps the parsed file alive while the decoder works from the plain
    // pointer it is given.
    Ref<ObjectGif> gif = parseGif(file);
    auto decoder = make<GifImageDecoder>();
    decoder->configure(gif.get());
    return decoder->decodeIndexes();
}

// Drives the encoder by its row interface: output, size and palette first, then the header, the
// start of the image data, the rows from the top, and finish. The values must hold at least w * h
// entries. The palette is passed empty because the tests using this compare indexes, not colours.
Bytes encodeRows(const Bytes& values, int w, int h, int bits, int codeSize)
{
    auto out = make<ByteArrayStream>();
    auto encoder = make<GifEncoder>();
    encoder->setOutput(out.get());
    encoder->setDimensions(w, h);
    encoder->setPalette({}, std::min(bits, 8));
    encoder->writeHeader();
    encoder->startImageData(codeSize);
    for (int y = 0; y < h; ++y) {
        // Rows are packed one at a time, so each starts on a fresh byte: ten pixels of 1 bit take
        // two bytes, and the last six bits are padding the encoder has to skip.
        const Bytes row(values.begin() + y * w, values.begin() + (y + 1) * w);
        const Bytes packed = pack(row, bits);
        encoder->writeRow(packed.data(), w, bits);
    }
    encoder->finish();
    return out->bytes();
}

// Drives the same encoder as an image consumer: the caller gives only size, model and pixels, and
// the encoder writes the head and the end itself. The data pointer is moved to row y, so the
// offset argument stays 0 and the scan size is one row.
Bytes encodeThroughConsumer(ui::ColorModel* model, const Bytes& values, int w, int h)
{
    auto out = make<ByteArrayStream>();
    auto encoder = make<GifEncoder>();
    encoder->setOutput(out.get());
    encoder->setDimensions(w, h);
    encoder->setColorModel(model);
    for (int y = 0; y < h; ++y)
        encoder->setPixels(0, y, w, 1, model, values.data() + y * w, 0, w);
    encoder->imageComplete(ui::ImageConsumer::STATICIMAGEDONE);
    return out->bytes();
}

TEST_F(GifWriter, HeadFollowsTheColourModel)
{
    struct Case {
        int bits, entries;
        std::uint8_t flags;
        std::size_t tableBytes;
        std::uint8_t codeSize;
    };
    // The flags hold the global table bit, the depth less one, and the table size as a power: 0xB3
    // is 1 011 0 011, so 2^(3+1) = 16 entries or 48 bytes. The table follows the depth, not the
    // number of colours: 16 colours at 8 bits still take 768 bytes. One bit uses code size 2, the
    // smallest GIF allows.
    const Case cases[] = {
        {8, 256, 0xF7, 768, 8}, {4, 16, 0xB3, 48, 4},  {1, 2, 0x80, 6, 2},
        {2, 3, 0x91, 12, 2},    {8, 16, 0xF7, 768, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Twelve pixels fill the 4 by 3 image, and index 1 exists in every model listed, even the
        // one of two entries.
        const Bytes values(12, 1);
        const Bytes file = encodeThroughConsumer(grayModel(c.bits, c.entries).get(), values, 4, 3);
        // 13 bytes of signature and screen descriptor, the table, then 10 of image descriptor and
        // 1 of code size. Stopping here keeps the indexing below inside the file.
        ASSERT_GT(file.size(), 13 + c.tableBytes + 11);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
        EXPECT_THAT(Bytes(file.begin() + 6, file.begin() + 13), ElementsAre(4, 0, 3, 0, c.flags, 0, 0));
        // Entries past the model's own are black.
        EXPECT_EQ(file[13 + 3 * (c.entries - 1)], 255);
        // With three colours in a table of four, the last colour starts at byte 19 and is 255,
        // while byte 24, the table's end, must be 0.
        EXPECT_EQ(file[13 + c.tableBytes - 1], c.entries == int(c.tableBytes / 3) ? 255 : 0);
        const std::size_t descriptor = 13 + c.tableBytes;
        EXPECT_THAT(Bytes(file.begin() + long(descriptor), file.begin() + long(descriptor) + 10),
                    ElementsAre(0x2C, 0, 0, 0, 0, 4, 0, 3, 0, 0));
        // The code size is the byte right after the ten of the image descriptor.
        EXPECT_EQ(file[descriptor + 10], c.codeSize);
        EXPECT_EQ(file.back(), 0x3B);
        EXPECT_EQ(decodeIndexes(file), values);
    }
}

TEST_F(GifWriter, RefusesModelsItCannotWrite)
{
    auto out = make<ByteArrayStream>();
    auto encoder = make<GifEncoder>();
    encoder->setOutput(out.get());
    encoder->setDimensions(2, 2);
    // One more colour than the 256 a GIF table can hold.
    EXPECT_THROW(encoder->setColorModel(grayModel(8, 257).get()), IllegalArgumentException);
    auto direct = make<ui::DirectColorModel>();
    EXPECT_THROW(encoder->setColorModel(direct.get()), IllegalArgumentException);
    EXPECT_THROW(encoder->setColorModel(nullptr), IllegalArgumentException);
    // A refused model must leave the output untouched, with no half-written head.
    EXPECT_TRUE(out->bytes().empty());
    EXPECT_THROW(encoder->setDimensions(0, 5), IllegalArgumentException);
    // GIF stores width and height in 16 bits, so 65535 is the largest size.
    EXPECT_THROW(encoder->setDimensions(65536, 1), IllegalArgumentException);
}

TEST_F(LzwEncoderTest, FourEqualValuesGiveTheCodesOfTheTable)
{
    auto out = make<ByteArrayStream>();
    auto blocks = make<GifDataOutputStream>(out.get());
    auto writer = make<RecordingWriter>(blocks.get());
    auto encoder = make<LzwEncoder>(writer.get(), 8);
    const Bytes values = {1, 1, 1, 1};
    EXPECT_EQ(encoder->write(values.data(), 4, 8), 4);
    encoder->finish();
    // With code size 8, 256 clears, 257 ends and 258 is the first string made. The first 1 goes
    // out alone and makes 258 for "1 1"; the next two values match it, and the fourth goes out as
    // 1 at the end.
    EXPECT_THAT(writer->codes, ElementsAre(std::pair(256, 9), std::pair(1, 9), std::pair(258, 9),
                                           std::pair(1, 9), std::pair(257, 9)));
    // Nothing written, nothing to end.
    auto quiet = make<RecordingWriter>(blocks.get());
    // An encoder that got no values must write neither the clear code nor the end code.
    make<LzwEncoder>(quiet.get(), 8)->finish();
    EXPECT_TRUE(quiet->codes.empty());
}

TEST_F(LzwEncoderTest, WidthGrowsToTwelveAndTheTableStartsAgainAt4094)
{
    auto out = make<ByteArrayStream>();
    auto blocks = make<GifDataOutputStream>(out.get());
    auto writer = make<RecordingWriter>(blocks.get());
    auto encoder = make<LzwEncoder>(writer.get(), 2);
    // Values that keep making new strings: the table fills long before the image ends.
    Bytes values(60000);
    // A fixed seed gives the same values on each run, and the unsigned arithmetic wraps by design.
    // The value is taken from bit 16 up because the low bits of such a generator repeat after a
    // few steps.
    std::uint32_t seed = 12345;
    for (auto& v : values) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>((seed >> 16) % 4);
    }
    encoder->write(values.data(), int(values.size()), 8);
    encoder->finish();
    int widest = 0, restarts = 0;
    // The walk starts at 1 because the opening clear code goes out at the starting width of 3 and
    // would fail the check for 12 below.
    for (std::size_t i = 1; i < writer->codes.size(); ++i) {
        widest = std::max(widest, writer->codes[i].second);
        // Code size 2 makes 4 the clear code. A later one must still go out at the full 12 bits,
        // and the code after it at 3, or a decoder would lose its place in the bits.
        if (writer->codes[i].first == 4) {
            ++restarts;
            ASSERT_EQ(writer->codes[i].second, 12);
            ASSERT_LT(i + 1, writer->codes.size());
            EXPECT_EQ(writer->codes[i + 1].second, 3);
        }
    }
    EXPECT_EQ(widest, 12);
    EXPECT_GE(restarts, 1);
    // And a decoder follows it.
    const Bytes file = encodeRows(values, 300, 200, 8, 2);
    EXPECT_EQ(decodeIndexes(file), values);
}

TEST_F(LzwEncoderTest, RefusesDepthsAndValuesItCannotWrite)
{
    auto out = make<ByteArrayStream>();
    auto blocks = make<GifDataOutputStream>(out.get());
    auto writer = make<LzwStreamWriter>(blocks.get());
    auto encoder = make<LzwEncoder>(writer.get(), 2);
    const Bytes values = {0xFF, 0xFF};
    for (int bits : {0, 3, 5, 7, 9, 16})
        EXPECT_THROW(encoder->write(values.data(), 2, bits), IllegalArgumentException) << bits;
    // Code size 2 has room for the values 0 to 3 only, so 0xFF must be refused; written as it is,
    // it would be read as some other code.
    EXPECT_THROW(encoder->write(values.data(), 1, 8), IllegalArgumentException);
    for (int size : {0, 1, 9})
        EXPECT_THROW(make<LzwEncoder>(writer.get(), size), IllegalArgumentException) << size;
}

TEST_F(GifWriter, SubBlocksHoldAtMost255Bytes)
{
    auto out = make<ByteArrayStream>();
    auto blocks = make<GifDataOutputStream>(out.get());
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    // One block of 200 and then 100 single bytes, so the first sub-block fills up in the middle of
    // the single writes and both overloads must share one buffer.
    blocks->write(data.data(), 0, 200);
    for (std::size_t i = 200; i < 300; ++i)
        blocks->write(data[i]);
    blocks->flush();
    const Bytes& written = out->bytes();
    // A length byte of 255 and its data, a length byte of 45 and its data, then the zero that ends
    // the data: 303 bytes, with the second length at 256 and the zero at 302.
    ASSERT_EQ(written.size(), 1 + 255 + 1 + 45 + 1u);
    EXPECT_EQ(written[0], 255);
    EXPECT_EQ(written[256], 45);
    EXPECT_EQ(written[256 + 46], 0);
    EXPECT_EQ(Bytes(written.begin() + 257, written.begin() + 302), Bytes(data.begin() + 255, data.end()));
}

TEST_F(GifWriter, EveryPackedDepthReadsBackAsItsValues)
{
    struct Case {
        int bits, w, h;
    };
    // Most widths do not fill their last byte, such as 17 pixels of 1 bit or 13 of 6 bits, so
    // padding read as pixels would shift the rows that follow.
    const Case cases[] = {{1, 10, 3}, {1, 17, 5}, {2, 9, 4}, {4, 7, 6}, {4, 1, 1}, {6, 13, 5}, {8, 33, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Bytes values(static_cast<std::size_t>(c.w * c.h));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<std::uint8_t>((i * 5 + i / 7) % (1u << c.bits));
        // One-bit images are written with code size 2, since the encoder refuses 1.
        EXPECT_EQ(decodeIndexes(encodeRows(values, c.w, c.h, c.bits, std::max(2, c.bits))), values);
    }
}

TEST_F(GifWriter, ConsumerPixelsArePlacedWhereTheProducerSays)
{
    auto model = grayModel(4, 16);
    auto out = make<ByteArrayStream>();
    auto encoder = make<GifEncoder>();
    encoder->setOutput(out.get());
    encoder->setDimensions(3, 2);
    encoder->setColorModel(model.get());
    // Single pixels out of order, as interlaced producers deliver them.
    const Bytes expected = {1, 2, 3, 4, 5, 6};
    // Pixel 5 comes first and belongs at column 2 of row 1. LZW data runs from the first pixel on,
    // so the encoder has to hold the pixels until the image is complete.
    for (int i : {5, 0, 3, 1, 4, 2})
        encoder->setPixels(i % 3, i / 3, 1, 1, model.get(), expected.data() + i, 0, 1);
    encoder->imageComplete(ui::ImageConsumer::STATICIMAGEDONE);
    EXPECT_EQ(decodeIndexes(out->bytes()), expected);
}

TEST_F(GifWriter, UnfinishedImagesAndFailedWritesReachTheCaller)
{
    auto model = grayModel(8, 256);
    const Bytes values(64 * 64, 9);
    // Stops short of any pixels. The encoder may already write to the output in here, so the loop
    // over limits below calls this inside the expected throw.
    auto start = [&](OutputStream* out) {
        auto encoder = make<GifEncoder>();
        encoder->setOutput(out);
        encoder->setDimensions(64, 64);
        encoder->setColorModel(model.get());
        return encoder;
    };
    for (int status : {ui::ImageConsumer::IMAGEERROR, ui::ImageConsumer::IMAGEABORTED}) {
        auto out = make<ByteArrayStream>();
        EXPECT_THROW(start(out.get())->imageComplete(status), IOException);
    }
    {
        auto out = make<ByteArrayStream>();
        auto encoder = start(out.get());
        // One row of 64 is missing, so completing must fail, and the output must not end in the
        // trailer byte that would make it look like a finished file.
        encoder->setPixels(0, 0, 64, 63, model.get(), values.data(), 0, 64);
        EXPECT_THROW(encoder->imageComplete(ui::ImageConsumer::STATICIMAGEDONE), IOException);
        EXPECT_NE(out->bytes().back(), 0x3B);
    }
    const std::size_t whole = encodeThroughConsumer(model.get(), values, 64, 64).size();
    // Each limit is below the full size, so some write must fail. Steps of one up to 800 try each
    // byte of the head, which ends at 13 + 768 + 10 + 1 = 792; after that steps of seven are
    // enough for the data.
    for (std::size_t limit = 0; limit < whole; limit += (limit < 800 ? 1 : 7)) {
        auto out = make<FailingOutput>(limit);
        EXPECT_THROW(
            {
                auto encoder = start(out.get());
                encoder->setPixels(0, 0, 64, 64, model.get(), values.data(), 0, 64);
                encoder->imageComplete(ui::ImageConsumer::STATICIMAGEDONE);
            },
            IOException)
            << limit;
    }
}

TEST_F(GifWriter, ParsedGifsAreEncodedAgainWithTheirLastImage)
{
    struct Case {
        const char* name;
        Bytes file;
        int width, height;
        bool interlaced;
    };
    Bytes pattern(20 * 13);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>((i / 3 + i / 20) % 4);
    Bytes twoColours(pattern);
    // Cuts the four values down to 0 and 1, so that they fit a table of two colours.
    for (auto& v : twoColours)
        v &= 1;
    // The interlaced case puts a 20 by 13 frame at 2,3 on a 40 by 40 screen; its copy is expected
    // to have the frame's size as its screen.
    const Case cases[] = {
        {"still", GifBuilder(20, 13, 1).image(0, 0, 20, 13, pattern).done(), 20, 13, false},
        {"two colours", GifBuilder(20, 13, 0).image(0, 0, 20, 13, twoColours).done(), 20, 13, false},
        {"interlaced, local table", GifBuilder(40, 40, 1).image(2, 3, 20, 13, pattern, 2, true, 3).done(), 20,
         13, true},
        {"animation",
         GifBuilder(20, 13, 1)
             .control(1, 3)
             .image(0, 0, 20, 13, twoColours)
             .comment("frame two")
             .image(0, 0, 20, 13, pattern)
             .done(),
         20, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ObjectGif> source = parseGif(c.file);
        auto decoder = make<GifImageDecoder>();
        decoder->configure(source.get());
        // Taken from the source before encoding again, as the reference for the copy's pixels at
        // the end of the loop.
        const Bytes expected = decoder->decodeIndexes();
        const Bytes file = reencodeGif(source.get());
        Ref<ObjectGif> copy = parseGif(file);
        ASSERT_EQ(copy->getFrames().size(), 1u);
        EXPECT_EQ(copy->screenWidth(), c.width);
        EXPECT_EQ(copy->screenHeight(), c.height);
        // Byte 9 of the image descriptor holds its flags, and 0x40 is the interlace bit. The
        // descriptor follows the 13 bytes of head and the global table directly.
        EXPECT_EQ((file[13 + 3 * copy->getGlobalColorTableEntries() + 9] & 0x40) != 0, c.interlaced);
        EXPECT_EQ(copy->getLzwCodeSize(), source->getLzwCodeSize());
        const GifFrame& frame = source->getFrames().back();
        // The frame's own table, local or global, must be found byte for byte as the global table
        // of the copy.
        EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 13 + 3 * frame.colorTableEntries),
                  Bytes(c.file.begin() + frame.colorTable,
                        c.file.begin() + frame.colorTable + 3 * frame.colorTableEntries));
        EXPECT_EQ(decodeIndexes(file), expected);
    }
    // A file without an image, and one whose data is bad, give no file.
    EXPECT_THROW(reencodeGif(parseGif(GifBuilder(4, 4).done()).get()), EFormat);
    const Bytes bad = GifBuilder(4, 4).imageData(0, 0, 4, 4, subBlocks({0xFF, 0xFF, 0xFF})).done();
    EXPECT_THROW(reencodeGif(parseGif(bad).get()), EFormat);
}

} // namespace
} // namespace olv::binformats
