// jdb's output read as the debugger reads it: 100 MB made of the replies of the recorded jdb 17
// transcripts (tests/data), cut into lines and prompts by PromptLineReader, and each reply given
// to the parser of the command that asked for it (frames, threads, locals, dumps, stop lines),
// beside awk splitting the same bytes into lines. CPU time of both; the aim is within 2x of awk.
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "build/debugger/JdbReplies.h"
#include "build/debugger/PromptLineReader.h"
#include "build/debugger/tests/TranscriptText.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace olv {
namespace {

// 104,857,600 bytes, a lower bound: the fixture adds whole rounds of replies until it is reached.
constexpr std::size_t kBytes = 100u << 20;

// What a reply is given to, by the command that asked for it.
enum class Parser { None, Stack, Threads, Locals, Dump, Stop };

// One entry for each reply in the joined bytes, in the same order. The line count is all that
// marks where a reply ends.
struct Reply {
    Parser parser;
    int lines; // the lines and prompts the reader cuts it into
};

// Cuts one reply with the same reader the benchmark uses, so both agree on what a line is. Text
// that runs into the end of the stream is not counted: in the joined bytes it would have no end of
// its own.
int countLines(const std::string& text)
{
    auto reader = make<build::PromptLineReader>();
    reader->setStream(
        Ref<InputStream>(new MemoryInputStream(std::vector<std::uint8_t>(text.begin(), text.end()))));
    int n = 0;
    while (!reader->isEndOfStream()) {
        reader->readLine();
        if (reader->lastEnd() != build::PromptLineReader::End::EndOfStream)
            ++n;
    }
    return n;
}

struct Fixture {
    bench::ScratchDir dir;
    std::vector<std::uint8_t> bytes;
    // The streams of the runs read these, uncopied.
    SharedBytes shared;
    std::vector<Reply> replies;
    std::filesystem::path file;

    Fixture()
    {
        registerRuntimeClasses();
        build::registerDebuggerModelClasses();
        std::vector<std::pair<Parser, std::string>> pairs;
        for (const char* name : {"hello.jdb", "shapes.jdb"}) {
            std::ifstream in(std::string(OLV_JDB_DATA "/") + name);
            Parser next = Parser::Stop;
            // Output that comes before the first "expect" of a transcript goes to the stop line
            // parser.
            for (std::string step; std::getline(in, step);) {
                // An "expect" step names the command whose output follows, and its parser holds
                // for all "out" steps up to the next "expect". So "expect dump x" gives the
                // command "dump x" and the Dump parser, while a command not named here gives None.
                // Other steps are skipped.
                if (step.rfind("expect ", 0) == 0) {
                    const std::string command = step.substr(7);
                    next = command == "where"               ? Parser::Stack
                           : command == "threads"           ? Parser::Threads
                           : command == "locals"            ? Parser::Locals
                           : command.rfind("dump ", 0) == 0 ? Parser::Dump
                           : command == "run" || command == "cont" || command == "next" || command == "step"
                               ? Parser::Stop
                               : Parser::None;
                } else if (step.rfind("out ", 0) == 0) {
                    pairs.emplace_back(next, build::testing::unescapeTranscript(step.substr(4)));
                }
            }
        }
        // Counted once for each recorded reply and reused for its repeats, so the setup does not
        // cut the whole 100 MB.
        std::vector<int> counts;
        for (const auto& pair : pairs)
            counts.push_back(countLines(pair.second));
        std::string all;
        // The size is tested only between rounds, so the bytes end with a complete reply and match
        // the list of replies.
        while (all.size() < kBytes)
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                all += pairs[i].second;
                replies.push_back({pairs[i].first, counts[i]});
            }
        bytes.assign(all.begin(), all.end());
        shared = std::make_shared<const std::vector<std::uint8_t>>(bytes);
        file = dir.path() / "jdb.txt";
        // Awk reads the same bytes from this file. The temporary stream is closed at the end of
        // the statement, so the file is complete before any run.
        std::ofstream(file, std::ios::binary) << all;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Gathers lines until the count of the current reply is reached, hands them to that reply's parser
// and starts the next one. Each iteration reads all the bytes with a new reader.
void ReaderAndParsers(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto reader = make<build::PromptLineReader>();
        reader->setStream(Ref<InputStream>(new MemoryInputStream(f.shared)));
        std::size_t records = 0;
        std::vector<String> lines;
        std::size_t next = 0;
        int read = 0;
        while (!reader->isEndOfStream()) {
            String line = reader->readLine();
            // The read that meets the end belongs to no reply, just as countLines leaves it out.
            if (reader->lastEnd() == build::PromptLineReader::End::EndOfStream)
                break;
            // Empty lines count too, as they did in countLines, though the parsers do not get
            // them: a reply of 5 lines with one empty is parsed at the fifth read, from 4 lines.
            ++read;
            if (!line.isEmpty())
                lines.push_back(std::move(line));
            if (next < f.replies.size() && read == f.replies[next].lines) {
                read = 0;
                switch (f.replies[next].parser) {
                case Parser::Stack:
                    records += static_cast<std::size_t>(build::parseCallStack(lines)->size());
                    break;
                case Parser::Threads:
                    records += static_cast<std::size_t>(build::parseThreads(lines)->size());
                    break;
                case Parser::Locals:
                    records += static_cast<std::size_t>(build::parseLocals(lines)->size());
                    break;
                case Parser::Dump:
                    records += build::parseDump(lines) ? 1 : 0;
                    break;
                case Parser::Stop:
                    // The other parsers take the reply as a whole, this one a line at a time, from
                    // its 17th character on. The min keeps the start within shorter lines: one of
                    // 10 characters gives an empty string.
                    for (const String& l : lines)
                        records += build::parseStopLine(l.substring(std::min(l.length(), 16))) ? 1 : 0;
                    break;
                case Parser::None:
                    break;
                }
                // Also needed after None, whose lines would otherwise be parsed with the next
                // reply.
                lines.clear();
                ++next;
            }
        }
        benchmark::DoNotOptimize(records);
        // Without any record the parsers found nothing, and the time would not be that of real
        // parsing.
        if (records == 0)
            state.SkipWithError("no records");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}

// The reader alone, for the share of the parsers.
void ReaderAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto reader = make<build::PromptLineReader>();
        reader->setStream(Ref<InputStream>(new MemoryInputStream(f.shared)));
        std::size_t lines = 0;
        // Counting the lines that are not empty gives the loop a result, which DoNotOptimize then
        // keeps alive.
        while (!reader->isEndOfStream())
            lines += reader->readLine().length() > 0;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}

// Awk only counts records here, so its cost is that of reading and splitting lines.
void AwkLines(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured({"awk", "END { print NR }", f.file.string()});
        if (cost.status != 0)
            state.SkipWithError("awk failed");
        // Awk runs in a child process, whose CPU time the benchmark's own clock does not see; it
        // is summed in a counter instead.
        state.counters[bench::kChildCpuSeconds].value += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}

} // namespace
} // namespace olv

BENCHMARK(olv::ReaderAndParsers)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(olv::ReaderAlone)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(olv::AwkLines)->Unit(benchmark::kMillisecond)->MinTime(3);

// ReaderAlone is in no pair and shows only in the table.
int main(int argc, char** argv)
{
    return olv::bench::runWithRatios(argc, argv, {{"olv::ReaderAndParsers", "olv::AwkLines"}});
}
