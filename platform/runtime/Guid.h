// Interface identifiers: 128-bit GUID values written the usual way
// ("f413b2ea-b973-4afc-9995-a3e00f4aece5", with or without braces).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace olv {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Parses the 36-character form; braces around it are accepted. A malformed text is a
    // programming error in a constant, so it fails compilation when used in a constant expression.
    static constexpr Guid parse(std::string_view text)
    {
        if (text.size() == 38 && text.front() == '{' && text.back() == '}')
            text = text.substr(1, 36);
        if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
            throw std::invalid_argument("malformed GUID text");
        Guid g;
        g.data1 = static_cast<std::uint32_t>(hex(text, 0, 8));
        g.data2 = static_cast<std::uint16_t>(hex(text, 9, 4));
        g.data3 = static_cast<std::uint16_t>(hex(text, 14, 4));
        g.data4[0] = static_cast<std::uint8_t>(hex(text, 19, 2));
        g.data4[1] = static_cast<std::uint8_t>(hex(text, 21, 2));
        for (int i = 0; i < 6; ++i)
            g.data4[2 + i] = static_cast<std::uint8_t>(hex(text, 24 + 2 * i, 2));
        return g;
    }

    // Upper-case text in braces, as registries show interface identifiers.
    std::string toString() const;

    constexpr bool isNull() const { return *this == Guid{}; }
    friend constexpr bool operator==(const Guid&, const Guid&) = default;

private:
    static constexpr std::uint64_t hex(std::string_view t, std::size_t pos, std::size_t n)
    {
        std::uint64_t v = 0;
        for (std::size_t i = pos; i < pos + n; ++i) {
            const char c = t[i];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                throw std::invalid_argument("malformed GUID text");
            v = v * 16 + static_cast<std::uint64_t>(d);
        }
        return v;
    }
};

} // namespace olv

template <>
struct std::hash<olv::Guid> {
    std::size_t operator()(const olv::Guid& g) const noexcept
    {
        std::size_t h = g.data1 ^ (std::size_t(g.data2) << 16) ^ (std::size_t(g.data3) << 32);
        for (auto b : g.data4)
            h = h * 131 + b;
        return h;
    }
};
