// Reading an RCS archive of 5,000 revisions into the archive model, beside GNU rlog reading
// the same file in the same run. The archive is made here in GNU's layout: a 200-line file
// whose every revision changes one line, with a symbolic name on every hundredth revision.
#include "rcs/RcsArchiveFile.h"
#include "rcs/RcsClasses.h"

#include "platform/runtime/Streams.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr int kRevisions = 5000;
constexpr int kLines = 200;

std::string makeArchive()
{
    std::ostringstream admin, headers, texts;
    admin << "head\t1." << kRevisions << ";\naccess;\nsymbols";
    for (int r = kRevisions; r >= 1; --r)
        if (r % 100 == 0)
            admin << "\n\tR" << r << ":1." << r;
    admin << ";\nlocks; strict;\ncomment\t@# @;\n\n";

    for (int r = kRevisions; r >= 1; --r) {
        char date[32];
        std::snprintf(date, sizeof date, "2020.01.%02d.%02d.%02d.00", 1 + r / 1440, r / 60 % 24, r % 60);
        headers << "\n1." << r << "\ndate\t" << date << ";\tauthor alice;\tstate Exp;\nbranches;\nnext\t";
        if (r > 1)
            headers << "1." << r - 1;
        headers << ";\n";
        texts << "\n\n1." << r << "\nlog\n@change " << r << " of line " << r % kLines + 1 << "\n@\ntext\n@";
        if (r == kRevisions) {
            // Line k of the head holds the number of the last revision that changed it.
            for (int line = 1; line <= kLines; ++line) {
                int last = kRevisions;
                while (last % kLines + 1 != line)
                    --last;
                texts << "line " << line << " of revision " << last << "\n";
            }
        } else {
            // Rebuilds revision r from r + 1: the line that r + 1 changed goes back.
            const int line = (r + 1) % kLines + 1;
            int previous = r;
            while (previous > 0 && previous % kLines + 1 != line)
                --previous;
            texts << "d" << line << " 1\na" << line << " 1\nline " << line << " of revision " << previous
                  << "\n";
        }
        texts << "@\n";
    }
    return admin.str() + headers.str() + "\n\ndesc\n@benchmark archive\n@\n" + texts.str();
}

const std::string& archiveText()
{
    static const std::string text = makeArchive();
    return text;
}

double g_parseSeconds = 0, g_rlogSeconds = 0;

void ParseArchive(benchmark::State& state)
{
    olv::rcs::registerRcsClasses();
    const std::vector<std::uint8_t> bytes(archiveText().begin(), archiveText().end());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto archive = olv::make<olv::rcs::DeltaArchive>();
        olv::rcs::RcsArchiveFile file(archive.get());
        olv::Ref<olv::InputStream> in(new olv::MemoryInputStream(bytes));
        file.parseAll(in.get());
        benchmark::DoNotOptimize(archive->getTree()->getDeltaCount());
    }
    g_parseSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     static_cast<double>(state.iterations());
    state.counters["revisions/s"] =
        benchmark::Counter(double(kRevisions) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes.size());
}

void Rlog(benchmark::State& state)
{
    olv::testing::TempDir dir;
    const olv::String path = dir.path("bench.c,v");
    std::ofstream(path.c_str(), std::ios::binary) << archiveText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto result = olv::testing::runPeerRaw({"rlog", path.str()});
        if (result.exitCode != 0) {
            state.SkipWithError(("rlog failed: " + result.err).c_str());
            return;
        }
        benchmark::DoNotOptimize(result.out.size());
    }
    g_rlogSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(state.iterations());
    state.counters["revisions/s"] =
        benchmark::Counter(double(kRevisions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(ParseArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(Rlog)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_parseSeconds > 0 && g_rlogSeconds > 0)
        std::printf("rlog on the same archive takes %.2f times as long as ParseArchive\n",
                    g_rlogSeconds / g_parseSeconds);
    benchmark::Shutdown();
    return 0;
}
