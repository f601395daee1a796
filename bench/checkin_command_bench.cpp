// "Check In..." on a folder of 200 changed, locked files (Recursive and "Skip this dialog"
// chosen once before), beside GNU ci -u -m of copies of the same files in one run; CPU time of
// the whole processes, the diff runs of both included. The aim: ahead of ci.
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

#include <fstream>

namespace {

using namespace olv;

constexpr int kFiles = 200;

std::string text(int file, bool changed)
{
    std::string t;
    for (int line = 0; line < 60; ++line)
        t += "line " + std::to_string(line) + " of file " + std::to_string(file) +
             (changed && line % 17 == 3 ? " changed\n" : "\n");
    return t;
}

// An archive of one revision locked by "bench", as ci -l leaves it.
std::string archive(int file)
{
    std::string body = text(file, false);
    std::string quoted;
    for (char c : body)
        quoted += c == '@' ? std::string("@@") : std::string(1, c);
    return "head\t1.1;\naccess;\nsymbols;\nlocks\n\tbench:1.1; strict;\ncomment\t@ * @;\n\n\n1.1\ndate\t"
           "2003.05.01.10.00.00;\tauthor bench;\tstate Exp;\nbranches;\nnext\t;\n\n\ndesc\n@@\n\n\n1.1\nlog\n"
           "@first\n@\ntext\n@" +
           quoted + "@\n";
}

// The folder w of changed work files with their locked archives in w/RCS.
void makeFolder(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "RCS");
    for (int f = 0; f < kFiles; ++f) {
        const std::string name = "f" + std::to_string(f) + ".c";
        std::ofstream(folder / name) << text(f, true);
        std::ofstream(folder / "RCS" / (name + ",v")) << archive(f);
    }
}

struct Run {
    bench::ScratchDir scratch;
    Ref<rcs::RootProject> root;
    rcs::Project* folder = nullptr;
    rcs::SourceFileObjectUI fileUI{true};
    rcs::ProjectObjectUI folderUI{true};
    Ref<app::ObjectActions> actions = make<app::ObjectActions>();

    Run()
    {
        makeFolder(scratch.path() / "w");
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

void GnuCi(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::ScratchDir scratch;
        makeFolder(scratch.path() / "w");
        std::vector<std::string> argv{"ci", "-q", "-u", "-mbench check-in"};
        for (int f = 0; f < kFiles; ++f)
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

} // namespace

BENCHMARK(FolderCheckIn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GnuCi)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // GNU ci takes the user from LOGNAME.
    ::setenv("LOGNAME", "bench", 1);
    bench::Comparison checkIns;
    checkIns.ours = "FolderCheckIn";
    checkIns.peer = "GnuCi";
    bench::RatioReporter reporter(std::vector<bench::Comparison>{checkIns});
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
