/*
 * Checks dotted revision numbers that are kept as text: ordering them, cutting them to a number of
 * fields and counting the last field up. Fields compare by value at whatever width, and a number
 * that runs out first sorts after the longer one. The ordering table runs through both cmpnum and
 * DotNo, which must agree.
 */
#include "rcs/DotNo.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

// Reduces a result to -1, 0 or 1, since cmpnum may return other values, such as the character code
// '1'.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// The name becomes part of the gtest name, so it must be unique and hold only letters, digits and
// underscores. Only a may be null; such a row is checked through cmpnum alone.
struct CmpCase {
    const char* name;
    const char* a;
    const char* b;
    int sign;
};

// Cases print as their names in test listings.
void PrintTo(const CmpCase& c, std::ostream* os)
{
    *os << c.name;
}

// Orderings that naive string or integer comparison gets wrong.
const CmpCase kCmpCases[] = {
    {"NumericNotLexical", "1.9", "1.10", -1},
    {"LeadingZerosIgnored", "01.002", "1.2", 0},
    {"ZeroFieldsEqual", "1.0", "1.00", 0},
    {"PrefixSortsAfterLonger", "1.2", "1.2.1.1", 1},
    {"LongerSortsBefore", "1.2.1.1", "1.2", -1},
    {"NullIsEmpty", nullptr, "", 0},
    {"EmptyAfterAnything", "", "1.1", 1},
    {"FieldWiderThan64Bits", "1.123456789012345678901", "1.123456789012345678902", -1},
    {"MoreDigitsIsLarger", "1.100000000000000000000", "1.99999999999999999999", 1},
};

class CmpNum : public ::testing::TestWithParam<CmpCase> {};

TEST_P(CmpNum, OrdersDottedNumbers)
{
    EXPECT_EQ(sign(cmpnum(GetParam().a, GetParam().b)), GetParam().sign);
    // Only the sign is promised, and it is the same through DotNo.
    if (GetParam().a) {
        const DotNo a(GetParam().a), b(GetParam().b);
        EXPECT_EQ(sign(a.compareTo(&b)), GetParam().sign);
        EXPECT_EQ(sign(a.compareTo(String(GetParam().b))), GetParam().sign);
    }
}

INSTANTIATE_TEST_SUITE_P(Revisions, CmpNum, ::testing::ValuesIn(kCmpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DotNo, CmpNumOfAPrefixIsTheNextCharacter)
{
    // The exact value, not only its sign: callers rely on the unsigned code of b's next character.
    EXPECT_EQ(cmpnum("1.2", "1.2.1.1"), '1');
    // The other way round the result is a plain -1, not the negated character.
    EXPECT_EQ(cmpnum("1.2.1.1", "1.2"), -1);
}

TEST(DotNo, FieldCountFollowsTheText)
{
    EXPECT_EQ(DotNo().length(), 0);
    EXPECT_EQ(DotNo("7").length(), 1);
    EXPECT_EQ(DotNo("1.2.1.1").length(), 4);
    DotNo n("1.2.1");
    n.append(".1");
    EXPECT_EQ(n.toString(), "1.2.1.1");
    EXPECT_EQ(n.length(), 4);
    n = String("3.4");
    EXPECT_EQ(n.length(), 2);
    const DotNo copy(n);
    EXPECT_EQ(copy.toString(), "3.4");
    EXPECT_EQ(copy.length(), 2);
}

TEST(DotNo, CompareToPartial)
{
    const DotNo a("1.2.1"), b("1.2.1.3");
    EXPECT_EQ(a.compareToPartial(&b, 4), 1); // this side runs out first
    EXPECT_EQ(a.compareToPartial(&b, 3), 0);
    EXPECT_EQ(b.compareToPartial(&a, 4), -1);
    const DotNo c("1.3.1.1");
    // Only the first two fields count: 1.2 against 1.3, whatever follows them.
    EXPECT_EQ(b.compareToPartial(&c, 2), -1);
    EXPECT_EQ(c.compareToPartial(&b, 2), 1);
    const DotNo empty;
    EXPECT_EQ(empty.compareToPartial(&b, 2), 1);
    EXPECT_EQ(b.compareToPartial(&empty, 2), -1);
}

TEST(DotNo, CompareToAt)
{
    const DotNo a("1.3.5"), b("1.20.1");
    EXPECT_EQ(a.compareToAt(&b, 2), -1); // 3 has fewer digits than 20
    // Fields are numbered from 1 and looked at alone: 5 against 1 gives 1, although the second
    // field orders the two numbers the other way.
    EXPECT_EQ(a.compareToAt(&b, 3), 1);
    EXPECT_EQ(a.compareToAt(&b, 1), 0);
    const DotNo zeros("1.003.5");
    // 003 equals 3, so a longer field isn't larger when the extra digits are leading zeros.
    EXPECT_EQ(zeros.compareToAt(&a, 2), 0);
}

TEST(DotNo, LeftAndLeftOdd)
{
    const DotNo n("1.2.3");
    EXPECT_EQ(n.left(1), "1");
    EXPECT_EQ(n.left(2), "1.2");
    EXPECT_EQ(n.left(3), "1.2.3");
    EXPECT_EQ(n.left(9), "1.2.3"); // beyond the text: the whole number
    EXPECT_EQ(DotNo("1.2").leftOdd(), "1");
    EXPECT_EQ(DotNo("1.7").leftOdd(), "1");
    EXPECT_EQ(DotNo("1.2.1").leftOdd(), "1.2.1");
    EXPECT_EQ(DotNo("1.2.1.3").leftOdd(), "1.2.1");
}

TEST(DotNo, IncrementIsDecimalStringArithmetic)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.9", "1.10"}, {"1.2.1.99", "1.2.1.100"},
        {"9", "10"},     {"1.", "1.1"},
        {"1.4", "1.5"},  {"1.99999999999999999999", "1.100000000000000000000"},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from);
        DotNo n(from);
        const int fields = n.length();
        n.increment();
        EXPECT_EQ(n.toString(), to);
        // A carry may widen the last field, as from 1.9 to 1.10, but it doesn't reach the field
        // before it or add a new one.
        EXPECT_EQ(n.length(), fields);
    }
    DotNo empty;
    empty.increment();
    EXPECT_EQ(empty.toString(), "1");
}

TEST(DotNo, TenThousandFieldsCompareWithoutTrouble)
{
    // This builds 10000 fields in 19999 characters. The second number has one field more, so the
    // first is its prefix and sorts after it.
    std::string longer = "1";
    for (int i = 0; i < 9999; ++i)
        longer += ".1";
    const DotNo a{String(longer)}, b{String(longer + ".1")};
    EXPECT_EQ(a.length(), 10000);
    EXPECT_GT(cmpnum(a.text().c_str(), b.text().c_str()), 0);
    EXPECT_EQ(a.compareToPartial(&b, 10000), 0);
    EXPECT_EQ(a.left(10000), a.toString());
    // 10000 is even, so the last field goes together with its dot, two characters. The number with
    // 10001 fields stays whole.
    EXPECT_EQ(a.leftOdd().length(), static_cast<int>(longer.size()) - 2);
    EXPECT_EQ(b.leftOdd(), b.toString());
}

} // namespace
} // namespace olv::rcs
