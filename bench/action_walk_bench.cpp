// A trivial action over a tree of 100,000 files (100 folders of 1,000), held in memory and on
// disk: through the action registry, which times every file in the log, and as an options run
// with and without its timed log items. Reports files per second.
#include "app/actions/ui/ActionOptions.h"

#include "workspace/FileSetType.h"
#include "workspace/MemFileSet.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "bench/BenchTool.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Values.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using namespace olv;
using namespace olv::app;

// Builds each tree once per process, on first use, and walks it in two ways: through a registry
// that is asked for the action named touch with a recursing context, or by running an options
// object on the root. Each pass makes a new log, writer and context, so no pass starts with
// another's log items. A walk before each measured loop keeps the first reading of the folders out
// of the timing. The rates take kFiles files per pass for granted; the options run also checks
// that number by counting.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kFiles = kFolders * kFilesPerFolder;

class TouchAction : public Extends<TouchAction, CodeObject, IObjectAction> {
public:
    static constexpr const char* s_className = "TouchAction";
    String getName() override { return "touch"; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    bool isCacheable(ActionContext&) override { return false; }
    int canHandle(ActionContext&) override { return 1; }
    Ref<Object> perform(ActionContext&) override { return m_result; }

private:
    // Made once with the action and returned for every object, so the walk isn't charged with an
    // allocation per file.
    Ref<Object> m_result = make<Integer>(1);
};

class TouchOptions : public Extends<TouchOptions, ActionOptions> {
public:
    static constexpr const char* s_className = "TouchOptions";
    String getName() override { return "touch"; }
    bool showOptionsDialog() override { return true; }
    // Must be reached for files only: if the 100 folders were counted too, a pass would give
    // 100,100 and the check in OptionsWalk would fail.
    int processObject(ActionContext&) override
    {
        ++touched;
        return 1;
    }
    // A plain long with no lock, so the count holds only while processObject runs on one thread at
    // a time.
    long touched = 0;
};

String fileName(int i)
{
    return "F" + String::valueOf(i) + ".txt";
}

Ref<workspace::FileSet> memoryTree()
{
    // The initializer runs once; later calls, from either benchmark, get the same tree. The
    // classes are registered before the first file set is made.
    static Ref<workspace::FileSet> root = [] {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        auto tree = make<workspace::RootMemFileSet>("memory", nullptr);
        for (int f = 0; f < kFolders; ++f) {
            auto folder = make<workspace::MemFileSet>("D" + String::valueOf(f));
            tree->addFileSet(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                folder->addDataFile(make<workspace::MemDataFile>(fileName(i)));
        }
        return Ref<workspace::FileSet>(tree);
    }();
    return root;
}

Ref<workspace::FileSet> diskTree()
{
    // Declared before the tree, because statics are destroyed in reverse order: the tree goes
    // first, then the folder it stands on. Having static storage, it needs no capture in the
    // lambda.
    static bench::ScratchDir dir;
    static Ref<workspace::FileSet> root = [] {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        for (int f = 0; f < kFolders; ++f) {
            const auto folder = dir.path() / std::string("D").append(std::to_string(f));
            std::filesystem::create_directories(folder);
            // The temporary stream creates an empty file and closes it at the end of the
            // statement, so 100,000 handles never pile up.
            for (int i = 0; i < kFilesPerFolder; ++i)
                std::ofstream(folder / fileName(i).str());
        }
        // Given only the path and a folder type, unlike the memory tree, which is handed every
        // file; the files therefore have to be on disk by now.
        auto tree =
            make<workspace::RootFileSet>(String(dir.path().string()), make<workspace::DirFileSetType>());
        return Ref<workspace::FileSet>(tree);
    }();
    return root;
}

Ref<workspace::FileSet> treeOf(int onDisk)
{
    return onDisk ? diskTree() : memoryTree();
}

void RegistryWalkTimed(benchmark::State& state)
{
    Ref<workspace::FileSet> tree = treeOf(static_cast<int>(state.range(0)));
    auto registry = make<ActionRegistryImpl>(String("/nonexistent-cache"));
    auto action = make<TouchAction>();
    registry->registerAction(action.get());
    auto walk = [&] {
        auto log = make<ProjectLog>();
        LogWriter writer(log.get());
        ActionContext context(tree.get(), nullptr);
        context.logWriter = &writer;
        context.recurse = 1;
        benchmark::DoNotOptimize(registry->performAction("touch", context));
    };
    walk(); // reads the folders once
    for (auto _ : state)
        walk();
    // The rate divides by CPU time, since UseRealTime isn't asked for: 5 iterations in 2 s give
    // 500,000 / 2 = 250,000 files/s.
    state.counters["files/s"] =
        benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void OptionsWalk(benchmark::State& state)
{
    Ref<workspace::FileSet> tree = treeOf(static_cast<int>(state.range(0)));
    const bool timed = state.range(1) != 0;
    auto options = make<TouchOptions>();
    // Set before the first walk, so the untimed pass and the measured ones run in the same mode.
    if (timed)
        options->flags |= ActionOptions::TIMED;
    auto walk = [&] {
        auto log = make<ProjectLog>();
        LogWriter writer(log.get());
        ActionContext context(tree.get(), nullptr);
        context.logWriter = &writer;
        options->run(context);
    };
    walk();
    // The walk above has already counted 100,000 files. Without this reset, 3 iterations would end
    // at 400,000 against the 300,000 expected below.
    options->touched = 0;
    for (auto _ : state)
        walk();
    if (options->touched != long(kFiles) * long(state.iterations()))
        state.SkipWithError("not every file was touched");
    state.counters["files/s"] =
        benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Arguments: on disk (0 memory, 1 disk); for the options run also timed (0, 1).
BENCHMARK(RegistryWalkTimed)->ArgName("disk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Four runs, one for each pair: range(0) picks the tree and range(1) the timed flag.
BENCHMARK(OptionsWalk)
    ->ArgNames({"disk", "timed"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
