// libFuzzer entry: reads the input as a Java tool's output into a project log, with the grouping
// under the last error. No input may crash, hang or read outside its bytes; every non-empty line
// must come out as exactly one item.
#include "build/java/JavaLogItems.h"
#include "build/java/JavaToolOutput.h"

#include "platform/runtime/Streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    static const bool registered = (build::registerJavaLogItemClasses(), true);
    (void)registered;
    Ref<InputStream> in(new MemoryInputStream(std::vector<std::uint8_t>(data, data + size)));
    auto log = make<app::ProjectLog>();
    const app::LogWriter writer(log.get());
    const int lines = build::readToolOutput(in.get(), writer, "/fuzz");
    int items = 0;
    for (const Ref<app::LogItem>& item : log->getItems()) {
        items += 1 + item->getChildCount();
        (void)item->toString();
        for (const Ref<app::LogItem>& child : item->getChildren())
            (void)child->toString();
    }
    if (items != lines)
        std::abort();
    return 0;
}
