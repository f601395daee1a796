// The method scan at every function start that i686-w64-mingw32-nm lists in unstripped MinGW
// images (the scan's C corpus at -O0, -O2 and -Os, and a C++ program linked statically with its
// runtime), beside i686-w64-mingw32-objdump -d and llvm-objdump -d of the same images (output
// discarded) in the same run. Each side reads the files itself; CPU time is compared. The
// decompiler's decoding pass over the functions the scan sized is set beside objdump too.
//
// Then code discovery (ensureAnalyzed) of whole images: the discovery corpus in C and C++ at -O0
// and -O2, stripped, and every .exe and .dll of the i686 MinGW packages (the runtime DLLs of
// gcc-mingw-w64-i686-win32 and its libraries), beside the same two disassemblers on the same
// files.
//
// Then the statistics nodes and the pages' relocations of the analysed i686 libstdc++-6.dll
// beside i686-w64-mingw32-objdump -d -r of it.
//
// Last, decompile (true) of every function code discovery finds in the images of the
// decompiler's C corpus (MinGW C and clang/lld C++ at -O0 and -O2), beside
// i686-w64-mingw32-objdump -d of the same images.
#include "testing/DecompiledCCorpus.h"
#include "testing/PeDiscoveryCorpus.h"
#include "testing/PeScan.h"
#include "testing/PeScanCorpus.h"

#include "native/PEStatistics.h"

#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "platform/runtime/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The build command passes no -std option, so the compiler's default mode must accept the
// structured binding in the second loop.
constexpr const char* kCppProgram = R"(#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
int main(int argc, char** argv) {
    std::map<std::string, int> counts;
    for (int i = 0; i < argc; ++i) ++counts[argv[i]];
    std::ostringstream out;
    for (const auto& [word, n] : counts) out << word << ' ' << n << '\n';
    std::vector<double> values(argc, 1.5);
    for (double v : values) out << v << '\n';
    std::cout << out.str();
    return 0;
}
)";

// One linked program and the function starts read from its symbol table, sorted by address because
// nm runs with -n.
struct Image {
    std::string path;
    std::vector<std::uint32_t> starts;
};

// Everything is built in the constructor: sources are written, compiled and linked, then each
// image's symbols are listed. A tool that fails throws, so no half-built corpus is ever returned.
struct Corpus {
    olv::bench::ScratchDir dir;
    std::vector<Image> images;
    std::size_t functions = 0;

    Corpus()
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the compiler opens it.
        std::ofstream(dir.path() / "corpus.c") << olv::testing::kPeScanCorpus;
        std::ofstream(dir.path() / "program.cpp") << kCppProgram;
        const std::string cwd = dir.path().string();
        using olv::bench::runToolOrThrow;
        // The level becomes part of the output name, so "-O0" gives c-O0.exe. The list of names in
        // the loop further down must stay in step with these. No strip follows, since nm needs the
        // symbols.
        for (const char* level : {"-O0", "-O2", "-Os"})
            runToolOrThrow({"i686-w64-mingw32-gcc", "-g", level, "-Wl,--dynamicbase", "-o",
                            std::string("c") + level + ".exe", "corpus.c"},
                           "/dev/null", cwd);
        runToolOrThrow({"i686-w64-mingw32-g++", "-O2", "-static", "-Wl,--dynamicbase", "-o", "program.exe",
                        "program.cpp"},
                       "/dev/null", cwd);
        for (const char* name : {"c-O0.exe", "c-O2.exe", "c-Os.exe", "program.exe"}) {
            Image image{(dir.path() / name).string(), {}};
            const auto listing = dir.path() / "nm.txt";
            runToolOrThrow({"i686-w64-mingw32-nm", "-n", image.path}, listing.string());
            std::ifstream in(listing);
            for (std::string line; std::getline(in, line);) {
                // A defined symbol such as "00401000 T _main" fills all three fields and is stored
                // as 0x401000. An undefined one has no address, so the third read fails and the
                // line is dropped. Types T and t are global and local symbols of the code section;
                // names with a leading dot, such as .text, are left out because they name
                // sections. Two symbols at one address give two entries.
                std::istringstream fields(line);
                std::string address, type, symbol;
                if ((fields >> address >> type >> symbol) && (type == "T" || type == "t") &&
                    !symbol.starts_with("."))
                    image.starts.push_back(static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)));
            }
            // The count must be taken before the next line moves the image away, which would leave
            // its list of starts empty.
            functions += image.starts.size();
            images.push_back(std::move(image));
        }
    }
};

const Corpus& corpus()
{
    // Built at the first call and shared by the benchmarks of this group. They call it ahead of
    // their timed loops, so the compilers' run time is not measured, and a run that filters this
    // group out does not build it. If the constructor throws, the next call tries again.
    static const Corpus c;
    return c;
}

void ScanFunctions(benchmark::State& state)
{
    const Corpus& c = corpus();
    std::size_t scanned = 0, rejected = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counters report one pass and not the sum of all of them.
        scanned = rejected = 0;
        for (const Image& image : c.images) {
            // The image is read again in each pass, so the scan starts from a new model and not
            // from methods that an earlier pass left behind.
            olv::Ref<olv::native::ObjectExe> exe = olv::testing::readPeImage(image.path);
            if (!exe)
                continue;
            for (const auto& result : olv::testing::scanPeStarts(*exe->getImage(), image.starts, false)) {
                ++scanned;
                // A size of 0 means the scan did not accept the start as a function; the
                // comparison adds 1 for it.
                rejected += result.size == 0;
            }
        }
        benchmark::DoNotOptimize(scanned);
    }
    state.counters["images"] = double(c.images.size());
    state.counters["functions"] = double(scanned);
    state.counters["rejected"] = double(rejected);
}

// The decoding pass of the decompiler, decompile (false), over every function the scan sized;
// reading and scanning the images is left out of the time.
void DecompileFunctions(benchmark::State& state)
{
    // Fetched before the loop so that building the corpus stays out of the first pass.
    const Corpus& c = corpus();
    std::size_t decompiled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // These references keep the images alive while the raw method pointers below are in use,
        // so the two lists must live equally long.
        std::vector<olv::Ref<olv::native::ObjectExe>> exes;
        std::vector<olv::native::MethodPE*> methods;
        for (const Image& image : c.images) {
            olv::Ref<olv::native::ObjectExe> exe = olv::testing::readPeImage(image.path);
            if (!exe)
                continue;
            olv::native::ObjectFilePE& file = *exe->getImage();
            // The returned results are dropped here; the call is made for the methods it leaves in
            // the file, which the loop below looks up.
            olv::testing::scanPeStarts(file, image.starts, false);
            // The look-up takes an offset from the image base: with a base of 0x400000, start
            // 0x401000 is looked up as 0x1000. Starts without a method, or whose method has size
            // 0, are passed over, so the count can be lower than the number of starts.
            for (std::uint32_t start : image.starts)
                if (auto* method =
                        olv::asKindOf<olv::native::MethodPE>(file.getMethodAt(start - file.getImageBase32()));
                    method && method->getSize() > 0)
                    methods.push_back(method);
            exes.push_back(exe);
        }
        state.ResumeTiming();
        for (olv::native::MethodPE* method : methods)
            method->decompile(false);
        decompiled = methods.size();
        benchmark::DoNotOptimize(decompiled);
    }
    state.counters["functions"] = double(decompiled);
}

// All images go to one process, so the tool's start-up is paid once a pass. The child's CPU time
// is summed over the passes and handed to childCpuCounter after the loop.
void disassemble(benchmark::State& state, const char* tool)
{
    const Corpus& c = corpus();
    double cpu = 0;
    for (auto _ : state) {
        std::vector<std::string> argv = {tool, "-d"};
        for (const Image& image : c.images)
            argv.push_back(image.path);
        cpu += olv::bench::runToolMeasured(argv).cpuSeconds;
    }
    state.counters[olv::bench::kChildCpuSeconds] = olv::bench::childCpuCounter(cpu);
    // This is the number of starts nm listed, not a number taken from the disassembler's output.
    state.counters["functions"] = double(c.functions);
}

void MingwObjdump(benchmark::State& state)
{
    disassemble(state, "i686-w64-mingw32-objdump");
}

void LlvmObjdump(benchmark::State& state)
{
    disassemble(state, "llvm-objdump");
}

// Images for whole-image discovery.
struct AnalysisCorpus {
    olv::bench::ScratchDir dir;
    std::vector<std::string> files;
    std::uintmax_t bytes = 0;

    AnalysisCorpus()
    {
        std::ofstream(dir.path() / "d.c") << olv::testing::kDiscoveryCorpusC;
        std::ofstream(dir.path() / "d.cpp") << olv::testing::kDiscoveryCorpusCpp;
        const std::string cwd = dir.path().string();
        using olv::bench::runToolOrThrow;
        for (const char* level : {"-O0", "-O2"})
            for (const char* source : {"d.c", "d.cpp"}) {
                // The source's extension stays in the name, as in d.c-O0.exe and d.cpp-O0.exe, so
                // the C and C++ builds of one level do not overwrite each other.
                const std::string out = std::string(source) + level + ".exe";
                runToolOrThrow(
                    {std::string(source) == "d.c" ? "i686-w64-mingw32-gcc" : "i686-w64-mingw32-g++", level,
                     "-Wl,--dynamicbase", "-o", out, source},
                    "/dev/null", cwd);
                // Without symbols, discovery has to find the functions of these images from the
                // rest of the file. The package files below are taken as installed.
                runToolOrThrow({"i686-w64-mingw32-strip", out}, "/dev/null", cwd);
                files.push_back((dir.path() / out).string());
            }
        namespace fs = std::filesystem;
        for (const char* root : {"/usr/lib/gcc/i686-w64-mingw32", "/usr/i686-w64-mingw32"}) {
            std::error_code error;
            // The error code replaces exceptions: a root that does not exist sets it, the loop
            // body is not entered, and the next root is tried. A failure while advancing ends the
            // walk of that root but keeps the files already found.
            for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
                 it.increment(error)) {
                // The comparison is case-sensitive, so a name ending in .DLL would not be taken.
                const std::string extension = it->path().extension().string();
                if (it->is_regular_file() && (extension == ".dll" || extension == ".exe"))
                    files.push_back(it->path().string());
            }
        }
        // Summed once the list is complete, so the total covers both the built images and the
        // installed ones.
        for (const std::string& file : files)
            bytes += fs::file_size(file);
    }
};

const AnalysisCorpus& analysisCorpus()
{
    // Shared by AnalyzeImages, its two peers and libstdcxx(), so they all draw on one and the same
    // list of files.
    static const AnalysisCorpus c;
    return c;
}

void AnalyzeImages(benchmark::State& state)
{
    const AnalysisCorpus& c = analysisCorpus();
    std::size_t functions = 0;
    for (auto _ : state) {
        functions = 0;
        for (const std::string& file : c.files) {
            olv::Ref<olv::native::ObjectExe> exe = olv::testing::readPeImage(file);
            if (!exe)
                continue;
            // Discovery must run before the function count is read on the next line.
            exe->getImage()->ensureAnalyzed();
            functions += std::size_t(exe->getImage()->getFunctionCount());
        }
        benchmark::DoNotOptimize(functions);
    }
    // Counts the files offered; one that gave no image was skipped above but is still included
    // here.
    state.counters["images"] = double(c.files.size());
    // Megabytes of 1,000,000 bytes, so 2,500,000 bytes show as 2.5.
    state.counters["MB"] = double(c.bytes) / 1e6;
    state.counters["functions"] = double(functions);
}

void disassembleImages(benchmark::State& state, const char* tool)
{
    const AnalysisCorpus& c = analysisCorpus();
    double cpu = 0;
    for (auto _ : state) {
        std::vector<std::string> argv = {tool, "-d"};
        argv.insert(argv.end(), c.files.begin(), c.files.end());
        cpu += olv::bench::runToolMeasured(argv).cpuSeconds;
    }
    state.counters[olv::bench::kChildCpuSeconds] = olv::bench::childCpuCounter(cpu);
    state.counters["images"] = double(c.files.size());
}

void MingwObjdumpImages(benchmark::State& state)
{
    disassembleImages(state, "i686-w64-mingw32-objdump");
}

void LlvmObjdumpImages(benchmark::State& state)
{
    disassembleImages(state, "llvm-objdump");
}

// The statistics of the analysed i686 libstdc++-6.dll of the MinGW packages: both statistics
// nodes' lists and every page's "Relocations", beside i686-w64-mingw32-objdump -d -r of the
// same file. The analysis runs once, before the timing.
const std::string& libstdcxx()
{
    // Searched once and then kept. The first match in the list wins when several packages'
    // directories hold a DLL of this name, and an empty string means none was found.
    static const std::string path = [] {
        for (const std::string& file : analysisCorpus().files)
            if (std::filesystem::path(file).filename() == "libstdc++-6.dll" &&
                file.find("i686") != std::string::npos)
                return file;
        return std::string();
    }();
    return path;
}

void ImageStatistics(benchmark::State& state)
{
    // The loop must not be entered after SkipWithError, hence the return.
    if (libstdcxx().empty()) {
        state.SkipWithError("no i686 libstdc++-6.dll");
        return;
    }
    olv::Ref<olv::native::ObjectExe> exe = olv::testing::readPeImage(libstdcxx());
    olv::native::ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    std::int64_t listed = 0;
    for (auto _ : state) {
        listed = 0;
        // Both nodes are made anew in each pass, so a pass does not get child lists kept by the
        // nodes of the one before.
        olv::native::FunctionStatisticsPE functions(&image);
        olv::native::VariableStatisticsPE variables(&image);
        // The casts give both pointers one type, which the braced list needs for its element type
        // to be deduced.
        for (olv::ObjectCollection* node : {static_cast<olv::ObjectCollection*>(&functions),
                                            static_cast<olv::ObjectCollection*>(&variables)})
            listed += node->getChildren()->size();
        // A page for which makePageRelocations returns null adds nothing. For the others each
        // entry's text is made, and the entry counts 1 if that text is not empty.
        for (const auto& [number, page] : image.getPages())
            if (olv::Ref<olv::ObjectVector> relocations = olv::native::makePageRelocations(*page))
                for (const olv::Ref<olv::Object>& entry : *relocations)
                    listed += entry->toString().length() > 0;
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = double(listed);
}

void MingwObjdumpRelocations(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state)
        cpu += olv::bench::runToolMeasured({"i686-w64-mingw32-objdump", "-d", "-r", libstdcxx()}).cpuSeconds;
    state.counters[olv::bench::kChildCpuSeconds] = olv::bench::childCpuCounter(cpu);
}

// The images of the decompiler's C corpus.
struct CCorpus {
    olv::bench::ScratchDir dir;
    std::vector<std::string> files;

    CCorpus()
    {
        std::ofstream(dir.path() / "corpus.c") << olv::testing::kDecompiledCCorpus;
        std::ofstream(dir.path() / "corpus.cpp") << olv::testing::kDecompiledCCorpus;
        for (const olv::testing::CorpusBuild& build : olv::testing::decompiledCCorpusBuilds()) {
            // The commands of a build run in order inside the scratch directory, so a later one
            // can use what an earlier one wrote. The first failure throws, and the image is listed
            // after the last has succeeded.
            for (const std::vector<std::string>& command : build.commands)
                olv::bench::runToolOrThrow(command, "/dev/null", dir.path().string());
            files.push_back((dir.path() / build.dll).string());
        }
    }
};

const CCorpus& cCorpus()
{
    static const CCorpus c;
    return c;
}

// decompile (true) of every function discovery found; reading and analysing the images is
// left out of the time.
void DecompileToC(benchmark::State& state)
{
    const CCorpus& c = cCorpus();
    std::size_t decompiled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Owns the images for the whole pass; the method pointers collected below point into them.
        std::vector<olv::Ref<olv::native::ObjectExe>> exes;
        std::vector<olv::native::MethodPE*> methods;
        for (const std::string& file : c.files) {
            olv::Ref<olv::native::ObjectExe> exe = olv::testing::readPeImage(file);
            if (!exe)
                continue;
            // Must come before discoveredFunctions, which hands out what the analysis found.
            exe->getImage()->ensureAnalyzed();
            for (olv::native::MethodPE* method : olv::testing::discoveredFunctions(*exe->getImage()))
                methods.push_back(method);
            exes.push_back(exe);
        }
        state.ResumeTiming();
        for (olv::native::MethodPE* method : methods)
            method->decompile(true);
        decompiled = methods.size();
        benchmark::DoNotOptimize(decompiled);
    }
    state.counters["functions"] = double(decompiled);
}

void MingwObjdumpCCorpus(benchmark::State& state)
{
    const CCorpus& c = cCorpus();
    double cpu = 0;
    for (auto _ : state) {
        std::vector<std::string> argv = {"i686-w64-mingw32-objdump", "-d"};
        argv.insert(argv.end(), c.files.begin(), c.files.end());
        cpu += olv::bench::runToolMeasured(argv).cpuSeconds;
    }
    state.counters[olv::bench::kChildCpuSeconds] = olv::bench::childCpuCounter(cpu);
    state.counters["images"] = double(c.files.size());
}

} // namespace

// The pass count is fixed, so the library does not choose one by run time; each of these passes is
// long and the peers start a process in every one.
BENCHMARK(AnalyzeImages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MingwObjdumpImages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LlvmObjdumpImages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ScanFunctions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MingwObjdump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LlvmObjdump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DecompileFunctions)->Unit(benchmark::kMillisecond)->Iterations(3);
// This benchmark and its peer on the next line both run five passes; keep the two equal when
// changing either.
BENCHMARK(DecompileToC)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MingwObjdumpCCorpus)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ImageStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MingwObjdumpRelocations)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program keeps the memory it frees (see ProcessMemory.h), and so does this process.
int main(int argc, char** argv)
{
    // Called before any benchmark runs, so that the setting covers all of them.
    olv::keepFreedMemory();
    // Each pair names one of this program's benchmarks and the peer it is set against. The strings
    // must match the function names registered above, so renaming a function means changing its
    // pair too.
    return olv::bench::runWithRatios(argc, argv,
                                     {{"ScanFunctions", "MingwObjdump"},
                                      {"ScanFunctions", "LlvmObjdump"},
                                      {"DecompileFunctions", "MingwObjdump"},
                                      {"AnalyzeImages", "MingwObjdumpImages"},
                                      {"AnalyzeImages", "LlvmObjdumpImages"},
                                      {"DecompileToC", "MingwObjdumpCCorpus"},
                                      {"ImageStatistics", "MingwObjdumpRelocations"}});
}
