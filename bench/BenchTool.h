// Outside tools run beside the benchmarks (gzip, gsf, clang, objdump, curl, ...): started
// without a shell, their output sent to files, so that their time is what is measured.
#pragma once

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

} // namespace olv::bench
