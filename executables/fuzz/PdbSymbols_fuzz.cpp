// libFuzzer entry for the program-database reader: the input as a whole database, its tables
// then asked for every type. A read outside the input, undefined behaviour, a hang or runaway
// memory stops the fuzzer; a refused database is an exception, which is the expected answer.
#include "executables/PdbSymbols.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv::executables;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const PdbSymbols symbols = readPdbSymbols(bytes);
        PdbTypeNode node;
        for (const auto& [id, type] : symbols.types)
            for (std::uint32_t child : type.children)
                (void)symbols.findType(child, node);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
