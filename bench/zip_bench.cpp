// The JDK's src.zip (package openjdk-17-source): our parse of the archive with every entry
// read and checked, beside `unzip -p src.zip > /dev/null` on the same file in the same run.
// Both read the archive from the file system.
#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"
#include "archives/ObjectZip.h"
#include "archives/ZipMember.h"
#include "bench/BenchTool.h"

#include "binformats/BinformatsClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace olv;
using namespace olv::archives;

const char* const kSrcZip = "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip";

// The total starts at zero and is filled in by the first pass of OursParseAndReadEveryEntry; both
// benchmarks then base their rate on it.
struct Setup {
    std::uint64_t bytes = 0; // of all entries, uncompressed
    Setup()
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        binformats::registerBinformatsClasses();
        registerArchivesClasses();
        setArchiveLogSink([](const String&) {});
        if (!std::filesystem::exists(kSrcZip))
            throw std::runtime_error(std::string(kSrcZip) + " is missing (package openjdk-17-source)");
    }
};

Setup& setup()
{
    // Built on the first call, so the classes are registered once, before any parsing; a missing
    // archive throws from here.
    static Setup s;
    return s;
}

void report(benchmark::State& state)
{
    // Uncompressed bytes times iterations, so both rows give their rate in the same unit.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup().bytes));
}

void OursParseAndReadEveryEntry(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        // Opening and parsing are repeated in each iteration, since unzip also starts afresh each
        // time.
        Ref<InputStream> in = globalFileSystem().openInputStream(kSrcZip);
        ParserZip parser;
        parser.setSource(queryInterface<IByteArray>(in).get());
        Ref<ObjectZip> zip = ref_cast<ObjectZip>(parser.parse("src.zip"));
        std::uint64_t total = 0;
        // A name ending in a slash is a directory, which has no data to read.
        for (int i = 0; i < zip->getEntries()->size(); ++i)
            if (!zip->getEntry(i)->getName().endsWith("/"))
                total += static_cast<std::uint64_t>(readEntry(*zip, i)->getSize());
        if (s.bytes == 0)
            s.bytes = total;
        // If the first pass reads nothing, both totals are 0 and equal, so only the zero test
        // catches it.
        if (total != s.bytes || total == 0)
            state.SkipWithError("bytes read differ");
    }
    report(state);
}

void UnzipP(benchmark::State& state)
{
    for (auto _ : state)
        olv::bench::runToolOrThrow({"unzip", "-p", kSrcZip});
    report(state);
}

} // namespace

// Wall time, because unzip works in a child process whose CPU time this process's own clock leaves
// out. This one is registered first, so the byte total is known when UnzipP reports.
BENCHMARK(OursParseAndReadEveryEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(UnzipP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_MAIN();
