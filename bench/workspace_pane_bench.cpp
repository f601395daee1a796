// Opening a large saved workspace: 100,000 files in 1,000 folders on disk, added and scanned
// into a workspace through the source-control project classes and saved by the runtime's
// archive, then named in the settings as the workspace of the last run. Timed from starting
// the program (offscreen, a settings folder of its own) to its main window shown, which comes
// after the workspace is loaded into the tree; beside it, in the same run, `find <folder>
// -printf '%s %p\n'` over the same folder. Counters: find's time and the ratio of the
// program's time to find's (below 1: the tree is shown before find is done).
#include "app/AppClasses.h"
#include "app/HarboSettings.h"
#include "bench/BenchTool.h"
#include "rcs/Project.h"
#include "rcs/RcsClasses.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using namespace olv;
namespace fs = std::filesystem;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

// The folder, its workspace file and a settings folder that names that file.
class LargeWorkspace {
public:
    LargeWorkspace()
        : m_tree(m_scratch.path() / "tree"), m_file(m_scratch.path() / "large.src"),
          m_config(m_scratch.path() / "config")
    {
        for (int d = 0; d < kFolders; ++d) {
            const fs::path folder = m_tree / ("dir" + std::to_string(d));
            fs::create_directories(folder);
            for (int f = 0; f < kFilesPerFolder; ++f)
                std::ofstream(folder / ("file" + std::to_string(f) + ".c")) << "int f" << f << ";\n";
        }
        registerRuntimeClasses();
        rcs::registerRcsClasses();
        app::registerAppClasses();
        auto root = make<rcs::RootProject>("", nullptr);
        Ref<workspace::FileSet> folder = root->getOrCreateFileSet(String(m_tree.string()));
        if (!folder || !folder->scanDisk(true, true) ||
            folder->getTotalFileCount() != kFolders * kFilesPerFolder)
            throw std::runtime_error("the scanned workspace does not hold every file");
        root->saveObject(String(m_file.string()));

        fs::create_directories(m_config);
        ModuleRegistry registry;
        registry.setSettingsFolder(String(m_config.string()));
        auto settings = make<app::HarboSettings>();
        settings->setDefaults();
        settings->setWorkspaceFile(String(m_file.string()));
        registry.addRecord(settings);
        registry.saveRecords();
    }

    const fs::path& tree() const { return m_tree; }
    const fs::path& file() const { return m_file; }
    const fs::path& config() const { return m_config; }

private:
    bench::ScratchDir m_scratch;
    fs::path m_tree, m_file, m_config;
};

void WorkspaceOf100000FilesShown(benchmark::State& state)
{
    const LargeWorkspace workspace;
    // Once, untimed: the program must really open the workspace, not start an empty one.
    std::string output;
    try {
        bench::secondsToProgramLine(OLV_PROGRAM, workspace.config().string(), "select $/;57665",
                                    "olvani: step 1: select $/", &output);
    } catch (const std::runtime_error& e) {
        state.SkipWithError(e.what());
        return;
    }
    if (output.find("olvani: log Opened " + workspace.file().string() + "\n") == std::string::npos) {
        state.SkipWithError(("the program did not open the workspace:\n" + output).c_str());
        return;
    }
    double programSeconds = 0, findSeconds = 0;
    for (auto _ : state) {
        const bench::ProcessCost find =
            bench::runToolMeasured({"find", workspace.tree().string(), "-printf", "%s %p\n"});
        if (find.status != 0) {
            state.SkipWithError("find failed");
            break;
        }
        double shown = 0;
        try {
            shown = bench::secondsToProgramLine(OLV_PROGRAM, workspace.config().string(), "57665",
                                                "olvani: main window shown");
        } catch (const std::runtime_error& e) {
            state.SkipWithError(e.what());
            break;
        }
        state.SetIterationTime(shown);
        programSeconds += shown;
        findSeconds += find.seconds;
    }
    if (findSeconds > 0) {
        state.counters["find_ms"] =
            benchmark::Counter(findSeconds * 1000, benchmark::Counter::kAvgIterations);
        state.counters["ratio"] = programSeconds / findSeconds;
    }
}
BENCHMARK(WorkspaceOf100000FilesShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
