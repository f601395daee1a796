// libFuzzer entry: tokenizes the input as a web-server log, parses it, renders every record and
// builds the log's statistics. Never a crash, a hang or a read outside the input.
#include "languages/mail/WebLogStatistics.h"
#include "languages/tests/LanguageParse.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::languages;
    static const bool registered = [] {
        testing::registerLanguages();
        return true;
    }();
    (void)registered;
    const Ref<ObjectLog> log = testing::parseLog(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const Ref<Object>& hit : log->getHits().items()) {
        (void)hit->toString();
        (void)webLogRecordIcon(*asKindOf<LogObject>(hit.get()));
    }
    (void)buildWebLogStatistics(*log);
    return 0;
}
