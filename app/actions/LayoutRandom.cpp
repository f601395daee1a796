#include "app/actions/LayoutRandom.h"

#include "platform/runtime/CpuFeatures.h"

#include <bit>

namespace olv::app {

namespace {

// The parameters of the 64-bit Mersenne Twister.
constexpr int kShift = 156;
constexpr std::uint64_t kMatrix = 0xb5026f5aa96619e9ULL;
constexpr std::uint64_t kUpperMask = ~std::uint64_t{0} << 31;
constexpr std::uint64_t kLowerMask = ~kUpperMask;

std::uint64_t twist(std::uint64_t current, std::uint64_t following, std::uint64_t distant)
{
    const std::uint64_t y = (current & kUpperMask) | (following & kLowerMask);
    return distant ^ (y >> 1) ^ (kMatrix & (0 - (y & 1))); // no branch: vectorised
}

std::uint64_t temper(std::uint64_t z)
{
    z ^= (z >> 29) & 0x5555555555555555ULL;
    z ^= (z << 17) & 0x71d67fffeda60000ULL;
    z ^= (z << 37) & 0xfff7eee000000000ULL;
    return z ^ (z >> 43);
}

// The value rounded to the nearest double: its halves put in the significands of 2^84 and
// 2^52, the offsets taken off the first exactly, and the sum rounded once; the compiler does
// this for several values at a time, which it cannot do for a plain conversion.
double toDouble(std::uint64_t v)
{
    const double high = std::bit_cast<double>(0x4530000000000000ULL | (v >> 32)) - 0x1.00000001p84;
    const double low = std::bit_cast<double>(0x4330000000000000ULL | (v & 0xffffffffULL));
    return high + low;
}

// One block: the state twisted, then each word tempered and scaled as the standard
// distribution scales a draw, by 2^-64, a result that rounds up to 1 taken down to the double
// below it. Integer steps and one correctly rounded conversion: every build gives the same values.
[[gnu::always_inline]] inline void fillBlock(std::uint64_t* state, double* values)
{
    constexpr int n = LayoutRandom::kStateSize;
    for (int k = 0; k < n - kShift; ++k)
        state[k] = twist(state[k], state[k + 1], state[k + kShift]);
    for (int k = n - kShift; k < n - 1; ++k)
        state[k] = twist(state[k], state[k + 1], state[k + kShift - n]);
    state[n - 1] = twist(state[n - 1], state[0], state[kShift - 1]);
    for (int k = 0; k < n; ++k) {
        const double value = toDouble(temper(state[k])) * 0x1p-64;
        values[k] = value >= 1 ? 0x1.fffffffffffffp-1 : value;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void fillBlockAvx2(std::uint64_t* state, double* values)
{
    fillBlock(state, values);
}

#endif

} // namespace

void LayoutRandom::seed(std::uint64_t seed)
{
    m_state[0] = seed;
    for (std::size_t i = 1; i < m_state.size(); ++i) {
        const std::uint64_t previous = m_state[i - 1];
        m_state[i] = 6364136223846793005ULL * (previous ^ (previous >> 62)) + i;
    }
    m_next = kStateSize;
}

void LayoutRandom::refill()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = cpuHasAvx2();
    if (avx2)
        fillBlockAvx2(m_state.data(), m_values.data());
    else
        fillBlock(m_state.data(), m_values.data());
#else
    fillBlock(m_state.data(), m_values.data());
#endif
    m_next = 0;
}

} // namespace olv::app
