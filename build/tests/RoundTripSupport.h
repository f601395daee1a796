// Loading a target's tool lines into the option records and writing them back without edits,
// for the round-trip tests: the switches of the lines, what writing back may change of them
// (normalised), and checkRoundTrip, which also runs the round trip a second time and with the
// "Custom options:" texts counted as edited.
#pragma once

#include "build/tests/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace olv::build::testing::roundtrip {

using Switch = std::pair<std::string, std::string>;
using Switches = std::vector<Switch>;

inline const char* const kTools[] = {"CPP", "LINK32", "RSC", "MTL"};

inline Switches switchesOf(const BuildParams* line)
{
    Switches out;
    for (int i = 0; line && i < line->getParamCount(); ++i)
        out.emplace_back(line->getParamAt(i)->getName().str(), line->getParamAt(i)->getValue().str());
    return out;
}

inline std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What writing back is allowed to change, applied to the switches as they were read.
inline Switches normalised(const Switches& in, const std::string& tool, int kind)
{
    Switches out;
    const bool allLibraries = tool == "LINK32" && kind == 0 &&
                              std::find(in.begin(), in.end(), Switch("nodefaultlib", "")) != in.end();
    for (Switch s : in) {
        auto& [name, value] = s;
        if (tool == "CPP" && kind == 0 && value.empty()) {
            // Switches that name the compiler's default write nothing.
            if (name == "W1" || name == "Zp8" || name == "GB" || name == "Gd" || name == "vd1")
                continue;
            if (name == "FAsc")
                name = "FAcs";
        }
        if (tool == "LINK32" && kind == 0) {
            // (Link switch names come back in lower case: the samples and the generator write
            // them so.)
            if ((name == "machine" && value == "x86") || (name == "subsystem" && value == "console"))
                continue;
            if (allLibraries && name == "nodefaultlib" && !value.empty() &&
                value.find(',') == std::string::npos)
                continue;
        }
        if (tool == "RSC" || tool == "MTL") {
            // Only what a list could take is renamed.
            const bool single = name.size() == 1 && value.find(',') == std::string::npos && !value.empty();
            if (single && (kind == 0 || tool == "MTL") && (name == "d" || name == "i" || name == "u"))
                name = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
            if (single && tool == "RSC" && kind != 0 && name == "d")
                name = "D";
            if (tool == "MTL" && lower(name) == "header")
                name = "h";
            if (tool == "RSC" && (name == "l" || name == "-language")) {
                const long id = std::strtol(value.c_str(), nullptr, 16);
                for (int i = 0; i < kLanguageCount; ++i)
                    if (languageId(i) == id && (kind == 0 ? name == "l" : name == "-language")) {
                        char hex[16];
                        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(id));
                        value = hex;
                    }
            }
        }
        out.push_back(s);
    }
    return out;
}

inline Switches sorted(Switches s)
{
    std::sort(s.begin(), s.end());
    return s;
}

inline std::string text(const Switches& s)
{
    std::string out;
    for (const auto& [name, value] : s)
        out += "[" + name + "|" + value + "] ";
    return out;
}

inline std::vector<Switches> linesOf(const BuildTarget& target)
{
    std::vector<Switches> out;
    for (const char* tool : kTools)
        out.push_back(switchesOf(getToolLine(target, tool)));
    return out;
}

// Loads and stores the target's records; with `touchText`, the custom texts count as edited.
inline void roundTrip(BuildTarget& target, int kind, bool touchText = false)
{
    CppTargetOptions options(&target, kind);
    if (touchText) {
        options.compile->m_strCustomOptions += " ";
        options.link->m_strCustomOptions += " ";
    }
    options.store();
}

inline void checkRoundTrip(BuildTarget& target, int kind, const std::string& what)
{
    SCOPED_TRACE(what);
    const std::vector<Switches> before = linesOf(target);
    roundTrip(target, kind);
    const std::vector<Switches> once = linesOf(target);
    for (std::size_t i = 0; i < std::size(kTools); ++i) {
        if (std::string(kTools[i]) == "MTL" && kind != 0) {
            EXPECT_EQ(once[i], before[i]) << "a GNU target's interface line stays";
            continue;
        }
        EXPECT_EQ(sorted(once[i]), sorted(normalised(before[i], kTools[i], kind)))
            << kTools[i] << "\nwas:     " << text(before[i]) << "\nwritten: " << text(once[i]);
    }
    roundTrip(target, kind);
    EXPECT_EQ(linesOf(target), once) << "a second round trip changes nothing";
    roundTrip(target, kind, true);
    EXPECT_EQ(linesOf(target), once) << "the custom text read back gives the same switches";
}

} // namespace olv::build::testing::roundtrip
