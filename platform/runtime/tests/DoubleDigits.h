// A double's text reduced to its significant digits and decimal exponent, so that the
// runtime's Java-style texts and another program's texts of the same values can be compared
// whatever their layout ("1.0E7" and "10000000.0" both give 1 and 7).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace olv::testing {

struct DoubleDigits {
    bool negative = false;
    std::string digits; // no leading or trailing zeros; "0" for zero, "nan", "inf"
    int exponent = 0;   // of the first digit

    friend bool operator==(const DoubleDigits&, const DoubleDigits&) = default;
};

inline DoubleDigits doubleDigits(std::string_view text)
{
    DoubleDigits d;
    if (!text.empty() && text.front() == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    if (text == "NaN" || text == "nan")
        return {false, "nan", 0};
    if (text == "Infinity" || text == "inf")
        return {d.negative, "inf", 0};
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    if (e != std::string_view::npos)
        d.exponent = std::stoi(std::string(text.substr(e + 1)));
    const std::size_t point = mantissa.find('.');
    const int whole = static_cast<int>(point == std::string_view::npos ? mantissa.size() : point);
    std::string all;
    for (const char c : mantissa)
        if (c != '.')
            all.push_back(c);
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos)
        return {d.negative, "0", 0};
    const std::size_t last = all.find_last_not_of('0');
    d.digits = all.substr(first, last - first + 1);
    d.exponent += whole - 1 - static_cast<int>(first);
    return d;
}

// Prints the repr of each double given as the decimal value of its 64 bits, one a line.
inline constexpr const char* kPythonRepr = R"(import struct, sys
for line in sys.stdin:
    print(repr(struct.unpack('<d', struct.pack('<Q', int(line)))[0]))
)";

} // namespace olv::testing
