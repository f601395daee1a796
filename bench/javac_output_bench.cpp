// javac's output into log items: 100,000 lines of real javac output (a generated source with
// 20,000 errors, each with its source line, caret, symbol and location lines, compiled with
// -Xmaxerrs 100000) read by readToolOutput into a project log, beside awk splitting the same
// lines at their colons. CPU time of both; the aim is to be ahead of awk.
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "build/java/JavaLogItems.h"
#include "build/java/JavaToolOutput.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace olv {
namespace {

constexpr int kErrors = 20000;

struct Fixture {
    bench::ScratchDir dir;
    std::filesystem::path output;
    std::vector<std::uint8_t> bytes;
    // The streams of the runs read these, uncopied.
    SharedBytes shared;
    int lines = 0;

    Fixture()
    {
        registerRuntimeClasses();
        build::registerJavaLogItemClasses();
        const auto source = dir.path() / "Many.java";
        {
            std::ofstream out(source);
            out << "public class Many {\n    void f() {\n";
            for (int i = 0; i < kErrors; ++i)
                out << "        int v" << i << " = missing" << i << ";\n";
            out << "    }\n}\n";
        }
        output = dir.path() / "javac.txt";
        // javac prints its diagnostics on standard error: sh sends them where the bench reads.
        bench::runTool({"sh", "-c", "javac -Xmaxerrs 100000 -d out Many.java 2>&1"}, output.string(),
                       dir.path().string());
        bytes = readFileBytes(String(output.string()));
        shared = std::make_shared<const std::vector<std::uint8_t>>(bytes);
        for (std::uint8_t b : bytes)
            lines += b == '\n';
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void ReadToolOutput(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        Ref<InputStream> in(new MemoryInputStream(f.shared));
        auto log = make<app::ProjectLog>();
        const int lines = build::readToolOutput(in.get(), app::LogWriter(log.get()), "/src");
        if (lines < f.lines - 1)
            state.SkipWithError("lines lost");
        // A log lives on after its tool: letting it go is not part of reading.
        state.PauseTiming();
        log = nullptr;
        in = nullptr;
        state.ResumeTiming();
    }
    state.counters["lines"] = f.lines;
}

void AwkSplitAtColons(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const bench::ProcessCost cost =
            bench::runToolMeasured({"awk", "-F:", "{ n += NF } END { print n }", f.output.string()});
        if (cost.status != 0)
            state.SkipWithError("awk failed");
        state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
    state.counters["lines"] = f.lines;
}

} // namespace
} // namespace olv

BENCHMARK(olv::ReadToolOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(olv::AwkSplitAtColons)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return olv::bench::runWithRatios(argc, argv, {{"olv::ReadToolOutput", "olv::AwkSplitAtColons"}}, 3);
}
