/*
 * Converts doubles to Java-style text and back, checking both directions against tables of cases.
 * The first table serves twice: the value must print as the text, and the text must parse to the
 * same bits. The second test covers spellings that parse but are not printed, and texts that must
 * throw.
 */
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace olv {
namespace {

TEST(DoubleText, JavaLayoutWithTheFewestDigits)
{
    // Plain notation runs from 0.001 up to just below 1e7: 9999999.0 stays plain while 1e7 becomes
    // 1.0E7, and the double just under 0.001 already takes an exponent.
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},
        {0.001, "0.001"},
        {1e7, "1.0E7"},
        {9.9e-4, "9.9E-4"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::nan(""), "NaN"},
        {HUGE_VAL, "Infinity"},
        {-HUGE_VAL, "-Infinity"},
        {2e23, "2.0E23"},
        {9999999.0, "9999999.0"},
        {123.456, "123.456"},
        {-1.5, "-1.5"},
        {100.0, "100.0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {std::nextafter(0.001, 0.0), "9.999999999999998E-4"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014E-308"},
        {std::numeric_limits<double>::denorm_min(), "5.0E-324"},
        {9007199254740993.0, "9.007199254740992E15"},
        {1e21, "1.0E21"},
        {12345678.0, "1.2345678E7"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(Double::toString(value), text) << text;
        const double back = Double::parseDouble(text);
        // Bits are compared because NaN differs from itself and -0.0 equals 0.0 under ==.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    }
    EXPECT_EQ(Double(2.5).toString(), "2.5");
}

TEST(DoubleText, ReadsJavaNumbersAndRefusesTheRest)
{
    const std::pair<const char*, double> good[] = {
        {"1", 1.0},          {" 2.5 ", 2.5},        {"+3e2", 300.0}, {"-4.0E-1", -0.4},
        {"1.5f", 1.5},       {"2d", 2.0},           {".5", 0.5},     {"5.", 5.0},
        {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0}, {"-Infinity", -HUGE_VAL},
    };
    for (const auto& [text, value] : good)
        EXPECT_EQ(Double::parseDouble(text), value) << text;
    EXPECT_TRUE(std::isnan(Double::parseDouble("NaN")));
    EXPECT_EQ(Double::valueOf("0.25")->doubleValue(), 0.25);
    // Several of these, such as 0x10, inf and nan, would pass strtod.
    for (const char* bad :
         {"", " ", "-", ".", "1e", "abc", "1.2.3", "--1", "+-1", "0x10", "1 2", "inf", "nan"})
        EXPECT_THROW(Double::parseDouble(bad), NumberFormatException) << bad;
}

} // namespace
} // namespace olv
