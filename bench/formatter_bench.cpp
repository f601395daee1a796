// The Java printer on generated models: 200 random classes (fields with values, static
// blocks, methods with every conditional and loop, switch, try, nested and anonymous classes)
// printed through FormaterJava, and the same models through FormaterCpp, into memory, in MB of
// output per second of CPU time.
//
// Parse and print of the JDK's src.zip files beside clang-format on the same files waits for
// the C-family parser; until then only generated models are measured.
#include "codemodel/FormaterCpp.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "testing/RandomJavaClasses.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace olv;

std::vector<Ref<codemodel::ObjectFileC>> models()
{
    codemodel::testing::registerAll();
    olv::testing::RandomJavaClasses random(make<parsing::TokenDictionaryJava>(), 0x62656e63);
    std::vector<Ref<codemodel::ObjectFileC>> files;
    for (int i = 0; i < 200; ++i)
        files.push_back(random.file(i, 2));
    return files;
}

template <class Printer>
void printAll(benchmark::State& state)
{
    static const std::vector<Ref<codemodel::ObjectFileC>> files = models();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const Ref<codemodel::ObjectFileC>& file : files) {
            const auto out = newByteArrayStream(1 << 16);
            make<Printer>()->format(file.get(), out.get());
            bytes += out->getSize();
            benchmark::DoNotOptimize(out->getData());
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["bytes_per_pass"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
void PrintGeneratedClasses(benchmark::State& state)
{
    printAll<codemodel::FormaterJava>(state);
}
BENCHMARK(PrintGeneratedClasses)->Unit(benchmark::kMillisecond);

void PrintGeneratedClassesAsCpp(benchmark::State& state)
{
    printAll<codemodel::FormaterCpp>(state);
}
BENCHMARK(PrintGeneratedClassesAsCpp)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
