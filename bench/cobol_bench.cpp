// The COBOL tokenizer and parser on 20 MB: the programs of the test corpus repeated, and one
// program of that size (records and paragraphs in the corpus's style, each of its own name) beside
// `cobc -fsyntax-only` on the same file in the same run. Needs Debian's gnucobol3.
#include "bench/BenchRatios.h"

#include "languages/tests/LanguageParse.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/TokenizeObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace olv;

// 20 << 20 is 20,971,520 bytes. Both builders test the size before they append, so a finished text
// is at least this long and usually a little longer.
constexpr std::size_t kTextBytes = 20u << 20;

// Only program() fills in the file, which lies inside dir; repeatedCorpus() leaves it empty, as
// its text is read from memory alone.
struct Corpus {
    bench::ScratchDir dir;
    std::string text;
    std::filesystem::path file;
};

// The static holds the result of the first call, so later calls, including the repeated ones the
// benchmark library makes to settle an iteration count, reuse the same text.
const Corpus& repeatedCorpus()
{
    static const Corpus* built = [] {
        auto* c = new Corpus;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(OLV_COBOL_DATA_DIR))
            files.push_back(entry.path());
        // A directory iterator gives its entries in no set order; sorting them makes the text the
        // same on each run.
        std::sort(files.begin(), files.end());
        // The size is tested only between passes, so the text always ends with a complete pass
        // over the files. At least one file must have content, since only appended bytes end the
        // loop.
        while (c->text.size() < kTextBytes)
            for (const auto& path : files) {
                const std::vector<std::uint8_t> bytes = readFileBytes(String(path.string()));
                c->text.append(bytes.begin(), bytes.end());
            }
        // Repeated in program(), because a benchmark filter can run either text's benchmarks
        // without the other's.
        languages::testing::registerLanguages();
        return c;
    }();
    return *built;
}

// One valid program of 20 MB, which cobc reads too.
const Corpus& program()
{
    static const Corpus* built = [] {
        auto* c = new Corpus;
        std::string data =
            "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. BENCH.\n000300 DATA DIVISION.\n"
            "000400 WORKING-STORAGE SECTION.\n";
        std::string code = "       PROCEDURE DIVISION.\n";
        // Records and paragraphs grow in separate strings because the whole data division must
        // come before the procedure division. One number ties them together: i = 7 declares REC-7
        // with A-7, B-7 and C-7, and PARA-7 uses those fields.
        for (int i = 0; data.size() + code.size() < kTextBytes; ++i) {
            const std::string n = std::to_string(i);
            data += "       01  REC-" + n + ".\n           05  A-" + n +
                    "            PIC 9(5) BINARY VALUE 1.\n           05  B-" + n +
                    "            PIC X(10) OCCURS 3 TIMES.\n           05  C-" + n +
                    "            PIC S9(3)V99 VALUE 1.5.\n";
            code += "       PARA-" + n + ".\n      * One paragraph of the benchmark.\n           IF A-" + n +
                    " IS NOT GREATER THAN 5 AND C-" + n + " < 2\n               COMPUTE A-" + n + " = A-" +
                    n + " * 2 + 1\n           ELSE\n               MOVE \"TEXT\" TO B-" + n +
                    " (1)\n           END-IF\n           ADD 1 TO A-" + n +
                    "\n           DISPLAY \"VALUE \" A-" + n + " *> shown\n           PERFORM PARA-" + n +
                    " UNTIL A-" + n + " > 5.\n";
        }
        c->text = data + code;
        c->file = c->dir.path() / "bench.cbl";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // cobc opens it. Binary mode keeps its bytes equal to the text parsed in memory.
        std::ofstream(c->file, std::ios::binary) << c->text;
        languages::testing::registerLanguages();
        return c;
    }();
    return *built;
}

Ref<TokenizeObject> tokenize(const std::string& text)
{
    return languages::testing::tokenize<parsing::TokenizerCobol>(text);
}

void tokenizeAndParse(benchmark::State& state, const Corpus& c)
{
    for (auto _ : state) {
        // The text is tokenized anew in each iteration, so the time covers both stages.
        benchmark::DoNotOptimize(
            languages::testing::parse<Object, languages::ParserCobol>(tokenize(c.text), "bench.cbl").get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
}

void CobolTokenize(benchmark::State& state)
{
    // Fetched ahead of the loop, which keeps building the text out of the measured time.
    const Corpus& c = repeatedCorpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(tokenize(c.text)->getTokens()->getCount());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
}

void CobolCorpusTokenizeAndParse(benchmark::State& state)
{
    tokenizeAndParse(state, repeatedCorpus());
}

void CobolProgramTokenizeAndParse(benchmark::State& state)
{
    tokenizeAndParse(state, program());
}

void CobolProgramCobc(benchmark::State& state)
{
    bench::measurePeer(state, {"cobc", "-fsyntax-only", program().file.string()});
}

} // namespace

BENCHMARK(CobolTokenize)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CobolCorpusTokenizeAndParse)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CobolProgramTokenizeAndParse)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CobolProgramCobc)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv)
{
    // These strings must match the registered function names, so renaming either benchmark means
    // changing its string here.
    return olv::bench::runWithRatios(argc, argv, {{"CobolProgramTokenizeAndParse", "CobolProgramCobc"}});
}
