// libFuzzer entry: the input as a cabinet through the parser (every file of its set read) and
// the structure view. Anything but the runtime's exceptions, a read outside the input,
// undefined behaviour or a hang stops the fuzzer.
#include "archives/ObjectCab.h"
#include "archives/fuzz/ArchivesFuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace olv;
using namespace olv::archives;

void readFiles(workspace::FileSet* set)
{
    for (int i = 0; i < set->getFileCount(); ++i) {
        try {
            if (Ref<InputStream> in = set->getFile(i)->openInputStream())
                readAll(*in);
        } catch (const EFormat&) {
        }
    }
    for (int i = 0; i < set->getFileSetCount(); ++i)
        readFiles(set->getFileSet(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    setUpArchivesFuzz();
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    try {
        ParserCab parser;
        parser.setSource(bytes.get());
        if (Ref<ObjectCab> cab = ref_cast<ObjectCab>(parser.parse("fuzz.cab")))
            readFiles(cab->getRootFileSet());
    } catch (const EFormat&) {
    }
    ViewerCab viewer;
    viewer.setSource(bytes.get());
    viewer.parse("fuzz.cab");
    return 0;
}
