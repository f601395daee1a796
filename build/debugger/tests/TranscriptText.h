// The escapes of the recorded jdb transcripts ("\n", "\r", "\t", "\\" and "\xNN"), read as the
// bytes they name: by the fake jdb that replays them and by the benchmark that reads them.
#pragma once

#include <cstdlib>
#include <string>

namespace olv::build::testing {

inline std::string unescapeTranscript(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 <= text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

} // namespace olv::build::testing
