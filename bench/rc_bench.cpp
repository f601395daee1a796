// Parses a generated resource script of 20,000 resources (dialogs, menus with pop-ups, string
// tables, version blocks, comments) with the resource-script tokenizer and parser, beside windres
// compiling the same script to a .res; both in CPU time. Needs i686-w64-mingw32-windres.
#include "BenchRatios.h"
#include "BenchTool.h"

#include "languages/tests/LanguageParse.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using namespace olv;

// Cycles through four kinds of resource by i % 4, so 20,000 resources give 5,000 of each.
// Identifiers start at 1000 and end at 20,999, which keeps them within 16 bits.
std::string script(int resources)
{
    std::string out = "// generated\n#include <windows.h>\nLANGUAGE 9, 1\n";
    for (int i = 0; i < resources; ++i) {
        const std::string id = std::to_string(1000 + i);
        switch (i % 4) {
        case 0:
            out +=
                id + " DIALOGEX 0, 0, 200, 100\nSTYLE DS_SETFONT | WS_POPUP | WS_CAPTION\nCAPTION \"Dialog " +
                id +
                "\"\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n    LTEXT \"Name:\", -1, 7, 7, 40, 8 // label\n"
                "    EDITTEXT 1001, 50, 5, 120, 14, ES_AUTOHSCROLL\n"
                "    CONTROL \"\", 1002, \"Button\", BS_AUTOCHECKBOX |\n        WS_TABSTOP, 7, 30, 100, 10\n"
                "    DEFPUSHBUTTON \"OK\", 1, 130, 80, 50, 14\nEND\n\n";
            break;
        case 1:
            out += id + " MENU\nBEGIN\n    POPUP \"&File\"\n    BEGIN\n        MENUITEM \"&Open\", 40001\n"
                        "        MENUITEM SEPARATOR\n        MENUITEM \"E&xit\", 40002\n    END\n"
                        "    MENUITEM \"&Help\", 40003\nEND\n\n";
            break;
        // Resource 2 defines strings 2 and 20002, and the last table, i = 19,998, defines 19998
        // and 39998. No string id repeats as long as there are at most 20,000 resources; beyond
        // that, i = 20,002 would define 20002 again.
        case 2:
            // String ids stay below 65,536: i and i + 20,000.
            out += "STRINGTABLE\nBEGIN\n    " + std::to_string(i) + " \"First " + id + "\"\n    " +
                   std::to_string(i + 20000) + " \"Second\" /* comment */\nEND\n\n";
            break;
        default:
            out += id + " RCDATA\nBEGIN\n    \"raw\", 0x1234, 5, 6\nEND\n\n";
            break;
        }
    }
    return out;
}

// Members are initialised in the order they are declared, so dir must stay ahead of path, and both
// text and path are ready when the constructor body writes the file.
struct Fixture {
    bench::ScratchDir dir;
    std::string text = script(20000);
    std::string path = (dir.path() / "big.rc").string();
    // The temporary stream closes at the end of the statement, so the script is completely written
    // before windres opens it. Binary mode keeps the file the same length as text.
    Fixture() { std::ofstream(path, std::ios::binary) << text; }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Parses from memory, with the fixture built before the loop, so neither generating the script nor
// reading the file is timed.
void OursParse(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        const auto file = languages::testing::parseRc(f.text);
        benchmark::DoNotOptimize(file.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

// -O res stops windres at a .res file instead of a COFF object. Both sides report throughput over
// the size of the same script text.
void WindresToRes(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::string out = (f.dir.path() / "big.res").string();
    bench::measurePeer(state, {"i686-w64-mingw32-windres", "-O", "res", "-o", out, f.path});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}

} // namespace

BENCHMARK(OursParse)->Unit(benchmark::kMillisecond)->MinTime(2);
// Manual time means that the reported time is the one handed to the library during the run, here
// from within measurePeer, which owns the loop.
BENCHMARK(WindresToRes)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"OursParse", "WindresToRes"}}, 3);
}
