// libFuzzer entry: reads the input as a RIFF file and walks the whole chunk tree, touching
// every byte each chunk views. A read outside the input, undefined behaviour, a deep
// recursion or a hang stops the fuzzer.
#include "binformats/BinformatsClasses.h"
#include "binformats/ParserRIFF.h"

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
    if (const auto* chunk = dynamic_cast<const ObjectChunk*>(node))
        for (const std::uint8_t b : chunk->getBytes())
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
        registerRiffClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = make<MemoryInputStream>(std::vector<std::uint8_t>(data, data + size));
    auto parser = make<ParserRIFF>();
    parser->setSource(bytes.get());
    if (Ref<Object> root = parser->parse("fuzz.avi")) {
        volatile unsigned sum = walk(root.get());
        (void)sum;
    }
    return 0;
}
