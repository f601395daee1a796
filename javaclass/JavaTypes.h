// Descriptors and signatures of the class file (The Java Virtual Machine Specification, 4.3 and
// 4.7.9.1) taken apart, and Java's literal syntax for constants of each type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace olv::javaclass {

// The parameter descriptors and the return descriptor ("V" for void) of a method descriptor.
// A descriptor that does not parse gives what could be read, the return type empty.
struct MethodDescriptor {
    std::vector<std::string> params;
    std::string result;
};
MethodDescriptor parseMethodDescriptor(std::string_view descriptor);

// "[I" gives "I"; anything that is no array gives "".
std::string elementType(std::string_view arrayType);
// "Ljava/lang/String;" gives "java/lang/String"; a primitive or an array gives "".
std::string classOfType(std::string_view type);
inline std::string objectType(std::string_view internalName)
{
    // Appended in place: GCC's -O3 overlap check mistakes "L" + string for a copy onto itself.
    std::string type;
    type.reserve(internalName.size() + 2);
    type += 'L';
    type += internalName;
    type += ';';
    return type;
}

// A Java literal: "1", "-5L", "1.5f", "2.0", "'c'", "\"text\"", "true", with NaN and the
// infinities as the divisions that make them and the smallest long and int as literals javac
// takes. The text of a string is modified UTF-8 as the pool decodes it: UTF-8.
std::string intLiteral(std::int64_t value, std::string_view type);
std::string floatLiteral(double value, bool isFloat);
std::string stringLiteral(std::string_view text);
std::string charLiteral(std::uint32_t code);

} // namespace olv::javaclass
