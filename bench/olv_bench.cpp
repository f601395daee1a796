// The structure-definition language parser on the .olv corpus of its tests (the program's own
// record declarations and one file per construct), repeated to 20 MB in one file, read,
// tokenized and parsed with every record's field list built, beside `gcc -fsyntax-only` on the
// same records' C twins repeated as often in the same run. Each repetition of the C twins has
// its struct and union tags renamed, as C allows a tag one definition only; the .olv parser
// lets a later record of a name stand for the earlier one, so its text is repeated as it is.
// CPU time is compared (gcc's as a process). Needs gcc (package build-essential).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "languages/tests/LanguageParse.h"

#include "platform/runtime/FileBytes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

using namespace olv;
namespace fs = std::filesystem;

constexpr std::size_t kBytes = 20'000'000;

std::string readText(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

struct Corpus {
    bench::ScratchDir dir;
    fs::path olv = dir.path() / "corpus.olv";
    fs::path c = dir.path() / "corpus.c";
    std::size_t olvBytes = 0, cBytes = 0;
    int repetitions = 0;
    int records = 0;

    Corpus()
    {
        std::string olvOnce, cOnce;
        for (const auto& e : fs::directory_iterator(OLV_LANGUAGES_TESTS_DIR "/data/olv")) {
            if (e.path().extension() != ".olv")
                continue;
            olvOnce += readText(e.path()) + "\n";
            fs::path twin = e.path();
            cOnce += readText(twin.replace_extension(".h")) + "\n";
        }
        // Each tag ends with a mark that each repetition replaces with its number.
        static const std::regex tag(R"(\b(struct|union) ((__attribute__\(\(packed\)\) )?)([A-Za-z_]\w*))");
        const std::string marked = std::regex_replace(cOnce, tag, "$1 $2$4_r@");
        std::ofstream olvOut(olv, std::ios::binary), cOut(c, std::ios::binary);
        for (; olvBytes < kBytes; ++repetitions) {
            olvOut << olvOnce;
            olvBytes += olvOnce.size();
            std::string renamed;
            for (const char ch : marked)
                renamed += ch == '@' ? std::to_string(repetitions) : std::string(1, ch);
            cOut << renamed;
            cBytes += renamed.size();
        }
    }
};

Corpus& corpus()
{
    static Corpus c;
    return c;
}

// Counts the records whose field lists the parse built.
int countRecords(const codemodel::ObjectBlock& block)
{
    int n = 0;
    for (int i = 0; i < block.getChildCount(); ++i)
        if (auto* ns = dynamic_cast<const codemodel::NamespaceC*>(block.getChild(i))) {
            n += countRecords(*ns);
            if (auto* record = dynamic_cast<const codemodel::ClassC*>(ns))
                n += record->getFieldList() != nullptr;
        }
    return n;
}

void OlvParser(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = readFileBytes(c.olv.string());
        const Ref<codemodel::ObjectFileC> file = languages::testing::parseOlv(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!file) {
            state.SkipWithError("the corpus did not tokenize");
            return;
        }
        c.records = countRecords(*file);
    }
    state.counters["MB"] = static_cast<double>(c.olvBytes) / 1e6;
    state.counters["records"] = c.records;
    state.counters["repetitions"] = c.repetitions;
    state.SetBytesProcessed(static_cast<std::int64_t>(c.olvBytes) * state.iterations());
}

void GccSyntaxOnly(benchmark::State& state)
{
    Corpus& c = corpus();
    bench::measurePeer(state, {"gcc", "-fsyntax-only", "-std=gnu11", "-w", c.c.string()});
    state.counters["MB"] = static_cast<double>(c.cBytes) / 1e6;
}

} // namespace

BENCHMARK(OlvParser)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GccSyntaxOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"OlvParser", "GccSyntaxOnly"}});
}
