// Tokenizing 10 MB of generated C-like source with the sample language of the runtime tests
// (keywords, longest-match operators, strings with escapes, block and line comments through
// the comment hooks). A new tokenizer and dictionary each time, as the "tokenize" action
// makes them; MB/s is the figure to watch. Runs for a few seconds: the first run of a process
// also pays for the fresh memory it touches, which on a virtual machine can cost more than
// the tokenizing itself.
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/tests/SampleTokenizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kSourceBytes = 10u << 20;

std::string generateSource()
{
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto name = [&](const char* stem) {
        return std::string(stem) + std::to_string(next() % 4000);
    };
    std::string s;
    s.reserve(kSourceBytes + 4096);
    while (s.size() < kSourceBytes) {
        s += "/* " + name("Helper") + ": computes the value of the table entry\n   for the index given. */\n";
        s += "#include \"" + name("module") + ".h\"\n";
        s += "static int " + name("compute") + "(struct " + name("node") + "* n, int " + name("count") +
             ")\n{\n";
        s += "    int " + name("total") + " = " + std::to_string(next() % 100000) + ";\n";
        s += "    while (n->next != 0 && " + name("count") + "-- > 0) {\n";
        s += "        " + name("total") + " += n->value * 0x" + std::to_string(next() % 1000) +
             " >> 2; // shift\n";
        s += "        if (" + name("flag") + " >= 3 || " + name("mask") + " != 'x')\n";
        s += "            printf(\"value %d of \\\"" + name("item") + "\\\"\\n\", " + name("total") + ");\n";
        s += "        n = n->next;\n    }\n    return " + name("total") + ";\n}\n\n";
    }
    return s;
}

void TokenizeTenMegabytes(benchmark::State& state)
{
    olv::registerRuntimeClasses();
    const std::string source = generateSource();
    std::int64_t tokens = 0;
    for (auto _ : state) {
        auto tokenizer = olv::make<olv::sample::SampleTokenizer>();
        tokenizer->setInput(source);
        olv::TokenArray out;
        tokens = tokenizer->tokenize(out);
        benchmark::DoNotOptimize(out.tokens().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(source.size()) * state.iterations());
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(source.size()) / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(TokenizeTenMegabytes)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
