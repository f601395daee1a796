// "Make Files Read Only" and "Make Files Writable" with "Recursive" over a tree of 10,000
// files, beside `chmod -R a-w` and `chmod -R u+w` on the same tree in the same run; and the log
// viewer showing 100,000 new items with follow-tail on, on the offscreen platform.
#include "app/actions/ui/LogViewer.h"
#include "app/actions/ui/ObjectActions.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/FileSetObjectUI.h"

#include "bench/BenchTool.h"
#include "bench/GuiBench.h"

#include "platform/ui/Application.h"
#include "platform/ui/Frame.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

using namespace olv;
using Clock = std::chrono::steady_clock;

// Compares two file commands with chmod on a shared tree, and times a log viewer on its own. The
// tree is created on disk, scanned into workspace objects once, and then switched between read
// only and writable by the four permission benchmarks. Each of them first puts the tree into the
// opposite state outside the measured time, so the timed step has files to change. The log
// benchmark builds a new log, viewer and frame for each pass.
constexpr int kFolders = 100, kFilesPerFolder = 100, kLogItems = 100000;

// 100 folders of 100 small files, and the workspace tree of them.
struct Tree {
    Tree()
    {
        for (int d = 0; d < kFolders; ++d) {
            const auto folder = scratch.path() / ("folder " + std::to_string(d));
            std::filesystem::create_directories(folder);
            for (int f = 0; f < kFilesPerFolder; ++f)
                std::ofstream(folder / ("file " + std::to_string(f) + ".txt")) << "x\n";
        }
        actions = make<app::ObjectActions>();
        workspace::registerFileSetObjectUI(actions.get());
        actions->setContextFlag(1);
        root = make<workspace::RootFileSet>(String(scratch.path().string()), make<workspace::FileSetType>());
        // The scan has to follow the writing of the files, since the commands work on the tree
        // held by root.
        root->scanDisk(true, true);
    }
    // Returns the wall seconds spent inside doCommand; making the context is left out.
    double command(int id)
    {
        app::ActionContext context(root.get(), actions.get());
        const auto start = Clock::now();
        actions->doCommand(context, id);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    double chmod(const char* mode) { return bench::runToolMeasured({"chmod", "-R", mode, path()}).seconds; }
    std::string path() const { return scratch.path().string(); }

    // Declared first, so it is destroyed last: the folder on disk outlives the objects that refer
    // to it.
    bench::ScratchDir scratch;
    Ref<app::ObjectActions> actions;
    Ref<workspace::RootFileSet> root;
};

Tree& tree()
{
    // Built by the first call, whichever benchmark makes it. In all four that call belongs to the
    // untimed preparation, so creating 10,000 files does not enter a result.
    static Tree t;
    return t;
}

void MakeFilesReadOnlyRecursive(benchmark::State& state)
{
    for (auto _ : state) {
        // Without this, the second pass would find the files already read only and time a command
        // with nothing to change.
        bench::runToolOrThrow({"chmod", "-R", "u+w", tree().path()});
        state.SetIterationTime(tree().command(workspace::kCmdMakeReadOnly));
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
}

void ChmodReadOnlyRecursive(benchmark::State& state)
{
    for (auto _ : state) {
        bench::runToolOrThrow({"chmod", "-R", "u+w", tree().path()});
        state.SetIterationTime(tree().chmod("a-w"));
    }
    // The recursive a-w takes the write bit from the folders too, and an ordinary user cannot
    // delete entries from such a folder. Giving it back leaves the tree writable for the next
    // benchmark and for the removal of the scratch folder.
    bench::runToolOrThrow({"chmod", "-R", "u+w", tree().path()});
}

void MakeFilesWritableRecursive(benchmark::State& state)
{
    for (auto _ : state) {
        // Untimed preparation, as its returned seconds are dropped.
        tree().command(workspace::kCmdMakeReadOnly);
        state.SetIterationTime(tree().command(workspace::kCmdMakeWritable));
    }
}

void ChmodWritableRecursive(benchmark::State& state)
{
    for (auto _ : state) {
        // The same preparation as for our own command, so both start from files in the same state.
        tree().command(workspace::kCmdMakeReadOnly);
        state.SetIterationTime(tree().chmod("u+w"));
    }
}

// From the first item added to the last row painted in view.
void LogViewerFollowTail(benchmark::State& state)
{
    auto actions = make<app::ObjectActions>();
    app::registerLogViewer(actions.get());
    for (auto _ : state) {
        auto log = make<app::ProjectLog>();
        auto viewer = ref_cast<app::LogViewer>(globalRuntime().createObject("LogViewer"));
        viewer->setObjectActions(actions.get());
        viewer->setLog(log.get(), nullptr);
        auto frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JBorderLayout>().get());
        frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 600, 400});
        frame->show();
        // Handles the events of showing the empty frame before the clock starts.
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        for (int i = 0; i < kLogItems; ++i)
            log->addText("line " + String::valueOf(i));
        // Lets events queued while adding run inside the measured time, the painting among them.
        QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ui::ITree* shown = viewer->getTree();
        // Rows count from 0, so the last of 100,000 is 99,999. If the view did not follow the
        // tail, the time would be for another screen, and the run is marked as an error.
        if (!viewer->getTreeControl()->isItemVisible(shown->getChild(nullptr, kLogItems - 1)))
            state.SkipWithError("the last row is not in view");
        // Closed and its events handled after the time is taken, so that the next pass does not
        // start with this frame still open.
        frame->close();
        QCoreApplication::processEvents();
    }
    state.counters["items"] = kLogItems;
}

} // namespace

// With manual time the results come from SetIterationTime, which keeps the preparation steps of
// each pass out of them.
BENCHMARK(MakeFilesReadOnlyRecursive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(ChmodReadOnlyRecursive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(MakeFilesWritableRecursive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(ChmodWritableRecursive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(LogViewerFollowTail)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { app::registerObjectTreeViewer(nullptr); });
}
