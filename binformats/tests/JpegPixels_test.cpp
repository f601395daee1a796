// The reconstruction of JPEG pixels: dequantisation and the fixed-point inverse DCT on blocks
// whose samples are known, the quantisation tables of both precisions, the colour conversion,
// and small files made here whose MCUs show how components are upsampled and placed.
#include "JpegTestFiles.h"

#include "binformats/JpegColorConverter.h"
#include "binformats/JpegImage.h"
#include "binformats/JpegQuantTables.h"

#include "platform/runtime/Throwable.h"
#include "testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace olv::binformats {
namespace {

using namespace jpegtest;
using Block = std::array<std::int16_t, 64>;

using olv::testing::messageOf;

// Builds a set holding the single table `id`, all 64 entries equal. The first byte packs the
// precision in its high nibble and the id in its low one, so id 2 at sixteen bits gives 0x12;
// `value` must fit the chosen width, since the casts drop higher bits.
Ref<JpegQuantTables> flatTable(int id, int value, bool sixteenBits = false)
{
    std::vector<std::uint8_t> entry = {static_cast<std::uint8_t>((sixteenBits ? 0x10 : 0) | id)};
    for (int n = 0; n < 64; ++n) {
        // The high byte goes first, as sixteen-bit entries are big-endian.
        if (sixteenBits)
            entry.push_back(static_cast<std::uint8_t>(value >> 8));
        entry.push_back(static_cast<std::uint8_t>(value));
    }
    return JpegQuantTables::build({entry});
}

// One flat block: the quantised DC, the quantiser it is multiplied by, and the sample expected in
// all 64 places. That sample is 128 + dc * quantiser / 8, clamped to 0..255.
struct DcCase {
    int dc;
    int quantiser;
    bool sixteenBits;
    int sample;
};

TEST(JpegPixelsDequantizer, ADcOnlyBlockIsFlat)
{
    // 8 * 16 / 8 is 16, giving 144, and -8 gives 112. 200 * 16 / 8 is 400, so the sum 528 clamps
    // to 255, and -200 clamps to 0. The last case checks byte order: 0x0100 is 256, which adds 32,
    // whereas read with its bytes swapped it would be 1 and leave the sample near 128.
    const DcCase cases[] = {
        {8, 16, false, 144},   {0, 16, false, 128},  {8, 16, true, 144},     {-8, 16, false, 112},
        {200, 16, false, 255}, {-200, 16, false, 0}, {1, 0x0100, true, 160},
    };
    for (const DcCase& c : cases) {
        SCOPED_TRACE(c.dc);
        JpegDequantizer dequantizer(flatTable(1, c.quantiser, c.sixteenBits).get());
        Block coefficients{};
        coefficients[0] = static_cast<std::int16_t>(c.dc);
        Block samples{};
        // The last argument is the table id and matches the 1 given to flatTable().
        dequantizer.dequantizeBlock(coefficients.data(), samples.data(), 1);
        for (std::int16_t s : samples)
            ASSERT_EQ(s, c.sample);
    }
}

// The exact inverse DCT of T.81 A.3.3 of dequantised coefficients in natural order.
std::array<double, 64> exactInverse(const std::array<int, 64>& natural)
{
    // A direct sum over all 64 frequencies for each sample: slow, but with no fixed-point steps
    // whose error could hide one in the code under test.
    std::array<double, 64> out{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    // The zero frequency is weighted by 1/sqrt(2) in each direction. For a lone DC
                    // the two weights multiply to 1/2, which the division by 4 below turns into dc
                    // / 8.
                    const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1,
                                 cv = v == 0 ? std::numbers::sqrt2 / 2 : 1;
                    sum += cu * cv * natural[static_cast<std::size_t>(8 * v + u)] *
                           std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                }
            // Level shift, rounding and clamping happen here, so that the result compares directly
            // with finished samples.
            out[static_cast<std::size_t>(8 * y + x)] = std::clamp(std::round(sum / 4 + 128), 0.0, 255.0);
        }
    return out;
}

// Quantised blocks as photos give them, a few low frequencies of each size, stay within 2 of
// the exact transform.
TEST(JpegPixelsDequantizer, StaysWithinTwoOfTheExactTransform)
{
    // The fixed seed makes the engine give the same sequence on every run.
    std::mt19937 random(71);
    const Ref<JpegQuantTables> tables = flatTable(0, 4);
    JpegDequantizer dequantizer(tables.get());
    int worst = 0;
    for (int round = 0; round < 2000; ++round) {
        Block coefficients{};
        std::array<int, 64> natural{};
        // Cycles through 1 to 20 leading zigzag coefficients, so every twentieth block is DC only.
        const int reach = 1 + round % 20;
        for (int n = 0; n < reach; ++n) {
            // The DC limit of 250 is worth 250 * 4 / 8 = 125 levels, which keeps the mean between
            // 3 and 253. AC limits fall with frequency: 60 for n = 1 to 3, 30 for 4 to 7, and 12
            // at n = 19.
            const int limit = n == 0 ? 250 : 60 / (1 + n / 4);
            coefficients[static_cast<std::size_t>(n)] =
                static_cast<std::int16_t>(std::uniform_int_distribution<int>(-limit, limit)(random));
            // The dequantizer takes quantised values in zigzag order, while the reference takes
            // dequantised ones in natural order. So the value is multiplied here by the table's 4
            // and moved through kJpegZigzag.
            natural[kJpegZigzag[static_cast<std::size_t>(n)]] = coefficients[static_cast<std::size_t>(n)] * 4;
        }
        Block samples{};
        dequantizer.dequantizeBlock(coefficients.data(), samples.data(), 0);
        // The reference values are already whole numbers, so the cast to int below loses nothing
        // of the difference.
        const std::array<double, 64> exact = exactInverse(natural);
        for (std::size_t i = 0; i < 64; ++i)
            worst = std::max(worst, static_cast<int>(std::abs(samples[i] - exact[i])));
    }
    EXPECT_LE(worst, 2);
}

TEST(JpegPixelsQuantTables, PrecisionsAndFailures)
{
    // Sixteen-bit values are big-endian: 0x0102 is 258.
    std::vector<std::uint8_t> wide = {0x12};
    // With the leading byte this makes 129 bytes: precision 1, id 2, then 64 pairs.
    for (int n = 0; n < 64; ++n)
        wide.insert(wide.end(), {1, 2});
    const Ref<JpegQuantTables> tables = JpegQuantTables::build({wide});
    ASSERT_TRUE(tables);
    EXPECT_TRUE(tables->isDefined(2));
    EXPECT_FALSE(tables->isDefined(0));
    // The last entry is read because it is right only if all 64 were taken two bytes at a time.
    EXPECT_EQ(tables->get(2)[63], 258);

    // 129 bytes is the full length of a sixteen-bit table, so the length gives no reason to refuse
    // this one; the precision nibble 2 does, as only 0 and 1 exist.
    std::vector<std::uint8_t> pq2(129, 1);
    pq2[0] = 0x20;
    EXPECT_FALSE(JpegQuantTables::build({pq2}));
    // An eight-bit table needs 1 + 64 bytes, so 40 end partway through the values.
    EXPECT_FALSE(JpegQuantTables::build({std::vector<std::uint8_t>(40, 0)}));

    EXPECT_EQ(messageOf([] { JpegDequantizer none(nullptr); }), jpeg::kNoQuantTables);
    JpegDequantizer dequantizer(tables.get());
    Block block{};
    // Table ids run from 0 to 3, so 4 is outside the range and not merely undefined. The message
    // differs from the one for having no tables at all.
    EXPECT_EQ(messageOf([&] { dequantizer.dequantizeBlock(block.data(), block.data(), 4); }),
              jpeg::kInvalidQuantTable);
}

// A Y, Cb, Cr triple and the R, G, B bytes it must become.
struct ColourCase {
    std::array<std::uint8_t, 3> ycc;
    std::array<std::uint8_t, 3> rgb;
};

TEST(JpegPixelsColor, ConvertsYCbCrRoundingToNearest)
{
    // The cases cover neutral greys, near-primary colours that reach the clamps, and rounding. In
    // the last one red is 100 - 1.402 * 38 = 46.72, which gives 47 where truncation would give 46.
    // For 76, 85, 255 blue is 76 - 1.772 * 43, just below zero, and clamps to 0.
    const ColourCase cases[] = {
        {{128, 128, 128}, {128, 128, 128}}, {{255, 128, 128}, {255, 255, 255}}, {{0, 128, 128}, {0, 0, 0}},
        {{76, 85, 255}, {254, 0, 0}},       {{150, 44, 21}, {0, 255, 1}},       {{29, 255, 107}, {0, 0, 254}},
        {{100, 140, 90}, {47, 123, 121}},
    };
    JpegColorConverter converter(3);
    for (const ColourCase& c : cases) {
        std::array<std::uint8_t, 3> out{};
        converter.convert(c.ycc.data(), out.data(), 1);
        // The int casts make a failure print numbers, since uint8_t streams as a character.
        EXPECT_EQ(out, c.rgb) << int(c.ycc[0]) << " " << int(c.ycc[1]) << " " << int(c.ycc[2]);
    }
    EXPECT_TRUE(converter.isInitialized());
}

// The vector conversion works out each pixel's offsets by multiplying rather than from the
// tables: for every Cb and Cr pair, at the darkest, the brightest and a middle Y, it gives the
// pixel and the offsets the tables give.
TEST(JpegPixelsColor, EveryChromaPairConvertsAsTheTablesDo)
{
    JpegColorConverter converter(3);
    const JpegColorConverter& c = converter.prepared();
    ASSERT_TRUE(c.isSeparable());
    EXPECT_TRUE(c.isFixedPoint());
    std::vector<std::int16_t> cb(65536), cr(65536);
    // The index holds the pair, Cb in its high byte and Cr in its low one, so 65536 entries cover
    // each pair once.
    for (std::size_t i = 0; i < 65536; ++i) {
        cb[i] = static_cast<std::int16_t>(i >> 8);
        cr[i] = static_cast<std::int16_t>(i & 0xFF);
    }
    std::vector<std::int16_t> red(65536), green(65536), blue(65536);
    c.offsetsOf(cb.data(), cr.data(), 65536, red.data(), green.data(), blue.data());
    for (std::size_t i = 0; i < 65536; ++i) {
        const std::array<int, 3> o =
            c.offsets(static_cast<std::uint8_t>(cb[i]), static_cast<std::uint8_t>(cr[i]));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        ASSERT_EQ((std::array<int, 3>{red[i], green[i], blue[i]}), o) << "Cb " << cb[i] << " Cr " << cr[i];
    }
    // With Y at 0 or 255 the offsets push channels past the ends of the range, so these two
    // exercise the clamps; 100 leaves room for offsets both ways.
    for (const int luma : {0, 255, 100}) {
        const std::vector<std::int16_t> y(65536, static_cast<std::int16_t>(luma));
        // Seen as a 256 x 256 picture, the row is Cb and the column is Cr, so both strides are
        // 256.
        std::vector<std::uint32_t> out(65536);
        // 256 rows of 256 pixels.
        c.toArgb(y.data(), cb.data(), cr.data(), 256, out.data(), 256, 256);
        for (std::size_t i = 0; i < 65536; ++i)
            ASSERT_EQ(out[i], c.toArgb(static_cast<std::uint8_t>(luma), static_cast<std::uint8_t>(cb[i]),
                                       static_cast<std::uint8_t>(cr[i])))
                << "Y " << luma << " Cb " << cb[i] << " Cr " << cr[i];
    }
}

// 4:2:0 and 4:2:2 MCUs are converted straight from their blocks: every pixel as toArgb(y,
// offsets) makes it from the Y sample and the offsets of the chroma pair covering it, levels
// clamped at both ends included.
TEST(JpegPixelsColor, HalfWidthMcusFromTheirBlocks)
{
    JpegColorConverter converter(3);
    const JpegColorConverter& c = converter.prepared();
    std::mt19937 random(5);
    std::uniform_int_distribution<int> sample(0, 255);
    // Factor 2 is 4:2:0, with 16 rows and four Y blocks; factor 1 is 4:2:2, with 8 rows and two.
    for (const int factor : {2, 1}) {
        SCOPED_TRACE(factor);
        const int rows = 8 * factor;
        for (int round = 0; round < 20; ++round) {
            std::array<std::int16_t, 256> y{};
            std::array<std::int16_t, 64> cb{}, cr{};
            // Round 0 is all white luminance and round 1 all black, to force both clamps; later
            // rounds are random. The array has room for four blocks, and at factor 1 the expected
            // pixels use just the first two.
            for (auto& v : y)
                v = static_cast<std::int16_t>(round == 0 ? 255 : round == 1 ? 0 : sample(random));
            // In the first two rounds the periods of 2 and 3 bring up the four pairings of 0 and
            // 255 within the first four samples, so the offsets take their extremes in both
            // directions.
            for (std::size_t i = 0; i < 64; ++i) {
                cb[i] = static_cast<std::int16_t>(round < 2 ? (i % 2 ? 0 : 255) : sample(random));
                cr[i] = static_cast<std::int16_t>(round < 2 ? (i % 3 ? 255 : 0) : sample(random));
            }
            // Three planes of 64 in a row: red, green and blue offsets.
            std::array<std::int16_t, 192> offsets{};
            c.offsetsOf(cb.data(), cr.data(), 64, offsets.data(), offsets.data() + 64, offsets.data() + 128);
            // 16 pixels plus 4 guard columns; the buffer also has a seventeenth guard row. All of
            // it starts at zero, so a stray write shows.
            constexpr std::size_t kStride = 20;
            std::vector<std::uint32_t> out(17 * kStride, 0);
            c.toArgbWithOffsetsHalfWidth(y.data(), offsets.data(), offsets.data() + 64, offsets.data() + 128,
                                         factor, out.data(), kStride);
            for (int row = 0; row < rows; ++row)
                for (int x = 0; x < 16; ++x) {
                    // Y blocks lie left to right, then top to bottom. At factor 2, pixel x = 9,
                    // row = 10 is in block 1 * 2 + 1 = 3, at sample 3 * 64 + 2 * 8 + 1 = 209.
                    const int block = (row / 8) * 2 + x / 8;
                    const auto luma = static_cast<std::uint8_t>(
                        y[static_cast<std::size_t>(block * 64 + (row % 8) * 8 + x % 8)]);
                    // Chroma is halved across always, and down only at factor 2: the same pixel x
                    // = 9, row = 10 takes pair 5 * 8 + 4 = 44.
                    const std::size_t pair = static_cast<std::size_t>((row / factor) * 8 + x / 2);
                    const std::array<int, 3> o =
                        c.offsets(static_cast<std::uint8_t>(cb[pair]), static_cast<std::uint8_t>(cr[pair]));
                    ASSERT_EQ(out[static_cast<std::size_t>(row) * kStride + static_cast<std::size_t>(x)],
                              c.toArgb(luma, o))
                        << "round " << round << " at " << x << "," << row;
                }
            // At factor 1 the rows from 8 on count as guards too, which catches a conversion that
            // writes 16 rows regardless of the factor.
            for (std::size_t at = 0; at < out.size(); ++at)
                if (at % kStride >= 16 || at / kStride >= static_cast<std::size_t>(rows))
                    ASSERT_EQ(out[at], 0u) << "written past the MCU";
        }
    }
}

TEST(JpegPixelsColor, BuffersComponentsAndTheStub)
{
    // In place, and with a fourth byte carried over.
    std::array<std::uint8_t, 6> pixels = {255, 128, 128, 0, 128, 128};
    JpegColorConverter three(3);
    // Source and destination are the same buffer, so each pixel's three inputs must be read before
    // its outputs are stored.
    three.convert(pixels.data(), pixels.data(), 2);
    EXPECT_EQ(pixels, (std::array<std::uint8_t, 6>{255, 255, 255, 0, 0, 0}));
    const std::array<std::uint8_t, 4> in = {128, 128, 128, 77};
    std::array<std::uint8_t, 4> out{};
    JpegColorConverter four(4);
    four.convert(in.data(), out.data(), 1);
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{128, 128, 128, 77}));

    // Only the source is null here; one missing buffer is enough for the failure.
    EXPECT_EQ(messageOf([&] { three.convert(nullptr, out.data(), 1); }), jpeg::kConverterNoBuffers);
    // Constructing with 2 components is accepted; the count is refused when converting.
    JpegColorConverter two(2);
    EXPECT_EQ(messageOf([&] { two.convert(in.data(), out.data(), 1); }), jpeg::kConverterComponents);
    EXPECT_EQ(messageOf([&] { three.reverse(in.data(), out.data(), 1); }), jpeg::kNotImplemented);
}

// A sequential file of whole blocks made here: DC and AC tables in which each symbol has an
// 8-bit code, quantisation table 0 of all 8 (so a DC coefficient c is about the sample
// 128 + c), blocks in zigzag order, MCU after MCU.
class PixelFile {
public:
    PixelFile(int width, int height, std::vector<Component> frame, int marker = 0xC0, int precision = 8)
        : m_width(width), m_height(height), m_frame(std::move(frame)), m_marker(marker),
          m_precision(precision)
    {
        // Sized from m_frame because `frame` has been moved from. This holds the last DC of each
        // component, starting at 0 as the predictions do.
        m_dc.resize(m_frame.size(), 0);
        // DC symbols are the bit counts of the differences, 0 to 11. A symbol's place in the list
        // is also its code, which is why indexOf() results are written as 8-bit codes.
        for (int s = 0; s <= 11; ++s)
            m_dcSymbols.push_back(s);
        // End of block and the run of sixteen zeros come first, then each run of 0 to 15 with
        // sizes 1 to 10: 162 symbols, few enough for 8-bit codes.
        m_acSymbols = {0x00, 0xF0};
        for (int r = 0; r < 16; ++r)
            for (int s = 1; s <= 10; ++s)
                m_acSymbols.push_back(r << 4 | s);
    }
    // The blocks of the next component of the MCU, each given by its first coefficients.
    void block(int component, std::vector<int> zigzag)
    {
        // `component` is an index into the frame, not the component id. Missing coefficients count
        // as zero. Calls must follow the order of the MCU, all blocks of one component before the
        // next, because the bits are written at once.
        zigzag.resize(64, 0);
        // The DC is coded as the difference from the same component's previous block: DCs of -64,
        // 0, 64 are stored as -64, 64, 64.
        const int diff = zigzag[0] - m_dc[static_cast<std::size_t>(component)];
        m_dc[static_cast<std::size_t>(component)] = zigzag[0];
        putValue(m_dcSymbols, 0, diff);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            if (zigzag[static_cast<std::size_t>(k)] == 0) {
                ++run;
                continue;
            }
            // A symbol's run nibble holds at most 15, so longer runs are first cut by sixteens: 20
            // zeros become one 0xF0 and a run of 4. Done only when a nonzero value follows, so
            // trailing zeros never produce 0xF0.
            for (; run > 15; run -= 16)
                m_bits.put(indexOf(m_acSymbols, 0xF0), 8);
            putValue(m_acSymbols, run << 4, zigzag[static_cast<std::size_t>(k)]);
            run = 0;
        }
        // End of block is written just for trailing zeros. When coefficient 63 is nonzero the
        // block is already complete, and the symbol would be read as part of the next one.
        if (run > 0)
            m_bits.put(indexOf(m_acSymbols, 0x00), 8);
    }
    void setAdobeTransform(int transform) { m_adobe = transform; }
    void setQuantTables(Bytes dqt) { m_dqt = std::move(dqt); }
    // Joins the segments in file order, tables and frame ahead of the scan that needs them. Call
    // it after the last block(), since it finishes the bit stream.
    Bytes bytes()
    {
        Bytes dqt = m_dqt;
        // By default one eight-bit table with id 0 is written; setQuantTables() replaces the whole
        // payload, its leading byte included.
        if (dqt.empty()) {
            dqt = {0x00};
            dqt.resize(65, 8);
        }
        std::vector<Component> scan;
        for (const Component& c : m_frame)
            scan.push_back({c.id, 0x00, 0});
        Bytes adobe;
        // The transform is the last of the twelve payload bytes. A negative m_adobe leaves the
        // segment out, which is different from writing transform 0.
        if (m_adobe >= 0)
            adobe = segment(
                0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<std::uint8_t>(m_adobe)});
        // Both tables share one segment: 0x00 marks DC table 0 and 0x10 marks AC table 0.
        Bytes dht = eightBitTable(0x00, m_dcSymbols);
        append(dht, eightBitTable(0x10, m_acSymbols));
        return join({kSoi, adobe, segment(0xDB, dqt), segment(0xC4, dht),
                     sof(static_cast<std::uint8_t>(m_marker), m_width, m_height, m_frame, m_precision),
                     sos(scan), m_bits.finish(), kEoi});
    }

private:
    static int indexOf(const std::vector<int>& symbols, int symbol)
    {
        // An unlisted symbol gives the list's size, a code that stands for nothing. Tests
        // therefore keep DC differences within 2047 and AC values within 1023 of zero.
        return static_cast<int>(std::find(symbols.begin(), symbols.end(), symbol) - symbols.begin());
    }
    void putValue(const std::vector<int>& symbols, int runBits, int value)
    {
        // The size is the number of bits in the magnitude: 0 for 0, 3 for 5 or -5, 7 for 64.
        int size = 0;
        for (int magnitude = std::abs(value); magnitude > 0; magnitude >>= 1)
            ++size;
        m_bits.put(static_cast<std::uint32_t>(indexOf(symbols, runBits | size)), 8);
        // Positive values are written as they are, negative ones with 2^size - 1 added, so that
        // their top bit is 0: 5 is 101, and -5 is -5 + 8 - 1 = 2, written 010. Zero has no extra
        // bits.
        if (size > 0)
            m_bits.put(static_cast<std::uint32_t>(value > 0 ? value : value + (1 << size) - 1), size);
    }

    int m_width, m_height;
    std::vector<Component> m_frame;
    int m_marker, m_precision;
    // -1 means no Adobe segment.
    int m_adobe = -1;
    Bytes m_dqt;
    std::vector<int> m_dc;
    std::vector<int> m_dcSymbols, m_acSymbols;
    BitWriter m_bits;
};

// Parses and decodes in one step. The answer is null when the bytes do not parse or the image is
// not a MemoryImage, so callers assert on it before reading pixels; a decoding failure is thrown
// instead.
Ref<ui::MemoryImage> decode(const Bytes& bytes)
{
    const Ref<ObjectJpeg> jpeg = parseJpeg(bytes);
    if (!jpeg)
        return nullptr;
    // The new Ref is built in the same full expression as the cast, while the temporary Ref that
    // decodeJpegImage() returned still holds the image.
    return Ref<ui::MemoryImage>(dynamic_cast<ui::MemoryImage*>(decodeJpegImage(*jpeg).get()));
}

std::uint32_t grey(int v)
{
    // Opaque alpha, with the multiplication copying v into the three channels: 64 gives
    // 0xFF404040. v must lie in 0..255.
    return 0xFF000000u | static_cast<std::uint32_t>(v) * 0x010101u;
}

class JpegPixelsImage : public ::testing::Test {
protected:
    void SetUp() override { registerAll(); }
};

// Each chroma sample of a 4:2:0 MCU covers 2 x 2 pixels, of a 4:2:2 one 2 x 1: with flat
// luminance, the pixels each covers are alike and those across and down differ as the chroma
// does.
TEST_F(JpegPixelsImage, SubsampledChromaCoversItsPixels)
{
    // v is the vertical factor of the luminance: 2 gives a 16 x 16 MCU with four Y blocks, 1 a 16
    // x 8 one with two.
    for (const int v : {2, 1}) {
        SCOPED_TRACE(v);
        const int height = 8 * v;
        PixelFile file(16, height, {{1, 0x20 | v, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
        for (int b = 0; b < 2 * v; ++b)
            file.block(0, {0});
        // Zigzag position 1 is the first frequency across and position 2 the first one down, so Cb
        // changes only with x and Cr only with y.
        file.block(1, {0, 40});    // a horizontal cosine
        file.block(2, {0, 0, 40}); // a vertical one
        const Ref<ui::MemoryImage> image = decode(file.bytes());
        ASSERT_TRUE(image);
        ASSERT_EQ(image->getWidth(), 16);
        ASSERT_EQ(image->getHeight(), height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(image->getPixel(x, y), image->getPixel(x & ~1, y / v * v)) << x << ", " << y;
        // Without these two checks an image of one flat colour would pass the loop above. Column
        // 14 and row height - 2 start the last chroma sample's pixels in each direction.
        EXPECT_NE(image->getPixel(0, 0), image->getPixel(14, 0));
        EXPECT_NE(image->getPixel(0, 0), image->getPixel(0, height - 2));
    }
}

// Seventeen pixels across take three 8 x 8 MCUs a row; the third holds the seventeenth column,
// and its tile shows the DC value the predictions give it.
TEST_F(JpegPixelsImage, SeventeenPixelsAcrossAreThreeMcus)
{
    PixelFile file(17, 8, {{1, 0x11, 0}});
    // The stored differences are -64, 64 and 64, so a decoder that ignored the prediction would
    // show 192 in the second MCU and not 128.
    for (int dc : {-64, 0, 64})
        file.block(0, {dc});
    const Bytes bytes = file.bytes();
    const Ref<ObjectJpeg> jpeg = parseJpeg(bytes);
    ASSERT_TRUE(jpeg);
    ASSERT_EQ(jpeg->getScans().size(), 1u);
    EXPECT_EQ(jpeg->getScans()[0].mcusPerRow, 3);
    const Ref<ui::MemoryImage> image = decode(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixel(0, 0), grey(64));
    EXPECT_EQ(image->getPixel(8, 7), grey(128));
    EXPECT_EQ(image->getPixel(16, 3), grey(192));
    int index = 0;
    // The assertion inside the lambda leaves just that call, and `index` then stays behind, which
    // the count after the loop reports. Each tile is a full 8 x 8, even the third, of which the
    // image shows one column.
    forEachTile(*jpeg, [&](JpegTile& tile) {
        const Ref<ui::Image> shown = decodeJpegTile(tile);
        auto* mcu = dynamic_cast<ui::MemoryImage*>(shown.get());
        ASSERT_TRUE(mcu);
        EXPECT_EQ(mcu->getWidth(), 8);
        EXPECT_EQ(mcu->getPixel(7, 7), grey(64 + 64 * index++));
    });
    EXPECT_EQ(index, 3);
}

// Chroma blocks of different DC values show where each lands: with luminance 4 blocks across,
// a chroma of 1 block spans 32 pixels and one of 2 blocks (H 2 of 4) 16 pixels each.
TEST_F(JpegPixelsImage, HorizontalFactorsOfFourOneAndTwo)
{
    // The sampling of Cb and the width its first block must cover. Luminance has a horizontal
    // factor of 4, so a chroma block spans 8 * 4 / cbFactor pixels.
    struct Case {
        int cbFactor;
        int firstWidth; // pixels covered by the first chroma block
    };
    for (const Case& c : {Case{1, 32}, Case{2, 16}}) {
        SCOPED_TRACE(c.cbFactor);
        PixelFile file(32, 8, {{1, 0x41, 0}, {2, c.cbFactor << 4 | 1, 0}, {3, 0x11, 0}});
        for (int b = 0; b < 4; ++b)
            file.block(0, {0});
        // With quantiser 8, a DC of -32 gives a Cb of 96 across the block; the second block, when
        // there is one, gives 160.
        file.block(1, {-32});
        if (c.cbFactor == 2)
            file.block(1, {32});
        file.block(2, {0});
        const Ref<ui::MemoryImage> image = decode(file.bytes());
        ASSERT_TRUE(image);
        // Compares row 4 with row 0 as well, so a chroma block must also cover the MCU's height.
        // At factor 1 all 32 pixels are compared with pixel 0.
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(image->getPixel(x, 4), image->getPixel(x < c.firstWidth ? 0 : 31, 0)) << x;
        // Cb 96 against 160: blue 128 - 1.772 x 32 and 128 + 1.772 x 32.
        EXPECT_EQ(image->getPixel(0, 0) & 0xFF, 71u);
        // At factor 1 there is no second Cb block, so column 31 has the colour of column 0.
        if (c.cbFactor == 2) {
            EXPECT_EQ(image->getPixel(31, 0) & 0xFF, 185u);
        }
    }
}

TEST_F(JpegPixelsImage, AdobeTransformZeroKeepsRgbAsStored)
{
    PixelFile file(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
    file.setAdobeTransform(0);
    // The samples are 192, 128 and 64, or C0, 80 and 40 in the expected pixel. Taken as Y, Cb and
    // Cr they would give a blue of 192, so a conversion made by mistake shows.
    file.block(0, {64});
    file.block(1, {0});
    file.block(2, {-64});
    const Ref<ui::MemoryImage> image = decode(file.bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixel(3, 3), 0xFFC08040u);
}

TEST_F(JpegPixelsImage, SofOneAtEightBitsDecodes)
{
    // Differs from the default only in the frame marker, 0xC1; the sample is 128 + 16.
    PixelFile file(8, 8, {{1, 0x11, 0}}, 0xC1);
    file.block(0, {16});
    const Ref<ui::MemoryImage> image = decode(file.bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixel(0, 0), grey(144));
}

// Files whose pixels are not decoded, or cannot be: one clear failure each.
TEST_F(JpegPixelsImage, FailuresOfFilesNotDecoded)
{
    // `make` is a function so that each file is built inside the loop, where the trace already
    // names the case.
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        const char* failure;
    };
    // The first five are refused for the kind of frame they declare, so they carry no blocks. The
    // others are sequential eight-bit files with full scan data, which leaves the one odd property
    // as the cause.
    const std::vector<Case> cases = {
        {"12-bit",
         [] {
             PixelFile f(8, 8, {{1, 0x11, 0}}, 0xC1, 12);
             return f.bytes();
         },
         "JPEG: 12-bit samples are not supported"},
        {"lossless",
         [] {
             PixelFile f(8, 8, {{1, 0x11, 0}}, 0xC3);
             return f.bytes();
         },
         "JPEG: lossless images are not supported"},
        {"hierarchical",
         [] {
             PixelFile f(8, 8, {{1, 0x11, 0}}, 0xC5);
             return f.bytes();
         },
         "JPEG: hierarchical images are not supported"},
        {"arithmetic",
         [] {
             PixelFile f(8, 8, {{1, 0x11, 0}}, 0xC9);
             return f.bytes();
         },
         "JPEG: arithmetic coding is not supported"},
        {"progressive",
         [] {
             PixelFile f(8, 8, {{1, 0x11, 0}}, 0xC2);
             return f.bytes();
         },
         "JPEG: progressive images are not supported"},
        {"sampling 3 x 1 against 2 x 1",
         [] {
             // The largest horizontal factor is 3, which 2 does not divide evenly; component 3
             // with 1 would be fine, so the message names component 2. The MCU holds 3 + 2 + 1
             // blocks, hence the six calls.
             PixelFile f(24, 8, {{1, 0x31, 0}, {2, 0x21, 0}, {3, 0x11, 0}});
             for (int b = 0; b < 6; ++b)
                 f.block(b < 3 ? 0 : (b < 5 ? 1 : 2), {0});
             return f.bytes();
         },
         "JPEG: sampling factors of component 2 are not supported"},
        {"missing table",
         [] {
             // The component asks for table 1 while the file defines table 0. The id is valid, so
             // this gives another message than id 5 below.
             PixelFile f(8, 8, {{1, 0x11, 1}});
             f.block(0, {0});
             return f.bytes();
         },
         jpeg::kNoQuantTables},
        {"Pq 2",
         [] {
             PixelFile f(8, 8, {{1, 0x11, 0}});
             f.block(0, {0});
             // Long enough for sixteen-bit values, so it is the precision nibble 2 that makes the
             // table unusable, and the decoder is left without tables.
             Bytes dqt(129, 1);
             dqt[0] = 0x20;
             f.setQuantTables(dqt);
             return f.bytes();
         },
         jpeg::kNoQuantTables},
        {"table id 5",
         [] {
             // Outside the 0 to 3 range of table ids, so the id itself is reported.
             PixelFile f(8, 8, {{1, 0x11, 5}});
             f.block(0, {0});
             return f.bytes();
         },
         jpeg::kInvalidQuantTable},
        {"two components",
         [] {
             PixelFile f(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}});
             f.block(0, {0});
             f.block(1, {0});
             return f.bytes();
         },
         "JPEG: images of 2 components are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<ObjectJpeg> jpeg = parseJpeg(c.make());
        // Parsing must succeed for all of these files: the refusal belongs to decoding, and the
        // structure can still be looked at.
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(messageOf([&] { decodeJpegImage(*jpeg); }), c.failure);
    }
}

} // namespace
} // namespace olv::binformats
