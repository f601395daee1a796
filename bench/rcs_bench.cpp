// Reading an RCS archive of 5,000 revisions into the archive model, beside GNU rlog reading
// the same file in the same run.
#include "bench/RcsBenchArchive.h"

#include "rcs/RcsArchiveFile.h"
#include "rcs/RcsClasses.h"

#include "platform/runtime/Streams.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

using olv::bench::kRcsRevisions;

// Built on the first call and then shared, so both benchmarks read identical bytes. They call it
// before starting their clocks, which keeps the generation out of the timings.
const std::string& archiveText()
{
    static const std::string text = olv::bench::makeRcsArchive();
    return text;
}

// Average seconds per iteration. The library may call a benchmark several times with growing
// iteration counts, and the last completed call decides the value.
double g_parseSeconds = 0, g_rlogSeconds = 0;

void ParseArchive(benchmark::State& state)
{
    olv::rcs::registerRcsClasses();
    const std::vector<std::uint8_t> bytes(archiveText().begin(), archiveText().end());
    // The benchmark keeps its own clock because main needs the figure after the run; the copy into
    // bytes is already done by now.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A new archive per iteration keeps revisions from piling up in one model. The reader is
        // given the archive, parseAll fills it from the stream, and the delta count is then read
        // back from the archive itself.
        auto archive = olv::make<olv::rcs::DeltaArchive>();
        olv::rcs::RcsArchiveFile file(archive.get());
        olv::Ref<olv::InputStream> in(new olv::MemoryInputStream(bytes));
        file.parseAll(in.get());
        benchmark::DoNotOptimize(archive->getTree()->getDeltaCount());
    }
    g_parseSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     static_cast<double>(state.iterations());
    state.counters["revisions/s"] =
        benchmark::Counter(double(kRcsRevisions) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes.size());
}

void Rlog(benchmark::State& state)
{
    olv::testing::TempDir dir;
    const olv::String path = dir.path("bench.c,v");
    // The temporary stream is closed at the end of this statement, so rlog finds the complete
    // archive on disk.
    std::ofstream(path.c_str(), std::ios::binary) << archiveText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto result = olv::testing::runPeerRaw({"rlog", path.str()});
        // Returning here skips the assignment to g_rlogSeconds, so a failed run records no time
        // for the ratio.
        if (result.exitCode != 0) {
            state.SkipWithError(("rlog failed: " + result.err).c_str());
            return;
        }
        benchmark::DoNotOptimize(result.out.size());
    }
    // Ten iterations in 0.5 s give 0.05 s for one reading of the archive, including the start of
    // the rlog process.
    g_rlogSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(state.iterations());
    state.counters["revisions/s"] =
        benchmark::Counter(double(kRcsRevisions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(ParseArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(Rlog)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_parseSeconds > 0 && g_rlogSeconds > 0)
        std::printf("rlog on the same archive takes %.2f times as long as ParseArchive\n",
                    g_rlogSeconds / g_parseSeconds);
    benchmark::Shutdown();
    return 0;
}
