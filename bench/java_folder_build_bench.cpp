// Builds a generated folder of 55 Java sources (one package among them) the way Build on a
// folder does, in one javac run, beside one plain javac of the same files with the same switch,
// and beside the former way of one javac run a file. All are measured as whole processes (the
// JVMs included), in wall and CPU time, each from a folder without classes. Needs javac.
#include "BenchRatios.h"
#include "BenchTool.h"

#include "build/java/JavaCompileAction.h"
#include "build/java/JavaLaunchers.h"
#include "build/java/JavaSettings.h"
#include "build/java/JavaToolOutput.h"

#include "platform/runtime/ModuleRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace {

using namespace olv;
using namespace olv::build;

// Gen0 to Gen53 lie in the default package; p/Shared.java, written apart in the fixture, makes the
// 55 sources.
constexpr int kSources = 54;

// Source of class GenN with twelve static methods, m0 to m11. Each of them calls p.Shared.base(),
// so no generated class compiles unless javac also finds p/Shared.
std::string sourceText(int n)
{
    std::string text = "import java.util.*;\n\npublic class Gen" + std::to_string(n) + " {\n";
    for (int m = 0; m < 12; ++m) {
        const std::string name = "m" + std::to_string(m);
        // The divisor is m + 2: m0 tests % 2 and m11 tests % 13, so the twelve bodies differ and
        // none divides by zero.
        text += "    static List<String> " + name +
                "(Map<String, Integer> in) {\n"
                "        List<String> out = new ArrayList<>();\n"
                "        for (Map.Entry<String, Integer> e : in.entrySet())\n"
                "            if (e.getValue() % " +
                std::to_string(m + 2) +
                " == 0)\n"
                "                out.add(e.getKey() + p.Shared.base());\n"
                "        Collections.sort(out);\n        return out;\n    }\n";
    }
    return text + "}\n";
}

// The source folder and the list of its files, shared by the three benchmarks so that they compile
// the same files in the same order.
struct Fixture {
    bench::ScratchDir dir;
    std::string folder;
    std::vector<String> sources;
    Fixture()
    {
        folder = (dir.path() / "src").string();
        // Makes src and src/p in one call. It comes before the writes because an ofstream creates
        // no folders and would fail without a word.
        std::filesystem::create_directories(folder + "/p");
        for (int i = 0; i < kSources; ++i)
            std::ofstream(folder + "/Gen" + std::to_string(i) + ".java") << sourceText(i);
        std::ofstream(folder + "/p/Shared.java")
            << "package p;\n\npublic class Shared {\n    public static String base() { return \"!\"; }\n}\n";
        // The settings the build takes: javac from PATH, classes beside their sources.
        globalModuleRegistry().setSettingsFolder(String((dir.path() / "config").string()));
        // The settings folder already points into the scratch folder here, before the compile
        // settings are registered and fetched below.
        registerJavaSettingsClasses();
        const Ref<SettingsJavaCompile> compile = getJavaCompileSettings();
        compile->m_strRootDir = String();
        compile->m_strClassPath = String();
        compile->m_flags = 0;
        // Listed last, when all sources are on disk.
        sources = javaSourcesOf(String(folder));
    }
    // Removes the class files of the last run, those in src/p too. Each iteration calls it first,
    // outside the measured cost, so that no javac starts with classes a former run left behind.
    void clean() const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".class")
                std::filesystem::remove(entry.path());
    }
};

// The folder is generated at the first call, before that benchmark's loop, and is then kept for
// the others with whatever class files the last run left.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Wall times filled through recordProcessRun. A value still at max() tells main that the benchmark
// did not run, as under a filter.
double g_oursWall = std::numeric_limits<double>::max();
double g_javacWall = std::numeric_limits<double>::max();

void OursFolderBuild(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        f.clean();
        // The build runs in a child so that its cost, the JVM's included, is taken as that of a
        // whole process. The exception is how the lambda reports a failed compile from there.
        const bench::ProcessCost cost = bench::runInChildMeasured([&] {
            if (compileJavaSources(String(f.folder), f.sources, app::LogWriter()) != 0)
                throw std::runtime_error("javac failed");
        });
        bench::recordProcessRun(state, cost, g_oursWall);
    }
    // The counter made from 0 only lends its flags, which tell the library how to report the sum;
    // the seconds gathered in the loop stay.
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

void PlainJavac(benchmark::State& state)
{
    const Fixture& f = fixture();
    // Built once, before the loop. Without -d javac writes each class beside its source, where
    // clean() finds it.
    std::vector<std::string> argv{"javac", "-g"};
    for (const String& source : f.sources)
        argv.push_back(source.str());
    for (auto _ : state) {
        f.clean();
        bench::recordProcessRun(state, bench::runToolMeasured(argv, "/dev/null", f.folder), g_javacWall);
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

// What Build on a folder did before: one javac run a file.
void OneJavacAFile(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        f.clean();
        const bench::ProcessCost cost = bench::runInChildMeasured([&] {
            // 55 JVM starts, one after another inside one measured child, so the cost is their
            // sum. The first failing file ends the run.
            for (const String& source : f.sources) {
                String reason;
                if (readCompilerOutput(startJavac(source, nullptr, reason).get(), app::LogWriter()) != 0)
                    throw std::runtime_error("javac failed");
            }
        });
        if (cost.status != 0)
            state.SkipWithError("the build failed");
        // Recorded by hand, since this benchmark keeps no wall time for main and has no pair in
        // the ratios.
        state.SetIterationTime(cost.seconds);
        state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

} // namespace

// Manual time, because the work is done in child processes and clean() must not count.
BENCHMARK(OursFolderBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(PlainJavac)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(OneJavacAFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    const int status = bench::runWithRatios(argc, argv, {{"OursFolderBuild", "PlainJavac"}}, 1);
    // Read only after runWithRatios, which runs the benchmarks. With 2 s against 4 s the line says
    // 0.50x, so less than 1 means the folder build was faster.
    if (g_oursWall < std::numeric_limits<double>::max() && g_javacWall < std::numeric_limits<double>::max())
        std::printf("OursFolderBuild %.3g s wall, PlainJavac %.3g s wall: %.2fx of the latter's time\n",
                    g_oursWall, g_javacWall, g_oursWall / g_javacWall);
    return status;
}
