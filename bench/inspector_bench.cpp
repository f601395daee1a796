// "View As Text" of the inspector on a parsed tree's node with 100,000 children, offscreen:
// the listing of every child's caption written and shown in the text viewer (wall time). And
// the "Process" tab's tree over the running program's classes: its roots with the class list,
// the inheritance forest and the interfaces (processor time; no outside tool reads this
// runtime, so the aim is absolute: under 50 ms). Expanding "Virtual Memory" of this process with
// 5,000 mappings of its own beside `pmap -x` of the same process (CPU time), and the five
// phases of "Memory Test".
#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"
#include "app/actions/ui/RuntimeTypeUI.h"
#include "app/ui/Registration.h"
#include "bench/BenchRatios.h"
#include "bench/GuiBench.h"
#include "inspector/MemoryTest.h"
#include "inspector/VirtualMemoryNodes.h"
#include "inspector/ui/ProcessTree.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectProps.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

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

// 5,000 one-page mappings of this process: every other page of a reservation is made
// read-only, so that the kernel keeps each page a mapping of its own.
class ManyMappings {
public:
    static constexpr int kPages = 5000;
    ManyMappings()
    {
        m_size = static_cast<std::size_t>(kPages) * 4096;
        m_base = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_base == MAP_FAILED)
            m_base = nullptr;
        for (int page = 0; m_base && page < kPages; page += 2)
            mprotect(static_cast<char*>(m_base) + static_cast<std::size_t>(page) * 4096, 4096, PROT_READ);
    }
    ~ManyMappings()
    {
        if (m_base)
            munmap(m_base, m_size);
    }
    bool ok() const { return m_base != nullptr; }

private:
    void* m_base = nullptr;
    std::size_t m_size = 0;
};

void ExpandVirtualMemoryOf5000Mappings(benchmark::State& state)
{
    ManyMappings mappings;
    if (!mappings.ok())
        state.SkipWithError("cannot map the pages");
    int regions = 0;
    for (auto _ : state) {
        const Ref<VectorObject> children = make<inspector::ObjectVirtualMemory>()->getChildren();
        regions = children->getAs<VectorObject>(3)->size();
        benchmark::DoNotOptimize(children.get());
    }
    state.counters["regions"] = regions;
}

void PmapOf5000Mappings(benchmark::State& state)
{
    ManyMappings mappings;
    olv::bench::measurePeer(state, {"pmap", "-x", std::to_string(getpid())});
}

// The five phases of the inspector's allocation test over the runtime's allocators, one run;
// each phase's milliseconds as a counter.
void MemoryTestPhases(benchmark::State& state)
{
    for (auto _ : state) {
        const Ref<VectorObject> lines =
            inspector::runMemoryTest(inspector::runtimeMemory(), inspector::ObjectMemoryTest::kPasses);
        for (const Ref<Object>& line : *lines) {
            const std::string text = line->toString().str();
            const auto equals = text.find(" = ");
            state.counters[text.substr(0, equals)] = std::stod(text.substr(equals + 3));
        }
    }
}

} // namespace

BENCHMARK(ViewAsTextOfALargeTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(ExpandVirtualMemoryOf5000Mappings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PmapOf5000Mappings)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(MemoryTestPhases)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ProcessTreeOfTheProgramsClasses)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(20);

int main(int argc, char** argv)
{
    olv::bench::RatioReporter reporter({{"ExpandVirtualMemoryOf5000Mappings", "PmapOf5000Mappings"},
                                        {"ProcessTreeOfTheProgramsClasses", "", 0.050}});
    return olv::bench::runGuiBenchmarks(
        argc, argv, [] { olv::app::registerDocViewerRegistryClasses(); }, &reporter);
}
