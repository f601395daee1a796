// The JPEG segment walk, which decodes every coefficient of every scan to find the MCUs, on a
// 6000 x 4000 photo-like JPEG (ImageMagick's plasma fractal at quality 90, baseline and
// progressive), beside `jpegtran -copy all` on the same file in the same run, which also
// decodes every coefficient (and writes them again). Then "Show": parsing and decoding a noisy
// 6000 x 4000 plasma at quality 90, 4:2:0 and 4:4:4, into a MemoryImage, beside
// `djpeg -dct int -nosmooth -ppm` and ImageMagick's `convert x.jpg rgb:/dev/null` on the same
// files. CPU time of all. Needs ImageMagick's convert, jpegtran and djpeg (libjpeg-turbo-progs).
#include "bench/BenchTool.h"
#include "binformats/BinformatsClasses.h"
#include "binformats/JpegImage.h"
#include "binformats/ParserJpeg.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace olv;

const char* const kNames[] = {"photo.jpg", "photo-progressive.jpg", "noisy-420.jpg", "noisy-444.jpg"};

struct JpegFiles {
    bench::ScratchDir dir;
    JpegFiles()
    {
        registerRuntimeClasses();
        binformats::registerBinformatsClasses();
        binformats::registerJpegClasses();
        bench::runToolOrThrow({"convert", "-size", "6000x4000", "-seed", "1", "plasma:fractal", "-blur",
                               "0x1", "-quality", "90", path(0)});
        bench::runToolOrThrow({"jpegtran", "-progressive", "-copy", "all", "-outfile", path(1), path(0)});
        const std::string noisy = (dir.path() / "noisy.ppm").string();
        bench::runToolOrThrow({"convert", "-size", "6000x4000", "-seed", "2", "plasma:fractal", "-seed", "3",
                               "-attenuate", "0.4", "+noise", "Gaussian", noisy});
        bench::runToolOrThrow({"convert", noisy, "-quality", "90", "-sampling-factor", "2x2", path(2)});
        bench::runToolOrThrow({"convert", noisy, "-quality", "90", "-sampling-factor", "1x1", path(3)});
    }
    std::string path(int file) const { return (dir.path() / kNames[file]).string(); }
};

JpegFiles& files()
{
    static JpegFiles f;
    return f;
}

Ref<binformats::ObjectJpeg> parse(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    auto source = make<MemoryInputStream>(bytes);
    auto parser = make<binformats::ParserJpeg>();
    parser->setSource(source.get());
    return ref_cast<binformats::ObjectJpeg>(parser->parse(path));
}

// A peer tool's CPU time per run over the file of the state's argument, named between the
// words before it and those after it.
void measureTool(benchmark::State& state, std::vector<std::string> argv,
                 const std::vector<std::string>& after = {})
{
    argv.push_back(files().path(static_cast<int>(state.range(0))));
    argv.insert(argv.end(), after.begin(), after.end());
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured(argv);
        state.SetIterationTime(cost.cpuSeconds);
    }
    state.SetLabel(kNames[state.range(0)]);
}

void ParseWithScanWalk(benchmark::State& state)
{
    const std::string path = files().path(static_cast<int>(state.range(0)));
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    for (auto _ : state) {
        Ref<binformats::ObjectJpeg> jpeg = parse(bytes, path);
        if (!jpeg || jpeg->getScans().empty() || !jpeg->getScans().back().error.isEmpty())
            state.SkipWithError("the walk failed");
        benchmark::DoNotOptimize(jpeg->getTiles().size());
    }
    state.SetLabel(kNames[state.range(0)]);
}

void JpegtranCopyAll(benchmark::State& state)
{
    measureTool(state, {"jpegtran", "-copy", "all"});
}

// What "Show" does from the file's bytes: the parse with its scan walk, then the pixels.
void ParseAndShow(benchmark::State& state)
{
    const std::string path = files().path(static_cast<int>(state.range(0)));
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    for (auto _ : state) {
        const Ref<ui::Image> image = binformats::decodeJpegImage(*parse(bytes, path));
        benchmark::DoNotOptimize(image->getWidth());
    }
    state.SetLabel(kNames[state.range(0)]);
}

void DjpegToPpm(benchmark::State& state)
{
    measureTool(state, {"djpeg", "-dct", "int", "-nosmooth", "-ppm", "-outfile", "/dev/null"});
}

void ConvertToRgb(benchmark::State& state)
{
    measureTool(state, {"convert"}, {"rgb:/dev/null"});
}

} // namespace

BENCHMARK(ParseAndShow)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3);
BENCHMARK(DjpegToPpm)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(ConvertToRgb)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(ParseWithScanWalk)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(3);
BENCHMARK(JpegtranCopyAll)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK_MAIN();
