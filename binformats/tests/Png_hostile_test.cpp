// Damaged and hostile PNG files: each reader and the renderer answer with a clear error,
// never a crash, a hang, a partial image or an allocation sized by the file alone. Run under
// the asan preset, these also show that nothing reads outside the bytes.
#include "PngTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <sys/resource.h>

namespace olv::binformats {
namespace {

using namespace pngtest;
using ::testing::HasSubstr;

// Registers the classes before each test. The parameter values of PngDamage are built earlier,
// when the suite is instantiated, so damageCases() has to manage with plain byte building.
class PngHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerPngClasses();
    }
};

// The reason rendering gives, or "" when it renders.
std::string renderError(const Bytes& file)
{
    // Turns only EFormat into a text. Another exception type passes through and fails the calling
    // test, so a wrong kind of error is not mistaken for a proper refusal.
    try {
        renderPixels(file);
        return "";
    } catch (const EFormat& e) {
        return e.getMessage().str();
    }
}

// Views every chunk's fields, parses and renders; any failure must be one of the runtime's.
void readEveryWay(const Bytes& file)
{
    // Viewing and rendering have separate try blocks, so a failure in the first does not skip the
    // second. Results are dropped: the point is that the calls return or throw a Throwable.
    try {
        if (Ref<Object> view = parseWith<ViewerPng>(file))
            for (const auto& child : static_cast<ObjectByteArray&>(*view))
                if (auto* record = dynamic_cast<ObjectProperties*>(child.get()))
                    record->getProperties();
    } catch (const Throwable&) {
    }
    try {
        renderPixels(file);
    } catch (const Throwable&) {
    }
}

Bytes rgbRows(int width, int height)
{
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type, cycling through the valid values 0 to 4. At width
        // 4 a row takes 1 + 12 = 13 bytes, so filter bytes sit at 0, 13 and 26.
        rows.push_back(static_cast<std::uint8_t>(y % 5));
        for (int i = 0; i < width * 3; ++i)
            rows.push_back(static_cast<std::uint8_t>(i * 7 + y));
    }
    return rows;
}

Bytes withChunkAfterHeader(const Bytes& file, const Bytes& extra)
{
    // Splits after the signature's 8 bytes and the IHDR chunk's 25: length, type, 13 bytes of data
    // and CRC.
    Bytes out(file.begin(), file.begin() + 33);
    append(out, extra);
    out.insert(out.end(), file.begin() + 33, file.end());
    return out;
}

struct DamageCase {
    const char* name;
    Bytes file;
    // A part of the expected message, not the whole of it, so the surrounding wording may change.
    const char* reason;
};

std::vector<DamageCase> damageCases()
{
    const Bytes rows = rgbRows(4, 3);
    const Bytes good = simplePng(ihdr(4, 3, 8, 2), rows);
    const Bytes z = zlibOf(rows);
    const Bytes plte = chunk("PLTE", {1, 2, 3});
    Bytes corrupt = z;
    // Changes a byte behind the two-byte zlib header. The chunk is built afterwards with a
    // matching CRC, so the damage gets past the CRC check and reaches the inflater.
    corrupt[4] ^= 0x55;
    // Two whole rows out of three in a complete zlib stream: the stream ends properly but too
    // soon.
    Bytes fewRows(rows.begin(), rows.begin() + 13 * 2);
    Bytes badFilter = rows;
    // Offset 13 is the filter byte of the second row, hence "row 2 of 3" in the reason.
    badFilter[13] = 5;
    // Each entry breaks one thing and names the check that must catch it. Size limits are tested
    // on both sides: 8192 x 8192 is exactly 2^26 pixels and gets as far as the check for too
    // little data, while 8193 x 8192 is refused for its size. A trailing 1 passed to chunk() makes
    // its CRC wrong. In LengthOfAllOnes the four extra bytes read as a length far beyond the file,
    // so the real IDAT behind them is not reached.
    return {
        {"MissingHeader", pngFile({chunk("IDAT", z), chunk("IEND", {})}), "no IHDR"},
        {"ShortHeader", pngFile({chunk("IHDR", {0, 0, 0, 1}), chunk("IDAT", z)}), "IHDR chunk holds 4 bytes"},
        {"PaletteWithoutPlte", simplePng(ihdr(4, 3, 8, 3), Bytes(15, 0)), "without a PLTE"},
        {"PlteNotOfTriples", simplePng(ihdr(4, 3, 8, 3), Bytes(15, 0), {chunk("PLTE", {1, 2, 3, 4})}),
         "PLTE chunk of 4 bytes"},
        {"DepthNotForTrueColour", simplePng(ihdr(4, 3, 4, 2), rows),
         "bit depth 4 is not allowed for colour type 2"},
        {"DepthNotForPalette", simplePng(ihdr(4, 3, 16, 3), rows, {plte}), "bit depth 16"},
        {"UnknownColourType", simplePng(ihdr(4, 3, 8, 5), rows), "colour type 5"},
        {"UnknownInterlace", simplePng(ihdr(4, 3, 8, 2, 2), rows), "interlace method 2"},
        {"FilterAbove4", simplePng(ihdr(4, 3, 8, 2), badFilter), "row 2 of 3 has filter type 5"},
        {"DataEndsEarly", simplePng(ihdr(4, 3, 8, 2), fewRows), "ends after 2 of 3 rows"},
        {"DeflateCutShort", pngFile({ihdr(4, 3, 8, 2), chunk("IDAT", Bytes(z.begin(), z.end() - 12))}),
         "image data is damaged in row"},
        {"DeflateCorrupt", pngFile({ihdr(4, 3, 8, 2), chunk("IDAT", corrupt)}), "image data is damaged"},
        {"NoImageData", pngFile({ihdr(4, 3, 8, 2), chunk("IEND", {})}), "no IDAT"},
        {"EmptyImageData", pngFile({ihdr(4, 3, 8, 2), chunk("IDAT", {})}), "too few for a 4 x 3 image"},
        {"ZeroWidth", simplePng(ihdr(0, 3, 8, 2), rows), "0 x 3 pixels"},
        {"HugeHeaderOverFewBytes", simplePng(ihdr(100000, 100000, 8, 6), rows), "100000 x 100000 pixels"},
        {"OnePixelOverTheLimit", simplePng(ihdr(8193, 8192, 8, 0), rows), "at most 2^26 pixels"},
        {"LargestImageOverFewBytes", simplePng(ihdr(8192, 8192, 8, 6), rows),
         "too few for a 8192 x 8192 image"},
        {"CrcOfIhdr", pngFile({chunk("IHDR", ihdrData(4, 3, 8, 2), 1), chunk("IDAT", z)}),
         "CRC error in chunk IHDR"},
        {"CrcOfPlte", simplePng(ihdr(4, 3, 8, 2), rows, {chunk("PLTE", {1, 2, 3}, 1)}),
         "CRC error in chunk PLTE"},
        {"CrcOfIdat", pngFile({ihdr(4, 3, 8, 2), chunk("IDAT", z, 1)}), "CRC error in chunk IDAT"},
        {"CrcOfIend", pngFile({ihdr(4, 3, 8, 2), chunk("IDAT", z), chunk("IEND", {}, 1)}),
         "CRC error in chunk IEND"},
        {"LengthOfAllOnes", withChunkAfterHeader(good, be32(0xFFFFFFFF)), "no IDAT"},
    };
}

class PngDamage : public PngHostile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PngDamage, IsAnErrorWithItsReason)
{
    // Checks the reason, then the next line sends the same file through the viewer as well, which
    // renderError does not touch.
    EXPECT_THAT(renderError(GetParam().file), HasSubstr(GetParam().reason));
    readEveryWay(GetParam().file);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(PngFiles, PngDamage, ::testing::ValuesIn(damageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A palette image with transparency, interlaced, over three IDAT chunks.
Bytes smallPng()
{
    Bytes rows;
    for (int pass = 0; pass < 7; ++pass) {
        const PngPassSize s = adam7PassSize(pass, 9, 7);
        for (int n = 0; s.columns > 0 && n < s.rows; ++n) {
            // The running size modulo 5 gives a valid filter type that varies between rows. A row
            // of nine 4-bit pixels needs 36 bits, so 5 bytes follow its filter byte.
            rows.push_back(static_cast<std::uint8_t>(rows.size() % 5));
            for (std::uint64_t i = 0; i < pngRowBytes(std::uint64_t(s.columns), 4); ++i)
                rows.push_back(static_cast<std::uint8_t>(rows.size() * 37));
        }
    }
    const Bytes z = zlibOf(rows);
    // The 48 palette bytes make 16 entries, one for each value a 4-bit index can take, so no pixel
    // can point outside the palette. The two cuts spread the zlib stream unevenly; the last chunk
    // holds its four checksum bytes and one byte before them.
    return pngFile({ihdr(9, 7, 4, 3, 1), chunk("PLTE", Bytes(48, 9)), chunk("tRNS", {0, 128}),
                    chunk("IDAT", Bytes(z.begin(), z.begin() + 10)),
                    chunk("IDAT", Bytes(z.begin() + 10, z.end() - 5)),
                    chunk("IDAT", Bytes(z.end() - 5, z.end())), chunk("IEND", {})});
}

TEST_F(PngHostile, EveryTruncationRendersOnlyWithAllItsImageData)
{
    const Bytes full = smallPng();
    ASSERT_EQ(renderError(full), "");
    // An empty IEND takes 12 bytes: length, type and CRC. A cut at this point or later still holds
    // the complete image data.
    const std::size_t dataEnd = full.size() - 12; // IEND follows the last IDAT
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        readEveryWay(cut);
        // Below eight bytes not even the signature is whole, so those cuts go through readEveryWay
        // only.
        if (n >= 8) {
            // Works in both directions: a missing or partial IEND is tolerated, while losing a
            // single byte of the last IDAT must give an error.
            EXPECT_EQ(renderError(cut).empty(), n >= dataEnd);
        }
    }
}

// Changed bytes, once with the CRCs left wrong and once with every CRC made right again, so
// that the damage also reaches the header checks and the decoder.
TEST_F(PngHostile, RandomByteChangesFailCleanly)
{
    const Bytes good = smallPng();
    // The fixed seed repeats the same changes in each run, so a round number from the trace is
    // enough to reproduce a failure.
    std::mt19937 rng(11);
    for (int round = 0; round < 4000; ++round) {
        Bytes bad = good;
        // Changes one to four bytes. Offsets start at 8 to keep the signature intact; otherwise a
        // file could be turned away before its chunks are looked at.
        for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k)
            bad[8 + rng() % (bad.size() - 8)] = static_cast<std::uint8_t>(rng());
        if (round % 2) {
            // Follows the lengths as they now stand in the changed file, as long as the 12 bytes
            // of an empty chunk still fit.
            for (std::size_t at = 8; at + 12 <= bad.size();) {
                const std::uint32_t length = loadBE32(bad.data() + at);
                // The loop condition keeps this subtraction from going below zero, and comparing
                // this way avoids adding a huge length to the offset. Past such a length no chunk
                // boundary is known, so the rest stays as it is.
                if (length > bad.size() - at - 12)
                    break;
                // The CRC covers type and data but not the length: it starts at offset 4, spans
                // length + 4 bytes and is stored right behind them.
                storeBE32(bad.data() + at + 8 + length,
                          static_cast<std::uint32_t>(crc32_z(0, bad.data() + at + 4, length + 4)));
                at += 12 + length;
            }
        }
        SCOPED_TRACE(round);
        readEveryWay(bad);
    }
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is the highest resident size so far, in kilobytes. It never falls, so a
    // difference shows only growth beyond the earlier peak.
    return usage.ru_maxrss;
}

// 1 GiB of zeros deflated: the first megabyte, then the same flushed megabyte 1023 times
// (the window holds zeros throughout, so its encoding repeats), then the end of the stream.
Bytes gigabyteOfZerosDeflated()
{
    const Bytes zeros(1 << 20, 0);
    z_stream z{};
    deflateInit(&z, 9);
    Bytes buffer(1 << 16);
    // Makes one deflate call into the start of the buffer and returns what it wrote. A megabyte of
    // zeros shrinks far below the 64 KiB available, so one call is enough.
    auto run = [&](int flush, bool input) {
        z.next_in = const_cast<std::uint8_t*>(zeros.data());
        z.avail_in = input ? static_cast<uInt>(zeros.size()) : 0;
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        deflate(&z, flush);
        return Bytes(buffer.data(), z.next_out);
    };
    // A sync flush ends on a byte boundary, which lets the pieces be joined as plain bytes. The
    // first piece also carries the zlib header, so it is kept apart from the repeated one.
    Bytes stream = run(Z_SYNC_FLUSH, true);
    const Bytes repeat = run(Z_SYNC_FLUSH, true);
    // Confirms that a further megabyte encodes to the same bytes, which the repetition below
    // depends on.
    EXPECT_EQ(run(Z_SYNC_FLUSH, true), repeat);
    // 1 + 1023 pieces of 1 MiB make 1024 MiB.
    for (int i = 0; i < 1023; ++i)
        append(stream, repeat);
    // deflate saw three megabytes, so the checksum ending this piece does not fit the joined
    // stream and is replaced: 2^30 modulo 65521 is 49197, giving 0xC02D0001.
    Bytes end = run(Z_FINISH, false);
    deflateEnd(&z);
    // The Adler-32 of 2^30 zeros: a stays 1, b is the count modulo 65521.
    storeBE32(end.data() + end.size() - 4, ((std::uint32_t(1) << 30) % 65521) << 16 | 1);
    append(stream, end);
    return stream;
}

TEST_F(PngHostile, ImageDataInflatingToAGigabyteStopsAtWhatTheImageNeeds)
{
    const Bytes bomb = gigabyteOfZerosDeflated();
    ASSERT_LT(bomb.size(), 2u << 20);
    const Bytes file = pngFile({ihdr(64, 64, 8, 6), chunk("IDAT", bomb), chunk("IEND", {})});
    // Taken after the stream and file are built, so their memory is already part of the peak.
    const long before = peakKilobytes();
    const std::vector<std::uint32_t> pixels = renderPixels(file);
    // The image needs 64 rows of 1 + 256 bytes, 16448 in all. The allowance of 64 MiB leaves room
    // for other allocations yet lies far below the gigabyte.
    EXPECT_LT(peakKilobytes() - before, 64 * 1024);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // Zero bytes mean filter type 0 and transparent black pixels. Surplus image data is no error
    // here.
    EXPECT_EQ(pixels.front(), 0u);
    EXPECT_EQ(pixels.back(), 0u);
}

} // namespace
} // namespace olv::binformats
