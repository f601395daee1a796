// libFuzzer entry: parses the input as an INI file, a project file and plain text and renders
// every object of the trees; none may crash, hang or read outside the input.
#include "languages/tests/LanguageParse.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::languages::testing;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)outline(parseIni(text).get());
        (void)outline(parseVbp(text).get());
        (void)outline(parseText(text).get());
    } catch (const Exception&) {
    }
    return 0;
}
