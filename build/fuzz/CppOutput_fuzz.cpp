// libFuzzer entry: reads the input as a tool's output with the Microsoft and the GNU rules, as
// compile and as link output, and renders every item. No input crashes, hangs, reads outside
// itself or makes an item longer than the line bound allows.
#include "build/BuildClasses.h"
#include "build/tests/EveryRuleSet.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::build;
    static const bool registered = [] {
        registerRuntimeClasses();
        registerBuildClasses();
        return true;
    }();
    (void)registered;
    testing::readWithEveryRuleSet(data, size, [](const CppOutputParser&, const app::ProjectLog& log, int) {
        for (const Ref<app::LogItem>& item : log.getItems()) {
            if (item->toString().size() > CppOutputParser::kMaxLineBytes + 256)
                std::abort();
            for (const Ref<app::LogItem>& child : item->getChildren())
                (void)child->toString();
        }
    });
    return 0;
}
