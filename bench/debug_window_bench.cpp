// The debug window's refresh after a stop, from the debugger's answers to the painted panes: a
// stack of 500 frames in one source file, 1,000 locals and 100 watch rows, answered at once by a
// debugger of the bench's own, so that only the window's own work is measured (CPU seconds of
// this process). jdb's own reply time for such requests is printed by the debug session's peer
// test beside the window's refresh there.
#include "GuiBench.h"

#include "build/debugger/tests/FakeDebugger.h"
#include "build/debugger/ui/DebugState.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/ui/Registration.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/ui/FileSetBrowser.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Frame.h"

#include <QCoreApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

using namespace olv;
using build::testing::FakeDebugger;

constexpr int kFrames = 500, kLocals = 1000, kWatchRows = 100;

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// A browser on a folder with one long source file, in a frame with a docking layout, and the
// window on the bench's debugger, stopped.
struct Session {
    Session()
    {
        char pattern[] = "/tmp/olv-debug-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        std::string text;
        for (int i = 1; i <= kFrames + 100; ++i)
            text += "        int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        writeFileAtomically(String(folder + "/Big.java"), bytes);
        std::filesystem::create_directory(folder + "/config");
        globalModuleRegistry().setSettingsFolder(String(folder + "/config"));

        app::registerPlatformClasses();
        app::registerActionProviders();
        actions = make<app::ObjectActions>();
        actions->copyFromGlobal();
        browser = ref_cast<workspace::FileSetBrowser>(globalRuntime().createObject("FileSetBrowser"));
        browser->setObjectActions(actions.get());
        root = make<workspace::RootFileSet>(String(folder), make<workspace::DirFileSetType>());
        browser->setObject(root.get());
        frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JDockingLayout>().get());
        frame->add(ui::componentOf(browser.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 1200, 800});
        frame->show();

        for (int i = 0; i < kFrames; ++i)
            debugger->stack.push_back(
                FakeDebugger::frame("Big", ("m" + std::to_string(i)).c_str(), "Big.java", i + 1));
        for (int i = 0; i < kLocals; ++i)
            debugger->locals.push_back(FakeDebugger::other("local" + std::to_string(i), std::to_string(i)));
        auto names = make<VectorString>();
        for (int i = 0; i < kWatchRows; ++i) {
            const std::string name = "v" + std::to_string(i) + " * 2";
            names->add(String(name));
            debugger->values[name] = std::to_string(i * 2);
        }
        workspace::DataFile* file = root->findDataFileByFullPath(String(folder + "/Big.java"), true);
        build::ObjectDebugger::getGlobal()->setValue(file->getPath(), names);
        state = make<build::DebugState>();
        state->attach(*browser, debugger.get(), file);
        settle();
    }
    ~Session()
    {
        debugger->listener->debugEnded();
        settle();
        frame->close();
        settle();
        std::filesystem::remove_all(folder);
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // A stop reported as the debugger's thread reports it, shown and painted; the CPU seconds.
    double refresh()
    {
        debugger->takeCalls();
        const double start = cpuSeconds();
        debugger->listener->debugSuspended(nullptr);
        settle();
        ui::componentOf(browser.get())->getWidget()->repaint();
        QCoreApplication::processEvents();
        const double seconds = cpuSeconds() - start;
        if (state->getCallStack()->size() != kFrames)
            throw std::runtime_error("the stack was not shown");
        return seconds;
    }

    std::string folder;
    Ref<app::ObjectActions> actions;
    Ref<workspace::FileSetBrowser> browser;
    Ref<workspace::RootFileSet> root;
    Ref<ui::JFrame> frame;
    Ref<FakeDebugger> debugger = make<FakeDebugger>();
    Ref<build::DebugState> state;
};

void RefreshAfterAStop(benchmark::State& state)
{
    Session session;
    for (auto _ : state)
        state.SetIterationTime(session.refresh());
}

} // namespace

BENCHMARK(RefreshAfterAStop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] {});
}
