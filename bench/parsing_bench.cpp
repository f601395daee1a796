// The code tokenizers on real code, beside outside lexers on the same files in the same run:
// every Java file of the JDK's src.zip (LineTokenizerJava, as the "tokenize" action makes it
// for each file) beside the Java lexer of pygments, and the C and C++ headers of the peer tests
// (LineTokenizerC and LineTokenizerCpp) beside `clang -cc1 -dump-raw-tokens`, whose dump goes
// to /dev/null. Each side runs on one thread. MB/s is the figure to compare; the peers run
// once, as they take minutes.
//
// Needs unzip, clang and Debian's python3 with pygments (scripts/setup installs them).
#include "PeerCorpus.h"
#include "bench/BenchTool.h"
#include "bench/SourceCorpus.h"

#include "parsing/CodeTokenizers.h"

#include "platform/runtime/TokenizeObject.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace olv;
using namespace olv::parsing;
namespace peer = olv::parsing::testing;

using bench::Corpus;
using bench::JavaCorpus;

JavaCorpus& javaCorpus()
{
    return bench::javaCorpus(peer::kJdkSourceZip);
}

struct HeaderCorpus : Corpus {
    peer::HeaderSet set;
    explicit HeaderCorpus(peer::HeaderSet s) : set(std::move(s))
    {
        for (const std::string& f : set.files)
            add(f);
    }
};

HeaderCorpus& headerCorpus(int index)
{
    static std::vector<HeaderCorpus> corpora = [] {
        std::vector<HeaderCorpus> c;
        for (peer::HeaderSet& set : peer::headerSets())
            c.emplace_back(std::move(set));
        return c;
    }();
    return corpora[static_cast<std::size_t>(index)];
}

template <class T>
void tokenizeAll(benchmark::State& state, const Corpus& corpus)
{
    std::int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const auto& bytes : corpus.files) {
            auto doc = make<TokenizeObject>();
            auto in = make<MemoryInputStream>(bytes);
            tokens += doc->tokenizeFile(in.get(), make<T>().get());
        }
    }
    state.SetBytesProcessed(corpus.bytes * state.iterations());
    state.counters["files"] = static_cast<double>(corpus.files.size());
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(corpus.bytes) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void timePeer(benchmark::State& state, const Corpus& corpus, const std::vector<std::string>& argv)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench::runToolOrThrow(argv);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(corpus.bytes * state.iterations());
    state.counters["files"] = static_cast<double>(corpus.files.size());
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(corpus.bytes) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void JavaLineTokenizerJava(benchmark::State& state)
{
    tokenizeAll<LineTokenizerJava>(state, javaCorpus());
}

void JavaPygmentsLexer(benchmark::State& state)
{
    JavaCorpus& corpus = javaCorpus();
    timePeer(state, corpus, {peer::kPython, peer::kJavaLexemesScript, "--time", corpus.dir.path().string()});
}

void CLineTokenizerC(benchmark::State& state)
{
    tokenizeAll<LineTokenizerC>(state, headerCorpus(0));
}

void CClangRawTokens(benchmark::State& state)
{
    HeaderCorpus& corpus = headerCorpus(0);
    timePeer(state, corpus, peer::clangCommand(corpus.set, corpus.paths));
}

void CppLineTokenizerCpp(benchmark::State& state)
{
    tokenizeAll<LineTokenizerCpp>(state, headerCorpus(1));
}

void CppClangRawTokens(benchmark::State& state)
{
    HeaderCorpus& corpus = headerCorpus(1);
    timePeer(state, corpus, peer::clangCommand(corpus.set, corpus.paths));
}

} // namespace

BENCHMARK(JavaLineTokenizerJava)->Unit(benchmark::kMillisecond)->MinTime(5)->UseRealTime();
BENCHMARK(JavaPygmentsLexer)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(CLineTokenizerC)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(CClangRawTokens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(CppLineTokenizerCpp)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(CppClangRawTokens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_MAIN();
