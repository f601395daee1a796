// The action framework's question throughput (caption, icon and command state for 1,000,000
// objects whose classes form a five-level chain) and project-log appends from eight threads.
#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ObjectActions.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using namespace olv;
using namespace olv::app;

// Puts two loads on the action framework. One makes a million objects of the deepest class and
// asks a single ObjectActions three questions about each, answered by handlers registered higher
// up the class chain. The other lets eight threads append to one log, each through its own writer,
// while a listener counts the notifications. Handlers and listener are locals passed by address,
// so they have to stay alive while the framework may call them.
class Level0 : public Extends<Level0, Object> {
public:
    static constexpr const char* s_className = "BenchLevel0";
    String toString() const override { return "object"; }
};
class Level1 : public Extends<Level1, Level0> {
public:
    static constexpr const char* s_className = "BenchLevel1";
};
class Level2 : public Extends<Level2, Level1> {
public:
    static constexpr const char* s_className = "BenchLevel2";
};
class Level3 : public Extends<Level3, Level2> {
public:
    static constexpr const char* s_className = "BenchLevel3";
};
class Level4 : public Extends<Level4, Level3> {
public:
    static constexpr const char* s_className = "BenchLevel4";
};

// Answers at different heights of the chain, so that each question walks part of it.
struct CaptionUI : ObjectUI {
    String getCaption(ActionContext&) override { return "captioned"; }
};
struct StateUI : ObjectUI {
    int getCommandState(ActionContext&, const String& command) override { return command == "1100" ? 1 : 0; }
};
struct IconUI : ObjectUI {
    int getIconIndex(ActionContext&, int) override { return 42; }
};

void Questions1MObjectsFiveLevelChain(benchmark::State& state)
{
    // Declared before the ObjectActions that receives their addresses, so they are destroyed after
    // it.
    CaptionUI caption;
    StateUI commands;
    IconUI icons;
    auto actions = make<ObjectActions>();
    actions->loadResources(-1, 1005);
    // Level4, the class of every object, gets no handler of its own. From there the caption is one
    // step up, the command state two and the icon four, so moving a registration changes the cost
    // being measured.
    actions->registerObjectUI(&Level3::staticClass(), &caption);
    actions->registerObjectUI(&Level2::staticClass(), &commands);
    actions->registerObjectUI(&Level0::staticClass(), &icons);
    std::vector<Ref<Object>> objects;
    objects.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        objects.push_back(make<Level4>());

    for (auto _ : state) {
        for (const Ref<Object>& object : objects) {
            // A new context for each object is part of the measured time, as are the three
            // questions.
            ActionContext context = actions->makeContext(object.get());
            benchmark::DoNotOptimize(actions->getCaption(context));
            benchmark::DoNotOptimize(actions->getIcon(context, 0));
            benchmark::DoNotOptimize(actions->getObjectCommandState(context, "1100"));
        }
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(objects.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The three callbacks share one unlocked counter, so the total is exact only if the log delivers
// its notifications one at a time.
class CountingListener : public Extends<CountingListener, CodeObject, LogListener> {
public:
    static constexpr const char* s_className = "BenchCountingListener";
    void itemChanged(LogItem*) override { ++count; }
    void itemAdded(LogItem*, LogItem*) override { ++count; }
    void itemRemoved(LogItem*) override { ++count; }
    long count = 0;
};

void LogAppendsEightThreads(benchmark::State& state)
{
    constexpr int kThreads = 8, kPerThread = 50000;
    for (auto _ : state) {
        // A new log for each iteration, so appends don't get slower or faster with what earlier
        // iterations left behind. Making it and starting the threads is timed too.
        auto log = make<ProjectLog>();
        CountingListener listener;
        log->addListener(&listener);
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&log] {
                LogWriter writer(log.get());
                for (int i = 0; i < kPerThread; ++i)
                    writer.addText("compiling file");
            });
        // All writers are joined before the count is read and before the log and listener leave
        // scope; the threads hold the log by reference.
        for (std::thread& w : writers)
            w.join();
        benchmark::DoNotOptimize(listener.count);
    }
    // One iteration makes 8 * 50,000 = 400,000 appends.
    state.counters["appends/s"] = benchmark::Counter(
        double(kThreads) * kPerThread * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(Questions1MObjectsFiveLevelChain)->Unit(benchmark::kMillisecond);
// Wall time, because the appends run on the spawned threads and the CPU time of the benchmark's
// own thread would miss them.
BENCHMARK(LogAppendsEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
