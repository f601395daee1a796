// The compound-file engine writing and reading back a 200 MB file of 10,000 streams (100
// storages of 100 streams, a tenth of them small enough for the mini stream), and reading
// the same tree written by `gsf createole`, beside `gsf createole` and `gsf cat` of the same
// streams. Every row is a whole process, with its CPU time and peak memory. The structure
// view's first level and the document browser with every storage opened stand beside
// `gsf list` of the gsf-written file.
#include "archives/ObjectStg.h"
#include "archives/StgFileSet.h"
#include "archives/ViewerStg.h"
#include "archives/ui/StgDocViewer.h"
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileStreams.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/UiClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using namespace olv;
using namespace olv::archives;

constexpr int kStorages = 100;
constexpr int kStreamsPerStorage = 100;

// "d17", "s3": built by appending, which GCC 12 does not mistake for an overlapping copy.
std::string named(char prefix, int n)
{
    std::string name(1, prefix);
    name += std::to_string(n);
    return name;
}

struct Fixture {
    olv::bench::ScratchDir dir;
    std::vector<std::uint8_t> pool; // streams are slices of it
    struct Entry {
        std::string storage, name;
        std::size_t offset, size;
    };
    std::vector<Entry> entries;
    std::size_t totalBytes = 0;
    std::string ours, theirs;

    Fixture()
    {
        std::mt19937 rng(3);
        pool.resize(1 << 20);
        for (auto& b : pool)
            b = static_cast<std::uint8_t>(rng());
        for (int s = 0; s < kStorages; ++s)
            for (int i = 0; i < kStreamsPerStorage; ++i) {
                const std::size_t size = (i % 10 == 0) ? 200 + rng() % 3800 : 16000 + rng() % 14000;
                entries.push_back({named('d', s), named('s', i), rng() % (pool.size() - size), size});
                totalBytes += size;
            }
        // The same tree as folders and files, for gsf.
        const auto src = dir.path() / "src";
        for (const Entry& e : entries) {
            std::filesystem::create_directories(src / e.storage);
            writeFileAtomically((src / e.storage / e.name).string(),
                                std::span(pool).subspan(e.offset, e.size));
        }
        ours = (dir.path() / "ours.stg").string();
        theirs = (dir.path() / "gsf.ole").string();
        std::vector<std::string> argv{"gsf", "createole", theirs};
        for (int s = 0; s < kStorages; ++s)
            argv.push_back(named('d', s));
        olv::bench::runToolOrThrow(argv, "/dev/null", src.string());
        writeOurs();
    }

    void writeOurs() const
    {
        Ref<ObjectStg> stg = createStgFile(ours);
        if (!stg)
            throw std::runtime_error(std::string("cannot create ").append(ours));
        stg->setWritable(true);
        auto* root = stg->getAs<RootStgFileSet>(0);
        Ref<workspace::FileSet> folder;
        for (const Entry& e : entries) {
            if (!folder || folder->getDirName() != String(e.storage))
                folder = root->getOrCreateFileSet(e.storage);
            Ref<OutputStream> out = folder->getOrCreateDataFile(e.name)->openOutputStream();
            out->write(pool.data() + e.offset, static_cast<int>(e.size));
            out->close();
        }
        // Released here: the memory file is written back to disk.
    }

    // Reads every stream of the file through the file set, the file opened for reading as the
    // program opens it; answers the bytes read.
    std::size_t readBack(const std::string& path) const
    {
        auto file = make<FileInputStream>(String(path));
        Ref<ObjectStg> stg = openStgByteArray(nullptr, static_cast<IByteArray*>(file.get()));
        auto* root = stg->getAs<RootStgFileSet>(0);
        std::vector<std::uint8_t> buffer(64 << 10);
        std::size_t total = 0;
        for (const Entry& e : entries) {
            workspace::DataFile* data = root->findFileSet(e.storage)->findDataFile(e.name);
            Ref<InputStream> in = data->openInputStream();
            for (int n; (n = in->read(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
                total += static_cast<std::size_t>(n);
        }
        return total;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().totalBytes));
    state.counters["MB"] = static_cast<double>(fixture().totalBytes) / 1e6;
}

// Each side runs as a whole process (ours in a forked copy of this one), timed by the wall
// clock, with its CPU time and peak memory beside it: the machine may be shared.
template <class Run>
void measured(benchmark::State& state, Run run)
{
    fixture(); // built once, outside the timed loops
    double cpu = 0, peak = 0;
    for (auto _ : state) {
        const olv::bench::ProcessCost cost = run();
        if (cost.status != 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(cost.seconds);
        cpu += cost.cpuSeconds;
        peak = std::max(peak, cost.peakMiB);
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["peak_MiB"] = peak;
    report(state);
}

// A forked copy of this process that does nothing: the floor under the peak memory of the rows
// that run in one.
void ForkedBaseline(benchmark::State& state)
{
    measured(state, [] { return olv::bench::runInChildMeasured([] {}); });
}

void StgWrite10kStreams(benchmark::State& state)
{
    measured(state, [] { return olv::bench::runInChildMeasured([] { fixture().writeOurs(); }); });
}

// `gsf createole` of the same tree.
void GsfCreateOle(benchmark::State& state)
{
    measured(state, [] {
        const Fixture& f = fixture();
        std::vector<std::string> argv{"gsf", "createole", (f.dir.path() / "gsf-again.ole").string()};
        for (int s = 0; s < kStorages; ++s)
            argv.push_back(named('d', s));
        return olv::bench::runToolMeasured(argv, "/dev/null", (f.dir.path() / "src").string());
    });
}

void readBackMeasured(benchmark::State& state, const std::string& path)
{
    measured(state, [&] {
        return olv::bench::runInChildMeasured([&] {
            if (fixture().readBack(path) != fixture().totalBytes)
                throw std::runtime_error("bytes read differ");
        });
    });
}

void StgReadBackOwnFile(benchmark::State& state)
{
    readBackMeasured(state, fixture().ours);
}

void StgReadGsfFile(benchmark::State& state)
{
    readBackMeasured(state, fixture().theirs);
}

// `gsf cat` of every stream in one run, its output sent to /dev/null once its length is checked.
void GsfCat(benchmark::State& state, const std::string& path)
{
    const Fixture& f = fixture();
    std::vector<std::string> argv{"gsf", "cat", path};
    for (const Fixture::Entry& e : f.entries)
        argv.push_back(std::string(e.storage).append("/").append(e.name));
    const std::string out = (f.dir.path() / "cat.out").string();
    olv::bench::runToolOrThrow(argv, out, f.dir.path().string());
    if (std::filesystem::file_size(out) != f.totalBytes) {
        state.SkipWithError("gsf cat gave another byte count");
        return;
    }
    std::filesystem::remove(out);
    measured(state, [&] { return olv::bench::runToolMeasured(argv, "/dev/null", f.dir.path().string()); });
}

void GsfCatGsfFile(benchmark::State& state)
{
    GsfCat(state, fixture().theirs);
}

void GsfCatOwnFile(benchmark::State& state)
{
    GsfCat(state, fixture().ours);
}

// The structure view of the gsf-written file: its pages, none of them opened.
void StgStructureFirstLevel(benchmark::State& state)
{
    measured(state, [] {
        return olv::bench::runInChildMeasured([] {
            auto file = make<FileInputStream>(String(fixture().theirs));
            ViewerStg viewer;
            viewer.setSource(static_cast<IByteArray*>(file.get()));
            Ref<ObjectStg> stg = ref_cast<ObjectStg>(viewer.parse(String(fixture().theirs)));
            if (!stg || stg->size() < 5)
                throw std::runtime_error("no structure view");
        });
    });
}

// The browser over the gsf-written file with the root and every storage opened: the
// 10,000 streams with their sizes, as `gsf list` lists them.
void StgBrowserAllStorages(benchmark::State& state)
{
    measured(state, [] {
        return olv::bench::runInChildMeasured([] {
            registerRuntimeClasses();
            ui::registerUiClasses();
            auto tree = make<StgDocTree>();
            if (!tree->openFile(String(fixture().theirs)))
                throw std::runtime_error("the browser cannot open the file");
            ui::ITree* items = tree->getTree();
            ui::TreeItem root = items->getChild(nullptr, 0);
            tree->openPath(root);
            int streams = 0;
            for (int i = 0; i < items->getChildCount(root); ++i) {
                tree->openPath(items->getChild(root, i));
                streams += items->getChildCount(items->getChild(root, i));
            }
            if (streams != kStorages * kStreamsPerStorage)
                throw std::runtime_error("the browser shows another stream count");
        });
    });
}

void GsfList(benchmark::State& state)
{
    measured(state, [] { return olv::bench::runToolMeasured({"gsf", "list", fixture().theirs}); });
}

} // namespace

BENCHMARK(ForkedBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(StgWrite10kStreams)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(GsfCreateOle)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(StgReadBackOwnFile)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(StgReadGsfFile)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(GsfCatGsfFile)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(GsfCatOwnFile)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(StgStructureFirstLevel)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(StgBrowserAllStorages)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(GsfList)->Unit(benchmark::kMillisecond)->UseManualTime();

// Five repetitions of each unless the command line asks for another count.
int main(int argc, char** argv)
{
    return olv::bench::runWithRatios(
        argc, argv, {{"StgStructureFirstLevel", "GsfList"}, {"StgBrowserAllStorages", "GsfList"}}, 5);
}
