// libFuzzer entry: the input as an image, an object file, a library and a file of no known
// kind, each tree asked for every label, property and child. A read outside the input,
// undefined behaviour, a hang or runaway memory stops the fuzzer.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "resources/ParseRES.h"
#include "resources/tests/ResourceTree.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    static const bool registered = [] {
        registerRuntimeClasses();
        resources::registerParseRESClass();
        executables::registerExecutableClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    auto bytes = Ref<IByteArray>(new MemoryInputStream(std::vector<std::uint8_t>(data, data + size)));
    for (int kind : {26, 29, 30, executables::kDefaultFileKind}) {
        try {
            if (Ref<Object> tree = executables::parseExecutableBytes(kind, "fuzz", bytes.get()))
                resources::testing::treeLines(*tree);
        } catch (const EFormat&) {
        }
    }
    return 0;
}
