/*
 * Checks the conversions between three forms of a date: the dotted storage form of RCS, the
 * display form with slashes, and free text as a user may type it. Expected times come from utc, so
 * no result depends on the time zone of the machine. Failures are told apart by code: 6 for text
 * that cannot be parsed, 7 for fields that parse but name no real time. The free-form cases are a
 * table run as a parameterized test, and partime is also tested alone to show which fields it
 * leaves open.
 */
#include "rcs/RcsDate.h"

#include "rcs/ERcs.h"
#include "rcs/tests/RcsTestSupport.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using testing::thrown;

// Takes the full year and a month from 1 to 12 and shifts them to what std::tm counts, years from
// 1900 and months from 0. timegm reads the fields as UTC, where mktime would apply the local zone.
std::time_t utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

TEST(RcsDate, StorageFormRoundTrips)
{
    const std::time_t t = utc(2005, 1, 5, 12, 0, 0);
    EXPECT_EQ(rcsDateToTime("2005.01.05.12.00.00"), t);
    EXPECT_EQ(formatRcsDate(t), "2005.01.05.12.00.00");
    EXPECT_EQ(rcsToDisplayDate("2005.01.05.12.00.00"), "2005/01/05 12:00:00");
}

TEST(RcsDate, YearsBefore2000HaveTwoDigits)
{
    EXPECT_EQ(rcsToDisplayDate("99.12.31.23.59.59"), "1999/12/31 23:59:59");
    EXPECT_EQ(rcsDateToTime("99.12.31.23.59.59"), utc(1999, 12, 31, 23, 59, 59));
    // The two-digit form ends exactly with 1999: one second later the year is written with four
    // digits.
    EXPECT_EQ(formatRcsDate(utc(1999, 12, 31, 23, 59, 59)), "99.12.31.23.59.59");
    EXPECT_EQ(formatRcsDate(utc(2000, 1, 1, 0, 0, 0)), "2000.01.01.00.00.00");
    EXPECT_EQ(formatRcsDate(0), "70.01.01.00.00.00");
}

TEST(RcsDate, EveryYearOfTheEpochRoundTrips)
{
    for (int year = 1970; year <= 2100; ++year) {
        SCOPED_TRACE(year);
        // The formulas vary all fields but stay valid in every year: months run from 2 to 12 and
        // days from 1 to 28, so February never overflows. The year 1970 gives March 11, 02:50:50.
        const std::time_t t = utc(year, 2 + year % 11, 1 + year % 28, year % 24, year % 60, (year * 7) % 60);
        EXPECT_EQ(rcsDateToTime(formatRcsDate(t)), t);
    }
}

TEST(RcsDate, LeapDaysExistOnlyInLeapYears)
{
    EXPECT_EQ(rcsDateToTime("2004.02.29.00.00.00"), utc(2004, 2, 29, 0, 0, 0));
    // 2000 is a leap year because 400 divides it, while 2100, tested below, is not, as only 100
    // does. A plain test for division by 4 would get 2100 wrong.
    EXPECT_EQ(rcsDateToTime("2000.02.29.00.00.00"), utc(2000, 2, 29, 0, 0, 0));
    const auto e = thrown<ERcsMisc>([] { rcsDateToTime("2003.02.29.00.00.00"); });
    EXPECT_EQ(e.getErrorCode(), 7);
    // The message shows the date in display form, although the input was in storage form.
    EXPECT_EQ(e.getMessage(), "bad date/time: 2003/02/29 00:00:00");
    EXPECT_EQ(thrown<ERcsMisc>([] { rcsDateToTime("2100.02.29.00.00.00"); }).getErrorCode(), 7);
}

TEST(RcsDate, MalformedStorageFormsFailToParse)
{
    // Covers missing and surplus fields, a year or month of one digit, and a letter among the
    // digits. Month 00 also belongs here with code 6, while month 13 below is a time that does not
    // exist, code 7.
    for (const char* bad : {"", "2005", "2005.1.05.12.00.00", "2005.01.05.12.00", "2005.01.05.12.00.00.00",
                            "5.01.05.12.00.00", "2005.01.05.12.0x.00", "2005.00.05.12.00.00"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(thrown<ERcsMisc>([&] { rcsDateToTime(bad); }).getErrorCode(), 6);
    }
    EXPECT_EQ(thrown<ERcsMisc>([] { rcsDateToTime("2005.13.05.12.00.00"); }).getErrorCode(), 7);
    EXPECT_EQ(thrown<ERcsMisc>([] { rcsDateToTime("2005.01.05.25.00.00"); }).getErrorCode(), 7);
    // A year too large for a date in milliseconds.
    EXPECT_EQ(thrown<ERcsMisc>([] { parseRcsDate("777777777.01.05.12.00.00"); }).getErrorCode(), 7);
}

struct FreeFormCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    const char* text;
    std::time_t expected;
};

// Cases print as their names in test listings.
void PrintTo(const FreeFormCase& c, std::ostream* os)
{
    *os << c.name;
}

// Zones are taken out to reach UTC: 9:30 est is five hours behind, so 14:30, and 10:00 +0200 is
// two hours ahead, so 8:00. 22:00 pst plus eight hours crosses into the next day and here also the
// next year.
const FreeFormCase kFreeForm[] = {
    {"NoonPm", "2004/06/01 12:00 pm", utc(2004, 6, 1, 12, 0, 0)},
    {"MidnightAm", "2004/06/01 12:00 am", utc(2004, 6, 1, 0, 0, 0)},
    {"EasternStandard", "2004/06/01 9:30 est", utc(2004, 6, 1, 14, 30, 0)},
    {"EasternDaylight", "2004/06/01 9:30 edt", utc(2004, 6, 1, 13, 30, 0)},
    {"OffsetEast", "2004/06/01 10:00 +0200", utc(2004, 6, 1, 8, 0, 0)},
    {"OffsetWest", "2004/06/01 10:00 -0130", utc(2004, 6, 1, 11, 30, 0)},
    {"ZoneCrossesMidnight", "2004/12/31 22:00 pst", utc(2005, 1, 1, 6, 0, 0)},
    {"MonthNameFirst", "Sep 5 2004 12:00 pm", utc(2004, 9, 5, 12, 0, 0)},
    {"MonthNameUpperCase", "5 SEPTEMBER 2004", utc(2004, 9, 5, 0, 0, 0)},
    {"DayFirstWithDots", "31.12.1999 23:59:59", utc(1999, 12, 31, 23, 59, 59)},
    {"MonthFirstWithSlashes", "12/31/1999", utc(1999, 12, 31, 0, 0, 0)},
    {"WeekdayThatFits", "Wed Jan 5 2005 12:00", utc(2005, 1, 5, 12, 0, 0)},
    {"CompactClock", "2005/01/05 1230", utc(2005, 1, 5, 12, 30, 0)},
    {"Noon", "2005/01/05 noon", utc(2005, 1, 5, 12, 0, 0)},
    {"FiveDigitYear", "10000/01/01", utc(10000, 1, 1, 0, 0, 0)},
};

class FreeFormDates : public ::testing::TestWithParam<FreeFormCase> {};

TEST_P(FreeFormDates, ParseToUtc)
{
    EXPECT_EQ(parseDate(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Parser, FreeFormDates, ::testing::ValuesIn(kFreeForm),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RcsDate, FreeFormTextsTheParserRefuses)
{
    // The texts fail for different reasons: "ma" could be March or May, 13:00 does not go with pm,
    // and a second pm or a second zone contradicts or repeats the first.
    for (const char* bad : {"", "   ", "2004/06/01 ma", "2004/06/01 13:00 pm", "2004/06/01 foo",
                            "99999999999", "2004/06/01 12:00 pm pm", "2004/06/01 est pst",
                            "2004/06/01 1:30 midnight", "2004/06/01 +2500", "2004/06/01 12:ab"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(thrown<ERcsMisc>([&] { parseDate(bad); }).getErrorCode(), 6);
    }
    // A weekday that does not fit the date is a time that does not exist.
    EXPECT_EQ(thrown<ERcsMisc>([] { parseDate("Thu Jan 5 2005"); }).getErrorCode(), 7);
}

TEST(RcsDate, PartimeLeavesMissingFieldsUnset)
{
    // Starts as zeros, so a -1 found below was written by partime and is not left over from here.
    std::tm t{};
    int zone = 0;
    ASSERT_TRUE(partime("9:30 est", t, zone));
    EXPECT_EQ(t.tm_hour, 9);
    EXPECT_EQ(t.tm_min, 30);
    EXPECT_EQ(t.tm_sec, -1);
    EXPECT_EQ(t.tm_year, -1);
    EXPECT_EQ(t.tm_mday, -1);
    // Zones count in minutes west of UTC, so est is 5 times 60, or 300.
    EXPECT_EQ(zone, 300);
    ASSERT_TRUE(partime("jan", t, zone)); // a unique prefix of a month
    EXPECT_EQ(t.tm_mon, 0);
    // The same variable held 300 from the call before, so partime has to reset the zone when the
    // text names none.
    EXPECT_EQ(zone, kZoneNone);
    ASSERT_TRUE(partime("lt", t, zone));
    EXPECT_EQ(zone, kZoneLocal);
}

TEST(RcsDate, MissingYearIsThisYear)
{
    std::tm now{};
    // Read before parseDate, which fills the missing year, month and day from the current date.
    // Both times are split with gmtime_r, so today means the day in UTC.
    const std::time_t t = currentTime();
    gmtime_r(&t, &now);
    std::tm parsed{};
    const std::time_t noon = parseDate("12:00");
    gmtime_r(&noon, &parsed);
    EXPECT_EQ(parsed.tm_year, now.tm_year);
    EXPECT_EQ(parsed.tm_mon, now.tm_mon);
    EXPECT_EQ(parsed.tm_mday, now.tm_mday);
    EXPECT_EQ(parsed.tm_hour, 12);
}

} // namespace
} // namespace olv::rcs
