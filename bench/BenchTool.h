// Outside tools run beside the benchmarks (gzip, gsf, clang, objdump, curl, ...): started
// without a shell, their output sent to files, so that their time is what is measured.
#pragma once

#include <filesystem>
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
