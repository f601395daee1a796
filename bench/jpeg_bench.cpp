// The JPEG segment walk, which decodes every coefficient of every scan to find the MCUs, on a
// 6000 x 4000 photo-like JPEG (ImageMagick's plasma fractal at quality 90, baseline and
// progressive), beside `jpegtran -copy all` on the same file in the same run, which also
// decodes every coefficient (and writes them again). Then "Show": parsing and decoding a noisy
// 6000 x 4000 plasma at quality 90, 4:2:0 and 4:4:4, into a MemoryImage, beside
// `djpeg -dct int -nosmooth -ppm` and ImageMagick's `convert x.jpg rgb:/dev/null` on the same
// files. CPU time of all, each of ours against each peer's printed after the table (the least of
// three repetitions). Needs ImageMagick's convert, jpegtran and djpeg (libjpeg-turbo-progs).
#include "bench/BenchRatios.h"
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

// A peer tool over one of the files, named between the words before it and those after it.
void measureTool(benchmark::State& state, int file, std::vector<std::string> argv,
                 const std::vector<std::string>& after = {})
{
    argv.push_back(files().path(file));
    argv.insert(argv.end(), after.begin(), after.end());
    bench::measurePeer(state, argv);
    state.SetLabel(kNames[file]);
}

void ParseWithScanWalk(benchmark::State& state, int file)
{
    const std::string path = files().path(file);
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    for (auto _ : state) {
        Ref<binformats::ObjectJpeg> jpeg = parse(bytes, path);
        if (!jpeg || jpeg->getScans().empty() || !jpeg->getScans().back().error.isEmpty())
            state.SkipWithError("the walk failed");
        benchmark::DoNotOptimize(jpeg->getTiles().size());
    }
    state.SetLabel(kNames[file]);
}

// What "Show" does from the file's bytes: the parse with its scan walk, then the pixels.
void ParseAndShow(benchmark::State& state, int file)
{
    const std::string path = files().path(file);
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    for (auto _ : state) {
        const Ref<ui::Image> image = binformats::decodeJpegImage(*parse(bytes, path));
        benchmark::DoNotOptimize(image->getWidth());
    }
    state.SetLabel(kNames[file]);
}

void registerAll()
{
    const auto ours = [](const char* name, void (*run)(benchmark::State&, int), int file) {
        benchmark::RegisterBenchmark(name, [run, file](benchmark::State& s) { run(s, file); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->MinTime(3);
    };
    const auto peer = [](const char* name, int file, std::vector<std::string> argv,
                         std::vector<std::string> after = {}) {
        benchmark::RegisterBenchmark(name, [=](benchmark::State& s) { measureTool(s, file, argv, after); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(3);
    };
    const std::vector<std::string> djpeg = {"djpeg", "-dct",     "int",      "-nosmooth",
                                            "-ppm",  "-outfile", "/dev/null"};
    ours("ShowNoisy420", ParseAndShow, 2);
    peer("DjpegNoisy420", 2, djpeg);
    peer("ConvertNoisy420", 2, {"convert"}, {"rgb:/dev/null"});
    ours("ShowNoisy444", ParseAndShow, 3);
    peer("DjpegNoisy444", 3, djpeg);
    peer("ConvertNoisy444", 3, {"convert"}, {"rgb:/dev/null"});
    ours("WalkPhoto", ParseWithScanWalk, 0);
    peer("JpegtranPhoto", 0, {"jpegtran", "-copy", "all"});
    ours("WalkProgressive", ParseWithScanWalk, 1);
    peer("JpegtranProgressive", 1, {"jpegtran", "-copy", "all"});
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return bench::runWithRatios(argc, argv,
                                {{"ShowNoisy420", "DjpegNoisy420"},
                                 {"ShowNoisy420", "ConvertNoisy420"},
                                 {"ShowNoisy444", "DjpegNoisy444"},
                                 {"ShowNoisy444", "ConvertNoisy444"},
                                 {"WalkPhoto", "JpegtranPhoto"},
                                 {"WalkProgressive", "JpegtranProgressive"}},
                                3);
}
