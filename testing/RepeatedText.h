// Long inputs for hostile tests: a piece of text written many times over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace olv::testing {

inline std::string repeated(std::string_view piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times < 0 ? 0 : times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace olv::testing
