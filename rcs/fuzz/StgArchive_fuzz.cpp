// libFuzzer entry: opens the input as a compound-file archive, reads its administration and
// rebuilds every revision, raw and with its keywords expanded, then walks every stored text as
// a conversion does. Only ERcs errors are expected; anything else, a read outside the input
// or undefined behaviour stops the fuzzer.
#include "rcs/ERcs.h"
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
    Ref<RevisionStorage> storage = openStgArchiveFile("/fuzz/f.stg", nullptr, kReadArchive, in.get());
    if (!storage)
        return 0;
    if (!fuzz::rebuildEveryRevision(storage.get(), String()))
        return 0;
    try {
        const Ref<RevisionText> walk = storage->getRevisionText();
        while (const Ref<LineInputStream> text = walk->nextRevision()) {
            auto out = newByteArrayStream();
            text->copyRest(out.get());
        }
    } catch (const ERcs&) {
    }
    return 0;
}
