// The web-log parser beside goaccess, in the same run: tokenizing (TokenizerLog), parsing
// (ParserLog) and building the statistics tree of a generated W3C extended log of every field
// (500 MB; OLV_WEBLOG_BENCH_MB sets another size), against goaccess writing its JSON report of
// the same file as a process. CPU time is compared; the aim is to be ahead of goaccess.
//
// Needs goaccess and python3 (the log comes from the peer test's generator).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"

#include "languages/mail/WebLogStatistics.h"
#include "languages/tests/LanguageParse.h"

#include "platform/runtime/FileBytes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace olv;
using namespace olv::languages;

const char* const kFormat = "--log-format=%d %t %^ %^ %^ %m %U %^ %^ %^ %h %H %u %^ %R %^ %s %^ %^ %b %^ %^";

struct LogFile {
    bench::ScratchDir dir;
    std::string path;
    std::string text;
};

const LogFile& logFile()
{
    static LogFile file;
    static const bool made = [] {
        const char* size = std::getenv("OLV_WEBLOG_BENCH_MB");
        const long megabytes = size ? std::atol(size) : 500;
        // About 190 bytes a line; the first layout's two thirds of the lines make the size.
        const long lines = std::max(3L, megabytes * (1L << 20) / 190 * 3 / 2);
        file.path = (file.dir.path() / "access.log").string();
        bench::runToolOrThrow({"python3", OLV_SOURCE_DIR "/languages/tests/weblog_peer.py", "generate",
                               file.path, "132", std::to_string(lines)});
        // goaccess reads one layout: the generator's second one is cut off.
        const std::vector<std::uint8_t> bytes = readFileBytes(file.path);
        file.text.assign(bytes.begin(), bytes.end());
        file.text.resize(file.text.find("\n#Fields:", 100) + 1);
        std::ofstream(file.path, std::ios::binary) << file.text;
        return true;
    }();
    (void)made;
    return file;
}

void WebLogParseAndStatistics(benchmark::State& state)
{
    testing::registerLanguages();
    const LogFile& file = logFile();
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ref<ObjectLog> log = testing::parseLog(file.text);
        hits = log->getHits().size();
        benchmark::DoNotOptimize(buildWebLogStatistics(*log));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(file.text.size()) * state.iterations());
    state.counters["hits"] = static_cast<double>(hits);
}

void WebLogGoaccess(benchmark::State& state)
{
    const LogFile& file = logFile();
    double cpu = 0;
    for (auto _ : state)
        cpu += bench::runToolMeasured({"goaccess", file.path, kFormat, "--date-format=%Y-%m-%d",
                                       "--time-format=%T", "--no-global-config", "-o",
                                       (file.dir.path() / "report.json").string()})
                   .cpuSeconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(file.text.size()) * state.iterations());
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

} // namespace

BENCHMARK(WebLogParseAndStatistics)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(WebLogGoaccess)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"WebLogParseAndStatistics", "WebLogGoaccess"}});
}
