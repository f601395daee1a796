// A real session: the program started as the README starts it on a machine without a screen
// (xvfb-run), with a settings folder of its own, driven by its start-up script. Every step is
// checked from what the program reports; at each pause ImageMagick's import saves the screen.
// The session tests of every subsystem share this fixture, one file of steps each.
#pragma once

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace olv::app::sessiontest {

using olv::testing::TempDir;

// What the program reported between two pauses (or after the last one).
struct Chunk {
    std::vector<std::string> lines;

    // The values of the report lines "olvani: <key> <value>", in order.
    std::vector<std::string> values(const std::string& key) const
    {
        std::vector<std::string> out;
        const std::string prefix = "olvani: " + key + " ";
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size()));
        return out;
    }
    std::string last(const std::string& key) const
    {
        const auto all = values(key);
        return all.empty() ? std::string() : all.back();
    }
};

struct Session {
    std::vector<Chunk> chunks;
    int exitCode = -1;
    std::string errors;

    // The lines that hold `text`, in order.
    std::vector<std::string> linesWith(const std::string& text) const
    {
        std::vector<std::string> out;
        for (const Chunk& chunk : chunks)
            for (const std::string& line : chunk.lines)
                if (line.find(text) != std::string::npos)
                    out.push_back(line);
        return out;
    }
    // The lines that tell of a step that failed: none in a session that went as it should.
    std::vector<std::string> failures() const { return linesWith(" failed: "); }

    // Everything the program printed, for a failure's message.
    std::string transcript() const
    {
        std::string out;
        for (const Chunk& chunk : chunks)
            for (const std::string& line : chunk.lines)
                out += line + "\n";
        return out + errors;
    }
};

class OlvaniSession : public ::testing::Test {
protected:
    // Builds m_data's `name`.c into `name`.dll with MinGW (no runtime, relocations kept, `flags`
    // after the source) and gives a symbol's offset from the image base as nm lists it.
    std::function<unsigned(const std::string&)> buildDll(const std::string& name,
                                                         const std::vector<std::string>& flags = {});

    // Runs the program under Xvfb with the script; at each pause the screen is saved under
    // the next of `screens` and the program goes on. `options` follow the program's name and
    // `extraEnv` joins its environment.
    Session run(const std::string& script, const std::vector<std::string>& screens,
                const std::vector<std::string>& options = {},
                const std::vector<std::pair<std::string, std::string>>& extraEnv = {});

    static void saveScreen(const std::string& display, const std::string& auth, const std::string& name);
    // The windows each step's report lists more than once, as "<step>: <title>".
    static std::vector<std::string> twinWindows(const Session& session);

    TempDir m_config;
    TempDir m_work;
    TempDir m_data;
    // Called at each pause with its number (from 0), while the program waits: what the user
    // does outside the program meanwhile.
    std::function<void(std::size_t)> m_onPause;
};

// The dialog of the resource sessions' sample script.
inline constexpr const char* kFindTextDialog = R"(101 DIALOG 0, 0, 186, 60
STYLE 0x80C80040
CAPTION "Find Text"
FONT 8, "MS Shell Dlg"
BEGIN
  LTEXT "Find what:", -1, 7, 9, 40, 8
  EDITTEXT 1000, 50, 7, 80, 12, 0x80
  DEFPUSHBUTTON "Find Next", 1, 136, 7, 44, 14
END
)";

// The ODBC configuration of a session: the SQLite driver and "TestDatabase" on a file of the
// work folder (the file `database`); answers the environment that points the program at it.
std::vector<std::pair<std::string, std::string>> odbcConfig(TempDir& work, std::string* database = nullptr);

} // namespace olv::app::sessiontest
