// Dates of revision archives. Delta headers store check-in times in UTC as
// "YY.MM.DD.hh.mm.ss" (the full year from 2000 on). Reading turns that into a display form
// ("YYYY/MM/DD hh:mm:ss") and parses it with a free-form date parser (month and weekday
// names, zones, AM/PM), whose fields a calendar search turns back into a time value.
//
// Failures throw ERcsMisc: code 6 when the text cannot be parsed, code 7 when its fields do
// not form an existing time.
#pragma once

#include "platform/runtime/Date.h"
#include "platform/runtime/String.h"

#include <ctime>

namespace olv::rcs {

// Zone values are minutes west of UTC; these two stand for local time and for no zone given.
inline constexpr int kZoneLocal = 2880;
inline constexpr int kZoneNone = 2881;

// The storage form of a time (UTC broken-down time; local when UTC is not available).
String formatRcsDate(std::time_t t);
String dateToRcsString(const Date* date);
// "99.12.31.23.59.59" -> "1999/12/31 23:59:59". Anything but a storage form fails with code 6.
String rcsToDisplayDate(const String& storage);
std::time_t rcsDateToTime(const String& storage);
Ref<Date> parseRcsDate(const String& storage);

// Parses free-form date text; without a zone the text is taken as UTC.
std::time_t parseDate(const String& text);
// The free-form parser: fills the fields it finds (the others stay -1) and the zone
// (kZoneNone when none was given). False when the text is not a date.
bool partime(std::string_view text, std::tm& fields, int& zone);
// Completes partial fields (a missing year from now, missing month, day and time from their
// start) and converts them; -1 when they do not form an existing time.
std::time_t maketime(const std::tm& fields, int zone);
std::time_t currentTime();

} // namespace olv::rcs
