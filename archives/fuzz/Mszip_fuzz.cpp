// libFuzzer entry: the input as one MSZIP block, decoded into a window that already holds a
// previous block's output. A read outside the input, a write outside the window, undefined
// behaviour or a hang stops the fuzzer.
#include "archives/MszipInflater.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> window(olv::archives::kMszipWindowSize);
    for (std::size_t i = 0; i < window.size(); ++i)
        window[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    // The input in a buffer of its own size, so a read past it is caught.
    const std::vector<std::uint8_t> block(data, data + size);
    int produced = 0;
    const int read = olv::archives::inflateMszipBlock(block, window.data(), &produced);
    if (read > static_cast<int>(size) || produced < 0 || produced > olv::archives::kMszipWindowSize)
        __builtin_trap();
    return 0;
}
