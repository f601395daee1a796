// Date: a point in time in milliseconds since 1970-01-01 UTC.
#pragma once

#include "DataObject.h"

#include <cstdint>
#include <ctime>

namespace olv {

class Date : public Extends<Date, DataObject> {
public:
    static constexpr const char* s_className = "Date";

    // The current time.
    Date();
    explicit Date(std::int64_t millis) : m_time(millis) {}

    static Ref<Date> fromTimeT(std::time_t seconds) { return make<Date>(std::int64_t(seconds) * 1000); }
    // The UTC time of a calendar date (month 1 to 12) and time of day; none when a part is out
    // of its range (the 31st of a 30-day month, hour 24, a year before 1 ...). Second 60 is a
    // leap second.
    static Ref<Date> fromUtc(std::int64_t year, int month, int day, int hour, int minute, int second);
    // Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1 to 12).
    static std::int64_t daysFromCivil(std::int64_t year, int month, int day);
    static bool isLeapYear(std::int64_t year)
    {
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    }

    std::int64_t getTime() const { return m_time; }
    void setTime(std::int64_t millis) { m_time = millis; }
    std::time_t getTimeT() const;

    bool equals(const Object* other) const override;
    int hashCode() const override { return static_cast<int>(m_time ^ (m_time >> 32)); }
    int compareTo(const Date& other) const
    {
        return m_time < other.m_time ? -1 : (m_time > other.m_time ? 1 : 0);
    }
    // "2026-12-14 05:56:27" in local time.
    String toString() const override;
    // The same in UTC.
    String toUtcString() const;
    void serialize(Archive& ar) override;

private:
    std::int64_t m_time;
};

} // namespace olv

extern template class olv::ClassRecord<olv::Date>;
