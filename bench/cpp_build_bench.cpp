// Builds a generated project of 200 C files with the "GNU gcc (this system)" preset, beside
// make -j<cores> on a Makefile for the same sources and switches with the same gcc; both start
// from a clean tree each time and are measured as whole processes (their compilers included),
// in CPU and in wall time. Needs gcc and make.
#include "BenchRatios.h"
#include "BenchTool.h"

#include "build/CppBuilder.h"
#include "build/tests/BuildTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <thread>

namespace {

using namespace olv;
using namespace olv::build;

// Each of these is one compile for either build, and the `project`'s entries and the Makefile's
// object list are both made from this count.
constexpr int kFiles = 200;
constexpr int kFunctions = 12;

// Names carry the file's number, so no two files define the same symbol at link time, and the
// start value differs per function as long as kFunctions stays at 131 or below: file 2, function 3
// gives f2_3 starting from 2 * 131 + 3 = 265.
std::string sourceText(int file)
{
    std::string text = "#include <string.h>\n\n";
    for (int f = 0; f < kFunctions; ++f) {
        const std::string name = "f" + std::to_string(file) + "_" + std::to_string(f);
        text += "unsigned " + name +
                "(const char* s, unsigned n)\n{\n"
                "    unsigned h = " +
                std::to_string(file * 131 + f) +
                "u;\n"
                "    for (unsigned i = 0; i < n; ++i) {\n"
                "        h = h * 33u + (unsigned char)s[i % strlen(s)];\n"
                "        if (h % 7u == 3u)\n"
                "            h ^= h >> 5;\n"
                "    }\n"
                "    return h;\n}\n\n";
    }
    // The link needs exactly one main, and file 0 already defines the f0_0 it calls, so no
    // prototype is needed.
    if (file == 0)
        text += "int main(void) { return (int)(f0_0(\"x\", 3) & 1u); }\n";
    return text;
}

// The generated tree and what is read from it, shared by both benchmarks; `dir` is declared first,
// so it outlives the other members on destruction.
struct Fixture {
    bench::ScratchDir dir;
    Ref<BuildProject> project;
    Ref<CppCompilerObject> preset;
    std::string folder;
    Fixture()
    {
        build::testing::registerClasses();
        folder = (dir.path() / "Bench").string();
        std::filesystem::create_directories(folder);
        std::string files;
        std::string objects;
        // Every source goes to three places that must agree: the file on disk, the project's entry
        // and the Makefile's object, as s0.c, .\s0.c and Release/s0.o.
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "s" + std::to_string(i) + ".c";
            std::ofstream(folder + "/" + name) << sourceText(i);
            files += "# Begin Source File\nSOURCE=.\\" + name + "\n# End Source File\n";
            objects += " Release/s" + std::to_string(i) + ".o";
        }
        // The switches here have their twins in the Makefile below (/O2 and NDEBUG against -O2
        // -DNDEBUG); change both together or the comparison is no longer of equal work.
        const std::string text = "!IF  \"$(CFG)\" == \"Bench - GNU Win32 Release\"\n"
                                 "# PROP Output_Dir \"Release\"\n"
                                 "# PROP Intermediate_Dir \"Release\"\n"
                                 "# PROP CompilerType 1\n"
                                 "# ADD CPP /O2 /D \"NDEBUG\"\n"
                                 "LINK32=gcc.exe\n"
                                 "# ADD LINK32 /o \".\\Release\\Bench.exe\"\n"
                                 "!ENDIF\n"
                                 "# Begin Target\n# Name \"Bench - GNU Win32 Release\"\n"
                                 "# Begin Group \"Source Files\"\n" +
                                 files + "# End Group\n# End Target\n";
        const std::string crlf = build::testing::crlf(text);
        std::ofstream(folder + "/Bench.dsp", std::ios::binary) << crlf;
        project = build::testing::readProject(crlf, "Bench");
        // The project was read from text, so its location on disk is given separately.
        project->setFileName(String(folder + "/Bench.dsp"));
        preset = build::testing::presetNamed("GNU gcc (this system)");
        // The same compiles and link as the engine runs them.
        std::ofstream(folder + "/Makefile") << "OBJECTS =" << objects
                                            << "\n\nRelease/Make.exe: $(OBJECTS)\n"
                                               "\tgcc -o $@ $(OBJECTS)\n\n"
                                               "Release/%.o: %.c | Release\n"
                                               "\tgcc -O2 -DNDEBUG -c -fdiagnostics-color=never -o $@ $<\n\n"
                                               "Release:\n\tmkdir -p Release\n";
    }
    // Objects and linked programs of both builds lie in Release, so removing it leaves just the
    // inputs; make creates the folder again through its order-only prerequisite.
    void clean() const { std::filesystem::remove_all(folder + "/Release"); }
};

// Built on the first call, which both benchmarks make ahead of their timing loops, so generating
// the files is not measured.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The least wall time of each run, for the wall-time ratio printed at the end.
double g_oursWall = std::numeric_limits<double>::max();
// The starting maximum also means "did not run", which main tests before it divides.
double g_makeWall = std::numeric_limits<double>::max();

void OursBuild(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        f.clean();
        // The engine and its log are made inside the forked child, so nothing a build changes in
        // memory carries over to the next iteration.
        const bench::ProcessCost cost = bench::runInChildMeasured([&] {
            const auto log = make<app::ProjectLog>();
            app::LogWriter writer(log.get());
            CppBuilder engine(f.preset);
            engine.setContext(f.project.get(), &writer);
            if (!engine.build(f.project->getTargetAt(0), nullptr))
                throw std::runtime_error("build failed");
        });
        bench::recordProcessRun(state, cost, g_oursWall);
    }
    // Just the flags are copied, leaving the counter's accumulated value alone.
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

void MakeParallel(benchmark::State& state)
{
    const Fixture& f = fixture();
    // hardware_concurrency may return 0 when the count is unknown, and make rejects -j0.
    const std::string jobs = "-j" + std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) {
        f.clean();
        bench::recordProcessRun(state, bench::runToolMeasured({"make", "-s", jobs, "-C", f.folder}),
                                g_makeWall);
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

} // namespace

BENCHMARK(OursBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(MakeParallel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    const int status = bench::runWithRatios(argc, argv, {{"OursBuild", "MakeParallel"}}, 2);
    // A benchmark filter can leave one side unrun, and then there is no ratio to print. Below 1
    // means ours was faster: 4 s against 5 s prints 0.80x.
    if (g_oursWall < std::numeric_limits<double>::max() && g_makeWall < std::numeric_limits<double>::max())
        std::printf("OursBuild %.3g s wall, MakeParallel %.3g s wall: %.2fx of the latter's time\n",
                    g_oursWall, g_makeWall, g_oursWall / g_makeWall);
    return status;
}
