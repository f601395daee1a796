// libFuzzer entry for type libraries: the input loaded by the reader with every type info
// walked, then opened by "parse" as its record tree and code model. A read outside the input,
// undefined behaviour, a hang or runaway memory stops the fuzzer.
#include "executables/ParserTlb.h"
#include "platform/os/tests/TypeLibWalk.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv;
    static const bool registered = [] {
        registerRuntimeClasses();
        return true;
    }();
    (void)registered;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    os::walkTypeLib(bytes);
    auto parser = make<executables::ParserTlb>();
    parser->setPath("fuzz.tlb");
    parser->parse(bytes);
    return 0;
}
