// libFuzzer entry: decodes the input as a run of instructions, renders each line and makes
// the instruction object of the first one. Any read outside the input, undefined behaviour or
// broken length invariant stops the fuzzer.
#include "native/DisassemblyWriter.h"
#include "native/X86Decoder.h"
#include "native/X86Instructions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace olv::native;
    // A copy of exactly `size` bytes, so that AddressSanitizer sees a read one byte past it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        X86Decoder d;
        d.reset();
        const int n = d.decodeInstruction(bytes.data() + pos, bytes.size() - pos);
        if (n < 1 || static_cast<std::size_t>(n) > bytes.size() - pos || d.getLength() != n)
            std::abort();
        olv::StringBuffer line;
        DisassemblyWriter(d, line).write(true);
        for (int row = 1; row <= 3; ++row) {
            d.getOperandRegister(row);
            d.getBaseRegister(row);
            d.getImmediate(row);
        }
        d.isUnlikelyEncoding();
        pos += static_cast<std::size_t>(n);
    }
    if (!bytes.empty())
        olv::native::x86::createInstruction(bytes, 0)->toString();
    return 0;
}
