#include "HTTPDate.h"

#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>

namespace olv::net {

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// North American zone names and the military letters that old servers still send, in hours
// east of UTC.
const std::map<String, int>& zoneTable()
{
    static const std::map<String, int> zones = {
        {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6},
        {"PST", -8}, {"PDT", -7}, {"A", -1},   {"M", -12},  {"N", 1},    {"Y", 12},
    };
    return zones;
}

// Splits the text into tokens whose delimiter set can change from one token to the next. The
// delimiter that ends a token is taken with it, so "06-Nov-94" reads as 06, Nov and 94 even
// when the year is asked for without "-" among the delimiters.
class DateTokens {
public:
    explicit DateTokens(String text) : m_text(std::move(text)) {}

    bool hasMore(const char* delims)
    {
        skip(delims);
        return m_pos < m_text.length();
    }

    String next(const char* delims, const char* what)
    {
        skip(delims);
        if (m_pos >= m_text.length())
            throw IllegalArgumentException(String("HTTP date: no ") + what);
        const int start = m_pos;
        while (m_pos < m_text.length() && !isDelim(m_text[m_pos], delims))
            ++m_pos;
        String token = m_text.substring(start, m_pos);
        if (m_pos < m_text.length())
            ++m_pos;
        return token;
    }

private:
    static bool isDelim(char c, const char* delims)
    {
        for (const char* d = delims; *d; ++d)
            if (*d == c)
                return true;
        return false;
    }
    void skip(const char* delims)
    {
        while (m_pos < m_text.length() && isDelim(m_text[m_pos], delims))
            ++m_pos;
    }

    String m_text;
    int m_pos = 0;
};

const char* const kFieldDelims = " \t,-;";
const char* const kDelims = " \t,;";

int monthOf(const String& token)
{
    if (token.length() >= 3)
        for (int m = 0; m < 12; ++m)
            if (token.regionMatches(true, 0, kMonths[m], 0, 3))
                return m;
    throw Throwable("not a month name");
}

// Years as written: four digits as they are; two digits in the window of RFC 6265 (70 to 99
// are 19xx, 0 to 69 are 20xx); three digits count from 1900.
std::int64_t fullYear(int year)
{
    if (year > 1899)
        return year;
    if (year >= 0 && year < 70)
        return 2000 + year;
    return 1900 + year;
}

void parseTime(const String& token, int& hour, int& minute, int& second)
{
    const int first = token.indexOf(':');
    if (first < 0)
        throw Throwable("failed to find time section");
    hour = Integer::parseInt(token.substring(0, first));
    const int secondColon = token.indexOf(':', first + 1);
    if (secondColon < 0) {
        minute = Integer::parseInt(token.substring(first + 1));
        second = 0;
    } else {
        minute = Integer::parseInt(token.substring(first + 1, secondColon));
        second = Integer::parseInt(token.substring(secondColon + 1));
    }
}

// Seconds east of UTC that a zone token names.
int zoneOffset(const String& zone)
{
    if (zone.equalsIgnoreCase("ut") || zone.equalsIgnoreCase("gmt") || zone.equalsIgnoreCase("Z"))
        return 0;
    const auto& table = zoneTable();
    if (auto it = table.find(zone); it != table.end())
        return it->second * 3600;
    const bool numeric = zone.length() == 5 && (zone[0] == '+' || zone[0] == '-');
    if (!numeric)
        throw NumberFormatException("For input string: \"" + zone + "\"");
    const int hours = Integer::parseInt(zone.substring(1, 3));
    const int minutes = Integer::parseInt(zone.substring(3, 5));
    // The sign applies to the minutes too, also when the hours are 00 (as in -0030).
    const int east = hours * 3600 + minutes * 60;
    return zone[0] == '-' ? -east : east;
}

} // namespace

String formatHTTPDate(const Date& date)
{
    const std::time_t t = date.getTimeT();
    std::tm tm{};
    if (!gmtime_r(&t, &tm))
        return String();
    char text[256];
    std::snprintf(text, sizeof text, "%s, %02d %s %lld %02d:%02d:%02d GMT", kWeekdays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], static_cast<long long>(tm.tm_year) + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return String(text);
}

StringBuffer& formatCookieDate(int secondsFromNow, StringBuffer& buffer)
{
    const std::time_t t = std::time(nullptr) + secondsFromNow;
    std::tm tm{};
    if (!gmtime_r(&t, &tm))
        return buffer;
    char text[256];
    std::snprintf(text, sizeof text, "%s, %02d %s %lld %02d:%02d:%02d UTC", kWeekdays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], static_cast<long long>(tm.tm_year) + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buffer.append(text);
}

Ref<Date> parseHTTPDate(const String& text)
{
    const int comma = text.indexOf(',');
    DateTokens tokens(comma >= 0 ? text.substring(comma + 1) : text);

    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    const String first = tokens.next(kFieldDelims, "day");
    const bool asctime = comma < 0 && !first.isEmpty() && std::isalpha(static_cast<unsigned char>(first[0]));
    if (asctime) {
        // "Sun Nov  6 08:49:37 1994": weekday, month, day, time, year, always in UTC.
        month = monthOf(tokens.next(kFieldDelims, "month"));
        day = Integer::parseInt(tokens.next(kFieldDelims, "day"));
        parseTime(tokens.next(kDelims, "time"), hour, minute, second);
        year = Integer::parseInt(tokens.next(kDelims, "year"));
    } else {
        day = Integer::parseInt(first);
        month = monthOf(tokens.next(kFieldDelims, "month"));
        year = Integer::parseInt(tokens.next(kDelims, "year"));
        parseTime(tokens.next(kDelims, "time"), hour, minute, second);
    }

    const std::int64_t y = fullYear(year);
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int monthDays = kDays[month] + (month == 1 && Date::isLeapYear(y));
    if (year < 0 || day < 1 || day > monthDays || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        throw Throwable("Cannot convert to time");

    int east = 0;
    if (!asctime && tokens.hasMore(kDelims))
        east = zoneOffset(tokens.next(kDelims, "zone"));

    const std::int64_t seconds =
        Date::daysFromCivil(y, month + 1, day) * 86400 + hour * 3600 + minute * 60 + second - east;
    return make<Date>(seconds * 1000);
}

} // namespace olv::net
