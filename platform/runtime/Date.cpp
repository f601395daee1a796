/*
 * Converts between calendar fields, epoch milliseconds and text. fromUtc checks the fields and
 * counts days through daysFromCivil, while the two text forms go down to whole seconds through
 * getTimeT and share formatTime. m_time is the whole state, so equality and the archived form rest
 * on it alone.
 */
#include "Date.h"

#include "Archive.h"
#include "Values.h"

namespace olv {

Date::Date() : m_time(System::currentTimeMillis()) {}

std::int64_t Date::daysFromCivil(std::int64_t y, int m, int d)
{
    // Years are counted from March, which puts the leap day last, in eras of 400 years or 146097
    // days. For 1970-01-01 the year becomes 1969: era 4, year of era 369, day of year 306, day of
    // era 135080, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Ref<Date> Date::fromUtc(std::int64_t year, int month, int day, int hour, int minute, int second)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 999999 || month < 1 || month > 12)
        return nullptr;
    const int monthDays = kDays[month - 1] + (month == 2 && isLeapYear(year));
    if (day < 1 || day > monthDays || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 60)
        return nullptr;
    // Second 60 carries over: 23:59:60 becomes the same instant as 00:00:00 of the next day.
    const std::int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return make<Date>(seconds * 1000);
}

std::time_t Date::getTimeT() const
{
    // Floor division, so that times before 1970 round towards the earlier second.
    std::int64_t s = m_time / 1000;
    // -1500 ms divides to -1 with remainder -500, so the result becomes -2.
    if (m_time % 1000 < 0)
        --s;
    return static_cast<std::time_t>(s);
}

bool Date::equals(const Object* other) const
{
    auto* d = dynamic_cast<const Date*>(other);
    return d && d->m_time == m_time;
}

static String formatTime(std::time_t t, bool utc)
{
    std::tm tm{};
    if (utc ? !gmtime_r(&t, &tm) : !localtime_r(&t, &tm))
        return String();
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return String(buf);
}

String Date::toString() const
{
    return formatTime(getTimeT(), false);
}

String Date::toUtcString() const
{
    return formatTime(getTimeT(), true);
}

void Date::serialize(Archive& ar)
{
    ar.io(m_time);
}

} // namespace olv

template class olv::ClassRecord<olv::Date>;
