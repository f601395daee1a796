// javap's verbose listing read back: per class its header, constant pool, members with their
// flags, descriptors, attribute names and instructions, and its own attributes.
#pragma once

#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace olv::javaclass::testing {

// Turns javap's text into JavapClass records with a line-driven state machine. forEachJavapClass
// walks from the header through the constant pool and the members to the class attributes, and
// starts over at each "Classfile " line. The small parsers before it pick a name, attribute or
// instruction out of a single line, mostly going by indentation and the first character. A record
// is handed to the callback when the next class begins or the text ends; parseJavap gathers them
// into a vector.
struct JavapMember {
    std::string header;
    std::string name;
    std::string descriptor;
    unsigned flags = 0;
    std::vector<std::string> attributes;
    // Offset and mnemonic of each instruction; operands are dropped.
    std::vector<std::pair<int, std::string>> code;
};

struct JavapClass {
    std::string path;
    std::string declaration;
    // The value -1 stays where the header had no such line, which keeps it apart from a listed 0.
    int minor = -1, major = -1;
    unsigned flags = 0;
    int thisClass = -1, superClass = -1;
    int interfaces = -1;
    // A map because the indexes have gaps: a Long or Double entry takes two.
    std::map<int, std::pair<std::string, std::string>> pool; // index: kind, value
    std::vector<JavapMember> members;
    std::vector<std::string> attributes;
};

inline int indentOf(const std::string& line)
{
    // A line without any other character gives npos, which becomes -1 and so matches no indent
    // asked for.
    return static_cast<int>(line.find_first_not_of(' '));
}

// The name a member header gives: before the parameter list for a method, the last word
// before the ';' for a field.
inline std::string memberName(const std::string& header)
{
    std::string h = header.substr(0, header.find_last_of(';'));
    // The parameter list goes first, as it can hold spaces itself: "public int add(int, long);"
    // becomes "public int add" and then "add". A static initializer, "static {};", gives "{}".
    const auto paren = h.find('(');
    if (paren != std::string::npos)
        h = h.substr(0, paren);
    const auto space = h.find_last_of(' ');
    return space == std::string::npos ? h : h.substr(space + 1);
}

// "Name:" at the start of a line: an attribute's name.
inline std::optional<std::string> attributeName(const std::string& line)
{
    if (line.empty() || !std::isupper(static_cast<unsigned char>(line[0])))
        return std::nullopt;
    // The colon has to follow the letters directly, so "Exception table:" is refused while
    // "ConstantValue: int 5" gives "ConstantValue".
    const auto end = line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    if (end == std::string::npos || line[end] != ':')
        return std::nullopt;
    return line.substr(0, end);
}

// "  12: iload_1 ...": the offset and the mnemonic of a code line (not a switch's "1: 28").
inline std::optional<std::pair<int, std::string>> instructionOf(const std::string& line)
{
    const auto digits = line.find_first_not_of(' ');
    const auto colon = line.find(": ", digits);
    // Only digits may stand between the indent and the colon, which rules out "default: 28", and a
    // lower-case letter has to follow, which rules out "1: 28". The size check comes before the
    // character is read.
    if (digits == std::string::npos || colon == std::string::npos || colon == digits ||
        line.find_first_not_of("0123456789", digits) != colon || colon + 2 >= line.size() ||
        !std::islower(static_cast<unsigned char>(line[colon + 2])))
        return std::nullopt;
    const std::string rest = line.substr(colon + 2);
    return std::pair{std::stoi(line.substr(digits, colon - digits)), rest.substr(0, rest.find(' '))};
}

// Calls `done` with each class of javap's listing once its text has been read, so that a
// listing of thousands of classes need not be held as parsed classes.
template <class Done>
void forEachJavapClass(const std::string& text, Done done)
{
    // Holds one class at most, and none until the first "Classfile " line; text before that is
    // skipped.
    std::vector<JavapClass> out;
    enum { Header, Pool, Members, ClassAttributes } state = Header;
    bool inCode = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Tested ahead of the state, so a new class starts properly wherever the last one stopped.
        if (line.rfind("Classfile ", 0) == 0) {
            if (!out.empty())
                done(out.back());
            out.clear();
            out.emplace_back().path = line.substr(10);
            state = Header;
            continue;
        }
        if (out.empty())
            continue;
        JavapClass& c = out.back();
        if (state == Header) {
            // Has to come before the declaration test, since this line is unindented too and would
            // replace the declaration.
            if (line == "Constant pool:")
                state = Pool;
            else if (!line.empty() && line[0] != ' ')
                c.declaration = line;
            else if (line.rfind("  minor version: ", 0) == 0)
                c.minor = std::stoi(line.substr(17));
            else if (line.rfind("  major version: ", 0) == 0)
                c.major = std::stoi(line.substr(17));
            else if (line.rfind("  flags: (0x", 0) == 0)
                c.flags = static_cast<unsigned>(std::stoul(line.substr(12, 4), nullptr, 16));
            else if (line.rfind("  this_class: #", 0) == 0)
                c.thisClass = std::stoi(line.substr(15));
            else if (line.rfind("  super_class: #", 0) == 0)
                c.superClass = std::stoi(line.substr(16));
            else if (line.rfind("  interfaces: ", 0) == 0)
                c.interfaces = std::stoi(line.substr(14));
            continue;
        }
        if (state == Pool) {
            if (line == "{") {
                state = Members;
            } else if (const auto hash = line.find_first_not_of(' ');
                       hash != line.npos && line[hash] == '#' && line.find(" = ") != line.npos) {
                // "   #12 = Kind   value": values start in a fixed column; a Utf8 value runs to
                // the end of the line.
                const auto at = line.find(" = ");
                const std::string kindAndValue = line.substr(at + 3);
                const std::string kind = kindAndValue.substr(0, kindAndValue.find(' '));
                // The value is cut by column, not at the first non-space, because a Utf8 value may
                // begin with spaces. A line that ends before the column is an empty value.
                const std::size_t column = at + 3 + 19;
                std::string value = column <= line.size() ? line.substr(column) : std::string();
                // Drops the "// ..." remark after the value: "#7.#8   // C.f:I" leaves "#7.#8".
                if (kind != "Utf8")
                    value = value.substr(0, value.find(' '));
                c.pool[std::stoi(line.substr(hash + 1))] = {kind, value};
            }
            continue;
        }
        if (state == Members) {
            if (line == "}") {
                state = ClassAttributes;
                continue;
            }
            if (line.empty()) {
                inCode = false;
                continue;
            }
            const int indent = indentOf(line);
            if (indent == 2) {
                c.members.emplace_back().header = line.substr(2);
                c.members.back().name = memberName(line.substr(2));
                inCode = false;
            } else if (c.members.empty()) {
                // Keeps members.back() valid in the branches below.
                continue;
            } else if (line.rfind("    descriptor: ", 0) == 0) {
                c.members.back().descriptor = line.substr(16);
            } else if (line.rfind("    flags: (0x", 0) == 0) {
                c.members.back().flags = static_cast<unsigned>(std::stoul(line.substr(14, 4), nullptr, 16));
            } else if (indent == 4) {
                const std::string rest = line.substr(4);
                if (const auto name = attributeName(rest))
                    c.members.back().attributes.push_back(*name);
                // Another attribute at this indent ends the code.
                inCode = rest == "Code:";
            } else if (inCode && indent == 6 && std::isalpha(static_cast<unsigned char>(line[6])) &&
                       line.rfind("      stack=", 0) != 0) {
                // The "stack=" line also starts with a letter but comes before the instructions,
                // so the test above lets it pass. Without this reset, numbered lines of a nested
                // table could be taken for instructions.
                inCode = false; // the code's own attributes and exception table
            } else if (const auto instruction = inCode ? instructionOf(line) : std::nullopt) {
                c.members.back().code.push_back(*instruction);
            }
            continue;
        }
        // Indented detail lines fail here, as the name has to start in the first column.
        if (const auto name = attributeName(line))
            c.attributes.push_back(*name);
    }
    // No further "Classfile " line follows the last class to hand it over.
    if (!out.empty())
        done(out.back());
}

inline std::vector<JavapClass> parseJavap(const std::string& text)
{
    std::vector<JavapClass> out;
    // Moving out is allowed because forEachJavapClass does not read the record again after the
    // callback.
    forEachJavapClass(text, [&](JavapClass& c) { out.push_back(std::move(c)); });
    return out;
}

// The interface list of javap's declaration line, generics removed.
inline std::vector<std::string> declaredInterfaces(const std::string& declaration, bool isInterface)
{
    std::string d;
    int depth = 0;
    for (char ch : declaration) {
        // Raised before the test and lowered after it, so both brackets vanish with their content.
        // "class A<T extends B> implements C<D, E>, F" becomes "class A implements C, F";
        // otherwise the comma between D and E would split the list.
        depth += ch == '<';
        if (depth == 0)
            d += ch;
        depth -= ch == '>';
    }
    // An interface lists its parents after "extends"; for a class that word names the superclass,
    // which is not wanted here.
    const std::string key = isInterface ? " extends " : " implements ";
    const auto at = d.find(key);
    std::vector<std::string> out;
    if (at == std::string::npos)
        return out;
    std::istringstream list(d.substr(at + key.size()));
    for (std::string name; std::getline(list, name, ',');) {
        name.erase(0, name.find_first_not_of(' '));
        name = name.substr(0, name.find(' '));
        if (!name.empty())
            out.push_back(name);
    }
    return out;
}

// A class name as javap writes it: "java.lang.String" for java/lang/String.
inline std::string dottedName(std::string name)
{
    for (char& c : name)
        if (c == '/')
            c = '.';
    return name;
}

} // namespace olv::javaclass::testing
