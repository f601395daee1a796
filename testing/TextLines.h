// A tool's output or a file's text split into its lines or words, for comparing with a list.
#pragma once

#include <iterator>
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

// The words of a text, split at blanks (a command line, a tool's fields).
inline std::vector<std::string> textWords(const std::string& text)
{
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

} // namespace olv::testing
