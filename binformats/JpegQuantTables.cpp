#include "binformats/JpegQuantTables.h"

#include "binformats/ObjectJpeg.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace olv::binformats {

const std::array<std::uint8_t, 64> kJpegZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// Cosines scaled by 512: pi/4, pi/8 and 3pi/8, pi/16 and 7pi/16, 3pi/16 and 5pi/16.
constexpr int kC4 = 362, kC2 = 473, kC6 = 196, kC1 = 502, kC7 = 100, kC3 = 426, kC5 = 284;

// Each product is scaled back on its own, before it is added to anything, to the nearest
// integer: a plain shift floors, and the floors of two passes left chroma a level low.
constexpr int mul(int x, int c)
{
    return (x * c + 256) >> 9;
}

// Eight 1-D inverse transforms side by side, in place: v[k][lane] is value k of one
// transform. Written lane by lane so that the compiler runs the lanes in vector registers.
inline void idct8Lanes(int (&v)[8][8])
{
    for (int lane = 0; lane < 8; ++lane) {
        const int x0 = v[0][lane], x1 = v[1][lane], x2 = v[2][lane], x3 = v[3][lane];
        const int x4 = v[4][lane], x5 = v[5][lane], x6 = v[6][lane], x7 = v[7][lane];
        const int b0 = mul(x0 + x4, kC4), b1 = mul(x0 - x4, kC4);
        const int b2 = mul(x2, kC6) - mul(x6, kC2), b3 = mul(x2, kC2) + mul(x6, kC6);
        const int c0 = b0 + b3, c1 = b1 + b2, c2 = b1 - b2, c3 = b0 - b3;
        const int a1 = mul(x1, kC1) + mul(x7, kC7), a7 = mul(x1, kC7) - mul(x7, kC1);
        const int a3 = mul(x3, kC3) + mul(x5, kC5), a5 = mul(x5, kC3) - mul(x3, kC5);
        const int d0 = a7 + a5, d1 = a7 - a5, d2 = a1 - a3, d3 = a1 + a3;
        const int e1 = mul(d2 + d1, kC4), e2 = mul(d2 - d1, kC4);
        v[0][lane] = c0 + d3;
        v[1][lane] = c1 + e1;
        v[2][lane] = c2 + e2;
        v[3][lane] = c3 + d0;
        v[4][lane] = c3 - d0;
        v[5][lane] = c2 - e2;
        v[6][lane] = c1 - e1;
        v[7][lane] = c0 - d3;
    }
}

// Rounds halves up, as the integer transform of the reference decoder does, recentres and
// clamps to a byte.
inline std::int16_t sample(int v)
{
    const int s = 128 + ((v + 8) >> 4);
    return static_cast<std::int16_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
}

// The transform of both passes on 8 x 8 values in natural order, rounded to samples: the
// scalar form, whose lanes the compiler runs four at a time.
void idctToSamples(const std::int16_t* values, std::int16_t* samples)
{
    int block[8][8];
    for (int n = 0; n < 64; ++n)
        block[n >> 3][n & 7] = values[n];
    // Columns, then rows: the rows transposed into lanes, and back as they become samples.
    idct8Lanes(block);
    int rows[8][8];
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            rows[column][row] = block[row][column];
    idct8Lanes(rows);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            samples[8 * row + column] = sample(rows[column][row]);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// The same arithmetic eight lanes at a time, on processors that have AVX2: one vector per
// row of the block.
__attribute__((target("avx2"))) inline __m256i mul8(__m256i x, int c)
{
    return _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(c)), _mm256_set1_epi32(256)), 9);
}

__attribute__((target("avx2"))) inline void idct8Vectors(__m256i (&v)[8])
{
    const __m256i b0 = mul8(_mm256_add_epi32(v[0], v[4]), kC4), b1 = mul8(_mm256_sub_epi32(v[0], v[4]), kC4);
    const __m256i b2 = _mm256_sub_epi32(mul8(v[2], kC6), mul8(v[6], kC2));
    const __m256i b3 = _mm256_add_epi32(mul8(v[2], kC2), mul8(v[6], kC6));
    const __m256i c0 = _mm256_add_epi32(b0, b3), c1 = _mm256_add_epi32(b1, b2);
    const __m256i c2 = _mm256_sub_epi32(b1, b2), c3 = _mm256_sub_epi32(b0, b3);
    const __m256i a1 = _mm256_add_epi32(mul8(v[1], kC1), mul8(v[7], kC7));
    const __m256i a7 = _mm256_sub_epi32(mul8(v[1], kC7), mul8(v[7], kC1));
    const __m256i a3 = _mm256_add_epi32(mul8(v[3], kC3), mul8(v[5], kC5));
    const __m256i a5 = _mm256_sub_epi32(mul8(v[5], kC3), mul8(v[3], kC5));
    const __m256i d0 = _mm256_add_epi32(a7, a5), d1 = _mm256_sub_epi32(a7, a5);
    const __m256i d2 = _mm256_sub_epi32(a1, a3), d3 = _mm256_add_epi32(a1, a3);
    const __m256i e1 = mul8(_mm256_add_epi32(d2, d1), kC4), e2 = mul8(_mm256_sub_epi32(d2, d1), kC4);
    v[0] = _mm256_add_epi32(c0, d3);
    v[1] = _mm256_add_epi32(c1, e1);
    v[2] = _mm256_add_epi32(c2, e2);
    v[3] = _mm256_add_epi32(c3, d0);
    v[4] = _mm256_sub_epi32(c3, d0);
    v[5] = _mm256_sub_epi32(c2, e2);
    v[6] = _mm256_sub_epi32(c1, e1);
    v[7] = _mm256_sub_epi32(c0, d3);
}

__attribute__((target("avx2"))) inline void transpose8(__m256i (&v)[8])
{
    const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(v[4], v[5]), t5 = _mm256_unpackhi_epi32(v[4], v[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(v[6], v[7]), t7 = _mm256_unpackhi_epi32(v[6], v[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    v[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    v[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    v[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    v[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    v[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    v[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    v[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    v[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

__attribute__((target("avx2"))) void idctToSamplesAvx2(const std::int16_t* values, std::int16_t* samples)
{
    __m256i v[8];
    for (int row = 0; row < 8; ++row)
        v[row] = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * row)));
    idct8Vectors(v);
    transpose8(v);
    idct8Vectors(v);
    transpose8(v);
    const __m256i eight = _mm256_set1_epi32(8), centre = _mm256_set1_epi32(128);
    const __m256i low = _mm256_setzero_si256(), high = _mm256_set1_epi32(255);
    for (int row = 0; row < 8; row += 2) {
        __m256i pair[2];
        for (int i = 0; i < 2; ++i) {
            const __m256i s =
                _mm256_add_epi32(centre, _mm256_srai_epi32(_mm256_add_epi32(v[row + i], eight), 4));
            pair[i] = _mm256_min_epi32(_mm256_max_epi32(s, low), high);
        }
        // The pack interleaves the halves of the two rows; the permutation puts them back.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(pair[0], pair[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + 8 * row), packed);
    }
}
#endif

using IdctToSamples = void (*)(const std::int16_t*, std::int16_t*);

IdctToSamples chooseIdct()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return idctToSamplesAvx2;
#endif
    return idctToSamples;
}

void idct(const std::int16_t* values, std::int16_t* samples)
{
    static const IdctToSamples chosen = chooseIdct();
    chosen(values, samples);
}

} // namespace

Ref<JpegQuantTables> JpegQuantTables::build(const ObjectJpeg& jpeg)
{
    auto tables = make<JpegQuantTables>();
    const std::uint8_t* data = jpeg.getData();
    const std::size_t size = static_cast<std::size_t>(jpeg.getSize());
    for (const int offset : jpeg.getQuantTableList()) {
        if (offset < 0 || static_cast<std::size_t>(offset) >= size)
            continue;
        if (!tables->add(data + offset, size - static_cast<std::size_t>(offset)))
            return nullptr;
    }
    return tables;
}

Ref<JpegQuantTables> JpegQuantTables::build(const std::vector<std::vector<std::uint8_t>>& entries)
{
    auto tables = make<JpegQuantTables>();
    for (const std::vector<std::uint8_t>& entry : entries)
        if (entry.empty() || !tables->add(entry.data(), entry.size()))
            return nullptr;
    return tables;
}

bool JpegQuantTables::add(const std::uint8_t* entry, std::size_t available)
{
    const int precision = entry[0] >> 4;
    const int id = entry[0] & 0x0F;
    const std::size_t width = precision == 0 ? 1 : 2;
    if (precision > 1 || available < 1 + 64 * width)
        return false;
    // Ids above 3 name no table a frame can use.
    if (id > 3)
        return true;
    std::array<int, 64>& table = m_tables[static_cast<std::size_t>(id)];
    for (std::size_t n = 0; n < 64; ++n)
        table[n] = width == 1 ? entry[1 + n] : (entry[1 + 2 * n] << 8) | entry[2 + 2 * n];
    m_defined[static_cast<std::size_t>(id)] = true;
    return true;
}

JpegDequantizer::JpegDequantizer(JpegQuantTables* tables) : m_tables(tables)
{
    if (!tables)
        throw NullPointerException(jpeg::kNoQuantTables);
    // Each quantiser times 4, the scale of the transform's input, as a 16-bit factor.
    for (std::size_t id = 0; id < m_scaled.size(); ++id)
        for (std::size_t n = 0; n < 64; ++n)
            m_scaled[id][n] = static_cast<std::int16_t>(
                4 * static_cast<std::uint16_t>(tables->get(static_cast<int>(id))[n]));
}

void JpegDequantizer::dequantizeBlock(const std::int16_t* coefficients, std::int16_t* samples,
                                      int tableId) const
{
    if (tableId < 0 || tableId > 3)
        throw NullPointerException(jpeg::kInvalidQuantTable);
    const std::int16_t* scale = m_scaled[static_cast<std::size_t>(tableId)].data();
    // The products are 16-bit values, as the stored coefficients are; every position is
    // worked out, zeros included, in plain loops the compiler runs on vectors.
    std::int16_t values[64];
    for (int n = 0; n < 64; ++n)
        values[n] = static_cast<std::int16_t>(coefficients[n] * scale[n]);
    int acBits = 0;
    for (int n = 1; n < 64; ++n)
        acBits |= values[n];
    // A block of a DC value alone comes out as mul(mul(DC, C4), C4) everywhere, exactly as
    // both passes give it: every other product is of zero.
    if (acBits == 0) {
        std::fill(samples, samples + 64, sample(mul(mul(values[0], kC4), kC4)));
        return;
    }
    std::int16_t natural[64];
    for (int n = 0; n < 64; ++n)
        natural[kJpegZigzag[static_cast<std::size_t>(n)]] = values[n];
    idct(natural, samples);
}

void JpegDequantizer::transformBlock(const std::int16_t* dequantized, std::int16_t* samples) const
{
    // The bits of the AC values, from the fourth on eight bytes at a time.
    std::uint64_t acBits = static_cast<std::uint16_t>(dequantized[1] | dequantized[2] | dequantized[3]);
    for (int n = 4; n < 64; n += 4) {
        std::uint64_t four;
        std::memcpy(&four, dequantized + n, sizeof four);
        acBits |= four;
    }
    if (acBits == 0) {
        std::fill(samples, samples + 64, sample(mul(mul(dequantized[0], kC4), kC4)));
        return;
    }
    idct(dequantized, samples);
}

} // namespace olv::binformats

template class olv::ClassRecord<olv::binformats::JpegQuantTables>;
template class olv::ClassRecord<olv::binformats::JpegDequantizer>;
