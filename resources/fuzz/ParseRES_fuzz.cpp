// libFuzzer entry: the input as a .res file, a cursor file, an icon file and a resource
// section at address 0, each tree asked for every label, property and child. A read outside
// the input, undefined behaviour, a hang or runaway memory stops the fuzzer.
#include "resources/ParseRES.h"
#include "resources/tests/ResourceTree.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    using namespace olv::resources;
    static const bool registered = [] {
        registerRuntimeClasses();
        registerParseRESClass();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = Ref<IByteArray>(new MemoryInputStream(std::vector<std::uint8_t>(data, data + size)));
    for (int reader = 0; reader < 3; ++reader) {
        ParseRES parser;
        parser.setSource(bytes.get());
        Ref<Object> root = reader == 0   ? Ref<Object>(parser.parseResFile("fuzz.res"))
                           : reader == 1 ? Ref<Object>(parser.parseCursorFile("fuzz.cur"))
                                         : Ref<Object>(parser.parseIconFile("fuzz.ico"));
        if (root)
            testing::treeLines(*root);
    }
    ParseRES parser;
    parser.setData(bytes->getData(), bytes->getSize());
    auto section = make<ObjectVector>("Resources");
    parser.parseResourceSection(section.get(), 0);
    testing::treeLines(*section);
    return 0;
}
