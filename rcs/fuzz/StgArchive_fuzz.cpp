// libFuzzer entry: opens the input as a compound-file archive, reads its administration and
// rebuilds every revision, raw and with its keywords expanded, then walks every stored text as
// a conversion does. Only ERcs errors are expected; anything else, a read outside the input
// or undefined behaviour stops the fuzzer.
#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"
#include "rcs/RcsClasses.h"
#include "rcs/RcsExpand.h"
#include "rcs/RevisionStorage.h"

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
    auto archive = make<DeltaArchive>();
    try {
        storage->readArchive(archive.get());
    } catch (const ERcs&) {
        return 0;
    }
    Ref<RevisionText> rt = storage->getRevisionText();
    for (Delta* delta : collectDeltas(archive->getTree())) {
        for (const bool expand : {false, true}) {
            try {
                auto chain = make<LinkedListObject>();
                archive->getTree()->getRevisionList(&delta->getNumber(), chain.get());
                auto out = newByteArrayStream();
                RcsExpand(String(), archive.get(), expand)
                    .buildRevision(rt.get(), chain.get(), delta, out.get(), expand);
            } catch (const ERcs&) {
            }
        }
    }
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
