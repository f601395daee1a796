/*
 * Takes descriptors apart and writes constants as Java literals. parseMethodDescriptor steps
 * through the parameters with fieldTypeEnd, which finds where one type stops, while elementType
 * and classOfType each peel one layer off a descriptor. Among the literals, intLiteral hands chars
 * to charLiteral, and charLiteral and stringLiteral share appendEscaped, the latter after
 * utf16Units has turned the bytes into UTF-16 units. No state is kept between calls.
 */
#include "javaclass/JavaTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace olv::javaclass {

namespace {

// One field type from `at`: its end, or npos when it does not parse.
std::size_t fieldTypeEnd(std::string_view d, std::size_t at)
{
    // The brackets belong to the type that follows them: "[[I" from 0 ends at 3, and brackets with
    // nothing behind them do not parse.
    while (at < d.size() && d[at] == '[')
        ++at;
    if (at >= d.size())
        return std::string_view::npos;
    if (d[at] == 'L') {
        const std::size_t semi = d.find(';', at);
        return semi == std::string_view::npos ? semi : semi + 1;
    }
    // V counts as a type here, so that the result of a void method passes the same test as any
    // other.
    return std::string_view("BCDFIJSZV").find(d[at]) == std::string_view::npos ? std::string_view::npos
                                                                               : at + 1;
}

} // namespace

MethodDescriptor parseMethodDescriptor(std::string_view d)
{
    MethodDescriptor type;
    if (d.empty() || d[0] != '(')
        return type;
    std::size_t at = 1;
    while (at < d.size() && d[at] != ')') {
        // "(I[JLjava/lang/String;)V" gives the parameters I, [J and Ljava/lang/String; and the
        // result V. The first type that does not parse ends the reading and leaves the result
        // empty.
        const std::size_t end = fieldTypeEnd(d, at);
        if (end == std::string_view::npos)
            return type;
        type.params.emplace_back(d.substr(at, end - at));
        at = end;
    }
    // The result has to reach exactly to the end of the text; with characters left over it stays
    // empty.
    if (at < d.size() && fieldTypeEnd(d, at + 1) == d.size())
        type.result = d.substr(at + 1);
    return type;
}

std::string elementType(std::string_view arrayType)
{
    // Only one dimension goes: "[[I" gives "[I".
    return arrayType.size() > 1 && arrayType[0] == '[' ? std::string(arrayType.substr(1)) : std::string();
}

std::string classOfType(std::string_view type)
{
    return type.size() > 2 && type[0] == 'L' && type.back() == ';'
               ? std::string(type.substr(1, type.size() - 2))
               : std::string();
}

std::string intLiteral(std::int64_t value, std::string_view type)
{
    if (type == "Z")
        return value ? "true" : "false";
    if (type == "C")
        return charLiteral(static_cast<std::uint32_t>(value & 0xffff));
    if (type == "J")
        return value == std::numeric_limits<std::int64_t>::min() ? "-9223372036854775808L"
                                                                 : std::to_string(value) + "L";
    const auto v = static_cast<std::int32_t>(value);
    return std::to_string(v);
}

std::string floatLiteral(double value, bool isFloat)
{
    const char* suffix = isFloat ? "f" : "";
    if (std::isnan(value))
        return std::string("0.0") + suffix + " / 0.0" + suffix;
    if (std::isinf(value))
        return std::string(value > 0 ? "1.0" : "-1.0") + suffix + " / 0.0" + suffix;
    // The shortest text that reads back as the same value.
    char text[64];
    // A float is compared after narrowing, so 0.1f stops at one digit; compared as a double it
    // would need 0.10000000149011612. Seventeen digits are enough for every finite double, so the
    // loop leaves a text that reads back exactly.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (isFloat ? static_cast<float>(std::strtod(text, nullptr)) == static_cast<float>(value)
                    : std::strtod(text, nullptr) == value)
            break;
    }
    std::string s = text;
    // Java wants a digit after the exponent's sign and a point or exponent in a double.
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    // 100.0 comes out of %g as 1e+02 at one digit and becomes 1.0e+02.
    if (const std::size_t e = s.find('e'); e != std::string::npos && s.find('.') == std::string::npos)
        s.insert(e, ".0");
    if (std::signbit(value) && value == 0)
        s = "-0.0";
    return s + suffix;
}

namespace {

void appendEscaped(std::string& out, std::uint32_t c, char quote)
{
    switch (c) {
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\\':
        out += "\\\\";
        return;
    default:
        break;
    }
    // Only the quote that delimits the literal is escaped: an apostrophe stays bare in a string, a
    // double quote in a char.
    if (c == static_cast<std::uint32_t>(quote)) {
        out += '\\';
        out += quote;
        return;
    }
    if (c >= 0x20 && c < 0x7f) {
        out += static_cast<char>(c);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "\\u%04x", c & 0xffff);
    out += text;
}

// The UTF-16 units of UTF-8 text; bytes that are no UTF-8 stand for themselves.
std::vector<std::uint32_t> utf16Units(std::string_view text)
{
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t code = b;
        std::size_t length = 1;
        // A lead byte counts only if the bytes it calls for still lie within the text; a sequence
        // cut off at the end gives its bytes one by one.
        if (b >= 0xc0 && b < 0xe0 && i + 1 < text.size()) {
            code = ((b & 0x1fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3fu);
            length = 2;
        } else if (b >= 0xe0 && b < 0xf0 && i + 2 < text.size()) {
            code = ((b & 0x0fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3fu) << 6) |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3fu);
            length = 3;
        } else if (b >= 0xf0 && i + 3 < text.size()) {
            code = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3fu) << 12) |
                   ((static_cast<unsigned char>(text[i + 2]) & 0x3fu) << 6) |
                   (static_cast<unsigned char>(text[i + 3]) & 0x3fu);
            length = 4;
        }
        // Code points above 0xffff become a surrogate pair: 0x1f600 less 0x10000 is 0xf600, which
        // gives 0xd83d and 0xde00.
        if (code > 0xffff) {
            code -= 0x10000;
            units.push_back(0xd800 + (code >> 10));
            units.push_back(0xdc00 + (code & 0x3ff));
        } else {
            units.push_back(code);
        }
        i += length;
    }
    return units;
}

} // namespace

std::string stringLiteral(std::string_view text)
{
    std::string out = "\"";
    for (const std::uint32_t unit : utf16Units(text))
        appendEscaped(out, unit, '"');
    return out + "\"";
}

std::string charLiteral(std::uint32_t code)
{
    std::string out = "'";
    appendEscaped(out, code, '\'');
    return out + "'";
}

} // namespace olv::javaclass
