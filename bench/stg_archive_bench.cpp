// Rebuilding every revision of a 2,000-revision archive from its compound-file form and from
// its RCS text form, beside GNU co -p -ko -r<rev> (package rcs) for each revision of the RCS
// form, in the same run. CPU time is compared: this process's for the rebuilds, the children's
// for co.
#include "bench/BenchTool.h"
#include "bench/RcsBenchArchive.h"

#include "rcs/ArchiveConversion.h"
#include "rcs/RcsClasses.h"
#include "rcs/RcsExpand.h"
#include "rcs/RevisionStorage.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fstream>

namespace {

using namespace olv;

constexpr int kRevisions = 2000;

// This process's CPU seconds so far.
double cpuNow()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The archive in both forms in a scratch folder, made once.
struct Archives {
    bench::ScratchDir dir;
    Ref<workspace::RootFileSet> root;
    Ref<workspace::DataFile> rcsFile, stgFile;

    Archives()
    {
        rcs::registerRcsClasses();
        std::ofstream((dir.path() / "bench.c,v").string(), std::ios::binary)
            << bench::makeRcsArchive(kRevisions);
        root = make<workspace::RootFileSet>(String(dir.path().string()), make<workspace::DirFileSetType>());
        rcsFile = make<workspace::DataFile>("bench.c,v");
        stgFile = make<workspace::DataFile>("bench.stg");
        root->addDataFile(rcsFile);
        root->addDataFile(stgFile);
        rcs::convertArchive(rcsFile.get(), stgFile->getPath(), rcs::ArchiveFormat::CompoundFile);
    }
};

Archives& archives()
{
    static Archives a;
    return a;
}

double g_stgCpu = 0, g_rcsCpu = 0, g_coCpu = 0;

// Opens the archive, reads it and rebuilds every revision; answers the CPU seconds.
double rebuildAll(workspace::DataFile* file, std::size_t& bytes)
{
    const double start = cpuNow();
    const Ref<rcs::RevisionStorage> storage = rcs::openArchiveFile(file->getPath(), file, rcs::kReadArchive);
    auto archive = make<rcs::DeltaArchive>();
    storage->readArchive(archive.get());
    const Ref<rcs::RevisionText> rt = storage->getRevisionText();
    rcs::RcsExpand expander;
    for (int r = 1; r <= kRevisions; ++r) {
        const rcs::DotNo number(String("1." + std::to_string(r)));
        auto chain = make<LinkedListObject>();
        rcs::Delta* delta = archive->getTree()->getRevisionList(&number, chain.get());
        auto out = newByteArrayStream();
        expander.buildRevision(rt.get(), chain.get(), delta, out.get(), false);
        bytes += out->bytes().size();
    }
    return cpuNow() - start;
}

void RebuildFromCompoundFile(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state)
        g_stgCpu = rebuildAll(archives().stgFile.get(), bytes);
    benchmark::DoNotOptimize(bytes);
    state.counters["cpu_s"] = g_stgCpu;
}

void RebuildFromRcsText(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state)
        g_rcsCpu = rebuildAll(archives().rcsFile.get(), bytes);
    benchmark::DoNotOptimize(bytes);
    state.counters["cpu_s"] = g_rcsCpu;
}

void CoEveryRevision(benchmark::State& state)
{
    const std::string path = archives().rcsFile->getPath().str();
    for (auto _ : state) {
        double cpu = 0;
        for (int r = 1; r <= kRevisions; ++r) {
            const bench::ProcessCost cost =
                bench::runToolMeasured({"co", "-q", "-p", "-ko", "-r1." + std::to_string(r), path});
            if (cost.status != 0)
                throw std::runtime_error("co failed for revision 1." + std::to_string(r));
            cpu += cost.cpuSeconds;
        }
        g_coCpu = cpu;
    }
    state.counters["cpu_s"] = g_coCpu;
}

} // namespace

BENCHMARK(RebuildFromCompoundFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RebuildFromRcsText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CoEveryRevision)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_stgCpu > 0 && g_rcsCpu > 0 && g_coCpu > 0) {
        std::printf("CPU seconds: compound file %.3f, RCS text %.3f, co %.3f\n", g_stgCpu, g_rcsCpu, g_coCpu);
        std::printf("RCS text / compound file: %.2f; co / compound file: %.2f\n", g_rcsCpu / g_stgCpu,
                    g_coCpu / g_stgCpu);
    }
    benchmark::Shutdown();
    return 0;
}
