// "View As Text" of the inspector on a parsed tree's node with 100,000 children, offscreen:
// the listing of every child's caption written and shown in the text viewer (wall time). And
// the "Process" tab's tree over the running program's classes: its roots with the class list,
// the inheritance forest and the interfaces (processor time; no outside tool reads this
// runtime, so the aim is absolute: under 50 ms).
#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"
#include "app/actions/ui/RuntimeTypeUI.h"
#include "app/ui/Registration.h"
#include "bench/GuiBench.h"
#include "inspector/ui/ProcessTree.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProps.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace olv;
using namespace olv::app;

constexpr int kNodes = 100000;

// A record node as a parse gives them: a named item holding its records.
Ref<VectorObject> parsedTree()
{
    auto top = make<ObjectVector>("records");
    for (int i = 0; i < kNodes; ++i)
        top->addStringProp("record" + String::valueOf(i), "value " + String::valueOf(i * 7));
    return top;
}

void closeWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->close();
        window->deleteLater();
    }
    QApplication::processEvents();
}

void ViewAsTextOfALargeTree(benchmark::State& state)
{
    auto actions = make<ObjectActions>();
    registerRuntimeTypeUI(actions.get());
    registerDataObjectUI(actions.get());
    actions->setDocViewerRegistry(nullptr);
    const Ref<VectorObject> tree = parsedTree();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ActionContext context(tree.get(), actions.get());
        actions->doCommand(context, kCmdViewAsText);
        QApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!context.isHandled())
            state.SkipWithError("View As Text was not handled");
        closeWindows();
    }
    state.counters["nodes"] = kNodes;
}

void ProcessTreeOfTheProgramsClasses(benchmark::State& state)
{
    registerActionProviders();
    auto actions = make<ObjectActions>();
    actions->copyFromGlobal();
    int classes = 0;
    for (auto _ : state) {
        auto tree = make<inspector::ProcessTree>();
        tree->setObjectActions(actions.get());
        tree->setObject(make<ObjectString>("Root").get());
        classes = tree->getClassList()->size();
        benchmark::DoNotOptimize(tree->getTree()->getChildCount(tree->getInheritanceItem()));
    }
    state.counters["classes"] = classes;
}

} // namespace

BENCHMARK(ViewAsTextOfALargeTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(ProcessTreeOfTheProgramsClasses)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(20);

int main(int argc, char** argv)
{
    return olv::bench::runGuiBenchmarks(argc, argv, [] { olv::app::registerDocViewerRegistryClasses(); });
}
