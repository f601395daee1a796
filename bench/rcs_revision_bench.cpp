// Rebuilding every revision of a 5,000-revision RCS archive, beside GNU co -p -ko -r<rev> for
// each revision of the same archive in the same run.
#include "bench/BenchTool.h"
#include "bench/RcsBenchArchive.h"

#include "rcs/RcsClasses.h"
#include "rcs/RcsExpand.h"
#include "rcs/RevisionStorage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

using olv::bench::kRcsRevisions;

// Both benchmarks take their archive from this one text, built on first use and outside the timed
// parts.
const std::string& archiveText()
{
    static const std::string text = olv::bench::makeRcsArchive();
    return text;
}

// Seconds for one pass over the 5,000 revisions; main prints the ratio only when both have been
// set.
double g_rebuildSeconds = 0, g_coSeconds = 0;

// Opening and reading the archive happens once, before the clock starts, so the time covers only
// finding and rebuilding revisions. The co side starts a process and opens the archive again for
// every revision.
void RebuildEveryRevision(benchmark::State& state)
{
    using namespace olv;
    rcs::registerRcsClasses();
    Ref<InputStream> in(
        new MemoryInputStream(std::vector<std::uint8_t>(archiveText().begin(), archiveText().end())));
    Ref<rcs::RevisionStorage> storage = rcs::openRcsArchiveFile("bench.c,v", "bench.c,v", in.get(), nullptr);
    auto archive = make<rcs::DeltaArchive>();
    storage->readArchive(archive.get());
    Ref<rcs::RevisionText> rt = storage->getRevisionText();
    rcs::RcsExpand expander;
    // The sizes are summed over the run and handed to DoNotOptimize after the loop, so the rebuilt
    // texts count as used.
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int r = 1; r <= kRcsRevisions; ++r) {
            const rcs::DotNo number(String("1." + std::to_string(r)));
            auto chain = make<LinkedListObject>();
            // The lookup fills chain and returns the wanted delta, and buildRevision needs both,
            // so a new list is made for each number. RCS stores the newest trunk revision whole
            // and older ones as reverse deltas: on a trunk from 1.1 to 1.5000, revision 1.5000
            // needs no delta applied and 1.1 needs 4,999.
            rcs::Delta* delta = archive->getTree()->getRevisionList(&number, chain.get());
            auto out = newByteArrayStream();
            expander.buildRevision(rt.get(), chain.get(), delta, out.get(), false);
            bytes += out->bytes().size();
        }
    }
    g_rebuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(bytes);
    state.counters["revisions/s"] =
        benchmark::Counter(double(kRcsRevisions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void CoEveryRevision(benchmark::State& state)
{
    olv::bench::ScratchDir dir;
    const std::string path = (dir.path() / "bench.c,v").string();
    // The stream closes at the end of the statement, so the first co already sees the whole
    // archive.
    std::ofstream(path, std::ios::binary) << archiveText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // One process per revision, 5,000 in a pass. -p writes the text to standard output instead
        // of a work file, and -ko leaves keyword strings as they were stored.
        for (int r = 1; r <= kRcsRevisions; ++r)
            olv::bench::runToolOrThrow({"co", "-q", "-p", "-ko", "-r1." + std::to_string(r), path});
    }
    g_coSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                  static_cast<double>(state.iterations());
    state.counters["revisions/s"] =
        benchmark::Counter(double(kRcsRevisions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// One iteration is a full pass over the archive, so the count is fixed at one for both sides.
BENCHMARK(RebuildEveryRevision)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CoEveryRevision)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Above 1, co was slower: 20 s against 4 s would print 5.00.
    if (g_rebuildSeconds > 0 && g_coSeconds > 0)
        std::printf("co -p -ko for every revision takes %.2f times as long as RebuildEveryRevision\n",
                    g_coSeconds / g_rebuildSeconds);
    benchmark::Shutdown();
    return 0;
}
