// libFuzzer entry: tokenizes the input as a mail message, parses its header and renders every
// header. Never a crash, a hang or a read outside the input.
#include "languages/tests/LanguageParse.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    static const bool registered = [] {
        languages::testing::registerLanguages();
        return true;
    }();
    (void)registered;
    const Ref<codemodel::ObjectFileBlock> message =
        languages::testing::parseMail(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < message->getChildCount(); ++i)
        (void)message->getChild(i)->toString();
    return 0;
}
