// libFuzzer entry: reads the input as a TIFF file and walks the whole tree, every entry's
// texts and values included, and the model's pointers. Anything else than the runtime's
// exceptions, a read outside the input, undefined behaviour or a hang stops the fuzzer.
#include "binformats/BinformatsClasses.h"
#include "binformats/ParserTiff.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace olv;
using namespace olv::binformats;

unsigned walk(const Object* node)
{
    unsigned sum = static_cast<unsigned>(node->toString().length());
    if (const auto* block = dynamic_cast<const ObjectBinaryVector*>(node))
        for (const std::uint8_t b : block->getBytes())
            sum += b;
    if (const auto* vector = dynamic_cast<const VectorObject*>(node))
        for (const auto& child : *vector)
            sum += walk(child.get());
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerTiffClasses();
        return true;
    }();
    (void)registered;
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    auto parser = make<ParserTiff>();
    parser->setSource(bytes.get());
    Ref<ObjectTiff> root = ref_cast<ObjectTiff>(parser->parse("fuzz.tif"));
    volatile unsigned sum = walk(root.get());
    for (const std::uint8_t* entry : root->getEntries())
        sum = sum + entry[11];
    if (const std::uint8_t* directory = root->getDirectory())
        sum = sum + directory[1];
    if (const std::uint8_t* header = root->getHeader())
        sum = sum + header[7];
    (void)sum;
    return 0;
}
