// Generated project files in the samples' layout, of any number of files, for the peer tests
// and the benchmark of the readers.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace olv::build::testing {

// Line ends of a text written with "\n" turned into CR LF, as the files have them.
inline std::string crlf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A project in the samples' layout: configurations with their settings, then nested groups of
// files, some with blocks of their own per configuration.
// One file in `blockEvery` (on average) gets configuration blocks of its own.
inline std::string generateProject(std::mt19937& random, int fileCount, int blockEvery = 5)
{
    std::vector<std::string> configs;
    const char* const kinds[] = {"Win32 Debug", "Win32 Release", "GNU Win32 Debug", "Win32 Unicode v1.2",
                                 "x64/Debug"};
    const int configCount = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < configCount; ++i)
        configs.push_back(std::string("Gen - ") + kinds[(i + random()) % 5] + " " + std::to_string(i));
    std::string out = "# Microsoft Developer Studio Project File - Name=\"Gen\" - Package Owner=<4>\n";
    out += "CFG=" + configs[0] + "\n!MESSAGE \n\n# Begin Project\nCPP=cl.exe\n\n";
    for (int i = 0; i < configCount; ++i) {
        out += (i == 0 ? "!IF  \"$(CFG)\" == \"" : "!ELSEIF  \"$(CFG)\" == \"") +
               configs[static_cast<std::size_t>(i)] + "\"\n\n# PROP Output_Dir \"Out" + std::to_string(i) +
               "\"\n# ADD CPP /nologo /W3 /D \"N=" + std::to_string(i) + "\" /c\n\n";
    }
    out += "!ENDIF \n\n# Begin Target\n\n";
    for (const std::string& c : configs)
        out += "# Name \"" + c + "\"\n";
    int depth = 0;
    for (int f = 0; f < fileCount; ++f) {
        if (random() % 20 == 0) {
            out += "# Begin Group \"Group " + std::to_string(f) + "\"\n\n# PROP Default_Filter \"c;cpp\"\n";
            ++depth;
        } else if (depth > 0 && random() % 25 == 0) {
            out += "# End Group\n";
            --depth;
        }
        std::string path = random() % 7 == 0
                               ? "\"..\\src dir\\file " + std::to_string(f) + ".cpp\""
                               : ".\\src\\f" + std::to_string(f) + (random() % 2 ? ".c" : ".cpp");
        out += "# Begin Source File\n\nSOURCE=" + path + "\n";
        if (random() % static_cast<unsigned>(blockEvery) == 0) {
            for (std::size_t i = 0; i < configs.size(); ++i) {
                out += (i == 0 ? "\n!IF  \"$(CFG)\" == \"" : "\n!ELSEIF  \"$(CFG)\" == \"") + configs[i] +
                       "\"\n\n";
                if (random() % 2)
                    out += "# PROP Exclude_From_Build 1\n";
                else
                    out += "# ADD CPP /Yc\"stdafx.h\"\n";
            }
            out += "\n!ENDIF \n\n";
        }
        out += "# End Source File\n";
    }
    while (depth-- > 0)
        out += "# End Group\n";
    out += "# End Target\n# End Project\n";
    return crlf(out);
}

} // namespace olv::build::testing
