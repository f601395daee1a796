// Listing and opening every archive of a folder of 2,000 GNU-made archives through the archive
// store, beside rlog -h on the same files in the same run; CPU time of each side's process.
#include "bench/BenchTool.h"

#include "rcs/ArchiveProtocols.h"
#include "rcs/ArchiveStore.h"
#include "rcs/RcsClasses.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace olv;

// Checks in the archives once, then has a child process list and open them through the store, and
// a single rlog process read their headers. Each benchmark leaves the CPU seconds of its latest
// iteration in a global, and main prints their ratio after the run. If a filter leaves one
// benchmark out, its global stays zero and no ratio appears.
constexpr int kArchives = 2000;
constexpr int kFolders = 20;

// Twenty work folders of a hundred files each, checked in by one ci per folder into RCS/.
struct Corpus {
    Corpus()
    {
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = std::string("p").append(std::to_string(f));
            // ci puts the archive into RCS/ only if that folder exists; otherwise the ,v file
            // would land beside the work file.
            std::filesystem::create_directories(dir.path() / folder / "RCS");
            // The description and the log message are given as options so that ci has nothing to
            // ask for. With neither -l nor -u it deletes each work file after the check-in, which
            // leaves just the archives in the folder.
            std::vector<std::string> ci = {"ci", "-q", "-i", "-t-bench", "-mfirst"};
            // 2,000 / 20 = 100 files per folder. kArchives has to be a multiple of kFolders, or
            // fewer archives are made than the store benchmark expects.
            for (int i = 0; i < kArchives / kFolders; ++i) {
                const std::string name = folder + "/f" + std::to_string(i) + ".c";
                std::ofstream(dir.path() / name) << "int f" << i << "(void)\n{\n    return " << i << ";\n}\n";
                ci.push_back(name);
                archives.push_back(folder + "/RCS/f" + std::to_string(i) + ".c,v");
            }
            // Runs in the scratch folder, since the names passed are relative to it.
            bench::runToolOrThrow(ci, "/dev/null", dir.path().string());
        }
    }

    bench::ScratchDir dir;
    std::vector<std::string> archives;
};

const Corpus& corpus()
{
    static const Corpus made;
    return made;
}

// Loads the set's children before asking for counts, then goes down into the subfolders. A file
// counts only if it is a FileArchive and its load succeeds; others are passed over without an
// error.
int openEveryArchive(workspace::FileSet* set)
{
    set->loadChildren();
    int opened = 0;
    for (int i = 0; i < set->getFileCount(); ++i)
        if (auto* archive = dynamic_cast<rcs::FileArchive*>(set->getFile(i)); archive && archive->load())
            ++opened;
    for (int i = 0; i < set->getFileSetCount(); ++i)
        opened += openEveryArchive(set->getFileSet(i));
    return opened;
}

double g_storeCpu = 0, g_rlogCpu = 0;

void StoreListsAndOpensEveryArchive(benchmark::State& state)
{
    rcs::registerRcsClasses();
    // The first use of the corpus builds it here, outside both the loop and the measured child.
    const std::string folder = corpus().dir.path().string();
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runInChildMeasured([&] {
            const Ref<rcs::RootArchiveSet> root =
                rcs::makeServerObject(make<rcs::ArchiveStore>(make<rcs::LocalFileAccess>()), String(folder))
                    ->m_rootArchive;
            if (openEveryArchive(root.get()) != kArchives)
                throw std::runtime_error("not every archive was opened");
        });
        if (cost.status != 0)
            state.SkipWithError("the store did not open every archive");
        // Overwritten by each iteration, so the ratio in main rests on the last of the three and
        // not on a mean.
        g_storeCpu = cost.cpuSeconds;
        state.counters["cpu_s"] = cost.cpuSeconds;
    }
}

void RlogHeaderOfEveryArchive(benchmark::State& state)
{
    std::vector<std::string> argv = {"rlog", "-h"};
    // All 2,000 names go to one process, so its startup cost is paid once; they are relative,
    // hence the working folder passed below.
    argv.insert(argv.end(), corpus().archives.begin(), corpus().archives.end());
    for (auto _ : state) {
        const bench::ProcessCost cost =
            bench::runToolMeasured(argv, "/dev/null", corpus().dir.path().string());
        if (cost.status != 0)
            state.SkipWithError("rlog failed");
        g_rlogCpu = cost.cpuSeconds;
        state.counters["cpu_s"] = cost.cpuSeconds;
    }
}

} // namespace

BENCHMARK(StoreListsAndOpensEveryArchive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RlogHeaderOfEveryArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Above 1 the store is the cheaper side: 0.6 s for rlog against 0.2 s for the store prints
    // 3.00.
    if (g_storeCpu > 0 && g_rlogCpu > 0)
        std::printf("rlog -h takes %.2f times the CPU time of StoreListsAndOpensEveryArchive\n",
                    g_rlogCpu / g_storeCpu);
    benchmark::Shutdown();
    return 0;
}
