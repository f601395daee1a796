// Every class of the JDK's java.base, taken from its lib/modules with jimage into a temporary
// folder that lives as long as the process, and read into memory: the corpus of the class-file
// benchmarks. Needs jimage and javac on PATH (package openjdk-17-jdk-headless).
#pragma once

#include "bench/BenchTool.h"

#include "javaclass/tests/JdkHome.h"

#include "platform/runtime/FileBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace olv::bench {

// java.base's classes, extracted into a temporary folder that lives as long as the process.
struct JavaBase {
    bench::ScratchDir dir;
    std::vector<std::string> paths; // relative to the folder
    std::vector<std::vector<std::uint8_t>> files;
    std::int64_t bytes = 0;

    JavaBase()
    {
        bench::runToolOrThrow({"jimage", "extract", "--dir", dir.path().string(), "--include",
                               "regex:/java.base/.*\\.class",
                               (javaclass::testing::jdkHome() / "lib" / "modules").string()});
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() == ".class")
                paths.push_back(std::filesystem::relative(e.path(), dir.path()).string());
        std::sort(paths.begin(), paths.end());
        for (const std::string& p : paths) {
            files.push_back(readFileBytes((dir.path() / p).string()));
            bytes += static_cast<std::int64_t>(files.back().size());
        }
    }
};

inline JavaBase& javaBase()
{
    static JavaBase corpus;
    return corpus;
}

// The corpus's bytes, classes and classes per second as a run's counters.
inline void corpusCounters(benchmark::State& state, const JavaBase& corpus)
{
    state.SetBytesProcessed(corpus.bytes * state.iterations());
    state.counters["classes"] = static_cast<double>(corpus.files.size());
    state.counters["classes/s"] =
        benchmark::Counter(static_cast<double>(corpus.files.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace olv::bench
