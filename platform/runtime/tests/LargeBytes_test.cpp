#include "platform/runtime/LargeBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace olv {
namespace {

bool allZero(const std::uint8_t* p, std::size_t n)
{
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

// Growth keeps what was written across the move from the heap to mapped memory and across
// remapping, and every byte a block grows by reads as zero, also after it shrank.
TEST(LargeBytes, GrowsKeepingBytesAndZeroFillsNewOnes)
{
    LargeBytes b;
    b.resize(1000);
    EXPECT_TRUE(allZero(b.data(), 1000));
    std::memset(b.data(), 0x11, 1000);
    b.resize(10);
    b.resize(3 << 20); // past the heap: mapped now
    EXPECT_EQ(b.data()[9], 0x11);
    EXPECT_TRUE(allZero(b.data() + 10, (3 << 20) - 10));
    std::memset(b.data(), 0x22, b.size());
    b.resize(100);
    b.resize(40 << 20); // remapped
    EXPECT_EQ(b.data()[99], 0x22);
    EXPECT_TRUE(allZero(b.data() + 100, (40 << 20) - 100));

    LargeBytes moved(std::move(b));
    EXPECT_EQ(moved.size(), std::size_t(40) << 20);
    EXPECT_EQ(b.size(), 0u);
}

TEST(LargeBytes, FilledBytesAreKept)
{
    for (std::size_t size : {std::size_t(100), std::size_t(5) << 20}) {
        LargeBytes b;
        b.reserve(size);
        std::memset(b.data(), 0x33, size);
        b.setFilledSize(size);
        EXPECT_EQ(b.data()[size - 1], 0x33);
        EXPECT_THROW(b.setFilledSize(b.capacity() + 1), IndexOutOfBoundsException);
    }
}

} // namespace
} // namespace olv
