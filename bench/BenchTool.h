// Outside tools run beside the benchmarks (gzip, gsf, clang, objdump, curl, ...): started
// without a shell, their output sent to files, so that their time is what is measured.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace olv::bench {

// Runs the program (found on PATH) in `cwd` (empty: the current folder) with its standard
// output written to `out` and its errors dropped. Answers its exit status, -1 when it did not
// exit normally; throws std::runtime_error when it cannot be started.
int runTool(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
            const std::string& cwd = {});

// The same; throws unless it exits with 0.
void runToolOrThrow(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
                    const std::string& cwd = {});

// What one process cost: wall and CPU time (user and system) in seconds, its peak resident
// memory, and its exit status (-1 when it did not exit normally).
struct ProcessCost {
    double seconds = 0, cpuSeconds = 0;
    double peakMiB = 0;
    int status = -1;
};

// runTool, measured.
ProcessCost runToolMeasured(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
                            const std::string& cwd = {});

// Runs `work` in a forked copy of this process, measured as runToolMeasured measures a tool,
// so that in-process work reports the same peak memory as a peer's whole process. The status
// is 0 unless `work` throws.
ProcessCost runInChildMeasured(const std::function<void()>& work);

// The program under test started as a test starts it: on Qt's offscreen platform, with a
// settings folder and a start-up script (OLVANI_STARTUP_COMMAND) of the caller's, and the
// rest of this process's environment. Answers the seconds from the start to the line
// `line` on its standard output; what it printed up to there is kept in `output` when
// given. Its exit is waited for outside the time; throws std::runtime_error when the line
// never comes or the program then exits with anything but 0.
double secondsToProgramLine(const std::string& program, const std::string& configDir,
                            const std::string& script, const std::string& line,
                            std::string* output = nullptr);

// A temporary folder for a benchmark's files, removed with everything in it when it goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace olv::bench
