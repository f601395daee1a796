// libFuzzer entry: reads the input as an RCS archive, then rebuilds every revision, raw and
// with its keywords expanded. Only ERcs errors are expected; anything else, a read outside
// the input or undefined behaviour stops the fuzzer.
#include "rcs/RcsClasses.h"
#include "rcs/RevisionStorage.h"
#include "rcs/fuzz/RebuildEveryRevision.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::rcs;
    static const bool registered = (registerRcsClasses(), true);
    (void)registered;
    Ref<InputStream> in(new MemoryInputStream(std::vector<std::uint8_t>(data, data + size)));
    Ref<RevisionStorage> storage = openRcsArchiveFile("/fuzz/f.c,v", "/fuzz/f.c,v", in.get(), nullptr);
    fuzz::rebuildEveryRevision(storage.get(), "/fuzz/f.c,v");
    return 0;
}
