// Every .exe, .dll and .a of the i686 MinGW packages read to full trees (every label, property
// and child built), beside i686-w64-mingw32-objdump -x of the same files (output discarded) in
// the same run; the .exe and .dll again with every object of their image models' pages shown,
// beside objdump -x of those; the .exe and .dll with their data directories beside objdump -p
// and llvm-readobj's exports, imports and relocations; and a million address look-ups in each
// image model.
#include "executables/ExecutableDispatch.h"
#include "executables/ExecutableNodes.h"
#include "executables/ParserPE.h"
#include "native/ObjectExe.h"
#include "resources/ParseRES.h"
#include "resources/tests/ResourceTree.h"

#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileStreams.h"
#include "platform/runtime/ProcessMemory.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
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

olv::workspace::FileKind kindOf(const std::string& path)
{
    if (path.ends_with(".exe"))
        return olv::workspace::FileKind::Exe;
    if (path.ends_with(".dll"))
        return olv::workspace::FileKind::Dll;
    if (path.ends_with(".o"))
        return olv::workspace::FileKind::ObjectFile;
    return olv::workspace::FileKind::Library;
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

bool isImage(const std::string& path)
{
    return !path.ends_with(".a");
}

// The .exe and .dll read to their trees, and every object of their image models' pages asked
// for its text, as the model's tree shows it expanded.
void ImagesWithModel(benchmark::State& state)
{
    olv::registerRuntimeClasses();
    olv::resources::registerParseRESClass();
    olv::executables::registerExecutableClasses();
    std::size_t images = 0, objects = 0, textBytes = 0;
    for (auto _ : state) {
        images = objects = textBytes = 0;
        for (const std::string& path : files()) {
            if (!isImage(path))
                continue;
            olv::Ref<olv::IByteArray> source(new olv::MemoryInputStream(olv::readFileBytes(path)));
            olv::Ref<olv::Object> tree =
                olv::executables::parseExecutableBytes(kindOf(path), path, source.get());
            auto* exe = dynamic_cast<olv::native::ObjectExe*>(tree.get());
            if (!exe || !exe->getImage())
                continue;
            ++images;
            countNodes(*exe);
            const olv::Ref<olv::VectorObject> children = exe->getImage()->getChildren();
            for (const auto& [number, page] : exe->getImage()->getPages())
                for (const olv::Ref<olv::Object>& object : page->getObjects()) {
                    ++objects;
                    textBytes += static_cast<std::size_t>(object->toString().length());
                }
            benchmark::DoNotOptimize(children);
        }
    }
    state.counters["images"] = double(images);
    state.counters["objects"] = double(objects);
    state.counters["text_KB"] = double(textBytes) / 1e3;
}

// A tool run over the .exe and .dll, 40 files a run; its output is dropped.
void toolOverImages(benchmark::State& state, const std::vector<std::string>& command)
{
    std::vector<std::string> images;
    for (const std::string& path : files())
        if (isImage(path))
            images.push_back(path);
    double cpu = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < images.size(); i += 40) {
            std::vector<std::string> argv = command;
            for (std::size_t k = i; k < std::min(images.size(), i + 40); ++k)
                argv.push_back(images[k]);
            cpu += olv::bench::runToolMeasured(argv).cpuSeconds;
        }
    state.counters[olv::bench::kChildCpuSeconds] = olv::bench::childCpuCounter(cpu);
}

void ObjdumpImages(benchmark::State& state)
{
    toolOverImages(state, {"i686-w64-mingw32-objdump", "-x"});
}

// What objdump -p shows of an image tree: its headers' records and its data directories
// (exports, imports, relocations, debug entries ...) with every text made, but not the COFF
// symbol table nor the sections' own headers, which that tool shows for -t and -h, nor the
// "Code" node's pages of the image model, which it shows nowhere (the model is still made:
// the directories' nodes show its objects).
template <class Line>
void visitHeadersAndDirectories(olv::Object& tree, Line& line)
{
    std::string indent;
    auto* root = olv::asKindOf<olv::ObjectVector>(&tree);
    if (!root) {
        olv::resources::testing::visitTree(tree, indent, line);
        return;
    }
    line(indent, root->toString());
    indent = "  ";
    for (const olv::Ref<olv::Object>& child : *root) {
        auto* vector = olv::asKindOf<olv::ObjectVector>(child.get());
        if ((vector && vector->getName() == "Symbols") ||
            olv::asKindOf<olv::executables::SymbolTablePE>(child.get()) ||
            olv::asKindOf<olv::native::ObjectFilePE>(child.get()))
            continue;
        if (!vector || vector->getName() != "Sections") {
            olv::resources::testing::visitTree(*child, indent, line, 1);
            continue;
        }
        for (const olv::Ref<olv::Object>& section : *vector) {
            auto* node = olv::asKindOf<olv::ObjectVector>(section.get());
            if (!node)
                continue;
            // A numbered section starts with its header's record; ".first" holds directories only.
            const bool numbered = dynamic_cast<olv::executables::IndexedVectorPE*>(node) != nullptr;
            for (int k = numbered ? 1 : 0; k < node->size(); ++k)
                olv::resources::testing::visitTree(*node->get(k), indent, line, 1);
        }
    }
}

// The .exe and .dll alone read to full trees, as opening them does (each file read by position
// where its tree looks, its debug sections left unread), and the headers and data directories
// rendered: the job objdump -p does.
void ImagesToTrees(benchmark::State& state)
{
    olv::registerRuntimeClasses();
    olv::resources::registerParseRESClass();
    olv::executables::registerExecutableClasses();
    std::size_t lines = 0;
    auto line = [&](const std::string&, const olv::String&) {
        ++lines;
    };
    for (auto _ : state) {
        lines = 0;
        for (const std::string& path : files()) {
            if (!isImage(path))
                continue;
            auto source = olv::make<olv::FileInputStream>(olv::String(path));
            if (olv::Ref<olv::Object> tree =
                    olv::executables::parseExecutableBytes(kindOf(path), path, source.get()))
                visitHeadersAndDirectories(*tree, line);
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}

// The .exe and .dll read whole into memory through the program's file streams, and nothing
// more: what ImagesToTrees would pay if it held each image whole.
void ReadImagesWhole(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& path : files())
            if (isImage(path)) {
                auto source = olv::make<olv::FileInputStream>(olv::String(path));
                bytes += static_cast<std::size_t>(source->getSize());
            }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

// The peers' views of the same directories.
void ObjdumpPrivateImages(benchmark::State& state)
{
    toolOverImages(state, {"i686-w64-mingw32-objdump", "-p"});
}

void ReadobjDirectories(benchmark::State& state)
{
    toolOverImages(state, {"llvm-readobj", "--coff-imports", "--coff-exports", "--coff-basereloc"});
}

// A million findObjectAt and a million getPointer look-ups at random addresses of each image;
// the counters give the time of one look-up.
void ModelLookups(benchmark::State& state)
{
    olv::registerRuntimeClasses();
    olv::executables::registerExecutableClasses();
    struct Loaded {
        olv::Ref<olv::IByteArray> source;
        olv::Ref<olv::Object> tree;
        olv::native::ObjectFilePE* image;
    };
    std::vector<Loaded> loaded;
    for (const std::string& path : files()) {
        if (!isImage(path))
            continue;
        olv::Ref<olv::IByteArray> source(new olv::MemoryInputStream(olv::readFileBytes(path)));
        olv::Ref<olv::Object> tree = olv::executables::parseExecutableBytes(kindOf(path), path, source.get());
        auto* exe = dynamic_cast<olv::native::ObjectExe*>(tree.get());
        if (exe && exe->getImage() && exe->getImage()->getImageSize() > 0)
            loaded.push_back({source, tree, exe->getImage()});
    }
    constexpr int kLookups = 1000000;
    std::size_t found = 0;
    double objectNs = 0, pointerNs = 0;
    for (auto _ : state) {
        objectNs = pointerNs = 0;
        for (const Loaded& l : loaded) {
            std::mt19937 random(62);
            std::vector<std::uint32_t> addresses(kLookups);
            for (auto& a : addresses)
                a = static_cast<std::uint32_t>(random() % l.image->getImageSize());
            auto start = std::chrono::steady_clock::now();
            for (std::uint32_t a : addresses)
                found += l.image->findObjectAt(a) != nullptr;
            auto middle = std::chrono::steady_clock::now();
            for (std::uint32_t a : addresses)
                found += l.image->getPointer(a, 4) != nullptr;
            auto end = std::chrono::steady_clock::now();
            objectNs += std::chrono::duration<double, std::nano>(middle - start).count() / kLookups;
            pointerNs += std::chrono::duration<double, std::nano>(end - middle).count() / kLookups;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["images"] = double(loaded.size());
    state.counters["findObjectAt_ns"] = loaded.empty() ? 0 : objectNs / double(loaded.size());
    state.counters["getPointer_ns"] = loaded.empty() ? 0 : pointerNs / double(loaded.size());
}

// Every tree of the packages' .exe, .dll, .a and .o files as text, each line at its depth, to
// compare the trees of two builds: pe_bench --print-trees FILE.
int printTrees(const char* file)
{
    olv::registerRuntimeClasses();
    olv::resources::registerParseRESClass();
    olv::executables::registerExecutableClasses();
    std::vector<std::string> paths = files();
    olv::bench::ScratchDir dir;
    const auto listing = dir.path() / "objects";
    olv::bench::runToolOrThrow({"dpkg", "-L", "mingw-w64-i686-dev"}, listing.string());
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (line.ends_with(".o") && std::filesystem::is_regular_file(line))
            paths.push_back(line);
    std::ofstream out(file, std::ios::binary);
    auto line = [&](const std::string& indent, const olv::String& text) {
        out << indent << text.view() << '\n';
    };
    for (const std::string& path : paths) {
        out << "== " << path << '\n';
        // Opened as the program opens files: images are read where their trees look.
        auto source = olv::make<olv::FileInputStream>(olv::String(path));
        try {
            if (olv::Ref<olv::Object> tree =
                    olv::executables::parseExecutableBytes(kindOf(path), path, source.get())) {
                std::string indent;
                olv::resources::testing::visitTree(*tree, indent, line);
            }
        } catch (const olv::Throwable& e) {
            out << "refused: " << e.getMessage().view() << '\n';
        }
    }
    return out ? 0 : 1;
}

} // namespace

BENCHMARK(ImagesWithModel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ObjdumpImages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ModelLookups)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadToTrees)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadAndRenderTrees)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ObjdumpAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImagesToTrees)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadImagesWhole)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ObjdumpPrivateImages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadobjDirectories)->Unit(benchmark::kMillisecond)->Iterations(1);

// The program keeps the memory it frees (see ProcessMemory.h), and so does this process.
int main(int argc, char** argv)
{
    olv::keepFreedMemory();
    if (argc == 3 && std::strcmp(argv[1], "--print-trees") == 0)
        return printTrees(argv[2]);
    return olv::bench::runWithRatios(argc, argv,
                                     {{"ReadToTrees", "ObjdumpAll"},
                                      {"ReadAndRenderTrees", "ObjdumpAll"},
                                      {"ImagesWithModel", "ObjdumpImages"},
                                      {"ImagesToTrees", "ObjdumpPrivateImages"},
                                      {"ImagesToTrees", "ReadobjDirectories"}});
}
