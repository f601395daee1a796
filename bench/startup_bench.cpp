// Start-up time of the program: from starting the process to its main window shown, on Qt's
// offscreen platform with a settings folder of its own. The program prints a line once the
// window is exposed and then quits through "E&xit" (OLVANI_STARTUP_COMMAND); the time to
// that line is the measure, the exit is waited for outside it.
#include "bench/BenchTool.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

void ProcessStartToMainWindowShown(benchmark::State& state)
{
    const olv::bench::ScratchDir configDir;
    for (auto _ : state) {
        try {
            state.SetIterationTime(olv::bench::secondsToProgramLine(OLV_PROGRAM, configDir.path().string(),
                                                                    "57665", "olvani: main window shown"));
        } catch (const std::runtime_error& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}
BENCHMARK(ProcessStartToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
