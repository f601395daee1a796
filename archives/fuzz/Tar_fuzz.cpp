// libFuzzer entry: the input as a tar archive through the parser (every file of its set read)
// and the structure view. Anything but the runtime's exceptions, a read outside the input,
// undefined behaviour or a hang stops the fuzzer.
#include "archives/ObjectTar.h"
#include "archives/fuzz/ArchivesFuzz.h"

#include "workspace/MemFileSet.h"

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
        ParserTar parser;
        parser.setSource(bytes.get());
        if (Ref<ObjectTar> tar = ref_cast<ObjectTar>(parser.parse("fuzz.tar")))
            readEveryFile(tar->getRootFileSet());
    } catch (const EFormat&) {
    }
    ViewerTar viewer;
    viewer.setSource(bytes.get());
    viewer.parse("fuzz.tar");
    return 0;
}
