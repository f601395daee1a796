// A clang/lld DLL of about 2 MB with its program database: every list of its module node loaded
// (source files with their lines, types with their members, exports, functions with their
// parameters and locals, data), beside `llvm-pdbutil dump --symbols --types --files` of the same
// database in the same run.
#include "executables/SymbolEngine.h"

#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

// The paths point into dir, so the directory object is kept beside them for as long as they are
// used.
struct Built {
    olv::bench::ScratchDir dir;
    std::string dll, pdb;
};

// Functions with structures, enumerations, parameters and locals, and exports, in several files.
Built& built()
{
    // Two statics split the work: made is constructed empty, then the initializer of ready fills
    // it once. If a tool run throws, ready stays uninitialized and the next call builds again.
    static Built made;
    static const bool ready = [] {
        const std::string d = made.dir.path().string();
        std::vector<std::string> objects;
        for (int file = 0; file < 11; ++file) {
            const std::string name = "s" + std::to_string(file);
            std::ofstream c(made.dir.path() / (name + ".c"));
            for (int i = 0; i < 700; ++i) {
                // The file and index make every name unique across the objects, which share one
                // link: file 3, index 42 gives S3_42, E3_42, g3_42 and f3_42. In all, 11 files of
                // 700 rounds give 7,700 exported functions.
                const std::string n = std::to_string(file) + "_" + std::to_string(i);
                c << "struct S" << n << " { int a; short b; char* name; struct S" << n << "* next; };\n"
                  << "enum E" << n << " { A" << n << ", B" << n << " = 4, C" << n << " };\n"
                  << "int g" << n << " = " << i << ";\n"
                  << "__declspec(dllexport) int f" << n << "(char** argv, struct S" << n << "* s, int k)\n{\n"
                  << "    int total = k;\n    enum E" << n << " e = B" << n << ";\n"
                  << "    while (s) { total += s->a * s->b + (argv[total & 3] ? 1 : 2); s = s->next; }\n"
                  << "    switch (total & 7) { case 1: total += 3; break; case 2: total ^= 5; break;\n"
                  << "    case 3: total -= g" << n << "; break; default: total += (int)e; }\n"
                  << "    return total;\n}\n";
            }
            // Closing flushes the source to disk before clang opens it by name.
            c.close();
            // CodeView records in the objects are what the linker gathers into the database; -O0
            // keeps the locals from being optimized away. The relative names resolve because the
            // tool runs in d.
            olv::bench::runToolOrThrow({"clang", "--target=i686-pc-windows-msvc", "-g", "-gcodeview", "-O0",
                                        "-c", name + ".c", "-o", name + ".obj"},
                                       "/dev/null", d);
            objects.push_back(name + ".obj");
        }
        // No C runtime is linked, hence /noentry. With /debug the linker writes big.pdb beside
        // big.dll, named after the output.
        std::vector<std::string> link{"lld-link", "/dll", "/debug", "/noentry", "/out:big.dll"};
        link.insert(link.end(), objects.begin(), objects.end());
        olv::bench::runToolOrThrow(link, "/dev/null", d);
        made.dll = (made.dir.path() / "big.dll").string();
        made.pdb = (made.dir.path() / "big.pdb").string();
        return true;
    }();
    (void)ready;
    return made;
}

void ModuleLists(benchmark::State& state)
{
    using namespace olv;
    using namespace olv::executables;
    registerRuntimeClasses();
    registerSymbolClasses();
    // Fetched before the loop, so compiling and linking stay out of the timed rounds.
    const Built& b = built();
    std::size_t lines = 0, symbols = 0;
    for (auto _ : state) {
        SymbolEngine engine;
        auto module = make<ModulePE>(String(b.dll));
        engine.loadImage(module.get());
        module->load();
        // Reset each round, so the counter holds one round's lines and not the sum of three.
        lines = 0;
        for (const Ref<Object>& item : *module->m_files) {
            auto* file = dynamic_cast<SourceFilePE*>(item.get());
            file->loadLines();
            lines += static_cast<std::size_t>(file->getLines()->size());
        }
        symbols = static_cast<std::size_t>(module->m_functions->size() + module->m_types->size() +
                                           module->m_exports->size() + module->m_data->size());
    }
    // Decimal megabytes of the DLL alone, without its database.
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(b.dll)) / 1e6;
    state.counters["symbols"] = static_cast<double>(symbols);
    state.counters["lines"] = static_cast<double>(lines);
}

void PdbutilDump(benchmark::State& state)
{
    // Also builds the files when a filter selects this benchmark alone.
    const Built& b = built();
    olv::bench::measurePeer(state, {"llvm-pdbutil", "dump", "--symbols", "--types", "--files", b.pdb});
}

} // namespace

BENCHMARK(ModuleLists)->Unit(benchmark::kMillisecond)->Iterations(3);
// Manual time means the reported figure is the one set for each iteration, not this process's own
// clock.
BENCHMARK(PdbutilDump)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char** argv)
{
    // The pair refers to the benchmarks by their registered names, so renaming either function
    // means changing it here too.
    return olv::bench::runWithRatios(argc, argv, {{"ModuleLists", "PdbutilDump"}});
}
