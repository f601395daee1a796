// "Check In..." on a folder of 200 changed, locked files (Recursive and "Skip this dialog"
// chosen once before), beside GNU ci -u -m of copies of the same files in one run; CPU time of
// the whole processes, the diff runs of both included. Then one 1,000-line file, checked in
// within this process, beside ci -q -f -u of a copy. The aim: ahead of ci.
#include "rcs/ArchiveProtocols.h"
#include "rcs/ArchiveServers.h"
#include "rcs/Project.h"
#include "rcs/RcsClasses.h"
#include "rcs/ui/ProjectObjectUI.h"
#include "rcs/ui/TemplateDialogs.h"

#include "app/actions/ui/ObjectActions.h"
#include "resources/ui/DialogBuilder.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileSetObjectUI.h"

#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/GuiBench.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/resource.h>
#include <time.h>

namespace {

using namespace olv;

constexpr int kFiles = 200;
constexpr int kFolderFileLines = 60;
constexpr int kLongFileLines = 1000;

std::string text(int file, bool changed, int lines)
{
    std::string t;
    for (int line = 0; line < lines; ++line)
        t += "line " + std::to_string(line) + " of file " + std::to_string(file) +
             (changed && line % 17 == 3 ? " changed\n" : "\n");
    return t;
}

// An archive of one revision locked by "bench", as ci -l leaves it.
std::string archive(int file, int lines)
{
    std::string body = text(file, false, lines);
    std::string quoted;
    for (char c : body)
        quoted += c == '@' ? std::string("@@") : std::string(1, c);
    return "head\t1.1;\naccess;\nsymbols;\nlocks\n\tbench:1.1; strict;\ncomment\t@ * @;\n\n\n1.1\ndate\t"
           "2003.05.01.10.00.00;\tauthor bench;\tstate Exp;\nbranches;\nnext\t;\n\n\ndesc\n@@\n\n\n1.1\nlog\n"
           "@first\n@\ntext\n@" +
           quoted + "@\n";
}

// The folder w of changed work files with their locked archives in w/RCS.
void makeFolder(const std::filesystem::path& folder, int files, int lines)
{
    std::filesystem::create_directories(folder / "RCS");
    for (int f = 0; f < files; ++f) {
        const std::string name = "f" + std::to_string(f) + ".c";
        std::ofstream(folder / name) << text(f, true, lines);
        std::ofstream(folder / "RCS" / (name + ",v")) << archive(f, lines);
    }
}

struct Run {
    bench::ScratchDir scratch;
    Ref<rcs::RootProject> root;
    rcs::Project* folder = nullptr;
    rcs::SourceFileObjectUI fileUI{true};
    rcs::ProjectObjectUI folderUI{true};
    Ref<app::ObjectActions> actions = make<app::ObjectActions>();

    explicit Run(int files = kFiles, int lines = kFolderFileLines)
    {
        makeFolder(scratch.path() / "w", files, lines);
        const String server(scratch.path().string());
        if (!rcs::getProtocolRegistry()->getServerRegistry()->findServer(server))
            rcs::getProtocolRegistry()->getServerRegistry()->addServer(server, server);
        root = make<rcs::RootProject>("$/", nullptr);
        root->setServer(server, "bench", String());
        folder = dynamic_cast<rcs::Project*>(
            root->getOrCreateFileSet(String((scratch.path() / "w").string())).get());
        folder->scanDisk(false, false);
        workspace::registerFileSetObjectUI(actions.get());
        actions->registerObjectUI(&rcs::Project::staticClass(), &folderUI);
        actions->registerObjectUI(&rcs::SourceFile::staticClass(), &fileUI);
    }
    void checkIn()
    {
        app::ActionContext context = actions->makeContext(folder);
        context.parent = root.get();
        actions->doCommand(context, rcs::kCmdCheckIn);
    }
};

// The dialog answered once with Recursive and "Skip this dialog", on a folder of no links.
void chooseOptionsOnce()
{
    rcs::forgetSkippedDialogs();
    ui::ScopedModalHooks hooks;
    hooks->dialog = [](ui::DialogLayout& d) {
        d.setBoolean(2, true);
        d.setText(10, "bench check-in");
        d.setBoolean(11, true);
        d.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    Run empty;
    for (const Ref<Object>& file :
         std::vector<Ref<Object>>(empty.folder->getFiles()->begin(), empty.folder->getFiles()->end()))
        empty.folder->removeDataFile(static_cast<workspace::DataFile*>(file.get()));
    empty.checkIn();
}

void FolderCheckIn(benchmark::State& state)
{
    chooseOptionsOnce();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Run run;
        state.ResumeTiming();
        const bench::ProcessCost cost = bench::runInChildMeasured([&] { run.checkIn(); });
        if (cost.status != 0)
            state.SkipWithError("the check-in failed");
        cpu += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

// ci with the options given, on the files of a fresh folder.
void runGnuCi(benchmark::State& state, const std::vector<std::string>& options, int files, int lines)
{
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::ScratchDir scratch;
        makeFolder(scratch.path() / "w", files, lines);
        std::vector<std::string> argv{"ci"};
        argv.insert(argv.end(), options.begin(), options.end());
        for (int f = 0; f < files; ++f)
            argv.push_back(std::string("f").append(std::to_string(f)) + ".c");
        state.ResumeTiming();
        const bench::ProcessCost cost =
            bench::runToolMeasured(argv, "/dev/null", (scratch.path() / "w").string());
        if (cost.status != 0)
            state.SkipWithError("ci failed");
        cpu += cost.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
}

void GnuCi(benchmark::State& state)
{
    runGnuCi(state, {"-q", "-u", "-mbench check-in"}, kFiles, kFolderFileLines);
}

// CPU seconds of this thread and of the child processes it has waited for (a diff run, say).
double cpuWithChildren()
{
    timespec thread{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
    };
    return static_cast<double>(thread.tv_sec) + thread.tv_nsec / 1e9 + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// One file's check-in in this process: its CPU time, with any child process it waits for, is
// the run's; the set-up and the clean-up are paused.
void LongFileCheckIn(benchmark::State& state)
{
    chooseOptionsOnce();
    std::optional<Run> run;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        run.emplace(1, kLongFileLines);
        state.ResumeTiming();
        const double before = cpuWithChildren();
        run->checkIn();
        cpu += cpuWithChildren() - before;
    }
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
    // The last run's archive holds the new revision (the loop's timing has ended).
    std::string head;
    if (run) {
        std::ifstream archiveFile(run->scratch.path() / "w" / "RCS" / "f0.c,v");
        std::getline(archiveFile, head);
    }
    run.reset();
    if (head.rfind("head\t1.2;", 0) != 0)
        state.SkipWithError(("the check-in wrote no new revision: " + head).c_str());
}

void GnuCiLongFile(benchmark::State& state)
{
    runGnuCi(state, {"-q", "-f", "-u", "-mbench check-in"}, 1, kLongFileLines);
}

} // namespace

BENCHMARK(FolderCheckIn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GnuCi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LongFileCheckIn)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(GnuCiLongFile)->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char** argv)
{
    // GNU ci takes the user from LOGNAME.
    ::setenv("LOGNAME", "bench", 1);
    bench::Comparison checkIns;
    checkIns.ours = "FolderCheckIn";
    checkIns.peer = "GnuCi";
    bench::Comparison longFile;
    longFile.ours = "LongFileCheckIn";
    longFile.peer = "GnuCiLongFile";
    bench::RatioReporter reporter(std::vector<bench::Comparison>{checkIns, longFile});
    return bench::runGuiBenchmarks(
        argc, argv,
        [] {
            workspace::registerWorkspaceClasses();
            rcs::registerRcsClasses();
            rcs::registerArchiveProtocols();
            rcs::registerTemplateDialogs();
            resources::registerDialogBuilderClasses();
            globalModuleRegistry().registerModule(globalCodeModule());
            // The server list is a settings record: kept in a folder of the run's own.
            static bench::ScratchDir settings;
            globalModuleRegistry().setSettingsFolder(String(settings.path().string()));
        },
        &reporter);
}
