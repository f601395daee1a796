// The class-file reader on every class of the JDK's java.base (taken from its lib/modules with
// jimage): each class read into the code model, its descriptors typed and the code of every
// method decoded, on one thread; beside it `javap -p -c` on the same classes in the same run,
// one javap process over all of them. CPU time is compared (ours, and javap's process); the
// aim is to be ahead of javap by five times or more. Classes per second is printed too.
//
// Needs javac, javap and jimage on PATH (package openjdk-17-jdk-headless).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/JavaBaseCorpus.h"

#include "javaclass/tests/ClassFileReader.h"

#include <benchmark/benchmark.h>

namespace {

using namespace olv;
using bench::JavaBase;
using bench::javaBase;

void ReadJavaBase(benchmark::State& state)
{
    javaclass::testing::registerReaderClasses();
    JavaBase& corpus = javaBase();
    std::int64_t members = 0;
    for (auto _ : state) {
        members = 0;
        for (const auto& bytes : corpus.files) {
            auto reader = make<javaclass::ParserCLASS>();
            reader->setData(bytes.data(), static_cast<int>(bytes.size()));
            const Ref<codemodel::ObjectFileC> file =
                ref_cast<codemodel::ObjectFileC>(reader->parse("bench.class"));
            members += javaclass::testing::classOf(*file)->getChildCount();
        }
    }
    bench::corpusCounters(state, corpus);
    state.counters["members"] = static_cast<double>(members);
}

void JavapJavaBase(benchmark::State& state)
{
    JavaBase& corpus = javaBase();
    std::vector<std::string> argv = {"javap", "-p", "-c"};
    argv.insert(argv.end(), corpus.paths.begin(), corpus.paths.end());
    double cpu = 0;
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured(argv, "/dev/null", corpus.dir.path().string());
        if (cost.status != 0)
            state.SkipWithError("javap failed");
        cpu += cost.cpuSeconds;
        state.SetIterationTime(cost.seconds);
    }
    bench::corpusCounters(state, corpus);
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

} // namespace

BENCHMARK(ReadJavaBase)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(JavapJavaBase)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv)
{
    return olv::bench::runWithRatios(argc, argv, {{"ReadJavaBase", "JavapJavaBase"}});
}
