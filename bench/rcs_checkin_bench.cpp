// Checking in 1,000 revisions of a growing file through the engine (a locking check-out, then
// the check-in, each committed to the archive on disk), beside GNU co -l and ci of the same
// texts in the same run.
#include "bench/BenchTool.h"

#include "rcs/DeltaArchive.h"
#include "rcs/RcsClasses.h"
#include "rcs/RevisionStorage.h"

#include "platform/runtime/RuntimeClasses.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr int kRevisions = 1000;

// Revision n's text: n lines, the newest added at the end and every seventh line changed
// once in a while, so that scripts both add and replace.
std::string revisionText(int n)
{
    std::string text;
    for (int line = 1; line <= n; ++line) {
        text += "line " + std::to_string(line) + " of the growing file";
        if (line % 7 == 0 && n % 10 == line % 10)
            text += " changed in " + std::to_string(n);
        text += '\n';
    }
    return text;
}

// Seconds for the whole series of 1,000 revisions, not for one; a later iteration would overwrite
// the value.
double g_engineSeconds = 0, g_gnuSeconds = 0;

// Runs one operation as a complete transaction: open the storage in the given mode, hand op an
// empty DeltaArchive with that storage, then commit. If op throws, commit is not reached. No
// archive model is carried from one call to the next, much as separate co and ci processes share
// only the files.
template <class F>
void onArchive(olv::workspace::DataFile* file, int mode, F&& op)
{
    using namespace olv;
    Ref<rcs::RevisionStorage> storage = rcs::openArchiveFile(file->getPath(), file, mode);
    auto archive = make<rcs::DeltaArchive>();
    op(*archive, storage.get());
    storage->commit();
}

// The characters are copied into the stream's own vector, so a temporary text may be passed.
// Callers use the returned Ref within one expression, which keeps the stream alive until the
// check-in call returns.
olv::Ref<olv::InputStream> streamOf(const std::string& text)
{
    return olv::Ref<olv::InputStream>(
        new olv::MemoryInputStream(std::vector<std::uint8_t>(text.begin(), text.end())));
}

void EngineCheckIns(benchmark::State& state)
{
    using namespace olv;
    registerRuntimeClasses();
    workspace::registerWorkspaceClasses();
    rcs::registerRcsClasses();
    for (auto _ : state) {
        // A new folder per iteration means that kCreateArchive starts without an archive left by
        // the previous one.
        bench::ScratchDir dir;
        auto root =
            make<workspace::RootFileSet>(String(dir.path().string()), make<workspace::DirFileSetType>());
        auto file = make<workspace::DataFile>("bench.c,v");
        root->addDataFile(file);
        const auto start = std::chrono::steady_clock::now();
        onArchive(file.get(), rcs::kCreateArchive, [](rcs::DeltaArchive& a, rcs::RevisionStorage* s) {
            a.initNew("bench", s, "", "", streamOf(revisionText(1)).get(), "revision 1");
        });
        // Revision 1 already exists, so the loop adds 999 more. With two transactions for each,
        // the series opens and commits the archive 1 + 2 x 999 = 1,999 times.
        for (int n = 2; n <= kRevisions; ++n) {
            onArchive(file.get(), rcs::kRewriteArchive, [](rcs::DeltaArchive& a, rcs::RevisionStorage* s) {
                // The check-out takes the lock for "bench", and the check-in that follows names
                // the same user.
                a.checkOut("bench", s, "", nullptr);
            });
            onArchive(file.get(), rcs::kRewriteArchive, [n](rcs::DeltaArchive& a, rcs::RevisionStorage* s) {
                a.checkIn("bench", s, "", "", streamOf(revisionText(n)).get(),
                          "revision " + std::to_string(n));
            });
        }
        g_engineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["revisions/s"] =
        benchmark::Counter(double(kRevisions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void GnuCheckIns(benchmark::State& state)
{
    for (auto _ : state) {
        olv::bench::ScratchDir dir;
        const std::string cwd = dir.path().string();
        const std::string work = (dir.path() / "bench.c").string();
        const auto start = std::chrono::steady_clock::now();
        std::ofstream(work, std::ios::binary) << revisionText(1);
        // -i insists on a new archive. The folder has no RCS/ subfolder, so bench.c,v is created
        // beside the work file, which ci then removes.
        olv::bench::runToolOrThrow({"ci", "-q", "-i", "-t-bench", "-mrevision 1", "bench.c"}, "/dev/null",
                                   cwd);
        for (int n = 2; n <= kRevisions; ++n) {
            // -l takes the lock that the next ci needs under strict locking, and -f overwrites a
            // work file without asking.
            olv::bench::runToolOrThrow({"co", "-q", "-f", "-l", "bench.c"}, "/dev/null", cwd);
            // The checked-out text is replaced entirely by revision n, and the stream is closed
            // before ci reads the file. Building the text falls inside the timed part on both
            // sides.
            std::ofstream(work, std::ios::binary | std::ios::trunc) << revisionText(n);
            olv::bench::runToolOrThrow({"ci", "-q", "-mrevision " + std::to_string(n), "bench.c"},
                                       "/dev/null", cwd);
        }
        g_gnuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["revisions/s"] =
        benchmark::Counter(double(kRevisions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// A single iteration already covers the whole series of 1,000 revisions, so the library is not
// left to choose a repeat count.
BENCHMARK(EngineCheckIns)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GnuCheckIns)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // GNU ci takes the user from LOGNAME; the engine is given the same name.
    ::setenv("LOGNAME", "bench", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_engineSeconds > 0 && g_gnuSeconds > 0)
        std::printf("GNU co -l and ci of every revision take %.2f times as long as EngineCheckIns\n",
                    g_gnuSeconds / g_engineSeconds);
    benchmark::Shutdown();
    return 0;
}
