// Saving and loading a workspace tree of 100,000 files in 1,000 folders.
#include "workspace/FileSet.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

namespace {

using namespace olv;
using namespace olv::workspace;

Ref<FileSet> makeTree()
{
    auto root = make<FileSet>("/work");
    for (int d = 0; d < 1000; ++d) {
        auto dir = make<FileSet>("dir" + String::valueOf(d));
        root->addFileSet(dir);
        for (int f = 0; f < 100; ++f)
            dir->addDataFile(make<DataFile>("file" + String::valueOf(f) + ".java"));
    }
    return root;
}

std::vector<std::uint8_t> save(Object* root)
{
    Archive ar("workspace");
    ar.writeObject(root);
    return ar.takeBytes();
}

void SaveWorkspace100kFiles(benchmark::State& state)
{
    registerRuntimeClasses();
    registerWorkspaceClasses();
    auto root = makeTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(save(root.get()));
    state.counters["files/s"] =
        benchmark::Counter(100000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void LoadWorkspace100kFiles(benchmark::State& state)
{
    registerRuntimeClasses();
    registerWorkspaceClasses();
    const auto bytes = save(makeTree().get());
    for (auto _ : state) {
        Archive in("workspace", bytes);
        benchmark::DoNotOptimize(in.readObject("FileSet"));
    }
    state.counters["files/s"] =
        benchmark::Counter(100000.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes.size());
}

void BuildFolderOf50kFiles(benchmark::State& state)
{
    for (auto _ : state) {
        auto dir = make<FileSet>("big");
        for (int f = 0; f < 50000; ++f)
            dir->addDataFile(make<DataFile>("f" + String::valueOf((f * 7919) % 50000)));
        benchmark::DoNotOptimize(dir);
    }
}

} // namespace

BENCHMARK(SaveWorkspace100kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadWorkspace100kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildFolderOf50kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
