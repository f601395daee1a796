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
#include "platform/runtime/Streams.h"
#include "platform/ui/model/ImageModel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

// `jpeg_bench --decode FILE [TIMES [hash]]`: only "Show" on FILE, TIMES times (once by default),
// with no files made and the file's bytes held once, as the workspace holds them: a whole
// process to measure with time -v, perf or cachegrind. With "hash", a hash of the pixels follows
// the picture's size, to tell that a change leaves them as they were.
int decodeOnly(const std::string& path, int times, bool hashed)
{
    registerRuntimeClasses();
    binformats::registerBinformatsClasses();
    binformats::registerJpegClasses();
    auto source = make<MemoryInputStream>(readFileBytes(path));
    for (int i = 0; i < times; ++i) {
        auto parser = make<binformats::ParserJpeg>();
        parser->setSource(source.get());
        const Ref<ui::Image> image =
            binformats::decodeJpegImage(*ref_cast<binformats::ObjectJpeg>(parser->parse(path)));
        auto* pixels = dynamic_cast<ui::MemoryImage*>(image.get());
        std::uint64_t hash = 14695981039346656037ull;
        for (int y = 0; hashed && pixels && y < pixels->getHeight(); ++y)
            for (int x = 0; x < pixels->getWidth(); ++x)
                hash = (hash ^ pixels->getPixel(x, y)) * 1099511628211ull;
        std::printf("%d x %d, pixels %016llx\n", image->getWidth(), image->getHeight(),
                    static_cast<unsigned long long>(hash));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string_view(argv[1]) == "--decode")
        return decodeOnly(argv[2], argc >= 4 ? std::atoi(argv[3]) : 1,
                          argc >= 5 && std::string_view(argv[4]) == "hash");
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
