// Opening a saved workspace of 20,000 file links in 200 folders bound to GNU-made archives and
// refreshing every link's status (binding, lock), beside rlog -L -R over the same archives in
// the same run; CPU time of each side's process.
#include "bench/BenchTool.h"

#include "rcs/ArchiveProtocols.h"
#include "rcs/Project.h"
#include "rcs/RcsClasses.h"

#include "platform/runtime/ModuleRegistry.h"
#include "workspace/WorkspaceClasses.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace olv;

// Both benchmarks use one corpus of 200 x 100 = 20,000 files, and the child process checks its
// counts against these sizes. kLinksPerFolder has to stay a multiple of ten: with 105, eleven
// files per folder would be locked, 2,200 in total, while kLinks / 10 would expect 2,100.
constexpr int kFolders = 200;
constexpr int kLinksPerFolder = 100;
constexpr int kLinks = kFolders * kLinksPerFolder;
// The server list and the project's binding must use the same name, so both take it from here.
constexpr const char* kServer = "bench";

// Two hundred work folders of a hundred files each, checked in by one ci per folder into RCS/
// (every tenth file left locked), and a workspace of the folders bound to the server "bench",
// the folder above them.
struct Corpus {
    // The class and protocol registrations and the settings folder come before the server list is
    // fetched, and the server is added before the project names it. If anything here throws, the
    // static in corpus() stays unbuilt and the next call starts again.
    Corpus()
    {
        workspace::registerWorkspaceClasses();
        rcs::registerRcsClasses();
        rcs::registerArchiveProtocols();
        globalModuleRegistry().setSettingsFolder(String(settings.path().string()));
        rcs::ServerRegistry* servers = rcs::getProtocolRegistry()->getServerRegistry();
        if (!servers)
            throw std::runtime_error("no server list");
        servers->addServer(kServer, String(dir.path().string()));

        auto root = make<rcs::RootProject>("$/", nullptr);
        // GNU locks as the login user, whom the project asks about.
        root->setServer(kServer, rcs::systemUserName(), String());
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = "p" + std::to_string(f);
            // ci puts an archive into RCS/ only when that folder exists, otherwise beside the work
            // file, and the paths collected in archives would then be wrong.
            std::filesystem::create_directories(dir.path() / folder / "RCS");
            // With -u, ci leaves a work file behind for scanDisk to find; without it the file
            // would be removed after the check-in. -t- and -m give the texts on the command line,
            // so nothing is prompted for.
            std::vector<std::string> ci = {"ci", "-q", "-u", "-t-bench", "-mfirst"};
            std::vector<std::string> lock = {"rcs", "-q", "-l"};
            for (int i = 0; i < kLinksPerFolder; ++i) {
                const std::string name = folder + "/f" + std::to_string(i) + ".c";
                std::ofstream(dir.path() / name) << "int f" << i << "(void)\n{\n    return " << i << ";\n}\n";
                ci.push_back(name);
                // Files 0, 10, ... 90 are locked, ten per folder and 2,000 in total, the number
                // the benchmark later expects.
                if (i % 10 == 0)
                    lock.push_back(name);
                archives.push_back(folder + "/RCS/f" + std::to_string(i) + ".c,v");
            }
            bench::runToolOrThrow(ci, "/dev/null", dir.path().string());
            bench::runToolOrThrow(lock, "/dev/null", dir.path().string());
            const Ref<workspace::FileSet> set =
                root->getOrCreateFileSet(String((dir.path() / folder).string()));
            if (!set)
                throw std::runtime_error("a folder was refused");
            set->scanDisk(false, false);
        }
        workspaceFile = (settings.path() / "bench.src").string();
        root->saveObject(String(workspaceFile));
    }

    bench::ScratchDir dir;
    bench::ScratchDir settings;
    // These paths are relative to dir, so rlog has to run with dir as its working folder.
    std::vector<std::string> archives;
    std::string workspaceFile;
};

const Corpus& corpus()
{
    static const Corpus made;
    return made;
}

// CPU seconds of the last iteration, not an average. They stay 0 when a benchmark is filtered out,
// and main then prints no ratio.
double g_projectCpu = 0, g_rlogCpu = 0;

void OpenWorkspaceAndRefreshEveryLink(benchmark::State& state)
{
    // Taking the path first builds the corpus in this process, so its cost is not charged to the
    // measured child.
    const std::string file = corpus().workspaceFile;
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runInChildMeasured([&] {
            const auto root = ref_cast<rcs::RootProject>(DataObject::loadObject(String(file), "RootProject"));
            if (!root || !root->getRootArchive())
                throw std::runtime_error("the workspace is not bound");
            int bound = 0, locked = 0;
            for (int f = 0; f < root->getFileSetCount(); ++f) {
                workspace::FileSet* folder = root->getFileSet(f);
                for (int i = 0; i < folder->getFileCount(); ++i) {
                    // The cast is unchecked: it relies on the file sets of a RootProject holding
                    // SourceFile links.
                    auto* link = static_cast<rcs::SourceFile*>(folder->getFile(i));
                    // The status is refreshed before the binding and the lock are read, so the
                    // counts below rest on the refreshed state.
                    link->refreshStatus();
                    bound += link->getArchive() != nullptr;
                    locked += link->isLocked();
                }
            }
            if (bound != kLinks || locked != kLinks / 10)
                throw std::runtime_error("not every link was bound, or the locks differ");
        });
        if (cost.status != 0)
            state.SkipWithError("the workspace did not bind every link");
        g_projectCpu = cost.cpuSeconds;
        state.counters["cpu_s"] = cost.cpuSeconds;
    }
}

void RlogLockedArchives(benchmark::State& state)
{
    // -L skips archives without locks and -R prints just the archive name, so rlog opens 20,000
    // archives but lists only the 2,000 locked ones.
    std::vector<std::string> argv = {"rlog", "-L", "-R"};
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

BENCHMARK(OpenWorkspaceAndRefreshEveryLink)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RlogLockedArchives)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // A value above 1 means rlog used more CPU time: 0.8 s against 0.4 s prints 2.00.
    if (g_projectCpu > 0 && g_rlogCpu > 0)
        std::printf("rlog -L -R takes %.2f times the CPU time of OpenWorkspaceAndRefreshEveryLink\n",
                    g_rlogCpu / g_projectCpu);
    benchmark::Shutdown();
    return 0;
}
