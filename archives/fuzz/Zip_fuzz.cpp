// libFuzzer entry: the input as a ZIP archive through the parser (every file of its set read)
// and the structure view. Anything but the runtime's exceptions, a read outside the input,
// undefined behaviour or a hang stops the fuzzer.
#include "archives/ObjectZip.h"
#include "archives/ZipFileSet.h"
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
    ParserZip parser;
    parser.setSource(bytes.get());
    if (Ref<ObjectZip> zip = ref_cast<ObjectZip>(parser.parse("fuzz.zip")))
        readEveryFile(zip->getRootFileSet());
    ViewerZip viewer;
    viewer.setSource(bytes.get());
    viewer.parse("fuzz.zip");
    return 0;
}
