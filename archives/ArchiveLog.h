// Where the archive readers and writers send what the user should hear about without the
// work failing: entries left out of a file set, bytes after the last GZIP member. The
// program points the sink at its project log; until then the lines go to the trace.
#pragma once

#include "platform/runtime/String.h"

#include <functional>

namespace olv::archives {

using ArchiveLogSink = std::function<void(const String& line)>;

// Installs the sink (none: back to the trace) and answers the one it replaces.
ArchiveLogSink setArchiveLogSink(ArchiveLogSink sink);
// Hands one line to the sink; safe from any thread.
void logArchiveWarning(const String& line);

} // namespace olv::archives
