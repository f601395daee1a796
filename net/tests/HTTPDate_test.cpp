/*
 * Checks how HTTP dates are read and printed. One table pairs date texts with the UTC second they
 * stand for; it feeds a parameterized suite and is walked again with the process time zone set to
 * New York, so a new row is tried both ways. The other tests cover rejected input, printing, and a
 * cookie date sent back through the parser. The table counts seconds while getTime() and Date
 * count milliseconds, hence the factor of 1000.
 */
#include "net/HTTPDate.h"

#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace olv::net {
namespace {

// 1994-11-06 08:49:37 UTC.
constexpr std::int64_t kSunday = 784111777;

struct DateCase {
    const char* name;
    const char* text;
    std::int64_t seconds;
};

// A zone offset is subtracted to reach UTC: +0100 gives kSunday - 3600 and -0130 gives kSunday +
// 5400. ShortForms has no seconds field, so it lands 37 seconds before kSunday. 2240611200 and
// 3981355200 do not fit a signed 32-bit count.
const DateCase kDateCases[] = {
    {"ImfFixdate", "Sun, 06 Nov 1994 08:49:37 GMT", kSunday},
    {"Eastern", "Sun, 06 Nov 1994 08:49:37 EST", kSunday + 5 * 3600},
    {"PacificDaylight", "Sun, 06 Nov 1994 08:49:37 PDT", kSunday + 7 * 3600},
    {"PlusOneHour", "Sun, 06 Nov 1994 08:49:37 +0100", kSunday - 3600},
    {"MinusHourAndHalf", "Sun, 06 Nov 1994 08:49:37 -0130", kSunday + 5400},
    {"MinusHalfHour", "Sun, 06 Nov 1994 08:49:37 -0030", kSunday + 1800},
    {"ZuluLetter", "Sun, 06 Nov 1994 08:49:37 z", kSunday},
    {"NoWeekdayNoZone", "06 Nov 1994 08:49:37", kSunday},
    {"ShortForms", "6 november 94 8:49 GMT", kSunday - 37},
    {"Rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", kSunday},
    {"Asctime", "Sun Nov  6 08:49:37 1994", kSunday},
    {"TwoDigitYear2011", "Sun, 06 Nov 11 08:49:37 GMT", 1320569377},
    {"Past2038", "Tue, 01 Jan 2041 00:00:00 GMT", 2240611200},
    {"LeapDay2096", "Wed, 29 Feb 2096 12:00:00 GMT", 3981355200},
    {"WinterDate", "Wed, 15 Jan 2020 12:00:00 GMT", 1579089600},
    {"SummerDate", "Mon, 15 Jun 2020 12:00:00 GMT", 1592222400},
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// DateCase.
void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.text;
}

class HttpDateParse : public ::testing::TestWithParam<DateCase> {};

TEST_P(HttpDateParse, GivesTheUtcSeconds)
{
    EXPECT_EQ(parseHTTPDate(GetParam().text)->getTime(), GetParam().seconds * 1000);
}

// The row name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Forms, HttpDateParse, ::testing::ValuesIn(kDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The local zone of the machine plays no part: not in winter, not in summer.
TEST(HttpDate, LocalZoneWithDaylightSavingChangesNothing)
{
    const char* old = std::getenv("TZ");
    // A later setenv may invalidate old, so the text is copied first; nullopt keeps an unset TZ
    // apart from an empty one.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "America/New_York", 1);
    tzset();
    for (const DateCase& c : kDateCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseHTTPDate(c.text)->getTime(), c.seconds * 1000);
    }
    EXPECT_EQ(formatHTTPDate(Date(kSunday * 1000)), "Sun, 06 Nov 1994 08:49:37 GMT");
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(HttpDate, MalformedDatesThrow)
{
    const auto message = [](const char* text) {
        try {
            parseHTTPDate(text);
        } catch (const Throwable& e) {
            return e.getMessage();
        }
        return String("parsed");
    };
    EXPECT_EQ(message("Sun, 06 Foo 1994 08:49:37 GMT"), "not a month name");
    EXPECT_EQ(message("Sun, 06 Nov 1994 084937 GMT"), "failed to find time section");
    // A day or hour out of range is refused, not carried over into March or the next day.
    EXPECT_EQ(message("Sun, 31 Feb 1994 08:49:37 GMT"), "Cannot convert to time");
    EXPECT_EQ(message("Sun, 06 Nov 1994 25:49:37 GMT"), "Cannot convert to time");
    EXPECT_THROW(parseHTTPDate("Sun, 06 Nov"), IllegalArgumentException);
    EXPECT_THROW(parseHTTPDate(""), IllegalArgumentException);
    EXPECT_THROW(parseHTTPDate("Sun, xx Nov 1994 08:49:37 GMT"), NumberFormatException);
    EXPECT_THROW(parseHTTPDate("Sun, 06 Nov 1994 08:49:37 CET"), NumberFormatException);
    EXPECT_THROW(parseHTTPDate("Sun, 06 Nov 1994 08:49:37 +01"), NumberFormatException);
    EXPECT_THROW(parseHTTPDate("Sun, 06 Nov 99999999999 08:49:37 GMT"), NumberFormatException);
}

TEST(HttpDate, FormatsImfFixdate)
{
    EXPECT_EQ(formatHTTPDate(Date(kSunday * 1000)), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHTTPDate(Date(2240611200LL * 1000)), "Tue, 01 Jan 2041 00:00:00 GMT");
    EXPECT_EQ(formatHTTPDate(Date(-1000)), "Wed, 31 Dec 1969 23:59:59 GMT");
}

TEST(HttpDate, CookieDatesLieAheadOfNow)
{
    StringBuffer buffer;
    buffer.append("x=");
    formatCookieDate(3600, buffer);
    const String text = buffer.toString();
    ASSERT_TRUE(text.endsWith(" UTC"));
    // Cuts the two characters of "x=" and the four of " UTC", then adds a zone the parser is known
    // to read.
    const std::int64_t when = parseHTTPDate(text.substring(2, text.length() - 4) + " GMT")->getTime();
    // Taken after formatting, so the clock may have moved on a little; the 5000 ms tolerance
    // covers that and the dropped milliseconds.
    const std::int64_t expected = System::currentTimeMillis() + 3600 * 1000;
    EXPECT_NEAR(static_cast<double>(when), static_cast<double>(expected), 5000.0);
}

} // namespace
} // namespace olv::net
