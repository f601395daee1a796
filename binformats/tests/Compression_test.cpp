/*
 * Checks the deflate encoder and decoder streams against each other and against zlib called
 * directly, on bytes held in memory. One group of helpers makes repeatable test data, another
 * pushes it through an encoder or decoder in zlib or raw form, and a third lets zlib produce raw
 * data from outside. Raw mode is chosen after construction and before the first byte moves. The
 * later tests pin down the edges: trailers, empty input, damage, a failing sink, and streams that
 * were never given a source or sink.
 */
#include "binformats/BinformatsClasses.h"
#include "binformats/Crc32.h"
#include "binformats/DecoderInput.h"
#include "binformats/EncoderOutput.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace olv::binformats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed seed gives the same bytes on each run. Noise hardly shrinks under deflate, so a large
// input also gives a large compressed form.
Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Text-like bytes that compress well: words drawn from a small vocabulary.
Bytes wordBytes(std::size_t n, unsigned seed)
{
    static const char* const words[] = {"deflate ", "stream ", "record ", "header ",
                                        "the ",     "of ",     "0x1f ",   "\n"};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % 8];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    // The last word may overshoot by up to seven bytes, since the longest has eight, so the tail
    // is cut to give exactly n.
    b.resize(n);
    return b;
}

// A real file nobody here wrote: the licence text of the system.
Bytes realBytes()
{
    return readFileBytes("/usr/share/common-licenses/GPL-3");
}

// Compresses the data as one stream into a fresh sink. Raw mode has to be set before the write,
// because the first write decides whether a zlib header goes out.
Bytes deflateWith(const Bytes& data, bool raw, int level = 6)
{
    auto sink = newByteArrayStream();
    {
        EncoderOutput encoder(sink.get(), level);
        if (raw)
            encoder.beginRawDeflate();
        encoder.write(data.data(), 0, static_cast<int>(data.size()));
        encoder.finish();
        // Holds because the sink has received just this one stream; the count covers header and
        // checksum too.
        EXPECT_EQ(encoder.getCompressedSize(), sink->bytes().size());
    }
    return sink->bytes();
}

// Reads a whole stream back and lets the decoder's exceptions through, which the damage tests rely
// on. In raw mode the default trailer handling accepts deflate data followed by nothing, by the
// encoder's own Adler-32, or by the eight-byte GZIP trailer.
Bytes inflateWith(const Bytes& compressed, bool raw)
{
    auto source = make<MemoryInputStream>(compressed);
    auto decoder = make<DecoderInput>(source.get());
    if (raw) {
        EXPECT_EQ(decoder->beginRawDeflate(), Z_OK);
    }
    return readAll(*decoder);
}

// A GZIP member (RFC 1952) made by zlib, without its 10-byte header: the deflate data, then
// CRC-32 and length.
Bytes gzipBody(const Bytes& data, int level)
{
    // Adding 16 to the window bits makes zlib write a GZIP wrapper instead of its own; 15 is the
    // 32 KB window.
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflate is called once with Z_FINISH, so the buffer must hold the complete result; otherwise
    // the call would not answer Z_STREAM_END.
    Bytes out(deflateBound(&z, data.size()) + 32);
    z.next_in = const_cast<std::uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return Bytes(out.begin() + 10, out.end());
}

// Registers the classes before each test; creating streams by class name depends on it.
class CompressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
    }
};

TEST_F(CompressionTest, RoundTripsInBothModes)
{
    // The lengths 1023, 1024 and 1025 lie on both sides of the decoder's 1024-byte input refill,
    // and the large inputs need many refills.
    const std::vector<Bytes> inputs = {{},
                                       {42},
                                       randomBytes(1023, 1),
                                       randomBytes(1024, 2),
                                       randomBytes(1025, 3),
                                       randomBytes(200000, 4),
                                       wordBytes(300000, 5),
                                       realBytes()};
    for (bool raw : {false, true}) {
        for (const Bytes& data : inputs) {
            SCOPED_TRACE(std::to_string(data.size()) + (raw ? " raw" : " zlib"));
            const Bytes compressed = deflateWith(data, raw);
            // Without data the encoder opens no stream, so there is no header or checksum to check
            // and nothing to inflate.
            if (data.empty()) {
                EXPECT_TRUE(compressed.empty());
                continue;
            }
            // Guards the index n - 4 below, which would wrap around on a shorter result.
            ASSERT_GE(compressed.size(), 4u);
            // 0x78 opens a zlib header for a 32 KB window. Read as raw deflate it would be a
            // stored block with nonzero padding bits, and zlib pads with zeros, so raw output does
            // not start with it.
            EXPECT_EQ(compressed[0] == 0x78, !raw);
            // Both modes end with the Adler-32 of the data, most significant byte first.
            const std::uint32_t adler = adler32(1, data.data(), static_cast<uInt>(data.size()));
            const std::size_t n = compressed.size();
            EXPECT_EQ((std::uint32_t(compressed[n - 4]) << 24) | (compressed[n - 3] << 16) |
                          (compressed[n - 2] << 8) | compressed[n - 1],
                      adler);
            EXPECT_EQ(inflateWith(compressed, raw), data);
        }
    }
}

TEST_F(CompressionTest, DecodeAllAndReadAllIntoCollectEverything)
{
    const Bytes data = wordBytes(10000, 9);
    const Bytes compressed = deflateWith(data, false);
    auto decoder = make<DecoderInput>(make<MemoryInputStream>(compressed).get());
    EXPECT_EQ(readAll(*decoder->decodeAll()), data);

    auto again = make<DecoderInput>(make<MemoryInputStream>(compressed).get());
    // The 99 bytes already there must be replaced, not added to; leftovers would make the
    // comparison fail.
    auto array = make<ByteArrayStream>(Bytes(99, 7));
    again->readAllInto(*array);
    EXPECT_EQ(array->bytes(), data);

    // A decoder without a source counts as empty, and reading it still clears the target array.
    Decoder empty;
    auto none = make<ByteArrayStream>(Bytes(5, 1));
    empty.readAllInto(*none);
    EXPECT_EQ(none->getSize(), 0);
}

TEST_F(CompressionTest, FinishWithoutWritingWritesNothing)
{
    auto sink = newByteArrayStream();
    EncoderOutput encoder(sink.get(), 8);
    encoder.finish();
    EXPECT_EQ(sink->getSize(), 0);
    EXPECT_EQ(encoder.getCompressedSize(), 0u);
    // A write of length zero does not open a stream either, so a null pointer is accepted here and
    // the following finish still has nothing to close.
    encoder.write(static_cast<const std::uint8_t*>(nullptr), 0, 0);
    encoder.finish();
    EXPECT_EQ(sink->getSize(), 0);

    const Bytes data = wordBytes(5000, 3);
    encoder.write(data.data(), 0, static_cast<int>(data.size()));
    // The encoder counts as unfinished from the first real write until finish.
    EXPECT_FALSE(encoder.isFinished());
    encoder.finish();
    // Marks where the first stream ends and, further down, where the second one has to begin.
    const int once = sink->getSize();
    EXPECT_EQ(encoder.getCompressedSize(), static_cast<std::uint32_t>(once));
    // Finishing twice must not add a second checksum.
    encoder.finish();
    EXPECT_EQ(sink->getSize(), once);

    // The next write starts a second stream, with its header, in the same sink.
    encoder.write(data.data(), 0, 10);
    encoder.finish();
    const Bytes both = sink->bytes();
    EXPECT_EQ(both[static_cast<std::size_t>(once)], 0x78);
    EXPECT_EQ(inflateWith(Bytes(both.begin() + once, both.end()), false),
              Bytes(data.begin(), data.begin() + 10));
}

TEST_F(CompressionTest, RawSizeCountsTheChecksumButNoHeader)
{
    const Bytes data = randomBytes(3000, 11);
    const Bytes zlibForm = deflateWith(data, false);
    const Bytes raw = deflateWith(data, true);
    // The two-byte zlib header is the whole difference between the forms: cutting it off gives the
    // raw form byte for byte, checksum included.
    EXPECT_EQ(raw.size() + 2, zlibForm.size());
    EXPECT_EQ(Bytes(zlibForm.begin() + 2, zlibForm.end()), raw);
}

TEST_F(CompressionTest, GzipMemberEndsWithExactlyItsTrailer)
{
    const Bytes data = wordBytes(40000, 21);
    Bytes body = gzipBody(data, 6);
    EXPECT_EQ(inflateWith(body, true), data);

    // Without its trailer the member ends plainly, as ZIP's raw entries do.
    EXPECT_EQ(inflateWith(Bytes(body.begin(), body.end() - 8), true), data);

    // With 1 or 5 extra bytes, 9 or 13 follow the deflate data. Neither matches an accepted ending
    // of 0, 4 or 8 bytes, so the decoder has to refuse them.
    for (const std::size_t extra : {1u, 5u}) {
        Bytes longer = body;
        longer.insert(longer.end(), extra, 0);
        try {
            inflateWith(longer, true);
            ADD_FAILURE() << "no exception with " << extra << " bytes after the trailer";
        } catch (const IOException& e) {
            EXPECT_STREQ(e.what(), "Deflate failed");
        }
    }
    Bytes damaged = body;
    // The trailer is the CRC-32 and then the length, four bytes each, so the eighth byte from the
    // end is the first of the CRC.
    damaged[damaged.size() - 8] ^= 1;
    EXPECT_THROW(inflateWith(damaged, true), IOException);
    Bytes wrongLength = body;
    // Changes the length alone; the CRC still matches, so this fails just because the length is
    // compared as well.
    wrongLength.back() ^= 1;
    EXPECT_THROW(inflateWith(wrongLength, true), IOException);
}

// Bare deflate data of our encoder: zlib's own raw inflate reads it to the last byte, an empty
// input still gives a complete (two-byte) stream, and the stream after it has its header again.
TEST_F(CompressionTest, BareRawDeflateEndsWithTheDeflateData)
{
    for (const Bytes& data : {Bytes{}, Bytes{7}, wordBytes(70000, 13), randomBytes(5000, 14)}) {
        SCOPED_TRACE(data.size());
        auto sink = newByteArrayStream();
        EncoderOutput encoder(sink.get(), 8);
        // Unlike the default raw mode, this one leaves out the Adler-32 and opens a stream even
        // when no data follows.
        encoder.beginRawDeflate(RawTrailer::None);
        encoder.write(data.data(), 0, static_cast<int>(data.size()));
        encoder.finish();
        const Bytes bare = sink->bytes();
        EXPECT_EQ(encoder.getCompressedSize(), bare.size());

        z_stream z{};
        // Negative window bits tell zlib to expect neither header nor checksum.
        ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
        // The spare byte keeps the output pointer non-null for empty data, which inflate requires,
        // and lets a result that is one byte too long show up.
        Bytes out(data.size() + 1);
        z.next_in = const_cast<std::uint8_t*>(bare.data());
        z.avail_in = static_cast<uInt>(bare.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(z.avail_in, 0u); // no checksum after the data
        out.resize(z.total_out);
        inflateEnd(&z);
        EXPECT_EQ(out, data);

        // Raw mode lasts for one stream, so this write goes back to the zlib form. With empty data
        // it opens no stream, hence the condition on the check below.
        encoder.write(data.data(), 0, static_cast<int>(std::min<std::size_t>(data.size(), 10)));
        encoder.finish();
        if (!data.empty()) {
            EXPECT_EQ(sink->bytes()[bare.size()], 0x78);
        }
    }
}

// With the trailer left to the caller, the decoder stops at the end of the first of two joined
// members and tells how much input it took and the CRC-32 of what it gave.
TEST_F(CompressionTest, CallerFindsWhereRawDataEnded)
{
    const Bytes first = wordBytes(30000, 15);
    const Bytes second = randomBytes(2000, 16);
    const Bytes body1 = gzipBody(first, 6);
    Bytes joined = body1;
    const Bytes body2 = gzipBody(second, 6);
    joined.insert(joined.end(), body2.begin(), body2.end());

    auto decoder = make<DecoderInput>(make<MemoryInputStream>(joined).get());
    EXPECT_EQ(decoder->beginRawDeflate(RawTrailer::None), Z_OK);
    EXPECT_EQ(readAll(*decoder), first);
    // The decoder fetches input in blocks and has already taken in bytes beyond the end of the
    // data. The count must leave those out and stop right before the first member's eight-byte
    // trailer.
    EXPECT_EQ(decoder->getInputUsed(), body1.size() - 8);
    // The CRC is compared with zlib's and with the program's own routine, so the two are held to
    // the same result.
    EXPECT_EQ(decoder->getCrc32(), crc32(0, first.data(), static_cast<uInt>(first.size())));
    EXPECT_EQ(decoder->getCrc32(), updateCrc32(0, first));
}

// The trailer's bytes fall across the 1024-byte refills of the input at every alignment.
TEST_F(CompressionTest, GzipTrailerAtEveryRefillBoundary)
{
    const Bytes all = randomBytes(3100, 31);
    // Level 0 stores the data uncompressed, so each step makes the body one byte longer. The 1100
    // lengths exceed one refill of 1024 bytes, so the trailer starts at each possible position
    // within it.
    for (std::size_t n = 2000; n < 3100; n += 1) {
        const Bytes data(all.begin(), all.begin() + static_cast<long>(n));
        const Bytes body = gzipBody(data, 0);
        ASSERT_EQ(inflateWith(body, true), data) << n;
    }
}

TEST_F(CompressionTest, DamagedAndTruncatedDataFail)
{
    const Bytes data = wordBytes(20000, 41);
    const Bytes compressed = deflateWith(data, false);
    // Cuts 0 to 16 are all tried, covering the header closely; from there the step grows to about
    // an eighth of the position. Even an empty source must throw in zlib mode instead of reading
    // as no data.
    for (std::size_t cut = 0; cut < compressed.size(); cut += std::max<std::size_t>(1, cut / 8)) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(
            inflateWith(Bytes(compressed.begin(), compressed.begin() + static_cast<long>(cut)), false),
            IOException);
    }
    Bytes damaged = compressed;
    // A changed byte in the middle either breaks the block structure or yields wrong output that
    // the checksum catches.
    damaged[damaged.size() / 2] ^= 0x55;
    EXPECT_THROW(inflateWith(damaged, false), IOException);
    try {
        inflateWith(randomBytes(5000, 42), false);
        ADD_FAILURE() << "no exception";
    } catch (const IOException& e) {
        EXPECT_STREQ(e.what(), "Deflate failed");
    }
}

TEST_F(CompressionTest, ReadsAfterTheEndAnswerEnd)
{
    const Bytes data = {1, 2, 3};
    Bytes compressed = deflateWith(data, false);
    // In zlib mode, bytes after the checksum are left alone, whereas raw mode refuses surplus
    // bytes after a trailer.
    compressed.insert(compressed.end(), {9, 9, 9, 9});
    auto decoder = make<DecoderInput>(make<MemoryInputStream>(compressed).get());
    std::uint8_t buffer[16];
    // A request for no bytes answers 0, which is distinct from the -1 that marks the end.
    EXPECT_EQ(decoder->read(buffer, 0, 0), 0);
    // Asks for 14 bytes and gets the 3 that exist, stored from offset 2 on.
    EXPECT_EQ(decoder->read(buffer, 2, 16 - 2), 3);
    EXPECT_EQ(buffer[2], 1);
    EXPECT_EQ(decoder->read(buffer, 0, 16), -1);
    EXPECT_EQ(decoder->read(), -1);
    // The null buffer is rejected even though the stream is already at its end.
    EXPECT_THROW(decoder->read(static_cast<std::uint8_t*>(nullptr), 0, 1), IllegalArgumentException);
}

TEST_F(CompressionTest, SingleBytesAndReset)
{
    const Bytes data = wordBytes(3000, 51);
    auto decoder = make<DecoderInput>(make<MemoryInputStream>(deflateWith(data, true)).get());
    decoder->beginRawDeflate();
    InputStream& in = *decoder;
    // Almost 3000 bytes are still to come, so the answer 1 is no byte count; callers cannot size a
    // buffer by it.
    EXPECT_EQ(in.available(), 1);
    EXPECT_FALSE(in.markSupported());
    EXPECT_EQ(in.read(), data[0]);
    EXPECT_EQ(in.read(), data[1]);
    // Reset goes back to the first byte and keeps raw mode; a decoder that fell back to zlib mode
    // would fail on the missing header.
    in.reset();
    EXPECT_EQ(readAll(in), data);
}

// Counts the reads skip makes.
class CountingDecoder : public DecoderInput {
public:
    using DecoderInput::DecoderInput;
    using DecoderInput::read;
    // Notes the requested length and then decodes as usual, so the skip results stay real.
    int read(std::uint8_t* buffer, int offset, int length) override
    {
        lengths.push_back(length);
        return DecoderInput::read(buffer, offset, length);
    }
    std::vector<int> lengths;
};

TEST_F(CompressionTest, SkipReadsAtMost1024AtATime)
{
    const Bytes data = wordBytes(5000, 61);
    auto decoder = make<CountingDecoder>(make<MemoryInputStream>(deflateWith(data, false)).get());
    EXPECT_EQ(decoder->skip(3000), 3000);
    // 3000 splits into 1024 + 1024 + 952. This check has to come before the next read, which could
    // add to the list.
    EXPECT_EQ(decoder->lengths, (std::vector<int>{1024, 1024, 952}));
    EXPECT_EQ(decoder->read(), data[3000]);
    // After 3000 skipped bytes and one read, 5000 - 3001 = 1999 remain; skip answers what it
    // really passed over, not what was asked.
    EXPECT_EQ(decoder->skip(10000), 1999);
}

TEST_F(CompressionTest, FailuresCarryTheirTexts)
{
    try {
        DecoderInput decoder(nullptr);
        ADD_FAILURE();
    } catch (const NullPointerException& e) {
        EXPECT_STREQ(e.what(), "Input stream has not been initialized");
    }
    EXPECT_THROW(EncoderOutput(nullptr, 6), NullPointerException);
    auto sink = newByteArrayStream();
    try {
        // zlib knows levels up to 9, so 42 makes its initialisation fail, and the constructor
        // reports that at once instead of at the first write.
        EncoderOutput encoder(sink.get(), 42);
        ADD_FAILURE();
    } catch (const IOException& e) {
        EXPECT_STREQ(e.what(), "Encoder initialization failed");
    }
}

TEST_F(CompressionTest, ObjectsMadeByClassNameDoNothing)
{
    auto decoder = ref_cast<DecoderInput>(globalRuntime().createObject("DecoderInput"));
    ASSERT_TRUE(decoder);
    std::uint8_t b[4];
    // With no source, reading answers the end of the stream, while reset throws because there is
    // nothing to rewind.
    EXPECT_EQ(decoder->read(b, 0, 4), -1);
    try {
        decoder->reset();
        ADD_FAILURE();
    } catch (const NullPointerException& e) {
        EXPECT_STREQ(e.what(), "Decoder has not been initialized");
    }
    auto encoder = ref_cast<EncoderOutput>(globalRuntime().createObject("EncoderOutput"));
    ASSERT_TRUE(encoder);
    encoder->write(b, 0, 4);
    encoder->finish();
    // Without a sink the write opened no stream, so the encoder still counts as finished.
    EXPECT_TRUE(encoder->isFinished());
    // The interface lookup must give the same base subobject as a plain cast.
    EXPECT_EQ(queryInterface<OutputStream>(encoder).get(), static_cast<OutputStream*>(encoder.get()));
    EXPECT_TRUE(queryInterface<InputStream>(decoder));
    auto base = ref_cast<Decoder>(globalRuntime().createObject("Decoder"));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->read(b, 0, 4), -1);
}

// A sink that fails on demand.
class FlakySink : public Extends<FlakySink, OutputStreamBase> {
public:
    static constexpr const char* s_className = "FlakySink";
    void write(const void* buffer, int len) override
    {
        // Throws before storing anything, so a failed write leaves no partial data in the sink.
        if (failing)
            throw IOException("disk full");
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + len);
    }
    using OutputStreamBase::write;
    // Starts out failing; the test switches it off after the first error.
    bool failing = true;
    Bytes bytes;
};

TEST_F(CompressionTest, EncoderStaysUsableAfterAFailedWrite)
{
    auto sink = make<FlakySink>();
    EncoderOutput encoder(sink.get(), 6);
    // Noise barely compresses, so output reaches the sink during write itself and the error
    // surfaces there, not at finish.
    const Bytes data = randomBytes(200000, 71);
    EXPECT_THROW(encoder.write(data.data(), 0, static_cast<int>(data.size())), IOException);
    // The failure abandons the open stream. The next write therefore begins a new one with its own
    // header, and the sink ends up holding that stream alone.
    EXPECT_TRUE(encoder.isFinished());
    sink->failing = false;
    encoder.write(data.data(), 0, static_cast<int>(data.size()));
    encoder.finish();
    EXPECT_EQ(inflateWith(sink->bytes, false), data);
}

} // namespace
} // namespace olv::binformats
