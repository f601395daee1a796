// The tabbed file viewer selecting large real files as the workspace does, beside the tools
// that list the same files, in the same run: the JDK's src.zip up to its member tab painted
// beside `unzip -Z1`, and a MinGW DLL up to its parse tab painted beside `objdump -x`. The
// figures are CPU seconds: of this process for the selection, of the tool's process for it;
// each selection's ratio to its tool is printed after the table. Each round shows the file as
// a new node of a new tree, so that no cached parse is reused.
#include "BenchRatios.h"
#include "BenchTool.h"
#include "GuiBench.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/ui/Registration.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/TabDataFileViewer.h"

#include "platform/runtime/Path.h"
#include "platform/runtime/ProcessMemory.h"
#include "platform/ui/Frame.h"
#include "platform/ui/TabSheet.h"

#include <QCoreApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace {

using namespace olv;

const char* const kSrcZip = "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip";
const char* const kMingwDll = "/usr/lib/gcc/i686-w64-mingw32/12-win32/libstdc++-6.dll";

// The CPU time of this process so far.
double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// One viewer in a frame for the whole run, as the workspace keeps one.
struct Shown {
    Shown()
    {
        app::registerPlatformClasses();
        app::registerActionProviders();
        actions = make<app::ObjectActions>();
        actions->copyFromGlobal();
        actions->setDocViewerRegistry(nullptr);
        viewer = ref_cast<workspace::TabDataFileViewer>(globalRuntime().createObject("TabDataFileViewer"));
        viewer->setObjectActions(actions.get());
        frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JBorderLayout>().get());
        frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 900, 600});
        frame->show();
        QCoreApplication::processEvents();
    }
    // Selects the file, brings the tab forward and paints it; answers the CPU seconds taken.
    double select(const char* path, const char* tab)
    {
        auto root = make<workspace::RootFileSet>(Path::getPath(path), make<workspace::DirFileSetType>());
        workspace::DataFile* file = root->findDataFileByFullPath(path, true);
        if (!file)
            throw std::runtime_error(std::string("not found: ") + path);
        const double start = cpuSeconds();
        viewer->setFile(file);
        const int index = viewer->findTab(tab);
        if (index < 0)
            throw std::runtime_error(std::string(path) + " shows no tab " + tab);
        viewer->getTabSheet()->setSelectedIndex(index);
        ui::componentOf(viewer.get())->getWidget()->repaint();
        QCoreApplication::processEvents();
        const double seconds = cpuSeconds() - start;
        viewer->setFile(nullptr);
        return seconds;
    }
    Ref<app::ObjectActions> actions;
    Ref<workspace::TabDataFileViewer> viewer;
    Ref<ui::JFrame> frame;
};

Shown& shown()
{
    static Shown s;
    return s;
}

void SelectSrcZipMembers(benchmark::State& state)
{
    // The viewer is made before the timed rounds: the workspace has it before any selection.
    shown();
    for (auto _ : state)
        state.SetIterationTime(shown().select(kSrcZip, "Objects"));
}

void UnzipListSrcZip(benchmark::State& state)
{
    bench::measurePeer(state, {"unzip", "-Z1", kSrcZip});
}

void SelectMingwDll(benchmark::State& state)
{
    // The viewer is made before the timed rounds: the workspace has it before any selection.
    shown();
    for (auto _ : state)
        state.SetIterationTime(shown().select(kMingwDll, "Objects"));
}

void ObjdumpMingwDll(benchmark::State& state)
{
    bench::measurePeer(state, {"i686-w64-mingw32-objdump", "-x", kMingwDll});
}

} // namespace

// The selections' ratios read the process's CPU time, which holds the parse's worker thread.
BENCHMARK(SelectSrcZipMembers)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);
BENCHMARK(UnzipListSrcZip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(SelectMingwDll)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);
BENCHMARK(ObjdumpMingwDll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The program keeps the memory it frees (see ProcessMemory.h), and so does this process.
int main(int argc, char** argv)
{
    keepFreedMemory();
    bench::RatioReporter ratios(
        {{"SelectSrcZipMembers", "UnzipListSrcZip"}, {"SelectMingwDll", "ObjdumpMingwDll"}});
    return bench::runGuiBenchmarks(
        argc, argv, [] {}, &ratios);
}
