// Every .exe, .dll and .a of the i686 MinGW packages read to full trees (every label, property
// and child built), beside i686-w64-mingw32-objdump -x of the same files (output discarded) in
// the same run.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "resources/ParseRES.h"
#include "resources/tests/ResourceTree.h"

#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ProcessMemory.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

// The files of the packages, listed by dpkg.
const std::vector<std::string>& files()
{
    static const std::vector<std::string> list = [] {
        olv::bench::ScratchDir dir;
        const auto listing = dir.path() / "files";
        olv::bench::runToolOrThrow({"dpkg", "-L", "mingw-w64-i686-dev", "gcc-mingw-w64-i686-win32-runtime"},
                                   listing.string());
        std::vector<std::string> found;
        std::ifstream in(listing);
        for (std::string line; std::getline(in, line);) {
            const auto dot = line.rfind('.');
            const std::string ext = dot == std::string::npos ? std::string() : line.substr(dot);
            if ((ext == ".exe" || ext == ".dll" || ext == ".a") && std::filesystem::is_regular_file(line))
                found.push_back(line);
        }
        return found;
    }();
    return list;
}

int kindOf(const std::string& path)
{
    if (path.ends_with(".exe"))
        return 26;
    if (path.ends_with(".dll"))
        return 27;
    return 30;
}

// The nodes of a tree, children and record views counted, without asking for any text.
std::size_t countNodes(const olv::Object& node, int depth = 0)
{
    std::size_t n = 1;
    if (auto* vector = olv::asKindOf<olv::VectorObject>(&node); vector && depth < 64)
        for (const auto& c : *vector)
            n += countNodes(*c, depth + 1);
    return n;
}

// Each file read into its tree; `render` also makes the text of every label, property and
// child, as a viewer showing the whole tree would (the lines are counted and measured, not
// kept).
void readAll(benchmark::State& state, bool render)
{
    olv::registerRuntimeClasses();
    olv::resources::registerParseRESClass();
    olv::executables::registerExecutableClasses();
    std::size_t bytes = 0, lines = 0, textBytes = 0, failed = 0;
    auto line = [&](const std::string& indent, const olv::String& text) {
        ++lines;
        textBytes += indent.size() + static_cast<std::size_t>(text.length()) + 1;
    };
    for (auto _ : state) {
        bytes = lines = textBytes = failed = 0;
        for (const std::string& path : files()) {
            olv::Ref<olv::IByteArray> source(new olv::MemoryInputStream(olv::readFileBytes(path)));
            bytes += static_cast<std::size_t>(source->getSize());
            olv::Ref<olv::Object> tree =
                olv::executables::parseExecutableBytes(kindOf(path), path, source.get());
            if (!tree)
                ++failed;
            else if (render) {
                std::string indent;
                olv::resources::testing::visitTree(*tree, indent, line);
            } else
                lines += countNodes(*tree);
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["files"] = double(files().size());
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters[render ? "lines" : "nodes"] = double(lines);
    if (render)
        state.counters["text_MB"] = double(textBytes) / 1e6;
    state.counters["no_tree"] = double(failed);
}

void ReadToTrees(benchmark::State& state)
{
    readAll(state, false);
}

void ReadAndRenderTrees(benchmark::State& state)
{
    readAll(state, true);
}

// objdump reads up to 40 files a run, so that starting it costs little; its output is
// dropped.
void ObjdumpAll(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < files().size(); i += 40) {
            std::vector<std::string> argv = {"i686-w64-mingw32-objdump", "-x"};
            for (std::size_t k = i; k < std::min(files().size(), i + 40); ++k)
                argv.push_back(files()[k]);
            cpu += olv::bench::runToolMeasured(argv).cpuSeconds;
        }
    state.counters[olv::bench::kChildCpuSeconds] = olv::bench::childCpuCounter(cpu);
}

} // namespace

BENCHMARK(ReadToTrees)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadAndRenderTrees)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ObjdumpAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program keeps the memory it frees (see ProcessMemory.h), and so does this process.
int main(int argc, char** argv)
{
    olv::keepFreedMemory();
    return olv::bench::runWithRatios(argc, argv,
                                     {{"ReadToTrees", "ObjdumpAll"}, {"ReadAndRenderTrees", "ObjdumpAll"}});
}
