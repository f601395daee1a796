// A 100 MB tree of text and binary files, packed at the start by `tar` and `gzip -6`: our
// decompression of the .tar.gz beside `gzip -dc`, and our walk of the .tar reading every
// entry beside `tar -xOf` and `tar -xf` into a scratch folder, on the same files in the same
// run. Every run reads its archive from the file system, as the tools do.
#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"
#include "archives/GzipDecompress.h"
#include "archives/ObjectTar.h"
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"

#include "binformats/BinformatsClasses.h"
#include "workspace/FileSetType.h"
#include "workspace/MemFileSet.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace olv;
using namespace olv::archives;
namespace fs = std::filesystem;

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 20;
constexpr std::size_t kFileSize = 250'000; // 400 files: 100 MB

struct Fixture {
    olv::bench::ScratchDir dir;
    fs::path tar, gz, scratch;
    std::size_t treeBytes = 0;

    Fixture()
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        binformats::registerBinformatsClasses();
        registerArchivesClasses();
        setArchiveLogSink([](const String&) {});
        static const char* const words[] = {"archive ", "member ", "block ", "header ", "the ",
                                            "of ",      "\n",      "entry ", "0x1f8b ", "ustar "};
        std::mt19937 rng(11);
        const fs::path tree = dir.path() / "tree";
        for (int f = 0; f < kFolders; ++f)
            for (int i = 0; i < kFilesPerFolder; ++i) {
                std::string bytes;
                bytes.reserve(kFileSize);
                // Three text files for every two binary ones.
                if (i % 5 < 3) {
                    while (bytes.size() < kFileSize)
                        bytes += words[rng() % 10];
                } else {
                    while (bytes.size() < kFileSize)
                        bytes += static_cast<char>(rng() % 7 == 0 ? rng() : rng() % 16);
                }
                bytes.resize(kFileSize);
                const fs::path file = tree / ("folder" + std::to_string(f)) / ("file" + std::to_string(i));
                fs::create_directories(file.parent_path());
                writeFileAtomically(file.string(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
                treeBytes += bytes.size();
            }
        tar = dir.path() / "tree.tar";
        gz = dir.path() / "tree.tar.gz";
        scratch = dir.path() / "scratch";
        olv::bench::runToolOrThrow({"tar", "-cf", tar.string(), "-C", tree.string(), "."});
        olv::bench::runToolOrThrow({"gzip", "-6", "-c", tar.string()}, gz.string());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The archive as a workspace file of a disk folder, the way the program reaches it; the
// folder lives as long as the file is used.
struct DiskFile {
    Ref<workspace::RootFileSet> root;
    Ref<workspace::DataFile> file;
    explicit DiskFile(const fs::path& path)
        : root(make<workspace::RootFileSet>(String(path.parent_path().string()),
                                            make<workspace::DirFileSetType>()))
    {
        root->loadChildren();
        file = root->findDataFile(String(path.filename().string()));
    }
};

// Every file's bytes, as a reader of the file takes them: where they lie when its stream
// answers IByteArray (as the archive's members do: no copy is made of them), else read.
std::size_t readFiles(workspace::FileSet* set, std::vector<std::uint8_t>& buffer)
{
    std::size_t total = 0;
    for (int i = 0; i < set->getFileCount(); ++i) {
        Ref<InputStream> in = set->getFile(i)->openInputStream();
        if (Ref<IByteArray> bytes = queryInterface<IByteArray>(in)) {
            benchmark::DoNotOptimize(bytes->getData());
            total += static_cast<std::size_t>(bytes->getSize());
            continue;
        }
        for (int n; (n = in->read(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
            total += static_cast<std::size_t>(n);
    }
    for (int i = 0; i < set->getFileSetCount(); ++i)
        total += readFiles(set->getFileSet(i), buffer);
    return total;
}

void report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().treeBytes));
}

void OursDecompressTarGz(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto expected = fs::file_size(f.tar);
    for (auto _ : state) {
        const DiskFile gz(f.gz);
        Ref<workspace::MemDataFile> out = decompressGzipFile(gz.file.get());
        if (!out || out->getDataSize() != expected)
            state.SkipWithError("decompressed size differs");
    }
    report(state);
}

// A peer's run; its CPU time is what the ratios compare.
void runPeer(benchmark::State& state, const std::vector<std::string>& argv)
{
    const bench::ProcessCost cost = bench::runToolMeasured(argv);
    if (cost.status != 0)
        state.SkipWithError((argv[0] + " failed").c_str());
    state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
}

void GzipDc(benchmark::State& state)
{
    for (auto _ : state)
        runPeer(state, {"gzip", "-dc", fixture().gz.string()});
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
    report(state);
}

void OursWalkTar(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<std::uint8_t> buffer(64 << 10);
    for (auto _ : state) {
        const DiskFile archive(f.tar);
        Ref<InputStream> in = archive.file->openInputStream();
        ParserTar parser;
        parser.setSource(queryInterface<IByteArray>(in).get());
        Ref<ObjectTar> tar = ref_cast<ObjectTar>(parser.parse(archive.file->getPath()));
        if (readFiles(tar->getRootFileSet(), buffer) != f.treeBytes)
            state.SkipWithError("bytes read differ");
    }
    report(state);
}

void TarXO(benchmark::State& state)
{
    for (auto _ : state)
        runPeer(state, {"tar", "-xOf", fixture().tar.string()});
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
    report(state);
}

void TarXf(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(f.scratch);
        fs::create_directories(f.scratch);
        state.ResumeTiming();
        runPeer(state, {"tar", "-xf", f.tar.string(), "-C", f.scratch.string()});
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
    fs::remove_all(f.scratch);
    report(state);
}

} // namespace

BENCHMARK(OursDecompressTarGz)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(GzipDc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(OursWalkTar)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(TarXO)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(TarXf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv)
{
    return bench::runWithRatios(
        argc, argv, {{"OursDecompressTarGz", "GzipDc"}, {"OursWalkTar", "TarXO"}, {"OursWalkTar", "TarXf"}});
}
