// Find in files on a real tree (/usr/include, or the folder given as the first argument)
// beside `grep -rnIF` (and `grep -rnwIF` for whole words) and `rg -nF -uu` (packages grep, ripgrep), for a
// rare and a common key, with the page cache warm (each the fastest of three runs) and cold (the tree's pages
// dropped with posix_fadvise before each cold run). Ours runs in a forked copy of this process, as the
// program runs it: the find dialog answered by a hook, timed from its answer to the count line (the program's
// start-up left out), with one worker and with the pool. Reports wall and CPU seconds, peak memory (of the
// whole process), every ratio to grep, and the files a whole-word run tokenized. Run by hand:
// out/release/bench/find_in_files_bench [folder [warm|cold|both [key [pool|word|one]]]] ("warm" leaves the
// cold runs out, "cold" the warm ones; a key times that key alone). The whole-word run is also set beside
// grep -rnwIF. With the last argument ours runs once and nothing else, for a profiler: on the pool, on the
// pool with whole words, or on one worker.
#include "app/actions/FileActions.h"
#include "app/actions/ui/ActionThread.h"
#include "app/actions/ui/FindAction.h"
#include "app/actions/ui/ObjectActions.h"

#include "parsing/ParsingClasses.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "bench/BenchTool.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/Application.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiClasses.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace olv;
using namespace olv::app;

// Drops the tree's pages from the page cache, so that the next run reads from the disk.
void evictTree(const std::string& root)
{
    namespace fs = std::filesystem;
    for (const auto& entry :
         fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
        if (!entry.is_regular_file() || entry.is_symlink())
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

struct Outcome {
    bench::ProcessCost cost;
    long long hits = 0;
    int tokenized = 0;
};

double cpuSecondsSoFar()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One find run in a child process; its hit count and files tokenized come back through a file.
Outcome ourRun(const std::string& root, const std::string& key, bool wholeWord, unsigned workers)
{
    const std::string report =
        std::filesystem::temp_directory_path() / ("find-bench-" + std::to_string(::getpid()));
    Outcome out;
    out.cost = bench::runInChildMeasured([&] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        registerRuntimeClasses();
        ui::registerUiClasses();
        workspace::registerWorkspaceClasses();
        parsing::registerParsingClasses();
        auto application = make<ui::JWinApp>();
        auto tokenize = make<TokenizeAction>(globalActionRegistry());
        globalActionRegistry()->registerAction(tokenize.get());
        ui::ScopedModalHooks hooks;
        hooks->dialog = [&](ui::DialogLayout& dialog) {
            dialog.setText(ui::DlgFind::ITEM_TEXT, String(key));
            dialog.setBoolean(ui::DlgFind::ITEM_CASE, true);
            dialog.setBoolean(ui::DlgFind::ITEM_WORD, wholeWord);
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        auto actions = make<ObjectActions>();
        auto log = make<ProjectLog>();
        LogWriter writer(log.get());
        auto folder = make<workspace::RootFileSet>(String(root), make<workspace::DirFileSetType>());
        auto find = make<FindAction>();
        find->setWorkerCount(workers);
        ActionContext context(folder.get(), actions.get());
        context.logWriter = &writer;
        // From the dialog's answer to the count line: the program's start-up is not the search's.
        const double cpu = cpuSecondsSoFar();
        const auto start = std::chrono::steady_clock::now();
        find->perform(context);
        if (const Ref<ActionThread> thread = find->getThread())
            thread->join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::ofstream(report) << find->hitCount.load() << " " << find->getFilesTokenized() << " " << wall
                              << " " << cpuSecondsSoFar() - cpu << "\n";
    });
    std::ifstream(report) >> out.hits >> out.tokenized >> out.cost.seconds >> out.cost.cpuSeconds;
    std::filesystem::remove(report);
    return out;
}

// "<peer> wall 1.20x cpu 1.40x": our cost against another peer's.
std::string ratio(const char* peer, const bench::ProcessCost& ours, const bench::ProcessCost& theirs)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s wall %.2fx cpu %.2fx", peer, ours.seconds / theirs.seconds,
                  ours.cpuSeconds / theirs.cpuSeconds);
    return text;
}

const bench::ProcessCost& costOf(const bench::ProcessCost& cost)
{
    return cost;
}
const bench::ProcessCost& costOf(const Outcome& outcome)
{
    return outcome.cost;
}

void row(const char* who, const char* cache, const std::string& key, const bench::ProcessCost& cost,
         const bench::ProcessCost& grep, const std::string& extra = {})
{
    std::printf("%-22s %-5s %-10s wall %7.3f s (%.2fx grep)  cpu %7.3f s (%.2fx grep)  peak %7.1f MiB%s\n",
                who, cache, key.c_str(), cost.seconds, cost.seconds / grep.seconds, cost.cpuSeconds,
                cost.cpuSeconds / grep.cpuSeconds, cost.peakMiB, extra.c_str());
}

// The fastest of `runs` runs by wall time: on a shared machine a run's time is its own plus
// whatever else was running, and the fastest shows the least of the latter.
template <class Run>
auto fastest(int runs, Run&& run)
{
    auto best = run();
    for (int i = 1; i < runs; ++i) {
        auto next = run();
        if (costOf(next).seconds < costOf(best).seconds)
            best = next;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : "/usr/include";
    const std::string caches = argc > 2 ? argv[2] : "both";
    const std::vector<std::string> keys =
        argc > 3 ? std::vector<std::string>{argv[3]} : std::vector<std::string>{"reentrant", "int"};
    if (argc > 4) {
        const std::string mode = argv[4];
        if (caches == "cold")
            evictTree(root);
        const Outcome only = ourRun(root, keys.front(), mode == "word", mode == "one" ? 1 : 0);
        std::printf("ours: wall %.3f s cpu %.3f s peak %.1f MiB hits %lld\n", only.cost.seconds,
                    only.cost.cpuSeconds, only.cost.peakMiB, only.hits);
        return 0;
    }
    std::printf("find in files on %s\n", root.c_str());
    for (const std::string& key : keys)
        for (const bool cold : {false, true}) {
            if ((cold && caches == "warm") || (!cold && caches == "cold"))
                continue;
            const char* cache = cold ? "cold" : "warm";
            const auto prepare = [&] {
                if (cold)
                    evictTree(root);
            };
            if (!cold) // the tree in the page cache
                bench::runTool({"grep", "-rnIF", "--", key, root});
            // Warm runs are short and are taken at their fastest of three; a cold run takes long
            // enough to stand for itself.
            const int runs = cold ? 1 : 3;
            const bench::ProcessCost grep = fastest(runs, [&] {
                prepare();
                return bench::runToolMeasured({"env", "LC_ALL=C", "grep", "-rnIF", "--", key, root});
            });
            const bench::ProcessCost grepWords = fastest(runs, [&] {
                prepare();
                return bench::runToolMeasured({"env", "LC_ALL=C", "grep", "-rnwIF", "--", key, root});
            });
            const bench::ProcessCost rg = fastest(runs, [&] {
                prepare();
                return bench::runToolMeasured({"rg", "-nF", "-uu", "--", key, root});
            });
            const auto ours = [&](bool wholeWord, unsigned workers) {
                return fastest(runs, [&] {
                    prepare();
                    return ourRun(root, key, wholeWord, workers);
                });
            };
            const Outcome one = ours(false, 1);
            const Outcome pool = ours(false, 0);
            const Outcome whole = ours(true, 0);
            row("grep -rnIF", cache, key, grep, grep);
            row("rg -nF -uu", cache, key, rg, grep);
            row("ours, 1 worker", cache, key, one.cost, grep, "  hits " + std::to_string(one.hits));
            row("ours, pool", cache, key, pool.cost, grep, "  hits " + std::to_string(pool.hits));
            row("grep -rnwIF", cache, key, grepWords, grep);
            row("ours, pool, whole word", cache, key, whole.cost, grep,
                "  hits " + std::to_string(whole.hits) + ", files tokenized " +
                    std::to_string(whole.tokenized) + "; " + ratio("grep -w", whole.cost, grepWords));
        }
    return 0;
}
