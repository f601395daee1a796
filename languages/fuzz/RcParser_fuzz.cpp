// libFuzzer entry: parses the input as a resource script and renders every object of the tree.
// A parse may end with the runtime's exception at the nesting bound, never with a crash, a
// hang or a read outside the input.
#include "languages/tests/LanguageParse.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    try {
        const auto file =
            languages::testing::parseRc(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)languages::testing::outline(file.get());
    } catch (const Exception&) {
    }
    return 0;
}
