// The Visual Basic tokenizer and parser on the hand-written corpus repeated to 20 MB, and on its
// declaration-heavy file alone repeated to 20 MB, beside pygments' VB.NET lexer on the same texts
// in the same run. Needs Debian's python3 with pygments
// (scripts/setup installs python3-pygments).
#include "bench/BenchRatios.h"

#include "languages/tests/LanguageParse.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/TokenizeObject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace olv;

// Times Visual Basic tokenizing, alone and followed by parsing, on large texts made by repeating
// sample files, with a Python lexer as the yardstick. Each text is built on first use and kept
// both in memory, for the code under test, and as a file, for the Python process. The benchmarks
// fetch their text before the timed loop, so building it is not measured. main then pairs the
// results by benchmark name.
constexpr std::size_t kTextBytes = 20u << 20;

struct Corpus {
    bench::ScratchDir dir;
    std::string text;
    std::filesystem::path file;
};

// The declaration-heavy file alone, repeated to the same size.
const Corpus& declarations()
{
    static const Corpus* built = [] {
        auto* c = new Corpus;
        const std::vector<std::uint8_t> bytes =
            readFileBytes(String(std::string(OLV_VB_DATA_DIR) + "/Declarations.cls"));
        while (c->text.size() < kTextBytes)
            c->text.append(bytes.begin(), bytes.end());
        // The peer gets the same bytes through this file; binary mode keeps the line ends as they
        // are in the text.
        c->file = c->dir.path() / "declarations.cls";
        std::ofstream(c->file, std::ios::binary) << c->text;
        // Registered here as well as in corpus(), because a filtered run may build only one of the
        // two texts.
        languages::testing::registerLanguages();
        return c;
    }();
    return *built;
}

const Corpus& corpus()
{
    static const Corpus* built = [] {
        auto* c = new Corpus;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(OLV_VB_DATA_DIR))
            files.push_back(entry.path());
        // Directory iteration has no specified order, so sorting keeps the text the same from one
        // machine to the next.
        std::sort(files.begin(), files.end());
        // The size is tested only between passes, so each file appears equally often. Files of
        // 300,000 bytes in total would take 70 passes and give 21,000,000 bytes, just over the
        // 20,971,520 asked for.
        while (c->text.size() < kTextBytes)
            for (const auto& path : files) {
                const std::vector<std::uint8_t> bytes = readFileBytes(String(path.string()));
                c->text.append(bytes.begin(), bytes.end());
            }
        c->file = c->dir.path() / "corpus.bas";
        std::ofstream(c->file, std::ios::binary) << c->text;
        languages::testing::registerLanguages();
        return c;
    }();
    return *built;
}

Ref<TokenizeObject> tokenize(const std::string& text)
{
    return languages::testing::tokenize<parsing::TokenizerVB>(text);
}

void VbTokenize(benchmark::State& state)
{
    const Corpus& c = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(tokenize(c.text)->getTokens()->getCount());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
}

void tokenizeAndParse(benchmark::State& state, const Corpus& c)
{
    for (auto _ : state) {
        // Tokenizes afresh in each iteration, so the time covers both steps and no parse starts
        // from tokens an earlier one has used.
        benchmark::DoNotOptimize(
            languages::testing::parse<Object, languages::ParserVB>(tokenize(c.text), "corpus.bas").get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
}

void VbTokenizeAndParse(benchmark::State& state)
{
    tokenizeAndParse(state, corpus());
}

void VbDeclarationsTokenizeAndParse(benchmark::State& state)
{
    tokenizeAndParse(state, declarations());
}

void pygments(benchmark::State& state, const Corpus& c)
{
    // Decoding as latin-1 accepts any byte, so the sample files' encoding cannot stop the script.
    // The lexer returns a generator, and the empty loop is what makes it do the work.
    bench::measurePeer(state, {"python3", "-c",
                               "import sys\nfrom pygments.lexers import VbNetLexer\n"
                               "text = open(sys.argv[1], encoding='latin-1').read()\n"
                               "for _ in VbNetLexer().get_tokens_unprocessed(text): pass\n",
                               c.file.string()});
}

void VbPygmentsLexer(benchmark::State& state)
{
    pygments(state, corpus());
}

void VbDeclarationsPygmentsLexer(benchmark::State& state)
{
    pygments(state, declarations());
}

} // namespace

// The in-process benchmarks repeat for at least three seconds to steady their figures, while the
// Python ones run once.
BENCHMARK(VbTokenize)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(VbTokenizeAndParse)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(VbPygmentsLexer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(VbDeclarationsTokenizeAndParse)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(VbDeclarationsPygmentsLexer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv)
{
    // These strings must match the registered function names. Both corpus benchmarks are set
    // against the same lexer run, so the second pair weighs tokenizing plus parsing against lexing
    // alone.
    return olv::bench::runWithRatios(argc, argv,
                                     {{"VbTokenize", "VbPygmentsLexer"},
                                      {"VbTokenizeAndParse", "VbPygmentsLexer"},
                                      {"VbDeclarationsTokenizeAndParse", "VbDeclarationsPygmentsLexer"}});
}
