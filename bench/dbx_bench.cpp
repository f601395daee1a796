// A generated mailbox of 20,000 messages (about 100 MB, every tenth message in pieces): our
// parse with every message file read, in a process of its own, beside undbx extracting every
// message into a folder on tmpfs, in the same run; CPU time of each whole process compared.
#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"
#include "archives/DbxFileSet.h"
#include "archives/ObjectDbx.h"
#include "archives/tests/DbxFixtures.h"
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"

#include "binformats/BinformatsClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

using namespace olv;
using namespace olv::archives;

// Serves as both the number of messages generated and the count the child process checks after
// parsing, so changing it here keeps the two in step.
constexpr int kMessages = 20000;

// Made once and shared by both benchmarks, so both read the same file. `textBytes` sums the
// message texts alone, not the mailbox file's size; it is the total our read must reach and the
// basis of both throughput figures.
struct Mailbox {
    std::filesystem::path folder;
    std::string file;
    std::uint64_t textBytes = 0;
    Mailbox()
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        binformats::registerBinformatsClasses();
        registerArchivesClasses();
        // The empty sink drops whatever is logged, so printing adds nothing to the measured time.
        // The classes are registered here too, since the measured code registers none itself.
        setArchiveLogSink([](const String&) {});
        // `mkdtemp` overwrites the X's in place, so the pattern has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/dev/shm/olv-dbx-bench-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a folder on /dev/shm");
        folder = pattern;
        testing::DbxSpec spec;
        for (int m = 0; m < kMessages; ++m) {
            // The last field is true for messages 9, 19, 29 and so on, 2,000 of the 20,000. The
            // second argument of the sample cycles from 60 to 79: message 39 gets 79 and is one of
            // the 2,000.
            spec.messages.push_back(
                {testing::dbxSampleMessage(m, 60 + m % 20), "Message " + std::to_string(m), m % 10 == 9});
            textBytes += spec.messages.back().text.size();
        }
        file = (folder / "mail.dbx").string();
        writeFileAtomically(String(file), testing::writeDbxFixture(spec).bytes);
    }
    ~Mailbox() { std::filesystem::remove_all(folder); }
};

Mailbox& mailbox()
{
    static Mailbox m;
    return m;
}

void OursParseAndReadEveryMessage(benchmark::State& state)
{
    // Fetched before the loop so that generating the mailbox, done on the first call, falls
    // outside the measurement.
    Mailbox& box = mailbox();
    double cpu = 0;
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runInChildMeasured([&] {
            Ref<InputStream> in = globalFileSystem().openInputStream(String(box.file));
            ParserDbx parser;
            parser.setSource(queryInterface<IByteArray>(in).get());
            Ref<ObjectDbx> parsed = ref_cast<ObjectDbx>(parser.parse("mail.dbx"));
            workspace::FileSet* folder = parsed->getRootFileSet();
            std::vector<std::uint8_t> buffer(1 << 16);
            std::uint64_t total = 0;
            for (int i = 0; i < folder->getFileCount(); ++i) {
                Ref<InputStream> message = folder->getFile(i)->openInputStream();
                for (int n = message->read(buffer.data(), static_cast<int>(buffer.size())); n > 0;
                     n = message->read(buffer.data(), static_cast<int>(buffer.size())))
                    total += static_cast<std::uint64_t>(n);
            }
            // Checked inside the child because its `total` and `folder` do not reach the parent;
            // only the exit status and the cost come back.
            if (folder->getFileCount() != kMessages || total != box.textBytes)
                throw std::runtime_error("messages differ");
        });
        if (cost.status != 0)
            state.SkipWithError("our read failed");
        cpu += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * box.textBytes));
}

void UndbxExtract(benchmark::State& state)
{
    Mailbox& box = mailbox();
    // Inside the mailbox's folder, so the output lands on the same tmpfs and goes away with it.
    const std::filesystem::path out = box.folder / "out";
    double cpu = 0;
    for (auto _ : state) {
        // Emptying the last pass's output is kept off the clock; each extraction starts with an
        // empty folder.
        state.PauseTiming();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        state.ResumeTiming();
        const bench::ProcessCost cost = bench::runToolMeasured({"undbx", "-v", "0", box.file, out.string()});
        if (cost.status != 0)
            state.SkipWithError("undbx failed");
        cpu += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * box.textBytes));
}

} // namespace

// Wall time is shown because this process mostly waits for its child; the child's CPU time travels
// in the counter.
BENCHMARK(OursParseAndReadEveryMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(UndbxExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    bench::Comparison reads;
    // Bare function names, without the suffixes such as "/iterations:5" that Google Benchmark adds
    // to a run's name.
    reads.ours = "OursParseAndReadEveryMessage";
    reads.peer = "UndbxExtract";
    return bench::runWithRatios(argc, argv, {reads});
}
