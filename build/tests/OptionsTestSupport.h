// Tool lines for the tests of the option records: a target read from project text with one line
// per tool, and a line as compact text ("nologo W3 D=_DEBUG =kernel32.lib": a switch, a switch
// with its value, a word without switch).
#pragma once

#include "build/CppOptions.h"
#include "build/SettingsCppCompiler.h"
#include "build/tests/DspTestSupport.h"

#include <string>

namespace olv::build::testing {

// A target "P - <config>" whose ADD lines of the tools are given as project text ("/nologo
// /W3"); empty lines are left out.
inline Ref<BuildProject> optionsProject(const std::string& config, const std::string& cpp,
                                        const std::string& link = "", const std::string& rsc = "",
                                        const std::string& mtl = "")
{
    std::string text = "!IF  \"$(CFG)\" == \"P - " + config + "\"\n";
    if (!mtl.empty())
        text += "# ADD MTL " + mtl + "\n";
    if (!cpp.empty())
        text += "# ADD CPP " + cpp + "\n";
    if (!rsc.empty())
        text += "# ADD RSC " + rsc + "\n";
    if (!link.empty())
        text += "LINK32=link.exe\n# ADD LINK32 " + link + "\n";
    text += "!ENDIF\n";
    return readProject(crlf(text), "P");
}

inline std::string switchesText(const BuildParams* line)
{
    std::string out;
    for (int i = 0; line && i < line->getParamCount(); ++i) {
        const BuildParam* param = line->getParamAt(i);
        if (!out.empty())
            out += ' ';
        out += param->getName().str();
        if (!param->getValue().isEmpty() || param->getName().isEmpty())
            out += "=" + param->getValue().str();
    }
    return out;
}

inline std::string lineText(const BuildTarget& target, const char* tool)
{
    return switchesText(getToolLine(target, tool));
}

} // namespace olv::build::testing
