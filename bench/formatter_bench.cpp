// The Java printer on generated models: 200 random classes (fields with values, static
// blocks, methods with every conditional and loop, switch, try, nested and anonymous classes)
// printed through FormaterJava, and the same models through FormaterCpp, into memory, in MB of
// output per second of CPU time.
//
// Parse and print as "Save Formatted..." runs them (tokenize, parse, print, and the guard that
// reads the print again) beside clang-format on the same files, in MB of source per CPU second:
// the Java sources of the JDK's Swing demos (openjdk-17-demo) and the llvm/ADT headers of the
// installed LLVM (llvm-14-dev). clang-format's time is its process's CPU time for all files.
#include "bench/BenchTool.h"
#include "bench/SourceCorpus.h"
#include "codemodel/FormatGuard.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "cparser/CParserClasses.h"
#include "parsing/ParserBases.h"
#include "testing/RandomJavaClasses.h"

#include "platform/runtime/Tokenizer.h"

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

// The demos' sources unpacked once, and the ADT headers.
const bench::Corpus& javaSources()
{
    static bench::ScratchDir dir;
    static const bench::Corpus corpus = [] {
        bench::Corpus c;
        const std::filesystem::path demos = "/usr/share/doc/openjdk-17-jre-headless/demo/jfc";
        for (const auto& demo : std::filesystem::directory_iterator(demos))
            if (std::filesystem::exists(demo.path() / "src.zip"))
                bench::runToolOrThrow({"unzip", "-q", "-o", (demo.path() / "src.zip").string(), "*.java",
                                       "-d", (dir.path() / demo.path().filename()).string()});
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.path().extension() == ".java")
                c.add(e.path().string());
        return c;
    }();
    return corpus;
}

const bench::Corpus& cppSources()
{
    static const bench::Corpus corpus = [] {
        bench::Corpus c;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/llvm-14/include/llvm/ADT"))
            if (e.path().extension() == ".h")
                c.add(e.path().string());
        std::sort(c.paths.begin(), c.paths.end());
        return c;
    }();
    return corpus;
}

template <class Printer>
void parseAndPrint(benchmark::State& state, const bench::Corpus& corpus, const char* tokenizerName)
{
    codemodel::testing::registerAll();
    cparser::registerParserClasses();
    for (auto _ : state)
        for (const std::vector<std::uint8_t>& bytes : corpus.files) {
            auto tokens = make<TokenizeObject>();
            auto in = make<MemoryInputStream>(bytes);
            tokens->tokenizeFile(in.get(),
                                 ref_cast<Tokenizer>(globalRuntime().createObject(tokenizerName)).get());
            const auto parser = ref_cast<parsing::Parser>(globalRuntime().createObject("ParserMainC"));
            parser->setName("bench");
            parser->setTokenInput(tokens.get());
            const Ref<Object> model = parser->parse();
            const auto out = newByteArrayStream(1 << 16);
            make<Printer>()->format(model.get(), out.get());
            benchmark::DoNotOptimize(codemodel::FormatGuard::check(model.get(), out->bytes(), tokenizerName));
        }
    state.SetBytesProcessed(corpus.bytes * static_cast<std::int64_t>(state.iterations()));
}

void clangFormat(benchmark::State& state, const bench::Corpus& corpus)
{
    std::vector<std::string> argv{"clang-format"};
    argv.insert(argv.end(), corpus.paths.begin(), corpus.paths.end());
    for (auto _ : state)
        state.SetIterationTime(bench::runToolMeasured(argv).cpuSeconds);
    state.SetBytesProcessed(corpus.bytes * static_cast<std::int64_t>(state.iterations()));
}

void ParseAndPrintJavaDemos(benchmark::State& state)
{
    parseAndPrint<codemodel::FormaterJava>(state, javaSources(), "LineTokenizerJava");
}
BENCHMARK(ParseAndPrintJavaDemos)->Unit(benchmark::kMillisecond);

void ClangFormatJavaDemos(benchmark::State& state)
{
    clangFormat(state, javaSources());
}
BENCHMARK(ClangFormatJavaDemos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void ParseAndPrintAdtHeaders(benchmark::State& state)
{
    parseAndPrint<codemodel::FormaterCpp>(state, cppSources(), "LineTokenizerCpp");
}
BENCHMARK(ParseAndPrintAdtHeaders)->Unit(benchmark::kMillisecond);

void ClangFormatAdtHeaders(benchmark::State& state)
{
    clangFormat(state, cppSources());
}
BENCHMARK(ClangFormatAdtHeaders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
