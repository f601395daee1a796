/*
 * Converts YCbCr samples to RGB, either as interleaved bytes through convert() or as 32-bit ARGB
 * words from separate component arrays. initialize() inverts the forward matrix into fixed-point
 * tables and then tests whether plain multiplications reproduce them, which decides if the AVX2
 * code may compute chroma offsets. Chroma can also be turned into offsets once by offsetsOf() and
 * then added to several rows of Y by the toArgbWithOffsets methods. convert() initializes on first
 * use, whereas the array methods here do not call initialize(), so it has to run before they
 * depend on its tables.
 */
#include "binformats/JpegColorConverter.h"

#include "platform/runtime/CpuFeatures.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace olv::binformats {

namespace {

// The tables hold 16 fraction bits, so this factor scales a real value to a table entry.
constexpr double kFixedOne = 65536.0;

// What one unit of Cb and Cr stands for in B - Y and R - Y (JFIF: 2 (1 - Kb), 2 (1 - Kr)).
constexpr double kCbRange = 1.772;
constexpr double kCrRange = 1.402;

// The separable tables' offsets in fixed point: red = (kRedOfCr * Cr + kRedBias) >> kOffsetShift,
// blue the same of Cb, green = (kGreenOfCb * Cb + kGreenOfCr * Cr + kGreenBias) >> kOffsetShift.
// Multiplies in place of table lookups for the vector code; initialize() checks that they give
// every entry of the tables (every Cb and Cr pair for green) exactly, and they are used only then.
constexpr int kOffsetShift = 21;
constexpr std::int32_t kRedOfCr = 2940207;
// The bias joins two things: 1048576 is half of 2^21 and rounds the shift, and -128 * kRedOfCr
// centres Cr on 128. Cr 128 leaves 1048576, which shifts to 0; Cr 255 gives 374454865, which
// shifts to 178.
constexpr std::int32_t kRedBias = 1048576 - 128 * kRedOfCr;
constexpr std::int32_t kBlueOfCb = 3716153;
constexpr std::int32_t kBlueBias = 1052803 - 128 * kBlueOfCb;
constexpr std::int32_t kGreenOfCb = -721708;
constexpr std::int32_t kGreenOfCr = -1497654;
// Both green factors are negative, so the centring part is positive. For all byte values of Cb and
// Cr the sums stay within 32 bits.
constexpr std::int32_t kGreenBias = 1048603 - 128 * (kGreenOfCb + kGreenOfCr);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Widens eight 16-bit samples and keeps their low byte, matching the uint8_t casts of the scalar
// loops: -1 becomes 255 and 300 becomes 44. Both paths must reduce samples alike to give the same
// pixels.
__attribute__((target("avx2"))) inline __m256i loadSamples8(const std::int16_t* at)
{
    return _mm256_and_si256(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
                            _mm256_set1_epi32(0xFF));
}

// Eight pixels' signed amounts to add to Y, one 32-bit lane per pixel.
struct Offsets8 {
    __m256i red, green, blue;
};

// The shift is arithmetic and so rounds down for negative sums, as the scalar >> in
// fixedPointMatchesTables() does. For Cr 127 the red sum is -1891631, which becomes -1; a logical
// shift would give a large positive number.
__attribute__((target("avx2"))) inline __m256i fixedOffset8(__m256i sum)
{
    return _mm256_srai_epi32(sum, kOffsetShift);
}

// The offsets of eight Cb and Cr pairs, as the fixed-point forms above give them.
__attribute__((target("avx2"))) inline Offsets8 offsetsOf8(__m256i cb, __m256i cr)
{
    const __m256i red =
        _mm256_add_epi32(_mm256_mullo_epi32(cr, _mm256_set1_epi32(kRedOfCr)), _mm256_set1_epi32(kRedBias));
    const __m256i green =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(cb, _mm256_set1_epi32(kGreenOfCb)),
                                          _mm256_mullo_epi32(cr, _mm256_set1_epi32(kGreenOfCr))),
                         _mm256_set1_epi32(kGreenBias));
    const __m256i blue =
        _mm256_add_epi32(_mm256_mullo_epi32(cb, _mm256_set1_epi32(kBlueOfCb)), _mm256_set1_epi32(kBlueBias));
    return {fixedOffset8(red), fixedOffset8(green), fixedOffset8(blue)};
}

// Eight opaque 0xAARRGGBB words of Y plus each channel's offset (32-bit lanes). The saturating
// packs clamp each level to a byte as levels() does: the sums lie far inside 16 bits.
__attribute__((target("avx2"))) inline __m256i argb8(__m256i y, __m256i red, __m256i green, __m256i blue)
{
    // Sums outside a byte survive this signed pack and are clamped by the unsigned one below: Y
    // 255 with a red offset of 178 is 433 and ends as 255, and Y 0 with -179 ends as 0.
    const __m256i redGreen = _mm256_packs_epi32(_mm256_add_epi32(y, red), _mm256_add_epi32(y, green));
    const __m256i blueAlpha = _mm256_packs_epi32(_mm256_add_epi32(y, blue), _mm256_set1_epi32(0xFF));
    // Each 128-bit lane: R, G, B and A bytes of its four pixels, then the bytes of each pixel
    // in memory order (B, G, R, A).
    const __m256i bytes = _mm256_packus_epi16(redGreen, blueAlpha);
    const __m256i order = _mm256_setr_epi8(8, 4, 0, 12, 9, 5, 1, 13, 10, 6, 2, 14, 11, 7, 3, 15, 8, 4, 0, 12,
                                           9, 5, 1, 13, 10, 6, 2, 14, 11, 7, 3, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

// `rows` rows of `count` pixels, each of the three components laid out row after row, into rows
// of `out` `stride` words apart; eight pixels at a time.
__attribute__((target("avx2"))) void toArgb8(const std::int16_t* y, const std::int16_t* cb,
                                             const std::int16_t* cr, std::size_t count, std::size_t rows,
                                             std::uint32_t* out, std::size_t stride)
{
    // Component rows follow each other without gaps, so they advance by count, while the output
    // advances by its own stride. Each step reads and writes eight whole pixels, so count must be
    // a multiple of 8: a count of 12 would touch 16. The callers test this first.
    for (std::size_t row = 0; row < rows; ++row, y += count, cb += count, cr += count, out += stride)
        for (std::size_t p = 0; p < count; p += 8) {
            const Offsets8 o = offsetsOf8(loadSamples8(cb + p), loadSamples8(cr + p));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p),
                                argb8(loadSamples8(y + p), o.red, o.green, o.blue));
        }
}

// Offsets lie within a byte's range either way: 16 bits hold them.
__attribute__((target("avx2"))) inline void storeOffsets8(std::int16_t* to, __m256i v)
{
    // Packing the two 128-bit halves keeps the eight values in order; the 256-bit pack works
    // within each half and would leave them in separate groups.
    const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), packed);
}

// Stores the chroma part of the conversion so that toArgbWithOffsets8() can reuse it for rows of Y
// that share the same chroma. As in toArgb8(), count must be a multiple of 8.
__attribute__((target("avx2"))) void offsets8(const std::int16_t* cb, const std::int16_t* cr,
                                              std::size_t count, std::int16_t* red, std::int16_t* green,
                                              std::int16_t* blue)
{
    for (std::size_t p = 0; p < count; p += 8) {
        const Offsets8 o = offsetsOf8(loadSamples8(cb + p), loadSamples8(cr + p));
        storeOffsets8(red + p, o.red);
        storeOffsets8(green + p, o.green);
        storeOffsets8(blue + p, o.blue);
    }
}

// Offsets are signed and must be sign-extended without the byte mask of loadSamples8(), which
// would turn -179 into 77.
__attribute__((target("avx2"))) inline __m256i loadOffsets8(const std::int16_t* at)
{
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// Finishes pixels from ready offsets with additions and clamping alone, so it does not rely on the
// fixed-point factors. The offset arrays advance with Y, one offset per pixel.
__attribute__((target("avx2"))) void toArgbWithOffsets8(const std::int16_t* y, const std::int16_t* red,
                                                        const std::int16_t* green, const std::int16_t* blue,
                                                        std::size_t count, std::uint32_t* out,
                                                        std::size_t rows, std::size_t stride)
{
    for (std::size_t row = 0; row < rows;
         ++row, y += count, red += count, green += count, blue += count, out += stride)
        for (std::size_t p = 0; p < count; p += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p),
                                argb8(loadSamples8(y + p), loadOffsets8(red + p), loadOffsets8(green + p),
                                      loadOffsets8(blue + p)));
}

// Eight pixels of Y with four offsets, each doubled across two pixels.
__attribute__((target("avx2"))) inline __m256i argbOfDoubled8(__m256i vy, __m128i red, __m128i green,
                                                              __m128i blue)
{
    return argb8(vy, _mm256_cvtepi16_epi32(red), _mm256_cvtepi16_epi32(green), _mm256_cvtepi16_epi32(blue));
}

// Paints an area 16 pixels wide and 8 * verticalFactor rows high from 8x8 blocks of Y, stored left
// then right for each block row, and one 8x8 block of offsets per channel. Each offset covers two
// pixels across and verticalFactor rows down.
__attribute__((target("avx2"))) void
toArgbWithOffsetsHalfWidthAvx2(const std::int16_t* y, const std::int16_t* red, const std::int16_t* green,
                               const std::int16_t* blue, int verticalFactor, std::uint32_t* out,
                               std::size_t stride)
{
    const int rows = 8 * verticalFactor;
    for (int row = 0; row < rows; ++row, out += stride) {
        // The row's two Y blocks, and the row of offsets it shares with its neighbours.
        const std::int16_t* left = y + (row >> 3) * 128 + (row & 7) * 8;
        const std::size_t at = static_cast<std::size_t>(row / verticalFactor) * 8;
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + at));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + at));
        // Unpacking a register with itself repeats each value, so the low half gives r0 r0 r1 r1
        // r2 r2 r3 r3 for the left eight pixels; the high half serves the right eight in the same
        // way.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            argbOfDoubled8(loadSamples8(left), _mm_unpacklo_epi16(r, r),
                                           _mm_unpacklo_epi16(g, g), _mm_unpacklo_epi16(b, b)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8),
                            argbOfDoubled8(loadSamples8(left + 64), _mm_unpackhi_epi16(r, r),
                                           _mm_unpackhi_epi16(g, g), _mm_unpackhi_epi16(b, b)));
    }
}

#endif

} // namespace

// Expects 128 * verticalFactor samples of Y and 64 offsets per channel, and writes 16 words in
// each of 8 * verticalFactor rows. The AVX2 branch needs no m_fixedPoint test because the offsets
// are already computed.
void JpegColorConverter::toArgbWithOffsetsHalfWidth(const std::int16_t* y, const std::int16_t* red,
                                                    const std::int16_t* green, const std::int16_t* blue,
                                                    int verticalFactor, std::uint32_t* out,
                                                    std::size_t stride) const
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The processor is queried on the first call and the answer is kept for later ones.
    static const bool avx2 = cpuHasAvx2();
    if (avx2) {
        toArgbWithOffsetsHalfWidthAvx2(y, red, green, blue, verticalFactor, out, stride);
        return;
    }
#endif
    const int rows = 8 * verticalFactor;
    for (int row = 0; row < rows; ++row, out += stride)
        for (int x = 0; x < 16; ++x) {
            // Picks the block row, the left or right block, then the row and column inside it. Row
            // 3, x 9 with a vertical factor of 1 reads y[64 + 24 + 1] = y[89], and its offset lies
            // at 3 * 8 + 4 = 28.
            const std::int16_t v = y[(row >> 3) * 128 + (x >> 3) * 64 + (row & 7) * 8 + (x & 7)];
            const std::size_t at =
                static_cast<std::size_t>(row / verticalFactor) * 8 + static_cast<std::size_t>(x >> 1);
            out[x] = toArgb(static_cast<std::uint8_t>(v), {red[at], green[at], blue[at]});
        }
}

void JpegColorConverter::toArgb(const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr,
                                std::size_t count, std::uint32_t* out) const
{
    // With a single row the stride never affects where a pixel lands.
    toArgb(y, cb, cr, count, out, 1, count);
}

// Converts full-resolution components, one Cb and one Cr for each Y. Input rows are packed at
// count samples; stride is counted in 32-bit words and applies to the output alone.
void JpegColorConverter::toArgb(const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr,
                                std::size_t count, std::uint32_t* out, std::size_t rows,
                                std::size_t stride) const
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = cpuHasAvx2();
    // The vector path needs the fixed-point forms to equal the tables and whole groups of eight
    // pixels. Otherwise the scalar loop handles the entire area, so the result does not depend on
    // the path.
    if (avx2 && m_fixedPoint && count % 8 == 0) {
        toArgb8(y, cb, cr, count, rows, out, stride);
        return;
    }
#endif
    for (std::size_t row = 0; row < rows; ++row, y += count, cb += count, cr += count, out += stride)
        for (std::size_t p = 0; p < count; ++p)
            out[p] = toArgb(static_cast<std::uint8_t>(y[p]), static_cast<std::uint8_t>(cb[p]),
                            static_cast<std::uint8_t>(cr[p]));
}

// Splits off the chroma work: each Cb and Cr pair yields the signed red, green and blue amounts
// that toArgbWithOffsets() later adds to Y. The three output arrays need room for count values
// each.
void JpegColorConverter::offsetsOf(const std::int16_t* cb, const std::int16_t* cr, std::size_t count,
                                   std::int16_t* red, std::int16_t* green, std::int16_t* blue) const
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = cpuHasAvx2();
    if (avx2 && m_fixedPoint && count % 8 == 0) {
        offsets8(cb, cr, count, red, green, blue);
        return;
    }
#endif
    // The scalar route takes any count and is also the one used when the fixed-point check failed.
    for (std::size_t p = 0; p < count; ++p) {
        const std::array<int, 3> o =
            offsets(static_cast<std::uint8_t>(cb[p]), static_cast<std::uint8_t>(cr[p]));
        red[p] = static_cast<std::int16_t>(o[0]);
        green[p] = static_cast<std::int16_t>(o[1]);
        blue[p] = static_cast<std::int16_t>(o[2]);
    }
}

void JpegColorConverter::toArgbWithOffsets(const std::int16_t* y, const std::int16_t* red,
                                           const std::int16_t* green, const std::int16_t* blue,
                                           std::size_t count, std::uint32_t* out, std::size_t rows,
                                           std::size_t stride) const
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = cpuHasAvx2();
    // Only the group size matters here, since nothing is multiplied: offsets from either path of
    // offsetsOf() can be used.
    if (avx2 && count % 8 == 0) {
        toArgbWithOffsets8(y, red, green, blue, count, out, rows, stride);
        return;
    }
#endif
    for (std::size_t row = 0; row < rows;
         ++row, y += count, red += count, green += count, blue += count, out += stride)
        for (std::size_t p = 0; p < count; ++p)
            out[p] = toArgb(static_cast<std::uint8_t>(y[p]), {red[p], green[p], blue[p]});
}

// The direction from RGB back to YCbCr is not offered; a call throws whatever its arguments.
void JpegColorConverter::reverse(const std::uint8_t*, std::uint8_t*, int)
{
    throw Throwable(jpeg::kNotImplemented);
}

// Builds everything the conversions look up: the inverse matrix, one table per component, the
// rounded red and blue offsets, the clamp table and the two flags that describe them.
// m_initialized is set last, so after a throw for a singular matrix convert() will try again and
// not use half-built tables.
void JpegColorConverter::initialize()
{
    const auto& m = m_forward;
    // The 2x2 determinant left after striking out one row and column; the index pairs name the
    // survivors, so striking row 1 leaves rows 0 and 2.
    auto minor = [&](int row, int column) {
        const int r0 = row == 0 ? 1 : 0, r1 = row == 2 ? 1 : 2;
        const int c0 = column == 0 ? 1 : 0, c1 = column == 2 ? 1 : 2;
        return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    };
    // Expansion down the first column, with the alternating signs written out. Zero means the
    // matrix has no inverse, and the division below would fail.
    const double determinant = m[0][0] * minor(0, 0) - m[1][0] * minor(1, 0) + m[2][0] * minor(2, 0);
    if (determinant == 0)
        throw Throwable(jpeg::kConverterInitFailed);
    // inverse[i][j]: output channel i (R, G, B) from input j (Y, B - Y, R - Y).
    double inverse[3][3];
    // The inverse is the transposed cofactor matrix over the determinant, which is why minor()
    // receives j before i.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inverse[i][j] = ((i + j) % 2 == 0 ? 1 : -1) * minor(j, i) / determinant;
    // Scales the chroma columns so that the tables can be indexed by stored Cb and Cr values in
    // place of B - Y and R - Y.
    const double range[3] = {1.0, kCbRange, kCrRange};
    for (std::size_t v = 0; v < 256; ++v)
        for (std::size_t k = 0; k < 3; ++k) {
            // Y passes through with a factor of exactly 1, whatever rounding the inverse has.
            m_tables[0][v][k] = static_cast<std::int32_t>(v) << 16;
            for (std::size_t channel = 1; channel < 3; ++channel) {
                // The component's offset marks its neutral value: with an offset of 128, entry 128
                // contributes 0 to every channel.
                const double value = static_cast<double>(v) - m_offsets[channel];
                // Each entry is rounded once to 16 fraction bits. A combined factor of 1.402 and a
                // value of 1 give 91881.472, stored as 91881.
                m_tables[channel][v][k] = static_cast<std::int32_t>(
                    std::lround(inverse[k][channel] * range[channel] * value * kFixedOne));
            }
        }
    // Separable means that red takes nothing from Cb and blue nothing from Cr, tested on the
    // finished table entries. Only then do the one-input tables filled in this loop describe red
    // and blue completely.
    m_separable = true;
    for (std::size_t v = 0; v < 256; ++v) {
        m_separable = m_separable && m_tables[1][v][0] == 0 && m_tables[2][v][2] == 0;
        // Adding 0x8000, one half, before the shift rounds to the nearest whole level: 91881 +
        // 32768 = 124649, which shifts to 1.
        m_redOfCr[v] = (m_tables[2][v][0] + 0x8000) >> 16;
        m_blueOfCb[v] = (m_tables[1][v][2] + 0x8000) >> 16;
    }
    // Entry i holds the clamped form of level i - kClampBias, so levels below zero have a place in
    // the table too: entry 0 stands for -kClampBias and holds 0 if that is negative.
    for (std::size_t i = 0; i < m_clamp.size(); ++i)
        m_clamp[i] = static_cast<std::uint8_t>(std::clamp<int>(static_cast<int>(i) - kClampBias, 0, 255));
    // The comparison makes sense only for separable tables, because the fixed-point red and blue
    // each use a single chroma value; it also reads the offset tables filled above.
    m_fixedPoint = m_separable && fixedPointMatchesTables();
    m_initialized = true;
}

// Compares exhaustively, 256 values each for red and blue and all 65536 chroma pairs for green.
// One difference is enough to return false and keep the chroma multiplications of the vector code
// out of use.
bool JpegColorConverter::fixedPointMatchesTables() const
{
    for (int v = 0; v < 256; ++v)
        if (((kRedOfCr * v + kRedBias) >> kOffsetShift) != m_redOfCr[static_cast<std::size_t>(v)] ||
            ((kBlueOfCb * v + kBlueBias) >> kOffsetShift) != m_blueOfCb[static_cast<std::size_t>(v)])
            return false;
    for (int cb = 0; cb < 256; ++cb) {
        // Green's two table parts are added before a single rounding. Rounded apart, -0.6 and -0.6
        // would make -2, whereas their sum of -1.2 rounds to -1.
        const std::int32_t ofCb = m_tables[1][static_cast<std::size_t>(cb)][1] + 0x8000;
        const std::int32_t fixedOfCb = kGreenOfCb * cb + kGreenBias;
        for (int cr = 0; cr < 256; ++cr)
            if (((fixedOfCb + kGreenOfCr * cr) >> kOffsetShift) !=
                ((ofCb + m_tables[2][static_cast<std::size_t>(cr)][1]) >> 16))
                return false;
    }
    return true;
}

// Converts interleaved pixels of m_componentCount bytes each, with the same spacing in input and
// output. It adds all three components' table entries for each channel, so it also serves matrices
// that are not separable. The buffers may be the same one.
void JpegColorConverter::convert(const std::uint8_t* in, std::uint8_t* out, int pixelCount)
{
    if (!in || !out)
        throw NullPointerException(jpeg::kConverterNoBuffers);
    if (m_componentCount < 3)
        throw Throwable(jpeg::kConverterComponents);
    // The tables are built on the first conversion, after the buffers and component count have
    // been accepted.
    if (!m_initialized)
        initialize();
    const auto& yTable = m_tables[0];
    const auto& cbTable = m_tables[1];
    const auto& crTable = m_tables[2];
    const std::size_t step = static_cast<std::size_t>(m_componentCount);
    for (std::size_t p = 0; p < static_cast<std::size_t>(pixelCount); ++p) {
        const std::uint8_t* i = in + p * step;
        std::uint8_t* o = out + p * step;
        // These refer to table rows and not to the input bytes, so writing the output of an
        // in-place conversion cannot disturb them.
        const auto& y = yTable[i[0]];
        const auto& cb = cbTable[i[1]];
        const auto& cr = crTable[i[2]];
        const std::uint8_t r = clampByte(cr[0] + cb[0] + y[0]);
        const std::uint8_t g = clampByte(cr[1] + cb[1] + y[1]);
        const std::uint8_t b = clampByte(cr[2] + cb[2] + y[2]);
        // Components past the third, such as the fourth of a four-component pixel, pass through
        // unchanged; in place they are already where they belong.
        if (in != out)
            for (std::size_t k = 3; k < step; ++k)
                o[k] = i[k];
        o[0] = r;
        o[1] = g;
        o[2] = b;
    }
}

} // namespace olv::binformats

// Explicit instantiation emits the record's template members for the converter in this translation
// unit.
template class olv::ClassRecord<olv::binformats::JpegColorConverter>;
