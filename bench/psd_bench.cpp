// PSD reading: a 4000 x 3000 RGB file with three layers (RLE), made by ImageMagick at the start,
// parsed here and its composite and every layer rendered into MemoryImages, beside
// `convert x.psd rgba:/dev/null` (start, decoding of the composite and the layers, raw output)
// on the same file in the same run, in CPU time, with the ratio printed after the table.
// Needs ImageMagick's /usr/bin/convert (package imagemagick).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/ParserPsd.h"
#include "binformats/PsdRenderer.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <sstream>
#include <string>

namespace {

using namespace olv;

const char* const kConvert = "/usr/bin/convert";

// The composite and three layers: a noisy picture and two smaller ones with offsets, one of
// them half transparent.
struct PsdFile {
    bench::ScratchDir dir;
    std::string path;
    PsdFile()
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerPsdClasses();
        path = (dir.path() / "layers.psd").string();
        std::istringstream command("rose: -resize 4000x3000! -attenuate 0.2 +noise Gaussian "
                                   "( +clone ) "
                                   "( -size 2000x1500 gradient:yellow-blue -set page +500+400 ) "
                                   "( -size 1200x900 xc:rgba(255,0,0,0.5) -set page +2500+1800 ) "
                                   "-compress RLE -depth 8 " +
                                   path);
        std::vector<std::string> argv = {kConvert};
        argv.insert(argv.end(), std::istream_iterator<std::string>(command),
                    std::istream_iterator<std::string>());
        bench::runToolOrThrow(argv);
    }
};

PsdFile& file()
{
    static PsdFile f;
    return f;
}

void ParseAndRenderEveryLayer(benchmark::State& state)
{
    const std::string& path = file().path;
    int layers = 0;
    for (auto _ : state) {
        auto source = make<MemoryInputStream>(readFileBytes(path.c_str()));
        auto parser = make<binformats::ParserPsd>();
        parser->setSource(source.get());
        Ref<binformats::ObjectPsd> document = ref_cast<binformats::ObjectPsd>(parser->parse(path.c_str()));
        benchmark::DoNotOptimize(binformats::renderPsd(document.get())->getWidth());
        layers = document->getLayerCount();
        for (int i = 0; i < layers; ++i)
            benchmark::DoNotOptimize(binformats::renderPsdLayer(document->getLayer(i))->getWidth());
    }
    state.SetLabel(std::to_string(layers) + " layers");
}

void ConvertToRawRgba(benchmark::State& state)
{
    bench::measurePeer(state, {kConvert, file().path, "rgba:/dev/null"});
}

} // namespace

BENCHMARK(ParseAndRenderEveryLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3);
BENCHMARK(ConvertToRawRgba)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"ParseAndRenderEveryLayer", "ConvertToRawRgba"}}, 3);
}
