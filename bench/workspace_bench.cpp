// Saving and loading a workspace tree of 100,000 files in 1,000 folders, and expanding a
// folder of 50,000 files from the disk beside `ls -f` and `find`.
#include "workspace/FileSet.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "bench/BenchRatios.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace olv;
using namespace olv::workspace;

Ref<FileSet> makeTree()
{
    auto root = make<FileSet>("/srv/project");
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

// Files made in an order that is not the tree's (a step of 7,919 through 50,000 names) and
// added in one step, sorted once.
void BuildFolderOf50kFiles(benchmark::State& state)
{
    for (auto _ : state) {
        auto dir = make<FileSet>("big");
        std::vector<Ref<DataFile>> files;
        files.reserve(50000);
        for (int f = 0; f < 50000; ++f)
            files.push_back(make<DataFile>("f" + String::valueOf((f * 7919) % 50000)));
        if (dir->addDataFiles(files) != 50000)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(dir);
    }
}

// The same files added one at a time: each insertion shifts the children after it.
void BuildFolderOf50kFilesOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        auto dir = make<FileSet>("big");
        for (int f = 0; f < 50000; ++f)
            dir->addDataFile(make<DataFile>("f" + String::valueOf((f * 7919) % 50000)));
        benchmark::DoNotOptimize(dir);
    }
}

// A folder of 50,000 empty files, made once for the expansion benchmarks.
const testing::TempDir& bigFolder()
{
    static const testing::TempDir dir;
    static const bool made = [] {
        for (int f = 0; f < 50000; ++f) {
            const String path = dir.path("file" + String::valueOf(f) + ".txt");
            ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
        }
        return true;
    }();
    (void)made;
    return dir;
}

void ExpandFolderOf50kFiles(benchmark::State& state)
{
    registerRuntimeClasses();
    registerWorkspaceClasses();
    const auto& dir = bigFolder();
    for (auto _ : state) {
        auto root = make<RootFileSet>(dir.path(), make<DirFileSetType>());
        root->loadChildren();
        if (root->getFileCount() != 50000)
            state.SkipWithError("wrong count");
    }
    state.counters["entries/s"] =
        benchmark::Counter(50000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// The expansion, then every file's modification time asked for, as a view showing them all
// would: the times the listing no longer reads.
void ExpandFolderOf50kFilesAndReadTimes(benchmark::State& state)
{
    registerRuntimeClasses();
    registerWorkspaceClasses();
    const auto& dir = bigFolder();
    for (auto _ : state) {
        auto root = make<RootFileSet>(dir.path(), make<DirFileSetType>());
        root->loadChildren();
        for (int i = 0; i < root->getFileCount(); ++i)
            benchmark::DoNotOptimize(root->getFile(i)->getLastModified());
    }
    state.counters["entries/s"] =
        benchmark::Counter(50000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// The same folder listed by `ls -f` (no sorting), process start included.
void LsOfFolderOf50kFiles(benchmark::State& state)
{
    const auto& dir = bigFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(testing::runPeerRaw({"ls", "-f", dir.path().str()}));
    state.counters["entries/s"] =
        benchmark::Counter(50000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// The same folder listed with each file's size and time by `find`, which stats every entry.
void FindOfFolderOf50kFiles(benchmark::State& state)
{
    const auto& dir = bigFolder();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            testing::runPeerRaw({"find", dir.path().str(), "-mindepth", "1", "-printf", "%s %T@\\n"}));
    state.counters["entries/s"] =
        benchmark::Counter(50000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(ExpandFolderOf50kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandFolderOf50kFilesAndReadTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(LsOfFolderOf50kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(FindOfFolderOf50kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveWorkspace100kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadWorkspace100kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildFolderOf50kFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildFolderOf50kFilesOneByOne)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Building a folder in random order should cost at most twice its expansion from disk.
    return olv::bench::runWithRatios(argc, argv,
                                     {{"BuildFolderOf50kFiles", "ExpandFolderOf50kFiles"},
                                      {"BuildFolderOf50kFilesOneByOne", "ExpandFolderOf50kFiles"}});
}
