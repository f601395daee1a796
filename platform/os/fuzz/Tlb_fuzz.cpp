// libFuzzer entry for the type-library reader: the input loaded as a library and every type
// info walked. A read outside the input, undefined behaviour, a hang or runaway memory stops
// the fuzzer.
#include "platform/os/tests/TypeLibWalk.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    olv::os::walkTypeLib(bytes);
    return 0;
}
