// What is left in a stream, as text a test can compare with what it expected.
#pragma once

#include "platform/runtime/Streams.h"

#include <string>

namespace olv::testing {

inline std::string readText(InputStream& in)
{
    const std::vector<std::uint8_t> bytes = readAll(in);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace olv::testing
