// Reads 100,000 lines of real gcc output (a generated C file of 25,000 functions, each with a
// variable it never uses) into the project log with the GNU rules, beside awk -F: counting the
// errors and warnings of the same lines; both in CPU time. Needs gcc and awk.
#include "BenchRatios.h"
#include "BenchTool.h"

#include "build/BuildClasses.h"
#include "build/CppOutput.h"

#include "platform/runtime/Process.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using namespace olv;
using namespace olv::build;

constexpr int kFunctions = 25000;

struct Fixture {
    bench::ScratchDir dir;
    std::string output;
    std::string path;
    Fixture()
    {
        registerRuntimeClasses();
        registerBuildClasses();
        const auto source = dir.path() / "warnings.c";
        {
            std::ofstream c(source);
            for (int i = 0; i < kFunctions; ++i)
                c << "int f" << i << "(void)\n{\n    int unused" << i << ";\n    return " << i << ";\n}\n";
        }
        // gcc writes its diagnostics to standard error, read here from the process.
        const Ref<Process> gcc =
            Runtime::getRuntime().exec(std::vector<String>{"gcc", "-Wall", "-fdiagnostics-color=never", "-c",
                                                           "warnings.c", "-o", "warnings.o"},
                                       String(dir.path().string()));
        const std::vector<std::uint8_t> said = readAll(*gcc->getErrorStream());
        output.assign(said.begin(), said.end());
        gcc->waitFor();
        path = (dir.path() / "gcc.txt").string();
        std::ofstream(path, std::ios::binary) << output;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void OursParseIntoLog(benchmark::State& state)
{
    const Fixture& f = fixture();
    int warnings = 0;
    for (auto _ : state) {
        const auto log = make<app::ProjectLog>();
        app::LogWriter writer(log.get());
        GnuCppOutputParser parser;
        parser.setWorkingFolder("/src");
        parser.parseText(f.output, writer, true);
        warnings = parser.m_warnings;
    }
    if (warnings != kFunctions)
        state.SkipWithError("warnings counted differ");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.output.size()));
}

void AwkCountsErrorsAndWarnings(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured(
            {"awk", "-F:", "$4 ~ /^ warning/ { w++ } $4 ~ /^ error/ { e++ } END { print e + 0, w + 0 }",
             f.path});
        if (cost.status != 0)
            state.SkipWithError("awk failed");
        state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.output.size()));
}

} // namespace

BENCHMARK(OursParseIntoLog)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(AwkCountsErrorsAndWarnings)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"OursParseIntoLog", "AwkCountsErrorsAndWarnings"}}, 3);
}
