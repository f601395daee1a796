// Stand-in tools for the tests of the launcher and the build engine: the stand-in program copied
// under a tool's name into a folder, with the lines it is to print and the status it is to end
// with, and what it was given read back.
#pragma once

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace olv::build::testing {

// One run of a stand-in: its arguments and, when asked for, its environment entries.
struct StandInCall {
    std::vector<std::string> args;
    std::vector<std::string> env;
};

// Reads the "A<length>:<bytes>" and "E<length>:<bytes>" records of one or more runs ("--" ends a run).
inline std::vector<StandInCall> parseStandInCalls(const std::string& text)
{
    std::vector<StandInCall> calls(1);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 3, "--\n") == 0) {
            calls.emplace_back();
            at += 3;
            continue;
        }
        const char tag = text[at];
        const std::size_t colon = text.find(':', at);
        if ((tag != 'A' && tag != 'E') || colon == std::string::npos)
            break;
        const std::size_t length = std::stoul(text.substr(at + 1, colon - at - 1));
        const std::string value = text.substr(colon + 1, length);
        (tag == 'A' ? calls.back().args : calls.back().env).push_back(value);
        at = colon + 1 + length + 1;
    }
    if (calls.back().args.empty() && calls.back().env.empty())
        calls.pop_back();
    return calls;
}

// A folder of stand-in tools.
class StandIns {
public:
    // Copies the stand-in under the name; `out` and `err` are what it prints, `exit` its status.
    String add(const std::string& name, const std::string& out = {}, const std::string& err = {},
               int exit = 0, bool withEnvironment = false) const
    {
        const std::filesystem::path target = m_dir.path(String(name)).str();
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(OLV_STANDIN_TOOL, target,
                                   std::filesystem::copy_options::overwrite_existing);
        if (!out.empty())
            m_dir.write(String(name + ".out"), out);
        if (!err.empty())
            m_dir.write(String(name + ".err"), err);
        if (exit != 0)
            m_dir.write(String(name + ".exit"), std::to_string(exit));
        if (withEnvironment)
            m_dir.write(String(name + ".env"), "");
        return m_dir.path(String(name));
    }
    // Every run of the tool so far.
    std::vector<StandInCall> calls(const std::string& name) const
    {
        const String path = m_dir.path(String(name + ".calls"));
        if (!std::filesystem::exists(path.str()))
            return {};
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        return parseStandInCalls(std::string(bytes.begin(), bytes.end()));
    }
    const ::olv::testing::TempDir& dir() const { return m_dir; }

private:
    ::olv::testing::TempDir m_dir;
};

} // namespace olv::build::testing
