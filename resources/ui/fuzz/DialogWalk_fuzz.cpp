// libFuzzer entry: the input as a dialog template, walked into a recording sink. The walk must
// give one component and one place per control the reader holds; a read outside the input,
// undefined behaviour, a hang or runaway memory stops the fuzzer.
#include "resources/ui/DialogTemplateWalker.h"
#include "resources/ui/tests/RecordingSink.h"

#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::resources;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    Ref<DialogTemplateReader> reader;
    try {
        reader = make<DialogTemplateReader>(bytes);
    } catch (const EFormat&) {
        return 0; // a header cut short
    }
    testing::RecordingSink sink;
    DialogTemplateWalker(sink).walk(*reader, "Fuzz");
    const auto placed = std::count_if(sink.calls.begin(), sink.calls.end(),
                                      [](const std::string& c) { return c.starts_with("setItemBounds("); });
    if (placed != reader->getItemCount())
        std::abort();
    return 0;
}
