// Where the archive readers and writers send what the user should hear about without the
// work failing: entries left out of a file set, bytes after the last GZIP member. The
// program points the sink at its project log; until then the lines go to the trace. An
// action run may take its own thread's lines for its log with ArchiveLogScope.
#pragma once

#include "platform/runtime/String.h"

#include <functional>

namespace olv::archives {

using ArchiveLogSink = std::function<void(const String& line)>;

// Installs the sink (none: back to the trace) and answers the one it replaces.
ArchiveLogSink setArchiveLogSink(ArchiveLogSink sink);
// Hands one line to the sink; safe from any thread.
void logArchiveWarning(const String& line);

// While it lives, the lines logged on its own thread go to its sink instead (an action run
// that has a log of its own); other threads keep the process-wide sink. Scopes nest.
class ArchiveLogScope {
public:
    explicit ArchiveLogScope(ArchiveLogSink sink);
    ~ArchiveLogScope();
    ArchiveLogScope(const ArchiveLogScope&) = delete;
    ArchiveLogScope& operator=(const ArchiveLogScope&) = delete;

private:
    friend void logArchiveWarning(const String& line);
    ArchiveLogSink m_sink;
    ArchiveLogScope* m_outer;
};

} // namespace olv::archives
