// The bytecode decompiler on every class of commons-lang3.jar: each top-level class read into
// the code model with its nested classes (read from beside it) and every method's body
// decompiled, then written out as Java by the Java formatter, in a process of its own; beside
// it, in the same run, the procyon decompiler on the same jar and `javap -c -p` on the same
// classes, each one whole process. CPU time is compared and each reports the class files it
// went through per second; the aim is to be ahead of procyon by ten times or more, and ahead
// of javap's disassembly.
//
// Needs javap and jar on PATH (openjdk-17-jdk-headless), the jar (libcommons-lang3-java) and
// procyon (procyon-decompiler).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"

#include "codemodel/FormaterJava.h"
#include "javaclass/tests/ClassFileReader.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace olv;

const char* const kJar = "/usr/share/java/commons-lang3.jar";

struct Corpus {
    bench::ScratchDir dir;
    std::vector<std::string> paths;               // relative to the folder, every class file
    std::vector<std::vector<std::uint8_t>> files; // the top-level classes'
    std::vector<std::string> folders;             // where each of those lies

    Corpus()
    {
        bench::runToolOrThrow({"jar", "xf", kJar}, "/dev/null", dir.path().string());
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() == ".class")
                paths.push_back(std::filesystem::relative(e.path(), dir.path()).string());
        std::sort(paths.begin(), paths.end());
        for (const std::string& p : paths) {
            const std::filesystem::path file = dir.path() / p;
            if (file.filename().string().find('$') != std::string::npos)
                continue; // read with the class that holds it
            files.push_back(readFileBytes(String(file.string())));
            folders.push_back(file.parent_path().string());
        }
    }
};

Corpus& corpus()
{
    static Corpus c;
    return c;
}

void counters(benchmark::State& state, double cpu)
{
    const auto classes = static_cast<double>(corpus().paths.size());
    state.counters["classes"] = classes;
    state.counters["classes/s"] = cpu > 0 ? classes * static_cast<double>(state.iterations()) / cpu : 0;
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

void DecompileCommonsLang(benchmark::State& state)
{
    javaclass::testing::registerReaderClasses();
    Corpus& c = corpus();
    double cpu = 0;
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runInChildMeasured([&c] {
            for (std::size_t i = 0; i < c.files.size(); ++i) {
                const auto& bytes = c.files[i];
                auto reader = make<javaclass::ParserCLASS>();
                reader->setData(bytes.data(), static_cast<int>(bytes.size()));
                reader->setSourceFolder(String(c.folders[i]));
                const Ref<Object> file = reader->parse("bench.class");
                const auto out = newByteArrayStream();
                make<codemodel::FormaterJava>()->format(file.get(), out.get());
            }
        });
        if (cost.status != 0)
            state.SkipWithError("decompiling failed");
        cpu += cost.cpuSeconds;
        state.SetIterationTime(cost.seconds);
    }
    counters(state, cpu);
}

void ProcyonCommonsLang(benchmark::State& state)
{
    bench::ScratchDir out;
    double cpu = 0;
    for (auto _ : state) {
        const bench::ProcessCost cost =
            bench::runToolMeasured({"procyon", "-jar", kJar, "-o", out.path().string()});
        if (cost.status != 0)
            state.SkipWithError("procyon failed");
        cpu += cost.cpuSeconds;
        state.SetIterationTime(cost.seconds);
    }
    counters(state, cpu);
}

void JavapCommonsLang(benchmark::State& state)
{
    Corpus& c = corpus();
    std::vector<std::string> argv = {"javap", "-c", "-p"};
    argv.insert(argv.end(), c.paths.begin(), c.paths.end());
    double cpu = 0;
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured(argv, "/dev/null", c.dir.path().string());
        if (cost.status != 0)
            state.SkipWithError("javap failed");
        cpu += cost.cpuSeconds;
        state.SetIterationTime(cost.seconds);
    }
    counters(state, cpu);
}

} // namespace

BENCHMARK(DecompileCommonsLang)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(ProcyonCommonsLang)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(JavapCommonsLang)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv)
{
    return olv::bench::runWithRatios(
        argc, argv,
        {{"DecompileCommonsLang", "ProcyonCommonsLang"}, {"DecompileCommonsLang", "JavapCommonsLang"}});
}
