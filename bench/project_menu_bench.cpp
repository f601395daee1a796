// The popup menu of every file link of a workspace of 20,000 links bound to their archives,
// built and brought up to date (every item's command state asked), beside the plain workspace
// file menu of the same links on the same tree, in the same process; CPU time. The aim: the
// source-control menu within 1.5 times the plain one.
#include "rcs/ArchiveProtocols.h"
#include "rcs/ArchiveServers.h"
#include "rcs/Project.h"
#include "rcs/RcsClasses.h"
#include "rcs/ui/ProjectObjectUI.h"

#include "app/actions/ui/ObjectActions.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/FileSetObjectUI.h"

#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/GuiBench.h"

#include "platform/runtime/ModuleRegistry.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using namespace olv;

constexpr int kFolders = 200, kLinksPerFolder = 100;

const char* const kArchive =
    "head\t1.1;\naccess;\nsymbols;\nlocks; strict;\n\n\n1.1\ndate\t2003.05.01.10.00.00;\t"
    "author bob;\tstate Exp;\nbranches;\nnext\t;\n\n\ndesc\n@@\n\n\n1.1\nlog\n@first\n@\n"
    "text\n@x\n@\n";

// Work folders w0 ... w199 of 100 files each, their archives in RCS/ beside them, opened as a
// workspace whose root is bound to the folder as an archive server; every link bound.
struct Workspace {
    Workspace()
    {
        globalModuleRegistry().setSettingsFolder(String((scratch.path() / "settings").string()));
        std::filesystem::create_directories(scratch.path() / "settings");
        for (int d = 0; d < kFolders; ++d) {
            const auto folder = scratch.path() / (std::string("w").append(std::to_string(d)));
            std::filesystem::create_directories(folder / "RCS");
            for (int f = 0; f < kLinksPerFolder; ++f) {
                const std::string name = std::string("f").append(std::to_string(f)) + ".c";
                std::ofstream(folder / name) << "x\n";
                std::ofstream(folder / "RCS" / (name + ",v")) << kArchive;
            }
        }
        workspace::registerWorkspaceClasses();
        rcs::registerRcsClasses();
        rcs::registerArchiveProtocols();
        const String server(scratch.path().string());
        rcs::getProtocolRegistry()->getServerRegistry()->addServer(server, server);
        root = make<rcs::RootProject>("$/", nullptr);
        root->setServer(server, "jim", String());
        for (int d = 0; d < kFolders; ++d) {
            const String path((scratch.path() / ("w" + std::to_string(d))).string());
            workspace::FileSet* folder = root->getOrCreateFileSet(path).get();
            folder->scanDisk(false, false);
            for (const Ref<Object>& entry : *folder->getFiles()) {
                auto* link = static_cast<rcs::SourceFile*>(entry.get());
                if (!link->resolveArchive(false))
                    throw IllegalStateException("a link found no archive: " + link->getPath());
                links.emplace_back(link);
            }
        }
        plain = make<app::ObjectActions>();
        workspace::registerFileSetObjectUI(plain.get());
        bound = make<app::ObjectActions>();
        workspace::registerFileSetObjectUI(bound.get());
        bound->registerObjectUI(&rcs::Project::staticClass(), &folderUI);
        bound->registerObjectUI(&rcs::SourceFile::staticClass(), &fileUI);
    }

    // Builds every link's menu; answers the number of items the menus held.
    int menus(app::ObjectActions* actions)
    {
        int items = 0;
        for (const Ref<rcs::SourceFile>& link : links) {
            app::ActionContext context(link.get(), actions);
            context.parent = link->getParent();
            const Ref<ui::Menu> menu = actions->getPopupMenu(context);
            items += menu ? menu->getItemCount() : 0;
        }
        return items;
    }

    bench::ScratchDir scratch;
    Ref<rcs::RootProject> root;
    std::vector<Ref<rcs::SourceFile>> links;
    rcs::SourceFileObjectUI fileUI{true};
    rcs::ProjectObjectUI folderUI{true};
    Ref<app::ObjectActions> plain;
    Ref<app::ObjectActions> bound;
};

Workspace& tree()
{
    static Workspace w;
    return w;
}

void SourceControlFileMenus(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tree().menus(tree().bound.get()));
    state.counters["links"] = static_cast<double>(tree().links.size());
}

void WorkspaceFileMenus(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tree().menus(tree().plain.get()));
    state.counters["links"] = static_cast<double>(tree().links.size());
}

} // namespace

BENCHMARK(WorkspaceFileMenus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SourceControlFileMenus)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    bench::Comparison menus;
    menus.ours = "SourceControlFileMenus";
    menus.peer = "WorkspaceFileMenus";
    bench::RatioReporter reporter(std::vector<bench::Comparison>{menus});
    return bench::runGuiBenchmarks(
        argc, argv, [] {}, &reporter);
}
