// The mail parser beside python3's email package, in the same run: the headers of every message
// of a 200 MB mbox (OLV_EMAIL_BENCH_MB sets another size), tokenized (TokenizerEmail) and parsed
// (ParserEmail) message by message, against python's mailbox.mbox and email.parser reading the
// headers of the same file as a process. CPU time is compared; the aim is to be ahead.
//
// Needs python3 (the messages come from the peer test's generator).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"

#include "languages/tests/LanguageParse.h"

#include "platform/runtime/FileBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace olv;
using namespace olv::languages;

// Times one pass over the headers of a large generated mbox, parsed in this process and again by
// python3 in a child process. The mbox is built at its first use and shared by both benchmarks:
// the C++ side walks slices of the text in memory, the python side gets the path of the same text
// on disk. The script below cuts the file at each newline followed by "From " and drops the piece
// before the first cut, so the file has to begin with a newline.
const char* const kPythonHeaders =
    "import email.parser, email.policy, sys\n"
    "parser = email.parser.BytesParser(policy=email.policy.compat32)\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "count = 0\n"
    "for message in data.split(b'\\nFrom ')[1:]:\n"
    "    count += len(parser.parsebytes(message.split(b'\\n', 1)[1], headersonly=True).items())\n"
    "print(count)\n";

// The entries of messages are views into text, so text must not be changed or moved once they are
// filled in. Callers get a const reference to a static object, which keeps both alive.
struct Mbox {
    bench::ScratchDir dir;
    std::string path;
    std::string text;
    std::vector<std::string_view> messages; // each from its "From " line
};

const Mbox& mbox()
{
    static Mbox box;
    // The initializer of this static does the building, so a second call of mbox() skips it and
    // returns the finished box.
    static const bool made = [] {
        const char* size = std::getenv("OLV_EMAIL_BENCH_MB");
        // Shifting by 20 turns megabytes into bytes: 200 becomes 209,715,200.
        const std::size_t bytes = static_cast<std::size_t>(size ? std::atol(size) : 200) << 20;
        const std::string folder = (box.dir.path() / "mail").string();
        bench::runToolOrThrow(
            {"python3", OLV_SOURCE_DIR "/languages/tests/mail_peer.py", "generate", folder, "132"});
        std::vector<std::string> messages;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("box")) {
                const std::vector<std::uint8_t> text = readFileBytes(entry.path().string());
                messages.emplace_back(text.begin(), text.end());
            }
        // A directory iterator promises no order; sorting by content makes the text the same for
        // the same set of messages.
        std::sort(messages.begin(), messages.end());
        // The loop stops after the message that reaches the size, so the text may run past it; the
        // extra 1 MiB leaves room for that.
        box.text.reserve(bytes + (1 << 20));
        box.text += "\n";
        for (std::size_t i = 0; box.text.size() < bytes; ++i) {
            box.text += messages[i % messages.size()];
            // A message without a final newline would hide the "From " line of the next one from
            // the search below.
            if (box.text.back() != '\n')
                box.text += '\n';
        }
        box.path = (box.dir.path() / "box.mbox").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before python opens the file.
        std::ofstream(box.path, std::ios::binary) << box.text;
        const std::string_view all(box.text);
        // Each slice starts after the newline found and ends before the next one. In "\nFrom
        // a\nFrom b", at is 0 and next is 7, which gives the 6 characters "From a"; the last slice
        // runs to the end of the text.
        for (std::size_t at = all.find("\nFrom "); at != std::string_view::npos;) {
            const std::size_t next = all.find("\nFrom ", at + 1);
            box.messages.push_back(
                all.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
            at = next;
        }
        return true;
    }();
    (void)made;
    return box;
}

void EmailParseHeaders(benchmark::State& state)
{
    testing::registerLanguages();
    // Fetched ahead of the loop, so building the mbox is not part of the measured time.
    const Mbox& box = mbox();
    std::int64_t headers = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter shows the headers of one pass and not a sum over
        // passes.
        headers = 0;
        for (const std::string_view message : box.messages)
            headers += testing::parseMail(message)->getChildCount();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(box.text.size()) * state.iterations());
    state.counters["messages"] = static_cast<double>(box.messages.size());
    state.counters["headers"] = static_cast<double>(headers);
}

void EmailPython(benchmark::State& state)
{
    const Mbox& box = mbox();
    double cpu = 0;
    for (auto _ : state)
        cpu += bench::runToolMeasured({"python3", "-c", kPythonHeaders, box.path}).cpuSeconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(box.text.size()) * state.iterations());
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

} // namespace

BENCHMARK(EmailParseHeaders)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EmailPython)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"EmailParseHeaders", "EmailPython"}});
}
