// A .res file of 20,000 resources (dialogs, menus and string tables), made by windres at the
// start, parsed with every object's label, properties and children built, beside windres
// printing the same file back as a resource script in the same run. Then "Save As BMP..." of a
// 4,000 x 4,000 24-bit bitmap resource (read from its .res, parsed and written as a .bmp in a
// process of its own) beside ImageMagick's convert copying the same .bmp, both in CPU time.
// Last, every dialog, menu and string table of a .res of 2,000 of them exported as Java
// classes in a process of its own, beside windres printing the same .res as a script, both
// in CPU time.
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/ResourceSaving.h"
#include "resources/tests/ResourceTree.h"
#include "resources/ui/JavaDialogWriter.h"
#include "resources/ui/MenuJavaWriter.h"
#include "resources/ui/StringTableJava.h"

#include "bench/BenchTool.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

// The last 4,000 of these become string tables, whose highest string id is 3,999 * 16 + 3 =
// 63,987. String ids are 16 bits wide, so a count above 20,096 would push them past 65,535.
constexpr int kResources = 20000;

// The folder has to live as long as the bytes: WindresToRc reads bench.res from it, while
// ParseResFile works from res in memory.
struct BenchFile {
    olv::bench::ScratchDir dir;
    std::vector<std::uint8_t> res;
};

// 8,000 dialogs with five controls, 8,000 menus with a pop-up and 4,000 string tables (of
// the 4,096 string blocks there are).
BenchFile& benchFile()
{
    // The lambda runs on the first call only, and the object is never deleted, so the returned
    // reference stays valid until the process ends and both benchmarks see the same file.
    static BenchFile* file = [] {
        auto* f = new BenchFile;
        std::ofstream rc(f->dir.path() / "bench.rc");
        rc << "#include <windows.h>\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n";
        for (int i = 0; i < kResources; ++i) {
            const int id = 1 + i;
            // Index 7,999 gives the last dialog (id 8,000), 8,000 the first menu (id 8,001) and
            // 16,000 the first string table.
            switch (i < 8000 ? 0 : i < 16000 ? 1 : 2) {
            case 0:
                rc << id
                   << " DIALOGEX 0, 0, 200, 100\nSTYLE DS_SETFONT | WS_POPUP | WS_CAPTION\nCAPTION \"Dialog "
                   << id
                   << "\"\nFONT 8, \"MS Shell Dlg\", 400, 0, 1\nBEGIN\n  DEFPUSHBUTTON \"OK\", 1, 5, 5, 50, "
                      "14\n"
                   << "  EDITTEXT 10, 5, 25, 100, 12, ES_AUTOHSCROLL\n  LTEXT \"Name:\", -1, 5, 45, 40, 8\n"
                   << "  COMBOBOX 11, 5, 60, 80, 60, CBS_DROPDOWNLIST\n  CONTROL \"\", 12, \"Button\", "
                   << "BS_AUTOCHECKBOX, 5, 80, 40, 10\nEND\n";
                break;
            case 1:
                rc << id << " MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&Open\", 100\n"
                   << "    MENUITEM SEPARATOR\n    MENUITEM \"E&xit\", 101\n  END\n  MENUITEM \"&Help\", "
                      "102\nEND\n";
                break;
            default:
                rc << "STRINGTABLE\nBEGIN\n";
                // Strings are stored in blocks of 16 consecutive ids, so a stride of 16 gives each
                // table a block of its own: i = 16,001 writes ids 16 to 19. With a stride of 4,
                // four tables would share one block and the resource count would drop.
                for (int s = 0; s < 4; ++s)
                    rc << "  " << (i - 16000) * 16 + s << " \"String " << id << " " << s << "\\tend\"\n";
                rc << "END\n";
            }
        }
        // The stream is still in scope when windres starts, so it must be closed here or the end
        // of the script could still sit in its buffer.
        rc.close();
        olv::bench::runToolOrThrow({"i686-w64-mingw32-windres", "-O", "res", "-o", "bench.res", "bench.rc"},
                                   "/dev/null", f->dir.path().string());
        f->res = olv::readFileBytes((f->dir.path() / "bench.res").string());
        return f;
    }();
    return *file;
}

// Mean wall-clock seconds per iteration. Zero means that the benchmark has not run, which main
// checks before dividing.
double g_parseSeconds = 0, g_windresSeconds = 0;

void ParseResFile(benchmark::State& state)
{
    // Fetched before the clock starts, since the first call writes the script and runs windres.
    const auto& bytes = benchFile().res;
    olv::Ref<olv::IByteArray> source(new olv::MemoryInputStream(bytes));
    const auto start = std::chrono::steady_clock::now();
    std::size_t lines = 0;
    for (auto _ : state) {
        olv::resources::ParseRES parser;
        parser.setSource(source.get());
        auto root = parser.parseResFile("bench.res");
        // The walk over the tree is inside the timed loop, so its cost counts as part of the parse
        // time.
        lines = olv::resources::testing::treeLines(*root).size();
        benchmark::DoNotOptimize(lines);
    }
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the value, so the last one stands. Three iterations in 1.5 s give 0.5.
    g_parseSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     static_cast<double>(state.iterations());
    state.counters["lines"] = double(lines);
    state.counters["bytes"] = double(bytes.size());
}

void WindresToRc(benchmark::State& state)
{
    const auto& dir = benchFile().dir.path();
    // Wall time, as the work is done in a child process, whose CPU time this process's own clock
    // would not show. Starting windres is included.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        olv::bench::runToolOrThrow({"i686-w64-mingw32-windres", "-i", "bench.res", "-O", "rc"}, "/dev/null",
                                   dir.string());
    g_windresSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                       static_cast<double>(state.iterations());
}

struct BigBitmap {
    olv::bench::ScratchDir dir;
};

// The picture drawn by convert, and the same picture as the only resource of a .res.
BigBitmap& bigBitmap()
{
    static BigBitmap* big = [] {
        auto* b = new BigBitmap;
        const std::string folder = b->dir.path().string();
        // 24-bit rows of 4,000 pixels take 12,000 bytes, already a multiple of four, so they need
        // no padding and the pixels come to 48,000,000 bytes.
        olv::bench::runToolOrThrow(
            {"convert", "-size", "4000x4000", "gradient:red-blue", "-type", "TrueColor", "BMP3:big.bmp"},
            "/dev/null", folder);
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before windres reads it.
        std::ofstream(b->dir.path() / "big.rc") << "1 BITMAP \"big.bmp\"\n";
        olv::bench::runToolOrThrow({"x86_64-w64-mingw32-windres", "-O", "res", "-o", "big.res", "big.rc"},
                                   "/dev/null", folder);
        return b;
    }();
    return *big;
}

double g_saveBmpCpu = 0, g_convertCpu = 0;

void SaveAsBmp(benchmark::State& state)
{
    const auto& dir = bigBitmap().dir.path();
    double cpu = 0;
    for (auto _ : state) {
        // The lambda runs in another process, so nothing it assigns is seen here; only the cost
        // and status come back. Reading big.res is inside it and so is part of the measured time.
        const olv::bench::ProcessCost cost = olv::bench::runInChildMeasured([&] {
            // The file's bytes as the workspace hands them to the parser: read once, not copied.
            olv::Ref<olv::IByteArray> source(
                new olv::MemoryInputStream(olv::readFileBytes((dir / "big.res").string())));
            olv::resources::ParseRES parser;
            parser.setSource(source.get());
            const auto root = parser.parseResFile("big.res");
            // A plain pointer into the tree: root owns the bitmap and must stay alive until the
            // save is done. The search goes two levels down, through the vectors directly under
            // root, and keeps the last match.
            olv::resources::BitmapResource* bitmap = nullptr;
            for (const auto& entry : *root)
                if (auto* vector = dynamic_cast<olv::VectorObject*>(entry.get()))
                    for (const auto& o : *vector)
                        if (auto* b = dynamic_cast<olv::resources::BitmapResource*>(o.get()))
                            bitmap = b;
            if (!bitmap)
                throw olv::IOException("no bitmap in big.res");
            olv::resources::saveBitmapAsBmp(bitmap, (dir / "saved.bmp").string());
        });
        if (cost.status != 0)
            state.SkipWithError("Save As BMP failed");
        // The child's CPU seconds stand in for the iteration's time, which takes effect because
        // the benchmark is registered with UseManualTime.
        state.SetIterationTime(cost.cpuSeconds);
        cpu += cost.cpuSeconds;
    }
    g_saveBmpCpu = cpu / static_cast<double>(state.iterations());
}

void ConvertBmp(benchmark::State& state)
{
    const auto& dir = bigBitmap().dir.path();
    double cpu = 0;
    for (auto _ : state) {
        // Reads the same big.bmp that was packed into big.res, and writes beside it under another
        // name so that the input stays unchanged for the next iteration.
        const olv::bench::ProcessCost cost = olv::bench::runToolMeasured(
            {"/usr/bin/convert", "big.bmp", "out.bmp"}, "/dev/null", dir.string());
        state.SetIterationTime(cost.cpuSeconds);
        cpu += cost.cpuSeconds;
    }
    g_convertCpu = cpu / static_cast<double>(state.iterations());
}

// 800 dialogs with every kind of control, 800 menus with nested pop-ups and shortcuts, and
// 400 string tables, texts with quotes and backslashes.
olv::bench::ScratchDir& javaSetFolder()
{
    static olv::bench::ScratchDir* dir = [] {
        auto* d = new olv::bench::ScratchDir;
        std::ofstream rc(d->path() / "java.rc");
        // Language and styles are written as numbers in this script, so unlike bench.rc it needs
        // no windows.h.
        rc << "LANGUAGE 9, 1\n";
        for (int i = 0; i < 2000; ++i) {
            const int id = 1 + i;
            if (i < 800) {
                // A doubled quote in a script stands for one quote, so id 1 gets the caption
                // Dialog "1". The button's four backslashes here are two in the script and one in
                // the resource.
                rc << id << " DIALOGEX 0, 0, 200, 120\nSTYLE 0x80C80040\nCAPTION \"Dialog \"\"" << id
                   << "\"\"\"\nFONT 8, \"MS Shell Dlg\", 400, 0, 1\nBEGIN\n"
                   << "  DEFPUSHBUTTON \"OK\", 1, 5, 5, 50, 14\n  PUSHBUTTON \"C:\\\\dir\", 2, 5, 22, 50, "
                      "14\n"
                   << "  EDITTEXT 10, 5, 40, 100, 12, 0x20\n  EDITTEXT 11, 5, 55, 100, 30, 0x4\n"
                   << "  LTEXT \"Name:\", -1, 110, 5, 40, 8\n  COMBOBOX 12, 110, 20, 80, 60, 3\n"
                   << "  LISTBOX 13, 110, 40, 80, 30\n  SCROLLBAR 14, 190, 5, 8, 50, 1\n"
                   << "  GROUPBOX \"Group\", -1, 5, 88, 190, 28\n  AUTOCHECKBOX \"Check\", 15, 10, 98, 50, "
                      "10\n"
                   << "  AUTORADIOBUTTON \"Radio\", 16, 70, 98, 50, 10\nEND\n";
            } else if (i < 1600) {
                rc << id
                   << " MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&Open...\\tCtrl+O\", 100\n"
                   << "    POPUP \"&Recent\"\n    BEGIN\n      MENUITEM \"\"\"One\"\"\", 110\n    END\n"
                   << "    MENUITEM SEPARATOR\n    MENUITEM \"E&xit\", 101\n  END\n  POPUP \"&Help\"\n  "
                      "BEGIN\n"
                   << "    MENUITEM \"&About\\tCtrl+Shift+A\", 102\n  END\nEND\n";
            } else {
                rc << "STRINGTABLE\nBEGIN\n";
                // Sixteen strings fill a whole block: i = 1,601 writes ids 16 to 31. Each table
                // therefore stays one resource, which the count of 2,000 in ExportJavaClasses
                // relies on.
                for (int k = 0; k < 16; ++k)
                    rc << "  " << (i - 1600) * 16 + k << " \"String \"\"" << id << "\"\" \\\\ " << k
                       << "\\tend\"\n";
                rc << "END\n";
            }
        }
        rc.close();
        olv::bench::runToolOrThrow({"x86_64-w64-mingw32-windres", "-O", "res", "-o", "java.res", "java.rc"},
                                   "/dev/null", d->path().string());
        return d;
    }();
    return *dir;
}

// The dialogs, menus and string tables of a tree, not looking inside one found.
void exportAll(olv::Object* object, std::size_t& bytes, int& classes)
{
    using namespace olv::resources;
    // Each call has its own stream, so its size after an export is that of one class.
    const olv::Ref<olv::ByteArrayStream> out = olv::newByteArrayStream(8192);
    if (auto* dialog = dynamic_cast<DialogResource*>(object)) {
        exportDialogJava(dialog, "MyDialog", out.get());
    } else if (auto* menu = dynamic_cast<MenuResource*>(object)) {
        exportMenuJava(menu, "MyMenu", out.get());
    } else if (dynamic_cast<StringTableResource*>(object)) {
        writeStringTableJava(object, out.get());
    } else {
        if (auto* vector = dynamic_cast<olv::VectorObject*>(object))
            for (const auto& child : *vector)
                exportAll(child.get(), bytes, classes);
        // Leaves before the totals are touched, so containers and other kinds of resource do not
        // count as classes.
        return;
    }
    // The totals are passed by reference through the whole recursion, so the caller must set them
    // to zero first.
    bytes += out->bytes().size();
    ++classes;
}

double g_javaCpu = 0, g_windresJavaSetCpu = 0;

void ExportJavaClasses(benchmark::State& state)
{
    const auto& dir = javaSetFolder().path();
    double cpu = 0;
    for (auto _ : state) {
        const olv::bench::ProcessCost cost = olv::bench::runInChildMeasured([&] {
            olv::Ref<olv::IByteArray> source(
                new olv::MemoryInputStream(olv::readFileBytes((dir / "java.res").string())));
            olv::resources::ParseRES parser;
            parser.setSource(source.get());
            const auto root = parser.parseResFile("java.res");
            std::size_t bytes = 0;
            int classes = 0;
            exportAll(root.get(), bytes, classes);
            // 800 dialogs, 800 menus and 400 string tables. A change to the ranges in
            // javaSetFolder has to be matched here, or the run throws.
            if (classes != 2000)
                throw olv::IOException("expected 2,000 classes");
            benchmark::DoNotOptimize(bytes);
        });
        if (cost.status != 0)
            state.SkipWithError("the export failed");
        state.SetIterationTime(cost.cpuSeconds);
        cpu += cost.cpuSeconds;
    }
    g_javaCpu = cpu / static_cast<double>(state.iterations());
}

void WindresJavaSetToRc(benchmark::State& state)
{
    const auto& dir = javaSetFolder().path();
    double cpu = 0;
    for (auto _ : state) {
        const olv::bench::ProcessCost cost = olv::bench::runToolMeasured(
            {"x86_64-w64-mingw32-windres", "-i", "java.res", "-O", "rc"}, "/dev/null", dir.string());
        state.SetIterationTime(cost.cpuSeconds);
        cpu += cost.cpuSeconds;
    }
    g_windresJavaSetCpu = cpu / static_cast<double>(state.iterations());
}

} // namespace

// With the iteration count fixed, the library does not search for one, and the stored mean is over
// these five child processes.
BENCHMARK(ExportJavaClasses)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(WindresJavaSetToRc)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAsBmp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertBmp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
// These two never call SetIterationTime, so they are registered without UseManualTime, and the
// library chooses their iteration counts.
BENCHMARK(ParseResFile)->Unit(benchmark::kMillisecond);
BENCHMARK(WindresToRc)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The test files are made on first use, so a mistyped option ends the program before any tool
    // is run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // A command-line filter can leave either side at zero; the ratio is then left out, which also
    // avoids dividing by zero. 3 s for windres against 1.5 s for the parser prints 2.00, so above
    // 1 the parser is the faster.
    if (g_parseSeconds > 0 && g_windresSeconds > 0)
        std::printf("windres -O rc on the same file takes %.2f times as long as ParseResFile\n",
                    g_windresSeconds / g_parseSeconds);
    if (g_saveBmpCpu > 0 && g_convertCpu > 0)
        std::printf("convert big.bmp out.bmp takes %.2f times the CPU time of Save As BMP\n",
                    g_convertCpu / g_saveBmpCpu);
    if (g_javaCpu > 0 && g_windresJavaSetCpu > 0)
        std::printf(
            "windres -O rc takes %.2f times the CPU time of exporting the same 2,000 resources as Java\n",
            g_windresJavaSetCpu / g_javaCpu);
    benchmark::Shutdown();
    return 0;
}
