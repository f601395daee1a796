// The code tokenizers on real code, beside outside lexers on the same files in the same run:
// every Java file of the JDK's src.zip (LineTokenizerJava, as the "tokenize" action makes it
// for each file) beside the Java lexer of pygments, and the C and C++ headers of the peer tests
// (LineTokenizerC and LineTokenizerCpp) beside `clang -cc1 -dump-raw-tokens`, whose dump goes
// to /dev/null, and beside clang's raw lexer called in this process (white space kept, as ours
// keeps it), which pays for neither a process nor printing. Each side runs on one thread. MB/s
// is the figure to compare; the peer processes run once, as they take minutes.
//
// Needs unzip, clang, libclang-dev and Debian's python3 with pygments (scripts/setup installs
// them).
#include "PeerCorpus.h"
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/ClangRawLexer.h"
#include "bench/SourceCorpus.h"

#include "parsing/CodeTokenizers.h"

#include "platform/runtime/ProcessMemory.h"
#include "platform/runtime/TokenizeObject.h"

#include <benchmark/benchmark.h>

#include <string_view>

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

// Bytes, files and MB/s of a corpus read once per iteration.
void countCorpus(benchmark::State& state, const Corpus& corpus)
{
    state.SetBytesProcessed(corpus.bytes * state.iterations());
    state.counters["files"] = static_cast<double>(corpus.files.size());
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(corpus.bytes) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// Each file read from a stream over the corpus's bytes, which are not copied for it (the other
// side lexes texts made ahead too).
template <class T>
void tokenizeAll(benchmark::State& state, const Corpus& corpus)
{
    std::vector<SharedBytes> files;
    for (const auto& bytes : corpus.files)
        files.push_back(std::make_shared<const std::vector<std::uint8_t>>(bytes));
    std::int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const SharedBytes& bytes : files) {
            auto doc = make<TokenizeObject>();
            auto in = make<MemoryInputStream>(bytes);
            tokens += doc->tokenizeFile(in.get(), make<T>().get());
        }
    }
    countCorpus(state, corpus);
    state.counters["tokens"] = static_cast<double>(tokens);
}

void timePeer(benchmark::State& state, const Corpus& corpus, const std::vector<std::string>& argv)
{
    double cpu = 0;
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured(argv);
        if (cost.status != 0)
            state.SkipWithError((argv[0] + " failed").c_str());
        state.SetIterationTime(cost.seconds);
        cpu += cost.cpuSeconds;
    }
    countCorpus(state, corpus);
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

#ifdef OLV_CLANG_LEXER
void clangRawLex(benchmark::State& state, const Corpus& corpus, bool cpp)
{
    const clang::LangOptions options = bench::clangLexerOptions(cpp);
    std::vector<std::string> texts;
    for (const auto& bytes : corpus.files)
        texts.emplace_back(bytes.begin(), bytes.end());
    std::int64_t tokens = 0;
    for (auto _ : state)
        tokens = bench::clangRawLexTexts(texts, options);
    countCorpus(state, corpus);
    state.counters["tokens"] = static_cast<double>(tokens);
}

void CClangLexerInProcess(benchmark::State& state)
{
    clangRawLex(state, headerCorpus(0), false);
}

void CppClangLexerInProcess(benchmark::State& state)
{
    clangRawLex(state, headerCorpus(1), true);
}
#endif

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
#ifdef OLV_CLANG_LEXER
BENCHMARK(CClangLexerInProcess)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
#endif
BENCHMARK(CClangRawTokens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(CppLineTokenizerCpp)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
#ifdef OLV_CLANG_LEXER
BENCHMARK(CppClangLexerInProcess)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
#endif
BENCHMARK(CppClangRawTokens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The program keeps the memory it frees (see ProcessMemory.h), and so does this process, the
// tokenizers making and dropping a dictionary and a token list per file as the "tokenize" action
// does; --default_malloc leaves the C library's own setting.
int main(int argc, char** argv)
{
    bool keep = true;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--default_malloc")
            keep = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (keep)
        keepFreedMemory();
    return bench::runWithRatios(argc, argv,
                                {{"JavaLineTokenizerJava", "JavaPygmentsLexer"},
                                 {"CLineTokenizerC", "CClangLexerInProcess"},
                                 {"CLineTokenizerC", "CClangRawTokens"},
                                 {"CppLineTokenizerCpp", "CppClangLexerInProcess"},
                                 {"CppLineTokenizerCpp", "CppClangRawTokens"}});
}
