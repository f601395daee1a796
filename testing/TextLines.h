// A tool's output or a file's text split into its lines, for comparing with a list.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace olv::testing {

// The lines without their line ends; a last line without one counts too.
inline std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace olv::testing
