// Double::toString beside python's repr of the same values: the same digits and exponent,
// in Java's layout, and every text reads back to the value.
#include "platform/runtime/Values.h"
#include "platform/runtime/tests/DoubleDigits.h"
#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <sstream>

namespace olv {
namespace {

// Gathers the values to compare: the limits of the format, neighbours of powers of ten and random
// bit patterns. Zero, infinity and NaN are included because their texts follow rules of their own.
std::vector<double> sampleValues()
{
    // Around 2^53 whole numbers stop being exact: 9007199254740993 has no double of its own, so
    // the literal becomes 9007199254740992.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  2.2250738585072009e-308,
                                  std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                  9007199254740991.0,
                                  9007199254740992.0,
                                  9007199254740993.0,
                                  9007199254740994.0,
                                  2e23,
                                  5e-324,
                                  HUGE_VAL,
                                  -HUGE_VAL,
                                  std::nan("")};
    for (int p = -10; p <= 25; ++p) {
        const double v = std::pow(10.0, p);
        // A power of ten needs one digit, while the doubles just below and above it need many, so
        // a wrong choice of the shortest text shows here.
        values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL), -v});
    }
    std::mt19937_64 random(20261215);
    // Random bits and not random numbers, so that very small and very large exponents come up as
    // often as those near 1.
    for (int i = 0; i < 100000; ++i)
        values.push_back(std::bit_cast<double>(random()));
    return values;
}

bool sameBits(double a, double b)
{
    // Comparing bits tells -0.0 from 0.0, which == does not. A NaN's text does not carry its bits,
    // so any two NaNs count as equal.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

TEST(DoubleTextPeer, DigitsAndExponentOfPythonsRepr)
{
    const std::vector<double> values = sampleValues();
    std::string input;
    // Each value travels as the whole number of its 64 bits, so no decimal conversion can alter it
    // on the way to python.
    for (const double v : values)
        input += std::to_string(std::bit_cast<std::uint64_t>(v)) + "\n";
    const testing::PeerResult python =
        testing::runPeer({testing::kPython, "-c", testing::kPythonRepr}, {}, {}, input);
    std::istringstream lines(python.out);
    std::string line;
    int mismatches = 0;
    for (const double v : values) {
        // Answers are matched to values by order alone. If python wrote too few lines, or none,
        // the test stops here.
        ASSERT_TRUE(std::getline(lines, line));
        const String ours = Double::toString(v);
        // The counter goes up only after a mismatch, and only the first ten are printed. The rest
        // still count towards the total checked at the end.
        if (testing::doubleDigits(ours.view()) != testing::doubleDigits(line) && ++mismatches <= 10)
            ADD_FAILURE() << ours.str() << " beside python's " << line;
        // The second check is independent of python: the text must give back the same double. It
        // shares the counter, so one value can count twice.
        if (!sameBits(Double::parseDouble(ours.view()), v) && ++mismatches <= 10)
            ADD_FAILURE() << ours.str() << " does not read back";
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace olv
