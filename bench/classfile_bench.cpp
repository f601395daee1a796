// The class-file viewer and the bytecode decoder on every class of the JDK's java.base (taken
// from its lib/modules with jimage), beside `javap -v -c -p` on the same classes in the same
// run. Our side shows each class as its record tree and decodes the code of every method, on
// one thread; javap runs once over all of them, as it takes minutes. Classes per second is the
// figure to compare.
//
// Needs javac, javap and jimage on PATH (package openjdk-17-jdk-headless).
#include "bench/BenchTool.h"
#include "bench/JavaBaseCorpus.h"

#include "javaclass/BytecodeDecoder.h"
#include "javaclass/ViewerCLASS.h"
#include "javaclass/tests/ClassFileTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

using namespace olv;
using namespace olv::javaclass;
using bench::JavaBase;
using bench::javaBase;

void ViewAndDecodeJavaBase(benchmark::State& state)
{
    registerRuntimeClasses();
    JavaBase& corpus = javaBase();
    std::int64_t instructions = 0;
    for (auto _ : state) {
        instructions = 0;
        for (const auto& bytes : corpus.files) {
            auto viewer = make<ViewerCLASS>();
            viewer->setData(bytes.data(), static_cast<int>(bytes.size()));
            Ref<ObjectByteArray> tree = ref_cast<ObjectByteArray>(viewer->parse("bench.class"));
            for (const auto& method : testing::ClassFileTree(*tree).methods())
                for (const auto& attribute : method.attributes)
                    if (attribute.name == "Code")
                        instructions += BytecodeDecoder().decodeAll(testing::codeOf(attribute.data))->size();
        }
    }
    bench::corpusCounters(state, corpus);
    state.counters["instructions"] = static_cast<double>(instructions);
}

void JavapJavaBase(benchmark::State& state)
{
    JavaBase& corpus = javaBase();
    std::vector<std::string> argv = {"javap", "-v", "-c", "-p"};
    argv.insert(argv.end(), corpus.paths.begin(), corpus.paths.end());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench::runToolOrThrow(argv, "/dev/null", corpus.dir.path().string());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    bench::corpusCounters(state, corpus);
}

} // namespace

BENCHMARK(ViewAndDecodeJavaBase)->Unit(benchmark::kMillisecond)->MinTime(5)->UseRealTime();
BENCHMARK(JavapJavaBase)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK_MAIN();
