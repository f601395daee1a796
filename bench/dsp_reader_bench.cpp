// Reads a generated project of 10,000 source files (about 5 MB) with the project tokenizer and
// reader, beside awk taking the "SOURCE=" lines of the same file; both in CPU time. Needs awk.
#include "BenchRatios.h"
#include "BenchTool.h"

#include "build/tests/DspTestSupport.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using namespace olv;
using namespace olv::build;

struct Fixture {
    bench::ScratchDir dir;
    std::string text;
    std::string path;
    Fixture()
    {
        build::testing::registerClasses();
        std::mt19937 random(10000);
        // Every file gets its own configuration blocks, as projects with per-file settings have.
        text = build::testing::generateProject(random, 10000, 1);
        path = (dir.path() / "big.dsp").string();
        std::ofstream(path, std::ios::binary) << text;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void OursTokenizeAndRead(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto tokenizer = make<TokenizeDspDsw>();
        tokenizer->setInput(std::string_view(f.text));
        auto tokens = make<TokenArray>();
        tokenizer->tokenize(*tokens);
        tokenizer->clearInput();
        auto parser = make<ParserDsp>();
        parser->setTokenInput(
            make<TokenizeObject>(Ref<TokenDictionary>(tokenizer->getDictionary()), tokens).get());
        parser->setName("big");
        const Ref<Object> project = parser->parse();
        benchmark::DoNotOptimize(project.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

// The tokenizer alone, to tell its share from the reader's.
void OursTokenizeOnly(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        const Ref<TokenizeObject> tokens = build::testing::tokenizeDsp(f.text);
        benchmark::DoNotOptimize(tokens.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void AwkSourceLines(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured(
            {"awk", R"awk(/^SOURCE=/ { sub(/^SOURCE=/, ""); sub(/\r$/, ""); print })awk", f.path});
        if (cost.status != 0)
            state.SkipWithError("awk failed");
        state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

} // namespace

BENCHMARK(OursTokenizeAndRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(OursTokenizeOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(AwkSourceLines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv)
{
    return bench::runWithRatios(
        argc, argv, {{"OursTokenizeAndRead", "AwkSourceLines"}, {"OursTokenizeOnly", "AwkSourceLines"}}, 3);
}
