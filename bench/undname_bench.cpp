// The decorated names clang gives the undecorator's peer source, repeated to about a million,
// undecorated by undname_tool and by llvm-undname (packages clang, llvm): both whole processes
// reading the same file, compared by CPU time in the same run.
#include "bench/BenchTool.h"
#include "native/tests/NameUndecoratorPeerSource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

// Writes a list of decorated names to a scratch file, hands that file to two command-line tools
// and compares the CPU seconds each one uses. The first benchmark to ask for the file builds it
// before its own timed loop starts, and later callers reuse it. Each benchmark leaves its CPU
// seconds in a shared variable, from which main prints the ratio.
constexpr int kNames = 1000000;

struct NameFile {
    olv::bench::ScratchDir dir;
    std::string path;
    int count = 0;
};

const NameFile& nameFile()
{
    static NameFile f;
    static const bool made = [] {
        const std::string source = (f.dir.path() / "names.cpp").string();
        std::ofstream(source) << olv::native::testing::peerSource();
        // Both targets feed one set, so a name that comes out alike for each is kept once.
        std::set<std::string> names;
        for (const char* target : {"i686-pc-windows-msvc", "x86_64-pc-windows-msvc"}) {
            const std::string assembly = (f.dir.path() / (std::string(target) + ".s")).string();
            olv::bench::runToolOrThrow(
                {"clang", std::string("--target=") + target, "-S", "-o", assembly, source});
            std::ifstream in(assembly);
            olv::native::testing::addAssemblyNames(
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), names);
        }
        f.path = (f.dir.path() / "names.txt").string();
        std::ofstream out(f.path);
        // The count is tested only between whole passes over the set, so it can end above kNames:
        // 300 names would take 3,334 passes and give 1,000,200 lines.
        while (f.count < kNames)
            for (const std::string& name : names) {
                out << name << '\n';
                ++f.count;
            }
        return true;
    }();
    (void)made;
    return f;
}

// Zero means that no cost was recorded, as when a filter leaves a benchmark out; main then prints
// no ratio.
double g_ours = 0, g_peer = 0;

void measure(benchmark::State& state, const std::vector<std::string>& argv, double& cpu)
{
    const NameFile& file = nameFile();
    for (auto _ : state) {
        const auto cost = olv::bench::runToolMeasured(argv);
        if (cost.status != 0)
            state.SkipWithError("the tool failed");
        cpu = cost.cpuSeconds;
        state.SetIterationTime(cost.cpuSeconds);
    }
    // Already divided by CPU seconds, so the counter carries no rate flag.
    state.counters["names/s"] = benchmark::Counter(double(file.count) / cpu);
}

void UndecorateOurs(benchmark::State& state)
{
    measure(state, {OLV_UNDNAME_TOOL, nameFile().path}, g_ours);
}

void UndecorateLlvmUndname(benchmark::State& state)
{
    // The @ makes LLVM's command-line parsing take the arguments from the file.
    measure(state, {"llvm-undname", "@" + nameFile().path}, g_peer);
}

} // namespace

BENCHMARK(UndecorateOurs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(UndecorateLlvmUndname)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_ours > 0 && g_peer > 0)
        std::printf("llvm-undname takes %.2f times the CPU time of undname_tool\n", g_peer / g_ours);
    benchmark::Shutdown();
    return 0;
}
