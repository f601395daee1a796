// A short name kept in a fixed-size array with zeros after it, so that a writer can copy all
// N bytes at once (a copy of constant size compiles to a move or two) and keep `length` of
// them, where a copy of the name's own length is a call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace olv::native {

template <std::size_t N>
struct PaddedName {
    std::array<char, N> text{};
    std::uint8_t length = 0;

    constexpr PaddedName() = default;
    constexpr explicit PaddedName(std::string_view name)
    {
        if (name.size() > N)
            throw "name longer than its padded array"; // fails the build when evaluated constexpr
        for (std::size_t i = 0; i < name.size(); ++i)
            text[i] = name[i];
        length = static_cast<std::uint8_t>(name.size());
    }
    constexpr std::string_view view() const { return {text.data(), length}; }
};

} // namespace olv::native
