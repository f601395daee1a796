// The RIFF and TIFF trees of large files made at the start: an AVI of about 100,000 chunks
// (ffmpeg, 8 x 8 raw frames with sound) beside `ffprobe -v quiet -show_packets`, and a TIFF
// of 10,000 pages (ImageMagick's convert and tiffcp) beside `tiffdump`, in the same run: the
// tree as opened (OursTiff, whose pages read their entries when opened) and the text of the
// whole tree, every page opened (OursTiffText, what tiffdump prints). CPU time is compared
// (the peers' as processes). Needs ffmpeg (package ffmpeg), /usr/bin/convert
// (package imagemagick) and tiffdump (package libtiff-tools).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/ParserRIFF.h"
#include "binformats/ParserTiff.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace olv;

struct Files {
    bench::ScratchDir dir;
    std::string avi = (dir.path() / "chunks.avi").string();
    std::string tiff = (dir.path() / "pages.tif").string();
    Files()
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerRiffClasses();
        binformats::registerTiffClasses();
        // 100,000 frames and some 4,000 chunks of their sound.
        bench::runToolOrThrow({"ffmpeg", "-v",     "error",    "-y",
                               "-f",     "lavfi",  "-i",       "testsrc=size=8x8:rate=200",
                               "-f",     "lavfi",  "-i",       "sine=sample_rate=8000",
                               "-t",     "500",    "-c:v",     "rawvideo",
                               "-c:a",   "pcm_u8", "-pix_fmt", "bgr24",
                               avi});
        // A hundred pages by convert, copied a hundred times over by tiffcp.
        const std::string hundred = (dir.path() / "hundred.tif").string();
        bench::runToolOrThrow({"/usr/bin/convert", "-size", "4x4", "xc:red", "-duplicate", "99", hundred});
        std::vector<std::string> copy = {"tiffcp"};
        copy.insert(copy.end(), 100, hundred);
        copy.push_back(tiff);
        bench::runToolOrThrow(copy);
    }
};

Files& files()
{
    static Files f;
    return f;
}

template <class Parser>
void ours(benchmark::State& state, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    int nodes = 0;
    for (auto _ : state) {
        auto source = make<MemoryInputStream>(bytes);
        auto parser = make<Parser>();
        parser->setSource(source.get());
        Ref<Object> root = parser->parse(String(path));
        nodes = static_cast<VectorObject&>(*root).size();
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["top_nodes"] = nodes;
}

// Every node's text, one line each with its depth's indent, as a view of the whole tree shows it.
void appendTreeText(const Object& node, int depth, std::string& out)
{
    out.append(static_cast<std::size_t>(2 * depth), ' ');
    out += node.toString().view();
    out += '\n';
    if (const auto* vector = dynamic_cast<const VectorObject*>(&node))
        for (const auto& child : *vector)
            appendTreeText(*child, depth + 1, out);
}

void oursText(benchmark::State& state, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    std::size_t size = 0;
    for (auto _ : state) {
        auto source = make<MemoryInputStream>(bytes);
        auto parser = make<binformats::ParserTiff>();
        parser->setSource(source.get());
        Ref<Object> root = parser->parse(String(path));
        std::string text;
        appendTreeText(*root, 0, text);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["text_bytes"] = static_cast<double>(size);
}

void peer(benchmark::State& state, const std::vector<std::string>& argv)
{
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured(argv);
        if (cost.status != 0)
            state.SkipWithError((argv[0] + " failed").c_str());
        state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

void registerAll()
{
    const Files& f = files();
    const std::string avi = f.avi, tiff = f.tiff;
    benchmark::RegisterBenchmark("OursAvi",
                                 [avi](benchmark::State& s) { ours<binformats::ParserRIFF>(s, avi); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark("FfprobeAvi",
                                 [avi](benchmark::State& s) {
                                     peer(s, {"ffprobe", "-v", "quiet", "-show_packets", avi});
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2);
    benchmark::RegisterBenchmark("OursTiff",
                                 [tiff](benchmark::State& s) { ours<binformats::ParserTiff>(s, tiff); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark("OursTiffText", [tiff](benchmark::State& s) { oursText(s, tiff); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark("TiffdumpTiff",
                                 [tiff](benchmark::State& s) {
                                     peer(s, {"tiffdump", tiff});
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2);
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return bench::runWithRatios(
        argc, argv,
        {{"OursAvi", "FfprobeAvi"}, {"OursTiff", "TiffdumpTiff"}, {"OursTiffText", "TiffdumpTiff"}});
}
