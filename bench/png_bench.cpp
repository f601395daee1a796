// PNG decoding: a 4000 x 3000 RGBA image, an 8-bit palette one and an interlaced RGBA one, made
// by ImageMagick at the start, each parsed and rendered here into a MemoryImage beside
// `convert x.png rgba:/dev/null` (start, decode and raw output) on the same file in the same
// run. Needs ImageMagick's /usr/bin/convert (package imagemagick).
#include "bench/BenchTool.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/ParserPng.h"
#include "binformats/PngRenderer.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using namespace olv;

const char* const kConvert = "/usr/bin/convert";
const char* const kNames[] = {"rgba.png", "palette.png", "adam7.png"};

// The three files, written by one convert run: smooth colour with some noise, an alpha
// gradient, zlib level 1 with adaptive filters (quality 15) so that making them stays quick.
struct PngFiles {
    bench::ScratchDir dir;
    PngFiles()
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerPngClasses();
        const std::string at = dir.path().string() + "/";
        std::istringstream command(
            "rose: -resize 4000x3000! -attenuate 0.2 +noise Gaussian ( -size 4000x3000 "
            "gradient: ) -alpha off -compose copy_opacity -composite -depth 8 -quality 15 "
            "( +clone -alpha off +dither -colors 256 -write PNG8:" +
            at + kNames[1] + " +delete ) -define png:color-type=6 -write " + at + kNames[0] +
            " -interlace PNG " + at + kNames[2]);
        std::vector<std::string> argv = {kConvert};
        argv.insert(argv.end(), std::istream_iterator<std::string>(command),
                    std::istream_iterator<std::string>());
        bench::runToolOrThrow(argv);
    }
    std::string path(int file) const { return (dir.path() / kNames[file]).string(); }
};

PngFiles& files()
{
    static PngFiles f;
    return f;
}

void ParseAndRender(benchmark::State& state)
{
    const std::string path = files().path(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto source = make<MemoryInputStream>(readFileBytes(path));
        auto parser = make<binformats::ParserPng>();
        parser->setSource(source.get());
        Ref<binformats::ObjectPng> png = ref_cast<binformats::ObjectPng>(parser->parse(path));
        Ref<ui::Image> image = binformats::renderPng(png.get());
        benchmark::DoNotOptimize(image->getWidth());
    }
    state.SetLabel(kNames[state.range(0)]);
    state.counters["Mpixels/s"] =
        benchmark::Counter(12.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ConvertToRawRgba(benchmark::State& state)
{
    const std::string path = files().path(static_cast<int>(state.range(0)));
    for (auto _ : state)
        bench::runToolOrThrow({kConvert, path, "rgba:/dev/null"});
    state.SetLabel(kNames[state.range(0)]);
    state.counters["Mpixels/s"] =
        benchmark::Counter(12.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(ParseAndRender)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(ConvertToRawRgba)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_MAIN();
