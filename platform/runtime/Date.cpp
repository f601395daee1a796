#include "Date.h"

#include "Archive.h"
#include "Values.h"

namespace olv {

Date::Date() : m_time(System::currentTimeMillis()) {}

std::time_t Date::getTimeT() const
{
    // Floor division, so that times before 1970 round towards the earlier second.
    std::int64_t s = m_time / 1000;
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
