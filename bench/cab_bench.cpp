// A 100 MB MSZIP cabinet of 2,000 files made by gcab: our parse with every entry read, in a
// process of its own, beside `cabextract -q -d <folder>` and `cabextract -q -p > /dev/null` on
// the same file in the same run, compared in CPU time; and the MSZIP decoder alone over every
// data block of the cabinet, in time per megabyte.
#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"
#include "archives/CabMember.h"
#include "archives/MszipInflater.h"
#include "archives/ObjectCab.h"
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"

#include "binformats/BinformatsClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace olv;
using namespace olv::archives;
namespace fs = std::filesystem;

// Makes one cabinet with gcab on first use and reads it in four ways. Three of them run in child
// processes, whose CPU seconds are added up in a shared counter and given their kind after the
// loop. The fourth collects the compressed blocks first and then times nothing but their decoding
// in this process. Both of our own readers compare the bytes they got with the size of the input,
// and main names the pairs to compare.
constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 50 * 1000;

// Text lines with numbers in them, and now and then a run of bytes that deflate poorly.
std::string fileContent(int index)
{
    // Seeded with the file's index, so a file has the same content in each run while the files
    // differ from one another.
    std::mt19937 rng(static_cast<unsigned>(index));
    std::string text;
    text.reserve(kFileBytes);
    while (text.size() < kFileBytes) {
        // On average one turn in 16 adds 400 random bytes. The other 15 add lines of some 43
        // characters, about 645 in all, so well over a third of the data hardly compresses.
        if (rng() % 16 == 0) {
            for (int i = 0; i < 400; ++i)
                text += static_cast<char>(rng());
            continue;
        }
        text += "    value_" + std::to_string(rng() % 1000) + " = compute(" + std::to_string(rng() % 97) +
                ", \"entry " + std::to_string(index) + "\");\n";
    }
    // The last append may run past the end, so the text is cut to exactly 50,000 bytes; the totals
    // checked later depend on it.
    text.resize(kFileBytes);
    return text;
}

struct Fixture {
    bench::ScratchDir dir;
    fs::path cab;
    fs::path scratch;
    // 2,000 * 50,000 = 100,000,000 bytes, the total that both of our readers must reach.
    std::uint64_t bytes = std::uint64_t(kFiles) * kFileBytes;
    Fixture()
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        binformats::registerBinformatsClasses();
        registerArchivesClasses();
        // Drops the archive log's messages, so they don't mix with the benchmark output.
        setArchiveLogSink([](const String&) {});
        const fs::path in = dir.path() / "in";
        // The cabinet's path is built from the scratch folder while the members are named relative
        // to the input folder, where gcab is run; the cabinet thus stores names such as
        // dir5/file45.txt, the one for i = 45.
        std::vector<std::string> argv = {"gcab", "-c", "-z", (dir.path() / "big.cab").string()};
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "dir" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".txt";
            fs::create_directories((in / name).parent_path());
            std::ofstream(in / name, std::ios::binary) << fileContent(i);
            argv.push_back(name);
        }
        bench::runToolOrThrow(argv, "/dev/null", in.string());
        cab = dir.path() / "big.cab";
        // Only a path so far; CabextractToFolder creates the folder.
        scratch = dir.path() / "out";
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Called after the loop. It takes over only the flags of the helper's counter, whose 0 is a dummy,
// and keeps the sum that measured has gathered.
void report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().bytes));
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
}

// Adds to the counter, which starts at zero when first looked up, so it ends as the sum over all
// iterations.
void measured(benchmark::State& state, const bench::ProcessCost& cost, const char* what)
{
    if (cost.status != 0)
        state.SkipWithError(what);
    state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
}

void OursParseAndReadEveryEntry(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        measured(state, bench::runInChildMeasured([&] {
                     // The whole job from opening the file on belongs to the child, as it does for
                     // cabextract, so the CPU times cover comparable work. The stream is held in a
                     // local while the parser and the cabinet use it.
                     Ref<InputStream> in = globalFileSystem().openInputStream(String(f.cab.string()));
                     ParserCab parser;
                     parser.setSource(queryInterface<IByteArray>(in).get());
                     Ref<ObjectCab> cab = ref_cast<ObjectCab>(parser.parse("big.cab"));
                     std::uint64_t total = 0;
                     for (int i = 0; i < cab->getEntryCount(); ++i)
                         total += static_cast<std::uint64_t>(readEntry(*cab, i)->getSize());
                     if (total != f.bytes)
                         throw std::runtime_error("bytes read differ");
                 }),
                 "our read failed");
    report(state);
}

void CabextractToFolder(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Emptying the output folder isn't extraction, so it is kept out of the wall time; each
        // iteration then writes into an empty folder.
        state.PauseTiming();
        fs::remove_all(f.scratch);
        fs::create_directories(f.scratch);
        state.ResumeTiming();
        measured(state,
                 bench::runToolMeasured({"cabextract", "-q", "-d", f.scratch.string(), f.cab.string()}),
                 "cabextract -d failed");
    }
    fs::remove_all(f.scratch);
    report(state);
}

void CabextractP(benchmark::State& state)
{
    for (auto _ : state)
        measured(state, bench::runToolMeasured({"cabextract", "-q", "-p", fixture().cab.string()}),
                 "cabextract -p failed");
    report(state);
}

// The decoder alone, block after block of the cabinet's one folder, in this thread.
void OursMszipBlocksAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    // Parsing happens once, before the loop. The cabinet must stay alive to the end, because the
    // spans gathered below point into its data and copy nothing.
    Ref<InputStream> in = globalFileSystem().openInputStream(String(f.cab.string()));
    ParserCab parser;
    parser.setSource(queryInterface<IByteArray>(in).get());
    Ref<ObjectCab> cab = ref_cast<ObjectCab>(parser.parse("big.cab"));
    const std::uint8_t* data = cab->getData();
    std::vector<std::span<const std::uint8_t>> blocks;
    for (const CabFolderInfo& folder : cab->getLayout().folders) {
        std::size_t at = folder.dataOffset;
        for (unsigned b = 0; b < folder.blockCount; ++b) {
            // Each block starts with an 8-byte header whose bytes 4 and 5 hold the compressed
            // size, low byte first: 0x34 0x12 gives 0x1234 = 4,660. With at = 1,000 the data
            // starts at 1,008 and the next header is at 5,668. The step counts on headers without
            // a reserved area.
            const std::size_t compressed = data[at + 4] | data[at + 5] << 8;
            blocks.emplace_back(data + at + 8, compressed);
            at += 8 + compressed;
        }
    }
    // One window serves all blocks: an MSZIP block may refer back to the output of the one before
    // it, so they have to be decoded in cabinet order.
    std::vector<std::uint8_t> window(kMszipWindowSize);
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (const auto& block : blocks) {
            int produced = 0;
            // A negative result means failure; otherwise produced holds the block's decoded size,
            // which goes into the total checked below.
            if (inflateMszipBlock(block, window.data(), &produced) < 0)
                state.SkipWithError("a block did not decode");
            total += static_cast<std::uint64_t>(produced);
        }
        if (total != f.bytes)
            state.SkipWithError("bytes decoded differ");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}

} // namespace

BENCHMARK(OursParseAndReadEveryEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(CabextractToFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(CabextractP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(OursMszipBlocksAlone)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv)
{
    // 2,000 * 50,000 / 1e6 = 100, worked out from the constants so that the fixture isn't built
    // just to start the program.
    const double megabytes = static_cast<double>(kFiles) * kFileBytes / 1e6;
    return bench::runWithRatios(argc, argv,
                                {{"OursParseAndReadEveryEntry", "CabextractToFolder"},
                                 {"OursParseAndReadEveryEntry", "CabextractP"},
                                 {"OursMszipBlocksAlone", "", 0.005, megabytes, "MB"}});
}
