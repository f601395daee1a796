// GIF decoding: a 100-frame 640 x 480 animation and a 4000 x 3000 image of 256 colours, made by
// ImageMagick at the start, each parsed here with every frame decoded and composed into the
// picture "Show" opens, beside `convert x.gif -coalesce rgba:/dev/null` and
// `gifsicle -U x.gif -o /dev/null` on the same file in the same run. CPU time is compared (the
// peers' as processes). Needs /usr/bin/convert (package imagemagick) and gifsicle.
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/GifComposer.h"
#include "binformats/ParserGif.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace olv;

const char* const kConvert = "/usr/bin/convert";

struct GifFiles {
    bench::ScratchDir dir;
    std::string animation = (dir.path() / "animation.gif").string();
    std::string large = (dir.path() / "large.gif").string();
    GifFiles()
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerGifClasses();
        // A turning picture: each frame its own colour table, as convert quantises frames apart.
        bench::runToolOrThrow({kConvert, "rose:", "-resize", "640x480!", "-duplicate", "99", "-distort",
                               "SRT", "%[fx:t*3.6]", "+dither", "-colors", "256", "-delay", "4", animation});
        bench::runToolOrThrow({kConvert, "rose:", "-resize", "4000x3000!", "-attenuate", "0.3", "+noise",
                               "Gaussian", "+dither", "-colors", "256", large});
    }
};

GifFiles& files()
{
    static GifFiles f;
    return f;
}

void ours(benchmark::State& state, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    std::size_t frames = 0;
    for (auto _ : state) {
        auto source = make<MemoryInputStream>(bytes);
        auto parser = make<binformats::ParserGif>();
        parser->setSource(source.get());
        Ref<binformats::ObjectGif> gif = ref_cast<binformats::ObjectGif>(parser->parse(path));
        Ref<ui::MemoryImage> image = binformats::composeGif(gif.get());
        benchmark::DoNotOptimize(image->pixels().data());
        frames = gif->getFrames().size();
    }
    state.counters["frames"] = static_cast<double>(frames);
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
    const GifFiles& f = files();
    const std::pair<const char*, std::string> inputs[] = {{"Animation", f.animation}, {"Large", f.large}};
    for (const auto& [name, path] : inputs) {
        const std::string p = path;
        benchmark::RegisterBenchmark((std::string("Ours") + name).c_str(),
                                     [p](benchmark::State& s) { ours(s, p); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        benchmark::RegisterBenchmark((std::string("Convert") + name).c_str(),
                                     [p](benchmark::State& s) {
                                         peer(s, {kConvert, p, "-coalesce", "rgba:/dev/null"});
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2);
        benchmark::RegisterBenchmark((std::string("Gifsicle") + name).c_str(),
                                     [p](benchmark::State& s) {
                                         peer(s, {"gifsicle", "-U", p, "-o", "/dev/null"});
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return bench::runWithRatios(argc, argv,
                                {{"OursAnimation", "ConvertAnimation"},
                                 {"OursAnimation", "GifsicleAnimation"},
                                 {"OursLarge", "ConvertLarge"},
                                 {"OursLarge", "GifsicleLarge"}});
}
