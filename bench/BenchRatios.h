// The comparisons a benchmark prints after its table: how one of its runs stands against a peer
// run of the same process, or against an aim, in CPU time per iteration. On a shared machine
// wall time says more about the other users than about the code, so CPU time is compared:
// a run's own (the thread that ran it), or, for a peer that is another process, the CPU time
// of that process, which the peer's run reports in the counter kChildCpuSeconds.
#pragma once

#include "bench/BenchTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace olv::bench {

// The per-iteration CPU seconds of a peer process, as a run's counter (kAvgIterations).
inline constexpr const char* kChildCpuSeconds = "child_cpu_s";

inline benchmark::Counter childCpuCounter(double totalSeconds)
{
    return benchmark::Counter(totalSeconds, benchmark::Counter::kAvgIterations);
}

// Runs a peer tool once an iteration: its CPU seconds are the iteration's time (for a run with
// manual time) and the counter the ratios read. A failed run stops the benchmark with an error.
inline void measurePeer(benchmark::State& state, const std::vector<std::string>& argv,
                        const std::string& cwd = {})
{
    for (auto _ : state) {
        const ProcessCost cost = runToolMeasured(argv, "/dev/null", cwd);
        if (cost.status != 0)
            state.SkipWithError((argv.front() + " failed").c_str());
        state.SetIterationTime(cost.cpuSeconds);
        state.counters[kChildCpuSeconds].value += cost.cpuSeconds;
    }
    state.counters[kChildCpuSeconds].flags = childCpuCounter(0).flags;
}

// Notes one measured run of a process as an iteration of a run with manual time: its wall
// seconds are the iteration's time, its CPU seconds go to kChildCpuSeconds, and `least` keeps
// the least wall time seen. A failed run stops the benchmark with an error.
inline void recordProcessRun(benchmark::State& state, const ProcessCost& cost, double& least)
{
    if (cost.status != 0)
        state.SkipWithError("the run failed");
    state.SetIterationTime(cost.seconds);
    state.counters[kChildCpuSeconds].value += cost.cpuSeconds;
    least = std::min(least, cost.seconds);
}

struct Comparison {
    std::string ours;
    // The peer run's name; empty to compare with the aim alone.
    std::string peer;
    // Seconds that ours should stay under (0: none) for each of `units` things an iteration
    // does (an answer, a megabyte), and what one is called.
    double aimSeconds = 0;
    double units = 1;
    std::string unit = "iteration";
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Comparison> comparisons)
        : ConsoleReporter(OO_Tabular), m_comparisons(std::move(comparisons))
    {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const auto child = run.counters.find(kChildCpuSeconds);
            const double seconds = child != run.counters.end()
                                       ? child->second.value
                                       : run.cpu_accumulated_time / static_cast<double>(run.iterations);
            // Repetitions of one run: the least is kept, the one least disturbed by others. A
            // run is known by its function's name and by its whole name as the table prints it
            // ("Name/160/iterations:3"), which tells apart the arguments of one function.
            keep(run.run_name.function_name, seconds);
            if (const std::string whole = run.run_name.str(); whole != run.run_name.function_name)
                keep(whole, seconds);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Comparison& c : m_comparisons) {
            const auto ours = m_seconds.find(c.ours);
            if (ours == m_seconds.end())
                continue;
            const double mine = ours->second.seconds;
            if (!c.peer.empty())
                if (const auto peer = m_seconds.find(c.peer); peer != m_seconds.end() && mine > 0)
                    std::printf("%s %.3g s CPU, %s %.3g s CPU: %.2fx as fast as the latter\n", c.ours.c_str(),
                                mine, c.peer.c_str(), peer->second.seconds, peer->second.seconds / mine);
            if (c.aimSeconds > 0) {
                const double each = mine / c.units;
                std::printf("%s: %.3g s CPU per %s against the aim of %.3g s: %s\n", c.ours.c_str(), each,
                            c.unit.c_str(), c.aimSeconds, each <= c.aimSeconds ? "met" : "missed");
            }
        }
    }

private:
    struct Sample {
        double seconds = 0;
        int count = 0;
    };
    void keep(const std::string& name, double seconds)
    {
        Sample& s = m_seconds[name];
        s.seconds = s.count == 0 ? seconds : std::min(s.seconds, seconds);
        ++s.count;
    }
    std::vector<Comparison> m_comparisons;
    std::map<std::string, Sample> m_seconds;
};

// Runs the registered benchmarks with the reporter; the body of a benchmark's main. Each run
// is repeated `repetitions` times unless the command line says how often
// (--benchmark_repetitions), which a count set in a BENCHMARK line would override.
inline int runWithRatios(int argc, char** argv, std::vector<Comparison> comparisons, int repetitions = 1)
{
    std::vector<char*> args(argv, argv + argc);
    std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    const bool given = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_repetitions");
    });
    if (repetitions > 1 && !given)
        args.insert(args.begin() + 1, repeat.data());
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace olv::bench
