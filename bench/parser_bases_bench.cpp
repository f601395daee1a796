// The parser bases on every Java file of the JDK's src.zip: tokenizing (LineTokenizerJava) and
// building the block tree with the brace parser of the tests, and the tree building alone,
// beside universal-ctags indexing the same unpacked files (`ctags -R --fields=+ne -o /dev/null`)
// in the same run. Each side runs on one thread; MB/s is the figure to compare.
//
// Needs unzip, universal-ctags and the JDK sources (scripts/setup installs them).
#include "BraceBlockParser.h"
#include "PeerCorpus.h"
#include "bench/SourceCorpus.h"

#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace olv;
using namespace olv::parsing;
namespace peer = olv::parsing::testing;
using Clock = std::chrono::steady_clock;

void reportBytes(benchmark::State& state, const bench::Corpus& corpus)
{
    state.SetBytesProcessed(corpus.bytes * state.iterations());
    state.counters["files"] = static_cast<double>(corpus.files.size());
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(corpus.bytes) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

Ref<TokenizeObject> tokenize(const std::vector<std::uint8_t>& bytes)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(bytes);
    doc->tokenizeFile(in.get(), make<LineTokenizerJava>().get());
    return doc;
}

// Tokenizing and building the tree of each file, as the parse action does.
void JavaTokenizeAndBuildTree(benchmark::State& state)
{
    registerRuntimeClasses();
    registerParsingClasses();
    const bench::Corpus& corpus = bench::javaCorpus(peer::kJdkSourceZip);
    std::int64_t objects = 0;
    for (auto _ : state) {
        objects = 0;
        for (const auto& bytes : corpus.files) {
            const Ref<TokenizeObject> doc = tokenize(bytes);
            objects += peer::parseBraces(doc.get())->getChildCount();
        }
    }
    reportBytes(state, corpus);
    state.counters["top objects"] = static_cast<double>(objects);
}

// The tree building alone: each file is tokenized outside the timed part.
void JavaBuildTree(benchmark::State& state)
{
    registerRuntimeClasses();
    registerParsingClasses();
    const bench::Corpus& corpus = bench::javaCorpus(peer::kJdkSourceZip);
    for (auto _ : state) {
        Clock::duration parsing{};
        for (const auto& bytes : corpus.files) {
            const Ref<TokenizeObject> doc = tokenize(bytes);
            const auto start = Clock::now();
            peer::parseBraces(doc.get());
            parsing += Clock::now() - start;
        }
        state.SetIterationTime(std::chrono::duration<double>(parsing).count());
    }
    reportBytes(state, corpus);
}

void JavaCtags(benchmark::State& state)
{
    bench::JavaCorpus& corpus = bench::javaCorpus(peer::kJdkSourceZip);
    for (auto _ : state) {
        const auto start = Clock::now();
        bench::runToolOrThrow({"ctags", "-R", "--fields=+ne", "-o", "/dev/null", corpus.dir.path().string()});
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    reportBytes(state, corpus);
}

} // namespace

BENCHMARK(JavaTokenizeAndBuildTree)->Unit(benchmark::kMillisecond)->MinTime(5)->UseRealTime();
BENCHMARK(JavaBuildTree)->Unit(benchmark::kMillisecond)->MinTime(5)->UseManualTime();
BENCHMARK(JavaCtags)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_MAIN();
