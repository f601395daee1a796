// GIF writing: a 4000 x 3000 image of 256 colours made by ImageMagick at the start, parsed and
// encoded again here as "Save As ..." does (its last image decoded, then LZW-encoded into a new
// file), beside `gifsicle x.gif -o y.gif` and `convert x.gif y.gif` on the same file in the same
// run. CPU time is compared (the peers' as processes); the output sizes are reported as
// counters. Needs /usr/bin/convert (package imagemagick) and gifsicle.
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/GifWriting.h"
#include "binformats/ParserGif.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace olv;

const char* const kConvert = "/usr/bin/convert";

struct Files {
    bench::ScratchDir dir;
    std::string large = (dir.path() / "large.gif").string();
    std::string out = (dir.path() / "out.gif").string();
    Files()
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerGifClasses();
        bench::runToolOrThrow({kConvert, "rose:", "-resize", "4000x3000!", "-attenuate", "0.3", "+noise",
                               "Gaussian", "+dither", "-colors", "256", large});
    }
};

Files& files()
{
    static Files f;
    return f;
}

void ours(benchmark::State& state)
{
    const Files& f = files();
    const std::vector<std::uint8_t> bytes = readFileBytes(f.large);
    std::size_t size = 0;
    for (auto _ : state) {
        auto source = make<MemoryInputStream>(bytes);
        auto parser = make<binformats::ParserGif>();
        parser->setSource(source.get());
        Ref<binformats::ObjectGif> gif = ref_cast<binformats::ObjectGif>(parser->parse(f.large));
        const std::vector<std::uint8_t> written = binformats::reencodeGif(gif.get());
        writeFileAtomically(f.out, written);
        size = written.size();
    }
    state.counters["output_bytes"] = static_cast<double>(size);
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
    state.counters["output_bytes"] = static_cast<double>(std::filesystem::file_size(argv.back()));
}

void registerAll()
{
    const Files& f = files();
    benchmark::RegisterBenchmark("OursReencode", ours)->Unit(benchmark::kMillisecond)->MinTime(2);
    const std::string out = (std::filesystem::path(f.out).parent_path() / "peer.gif").string();
    benchmark::RegisterBenchmark("GifsicleReencode",
                                 [f = f.large, out](benchmark::State& s) {
                                     peer(s, {"gifsicle", f, "-o", out});
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2);
    benchmark::RegisterBenchmark("ConvertReencode",
                                 [f = f.large, out](benchmark::State& s) {
                                     peer(s, {kConvert, f, out});
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2);
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return bench::runWithRatios(argc, argv,
                                {{"OursReencode", "ConvertReencode"}, {"OursReencode", "GifsicleReencode"}});
}
