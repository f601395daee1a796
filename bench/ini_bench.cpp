// Parses a generated INI file of 50 MB (sections of key = value lines, comments, URLs) with the
// plain-text tokenizer and the INI parser, beside python's configparser reading the same file;
// both in CPU time (python's start-up included). Needs /usr/bin/python3.
#include "BenchRatios.h"
#include "BenchTool.h"

#include "languages/tests/LanguageParse.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using namespace olv;

// Holds the same INI content twice, as text in memory for our parser and as a file for python. dir
// must stay declared before path, whose initializer calls dir.path().
struct Fixture {
    bench::ScratchDir dir;
    std::string text;
    std::string path = (dir.path() / "big.ini").string();
    Fixture()
    {
        // The size is tested only between sections, so the last one is always complete and the
        // text ends at or slightly above 50 MiB.
        for (int section = 0; text.size() < (50u << 20); ++section) {
            text += "; section " + std::to_string(section) + "\n[section" + std::to_string(section) + "]\n";
            // Values run on across sections: section 3, key 5 gets 3 * 20 + 5 = 65. Keys 0, 5, 10
            // and 15 also carry a URL.
            for (int key = 0; key < 20; ++key)
                text += "key" + std::to_string(key) + " = value " + std::to_string(section * 20 + key) +
                        (key % 5 == 0 ? " http://host.example/path?q=1 // kept\n" : "\n");
        }
        // The temporary stream closes at the end of this statement, so the file is flushed before
        // python opens it.
        std::ofstream(path, std::ios::binary) << text;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void OursParse(benchmark::State& state)
{
    // Fetched before the loop, so generating the text on first use is not timed.
    const Fixture& f = fixture();
    for (auto _ : state) {
        const auto file = languages::testing::parseIni(f.text);
        benchmark::DoNotOptimize(file.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

void PythonConfigparser(benchmark::State& state)
{
    const Fixture& f = fixture();
    // With -c, sys.argv[1] is the path that follows the script.
    bench::measurePeer(state,
                       {"/usr/bin/python3", "-c",
                        "import configparser, sys\n"
                        "c = configparser.ConfigParser(strict=False, interpolation=None, delimiters=('=',))\n"
                        "c.read(sys.argv[1], encoding='utf-8')\n",
                        f.path});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

} // namespace

BENCHMARK(OursParse)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PythonConfigparser)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"OursParse", "PythonConfigparser"}}, 3);
}
