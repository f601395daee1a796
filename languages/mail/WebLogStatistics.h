// The statistics of a parsed web-server log, built on demand as named ObjectVector nodes that
// share the log's records: "Hits" (every request), "Visits" (by client address), "Pages",
// "Images" and "Other" (by URI, then by query, then by client) and "Referers" (by referring
// host, then by referer). And a record's icon: its resource type, and its status in the high
// word.
#pragma once

#include "languages/mail/WebLog.h"

namespace olv::languages {

// The six top nodes, in the order above, then "Unparsed Lines" with the lines that gave no
// record, when there are any.
Ref<VectorObject> buildWebLogStatistics(const ObjectLog& log);

// The low 16 bits: 49 for a HEAD request or one that sent nothing, else the icon of the URI's
// file type (3 for a type without one, 0 for a URI without extension). The high 16 bits: 0
// for status 200, 66 for 206, 32 for 304, 39 for any other.
int webLogRecordIcon(const LogObject& record);

} // namespace olv::languages
