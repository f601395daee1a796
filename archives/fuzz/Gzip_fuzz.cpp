// libFuzzer entry: the input as a GZIP file through the parser, the structure view (every
// record's fields read) and the decompression of all its members. Anything but the runtime's
// exceptions, a read outside the input, undefined behaviour or a hang stops the fuzzer.
#include "archives/GzipDecompress.h"
#include "archives/ObjectGzip.h"
#include "archives/fuzz/ArchivesFuzz.h"

#include "platform/runtime/ObjectProperties.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace olv;
using namespace olv::archives;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    setUpArchivesFuzz();
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    try {
        ParserGzip parser;
        parser.setSource(bytes.get());
        parser.parse("fuzz.gz");
    } catch (const EFormat&) {
    }
    ViewerGzip viewer;
    viewer.setSource(bytes.get());
    if (Ref<ObjectVector> root = ref_cast<ObjectVector>(viewer.parse("fuzz.gz")))
        for (int i = 0; i < root->size(); ++i)
            if (auto* record = root->getAs<ObjectProperties>(i))
                record->getProperties();
    try {
        // A bound well below the 2 GiB of the program keeps each run quick.
        inflateGzip(bytes.get(), "fuzz.gz", 16 << 20);
    } catch (const IOException&) {
    }
    return 0;
}
