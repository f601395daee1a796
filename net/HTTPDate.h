// Dates of HTTP headers: the IMF-fixdate form ("Sun, 06 Nov 1994 08:49:37 GMT") printed, and
// the three forms of RFC 9110 section 5.6.7 read, with the zones that old servers send.
#pragma once

#include "platform/runtime/Date.h"
#include "platform/runtime/String.h"
#include "platform/runtime/Throwable.h"

namespace olv::net {

// "Sun, 06 Nov 1994 08:49:37 GMT"; empty when the time cannot be broken down.
String formatHTTPDate(const Date& date);
// Appends the current time plus the seconds, as "Sun, 06 Nov 1994 08:49:37 UTC", for the
// expires attribute of a cookie; answers the buffer.
StringBuffer& formatCookieDate(int secondsFromNow, StringBuffer& buffer);
// Reads a header date. The fields are taken as UTC unless a zone follows; the local zone of
// the machine plays no part. Throws Throwable "not a month name", "failed to find time
// section" or "Cannot convert to time", IllegalArgumentException for a missing field and
// NumberFormatException for a field that is not a number.
Ref<Date> parseHTTPDate(const String& text);

} // namespace olv::net
