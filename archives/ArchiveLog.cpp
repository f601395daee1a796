#include "archives/ArchiveLog.h"

#include "platform/runtime/CodeModule.h"

#include <mutex>
#include <utility>

namespace olv::archives {

namespace {

struct SinkSlot {
    std::mutex lock;
    ArchiveLogSink sink;
};

SinkSlot& slot()
{
    static SinkSlot s;
    return s;
}

} // namespace

ArchiveLogSink setArchiveLogSink(ArchiveLogSink sink)
{
    std::lock_guard guard(slot().lock);
    return std::exchange(slot().sink, std::move(sink));
}

void logArchiveWarning(const String& line)
{
    ArchiveLogSink sink;
    {
        std::lock_guard guard(slot().lock);
        sink = slot().sink;
    }
    if (sink)
        sink(line);
    else
        globalCodeModule().trace(line + "\n");
}

} // namespace olv::archives
