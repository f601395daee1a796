/*
 * Checks the string class, the string buffer, number parsing and formatting, and dates. Most cases
 * sit at a limit: the smallest and largest integers, indexes just outside a text, and times before
 * 1970. The tests share no state and can run in any order.
 */
#include "platform/runtime/Date.h"
#include "platform/runtime/HexText.h"
#include "platform/runtime/String.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>

namespace olv {
namespace {

TEST(String, CaseInsensitiveComparisonOrdersAsciiLettersOnly)
{
    EXPECT_EQ(String("README.TXT").compareToIgnoreCase("Readme.txt"), 0);
    EXPECT_LT(String("a").compareToIgnoreCase("B"), 0);
    EXPECT_GT(String("C").compareToIgnoreCase("b"), 0);
    // With case ignored, "ab" is a prefix of "ABC", and the shorter text sorts first.
    EXPECT_LT(String("ab").compareToIgnoreCase("ABC"), 0);
    EXPECT_TRUE(String("Foo").equalsIgnoreCase("fOO"));
    EXPECT_FALSE(String("Foo").equalsIgnoreCase("Fo"));
    // Bytes above 127 compare unsigned, so UTF-8 text sorts after ASCII.
    EXPECT_GT(String("\xc3\xa9").compareTo("z"), 0);
}

TEST(String, SearchesAndSlices)
{
    const String s = "src/main/a.c";
    EXPECT_EQ(s.indexOf('/'), 3);
    EXPECT_EQ(s.lastIndexOf('/'), 8);
    EXPECT_EQ(s.indexOf("main"), 4);
    EXPECT_EQ(s.indexOf('x'), -1);
    // A start past the end finds nothing and does not throw, unlike substring and charAt below.
    EXPECT_EQ(s.indexOf('/', 99), -1);
    EXPECT_EQ(s.substring(4, 8), "main");
    EXPECT_EQ(s.substring(9), "a.c");
    EXPECT_TRUE(s.startsWith("src"));
    EXPECT_TRUE(s.startsWith("main", 4));
    EXPECT_FALSE(s.startsWith("main", 40));
    EXPECT_TRUE(s.endsWith(".c"));
    // Compares four characters from index 4 here, "main", with four from index 1 there, "MAIN",
    // ignoring case.
    EXPECT_TRUE(s.regionMatches(true, 4, "xMAINx", 1, 4));
    EXPECT_EQ(s.indexOfAny("/\\"), 3);
    EXPECT_THROW(s.substring(5, 4), IndexOutOfBoundsException);
    // The text has 12 characters, so 12 is the largest end allowed.
    EXPECT_THROW(s.substring(0, 13), IndexOutOfBoundsException);
    EXPECT_THROW(s.charAt(-1), IndexOutOfBoundsException);
}

TEST(String, TransformsAndFormats)
{
    EXPECT_EQ(String("  a b \t\n").trim(), "a b");
    EXPECT_EQ(String("a\\b\\c").replace('\\', '/'), "a/b/c");
    EXPECT_EQ(String("aXXbXX").replace("XX", "-"), "a-b-");
    EXPECT_EQ(String("MiXed").toLowerCase(), "mixed");
    EXPECT_EQ(String::format("%s(%d, %d):", "Foo.java", 12, 5), "Foo.java(12, 5):");
    EXPECT_EQ(String::valueOf(0.1), "0.1");
    EXPECT_EQ(String::valueOf(-42), "-42");
    // Worked out as 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354.
    EXPECT_EQ(String("abc").hashCode(), 96354); // the Java string hash
    StringBuffer b;
    b.append("x = ").append(3).append(';');
    b.insert(0, "int ");
    EXPECT_EQ(b.toString(), "int x = 3;");
    // Numbers at their limits, as valueOf and "%llx" write them.
    StringBuffer n;
    // INT_MIN and LLONG_MIN have no positive counterpart in their own types, so writing them by
    // negating first would overflow.
    n.append(INT_MIN).append(' ').append(UINT_MAX).append(' ').append(LLONG_MIN).append(' ').append(0);
    EXPECT_EQ(n.toString(), "-2147483648 4294967295 -9223372036854775808 0");
    // Kept as the last use of n, because toString() on an rvalue may take the buffer's contents.
    EXPECT_EQ(std::move(n).toString(), "-2147483648 4294967295 -9223372036854775808 0");
    EXPECT_EQ(hexText(0), "0");
    EXPECT_EQ(hexText(0xABCDEF), "abcdef");
    EXPECT_EQ(hexText(UINT64_MAX), "ffffffffffffffff");
}

TEST(Integer, ParsesWithRadixAndRejectsJunk)
{
    EXPECT_EQ(Integer::parseInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(Integer::parseInt("7fffffff", 16), INT32_MAX);
    EXPECT_EQ(Integer::parseInt("+17"), 17);
    // Covers no digits, a sign alone, trailing letters, one past INT32_MAX, a number too large
    // even for 64 bits, and a leading blank.
    for (const char* bad : {"", "-", "12a", "2147483648", "99999999999999999999", " 1"})
        EXPECT_THROW(Integer::parseInt(bad), NumberFormatException) << bad;
    // The hex form shows the 32 bits as unsigned, while toString with a radix keeps the minus
    // sign.
    EXPECT_EQ(Integer::toHexString(-1), "ffffffff");
    EXPECT_EQ(Integer::toHexString(255), "ff");
    EXPECT_EQ(Integer::toOctalString(8), "10");
    EXPECT_EQ(Integer::toString(-255, 16), "-ff");
}

TEST(Date, ComparesAndPrints)
{
    Date a(1'000), b(1'000), c(2'000);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_LT(a.compareTo(c), 0);
    // 1970 has 365 days, so this is the first moment of 1971. The LL suffix matters: the product,
    // 31,536,000,000, does not fit in 32 bits.
    EXPECT_EQ(Date(86'400'000LL * 365).toUtcString(), "1971-01-01 00:00:00");
    // One millisecond before 1970 rounds down to second -1; cutting off the fraction would give 0.
    EXPECT_EQ(Date(-1).getTimeT(), -1);
    // Taken before the Date is made, so the Date may be equal or later.
    const auto now = System::currentTimeMillis();
    EXPECT_LE(now, Date().getTime());
    const double r = Math::random();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
}

} // namespace
} // namespace olv
