// libFuzzer entry: the input as a cabinet through the parser (every file of its set read) and
// the structure view. Anything but the runtime's exceptions, a read outside the input,
// undefined behaviour or a hang stops the fuzzer.
#include "archives/ObjectCab.h"
#include "archives/fuzz/ArchivesFuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace olv;
using namespace olv::archives;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    setUpArchivesFuzz();
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    try {
        ParserCab parser;
        parser.setSource(bytes.get());
        if (Ref<ObjectCab> cab = ref_cast<ObjectCab>(parser.parse("fuzz.cab")))
            readEveryFile(cab->getRootFileSet());
    } catch (const EFormat&) {
    }
    ViewerCab viewer;
    viewer.setSource(bytes.get());
    viewer.parse("fuzz.cab");
    return 0;
}
