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

constexpr double kFixedOne = 65536.0;

// What one unit of Cb and Cr stands for in B - Y and R - Y (JFIF: 2 (1 - Kb), 2 (1 - Kr)).
constexpr double kCbRange = 1.772;
constexpr double kCrRange = 1.402;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) inline __m256i loadSamples8(const std::int16_t* at)
{
    return _mm256_and_si256(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
                            _mm256_set1_epi32(0xFF));
}

// Y plus an offset, clamped to a byte.
__attribute__((target("avx2"))) inline __m256i level8(__m256i y, __m256i offset)
{
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y, offset), _mm256_setzero_si256()),
                            _mm256_set1_epi32(0xFF));
}

// Eight pixels at a time on processors that have AVX2, with the separable tables: the same
// sums and shifts, the table entries gathered and the levels clamped by min and max. `rows`
// rows of `count` samples each, one after another, into rows of `out` `stride` words apart.
__attribute__((target("avx2"))) void toArgb8(const std::int16_t* y, const std::int16_t* cb,
                                             const std::int16_t* cr, std::size_t count, std::size_t rows,
                                             std::uint32_t* out, std::size_t stride, const int* redOfCr,
                                             const int* blueOfCb, const std::int32_t* greenOfCb,
                                             const std::int32_t* greenOfCr)
{
    const __m256i three = _mm256_set1_epi32(3), half = _mm256_set1_epi32(0x8000);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (std::size_t row = 0; row < rows; ++row, y += count, cb += count, cr += count, out += stride)
        for (std::size_t p = 0; p < count; p += 8) {
            const __m256i vy = loadSamples8(y + p), vcb = loadSamples8(cb + p), vcr = loadSamples8(cr + p);
            const __m256i red = _mm256_i32gather_epi32(redOfCr, vcr, 4);
            const __m256i blue = _mm256_i32gather_epi32(blueOfCb, vcb, 4);
            const __m256i gcb = _mm256_i32gather_epi32(greenOfCb, _mm256_mullo_epi32(vcb, three), 4);
            const __m256i gcr = _mm256_i32gather_epi32(greenOfCr, _mm256_mullo_epi32(vcr, three), 4);
            const __m256i green = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(gcb, gcr), half), 16);
            const __m256i argb =
                _mm256_or_si256(_mm256_or_si256(opaque, _mm256_slli_epi32(level8(vy, red), 16)),
                                _mm256_or_si256(_mm256_slli_epi32(level8(vy, green), 8), level8(vy, blue)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p), argb);
        }
}

// Offsets lie within a byte's range either way: 16 bits hold them.
__attribute__((target("avx2"))) inline void storeOffsets8(std::int16_t* to, __m256i v)
{
    const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), packed);
}

__attribute__((target("avx2"))) void offsets8(const std::int16_t* cb, const std::int16_t* cr,
                                              std::size_t count, std::int16_t* red, std::int16_t* green,
                                              std::int16_t* blue, const int* redOfCr, const int* blueOfCb,
                                              const std::int32_t* greenOfCb, const std::int32_t* greenOfCr)
{
    const __m256i three = _mm256_set1_epi32(3), half = _mm256_set1_epi32(0x8000);
    for (std::size_t p = 0; p < count; p += 8) {
        const __m256i vcb = loadSamples8(cb + p), vcr = loadSamples8(cr + p);
        const __m256i r = _mm256_i32gather_epi32(redOfCr, vcr, 4);
        const __m256i b = _mm256_i32gather_epi32(blueOfCb, vcb, 4);
        const __m256i gcb = _mm256_i32gather_epi32(greenOfCb, _mm256_mullo_epi32(vcb, three), 4);
        const __m256i gcr = _mm256_i32gather_epi32(greenOfCr, _mm256_mullo_epi32(vcr, three), 4);
        const __m256i g = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(gcb, gcr), half), 16);
        storeOffsets8(red + p, r);
        storeOffsets8(green + p, g);
        storeOffsets8(blue + p, b);
    }
}

__attribute__((target("avx2"))) inline __m256i loadOffsets8(const std::int16_t* at)
{
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

__attribute__((target("avx2"))) void toArgbWithOffsets8(const std::int16_t* y, const std::int16_t* red,
                                                        const std::int16_t* green, const std::int16_t* blue,
                                                        std::size_t count, std::uint32_t* out,
                                                        std::size_t rows, std::size_t stride)
{
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (std::size_t row = 0; row < rows;
         ++row, y += count, red += count, green += count, blue += count, out += stride)
        for (std::size_t p = 0; p < count; p += 8) {
            const __m256i vy = loadSamples8(y + p);
            const __m256i argb = _mm256_or_si256(
                _mm256_or_si256(opaque, _mm256_slli_epi32(level8(vy, loadOffsets8(red + p)), 16)),
                _mm256_or_si256(_mm256_slli_epi32(level8(vy, loadOffsets8(green + p)), 8),
                                level8(vy, loadOffsets8(blue + p))));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p), argb);
        }
}

// Eight pixels of Y with four offsets, each doubled across two pixels.
__attribute__((target("avx2"))) inline __m256i argbOfDoubled8(__m256i vy, __m128i red, __m128i green,
                                                              __m128i blue)
{
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm256_or_si256(
        _mm256_or_si256(opaque, _mm256_slli_epi32(level8(vy, _mm256_cvtepi16_epi32(red)), 16)),
        _mm256_or_si256(_mm256_slli_epi32(level8(vy, _mm256_cvtepi16_epi32(green)), 8),
                        level8(vy, _mm256_cvtepi16_epi32(blue))));
}

__attribute__((target("avx2"))) void toArgbWithOffsets2x2Avx2(const std::int16_t* y, const std::int16_t* red,
                                                              const std::int16_t* green,
                                                              const std::int16_t* blue, std::uint32_t* out,
                                                              std::size_t stride)
{
    for (int row = 0; row < 16; ++row, out += stride) {
        // The row's two Y blocks, and the row of offsets it shares with its neighbour.
        const std::int16_t* left = y + (row >> 3) * 128 + (row & 7) * 8;
        const std::size_t at = static_cast<std::size_t>(row >> 1) * 8;
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + at));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + at));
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

void JpegColorConverter::toArgbWithOffsets2x2(const std::int16_t* y, const std::int16_t* red,
                                              const std::int16_t* green, const std::int16_t* blue,
                                              std::uint32_t* out, std::size_t stride) const
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = cpuHasAvx2();
    if (avx2) {
        toArgbWithOffsets2x2Avx2(y, red, green, blue, out, stride);
        return;
    }
#endif
    for (int row = 0; row < 16; ++row, out += stride)
        for (int x = 0; x < 16; ++x) {
            const std::int16_t v = y[(row >> 3) * 128 + (x >> 3) * 64 + (row & 7) * 8 + (x & 7)];
            const std::size_t at = static_cast<std::size_t>(row >> 1) * 8 + static_cast<std::size_t>(x >> 1);
            out[x] = toArgb(static_cast<std::uint8_t>(v), {red[at], green[at], blue[at]});
        }
}

void JpegColorConverter::toArgb(const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr,
                                std::size_t count, std::uint32_t* out) const
{
    toArgb(y, cb, cr, count, out, 1, count);
}

void JpegColorConverter::toArgb(const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr,
                                std::size_t count, std::uint32_t* out, std::size_t rows,
                                std::size_t stride) const
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = cpuHasAvx2();
    if (avx2 && m_separable && count % 8 == 0) {
        toArgb8(y, cb, cr, count, rows, out, stride, m_redOfCr.data(), m_blueOfCb.data(), &m_tables[1][0][1],
                &m_tables[2][0][1]);
        return;
    }
#endif
    for (std::size_t row = 0; row < rows; ++row, y += count, cb += count, cr += count, out += stride)
        for (std::size_t p = 0; p < count; ++p)
            out[p] = toArgb(static_cast<std::uint8_t>(y[p]), static_cast<std::uint8_t>(cb[p]),
                            static_cast<std::uint8_t>(cr[p]));
}

void JpegColorConverter::offsetsOf(const std::int16_t* cb, const std::int16_t* cr, std::size_t count,
                                   std::int16_t* red, std::int16_t* green, std::int16_t* blue) const
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = cpuHasAvx2();
    if (avx2 && count % 8 == 0) {
        offsets8(cb, cr, count, red, green, blue, m_redOfCr.data(), m_blueOfCb.data(), &m_tables[1][0][1],
                 &m_tables[2][0][1]);
        return;
    }
#endif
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

void JpegColorConverter::reverse(const std::uint8_t*, std::uint8_t*, int)
{
    throw Throwable(jpeg::kNotImplemented);
}

void JpegColorConverter::initialize()
{
    const auto& m = m_forward;
    auto minor = [&](int row, int column) {
        const int r0 = row == 0 ? 1 : 0, r1 = row == 2 ? 1 : 2;
        const int c0 = column == 0 ? 1 : 0, c1 = column == 2 ? 1 : 2;
        return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    };
    const double determinant = m[0][0] * minor(0, 0) - m[1][0] * minor(1, 0) + m[2][0] * minor(2, 0);
    if (determinant == 0)
        throw Throwable(jpeg::kConverterInitFailed);
    // inverse[i][j]: output channel i (R, G, B) from input j (Y, B - Y, R - Y).
    double inverse[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inverse[i][j] = ((i + j) % 2 == 0 ? 1 : -1) * minor(j, i) / determinant;
    const double range[3] = {1.0, kCbRange, kCrRange};
    for (std::size_t v = 0; v < 256; ++v)
        for (std::size_t k = 0; k < 3; ++k) {
            // Y passes through with a factor of exactly 1, whatever rounding the inverse has.
            m_tables[0][v][k] = static_cast<std::int32_t>(v) << 16;
            for (std::size_t channel = 1; channel < 3; ++channel) {
                const double value = static_cast<double>(v) - m_offsets[channel];
                m_tables[channel][v][k] = static_cast<std::int32_t>(
                    std::lround(inverse[k][channel] * range[channel] * value * kFixedOne));
            }
        }
    m_separable = true;
    for (std::size_t v = 0; v < 256; ++v) {
        m_separable = m_separable && m_tables[1][v][0] == 0 && m_tables[2][v][2] == 0;
        m_redOfCr[v] = (m_tables[2][v][0] + 0x8000) >> 16;
        m_blueOfCb[v] = (m_tables[1][v][2] + 0x8000) >> 16;
    }
    for (std::size_t i = 0; i < m_clamp.size(); ++i)
        m_clamp[i] = static_cast<std::uint8_t>(std::clamp<int>(static_cast<int>(i) - kClampBias, 0, 255));
    m_initialized = true;
}

void JpegColorConverter::convert(const std::uint8_t* in, std::uint8_t* out, int pixelCount)
{
    if (!in || !out)
        throw NullPointerException(jpeg::kConverterNoBuffers);
    if (m_componentCount < 3)
        throw Throwable(jpeg::kConverterComponents);
    if (!m_initialized)
        initialize();
    const auto& yTable = m_tables[0];
    const auto& cbTable = m_tables[1];
    const auto& crTable = m_tables[2];
    const std::size_t step = static_cast<std::size_t>(m_componentCount);
    for (std::size_t p = 0; p < static_cast<std::size_t>(pixelCount); ++p) {
        const std::uint8_t* i = in + p * step;
        std::uint8_t* o = out + p * step;
        const auto& y = yTable[i[0]];
        const auto& cb = cbTable[i[1]];
        const auto& cr = crTable[i[2]];
        const std::uint8_t r = clampByte(cr[0] + cb[0] + y[0]);
        const std::uint8_t g = clampByte(cr[1] + cb[1] + y[1]);
        const std::uint8_t b = clampByte(cr[2] + cb[2] + y[2]);
        if (in != out)
            for (std::size_t k = 3; k < step; ++k)
                o[k] = i[k];
        o[0] = r;
        o[1] = g;
        o[2] = b;
    }
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::JpegColorConverter>;
