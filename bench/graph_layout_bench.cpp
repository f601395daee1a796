// The class diagram's layout: 100 steps of GraphModel::relax on the class graph of the JDK's
// java.base (its first 1,000 classes' nodes, and all of it) and on random graphs of 1,000 and
// 10,000 nodes, each beside graphviz's sfdp laying out the same graph once (-Tplain), in CPU
// time; all of java.base also as the diagram lays it out, with a box per class, beside the
// same sfdp run. Also one step of 10,000 nodes against the aim of 50 ms, the layout thread's period
// being 100 ms. Needs jimage and javac (package openjdk-17-jdk-headless) and sfdp (graphviz).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/JavaBaseCorpus.h"

#include "app/actions/GraphModel.h"
#include "codemodel/CodeModelClasses.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ParserCLASS.h"
#include "parsing/ParsingClasses.h"
#include "workspace/ui/DataClassSet.h"

#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>

namespace olv {
namespace {

// The java.base class graph as the class view builds it, the classes taken in path order
// until the graph has `limit` nodes (0: all).
Ref<app::GraphModel> jdkGraph(int limit)
{
    static bench::JavaBase* corpus = new bench::JavaBase();
    registerRuntimeClasses();
    parsing::registerParsingClasses();
    codemodel::registerCodeModel();
    javaclass::registerJavaClassClasses();
    auto set = make<workspace::DataClassSet>();
    set->includeVariables = true;
    app::ObjectDepIndex index;
    for (const std::vector<std::uint8_t>& bytes : corpus->files) {
        auto reader = make<javaclass::ParserCLASS>();
        reader->setData(bytes.data(), static_cast<int>(bytes.size()));
        try {
            const Ref<Object> parsed = reader->parse("Sample.class");
            set->collectTypes(parsed.get(), index);
        } catch (const Throwable&) {
        }
        if (limit > 0 && set->graph->nnodes() >= limit)
            break;
    }
    return set->graph;
}

String nodeName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "n%d", i);
    return String(std::string(name));
}

Ref<app::GraphModel> randomGraph(int nodes)
{
    auto model = make<app::GraphModel>();
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> pick(0, nodes - 1);
    for (int i = 0; i < nodes; ++i)
        model->addDefaultEdge(nodeName(i), nodeName(pick(random) / 2));
    return model;
}

Ref<app::GraphModel> graphOf(int kind)
{
    static std::map<int, Ref<app::GraphModel>> made;
    Ref<app::GraphModel>& g = made[kind];
    if (!g)
        g = kind == 0 ? jdkGraph(1000) : kind == 1 ? jdkGraph(0) : randomGraph(kind);
    return g;
}

const char* label(int kind)
{
    return kind == 0 ? "java.base, first 1,000 nodes" : kind == 1 ? "java.base, all" : "random";
}

std::string labelOf(int kind, int nodes)
{
    char text[80];
    std::snprintf(text, sizeof text, "%s, %d nodes", label(kind), nodes);
    return text;
}

// A fresh model of the graph, seeded, prepared for its layout.
Ref<app::GraphModel> preparedCopy(const app::GraphModel& source)
{
    auto model = make<app::GraphModel>();
    model->setSeed(1);
    for (int i = 0; i < source.nedges(); ++i)
        model->addEdge(source.node(source.edge(i).from).name, source.node(source.edge(i).to).name,
                       source.edge(i).restLength);
    for (int i = 0; i < source.nnodes(); ++i)
        model->addNode(source.node(i).name);
    model->prepareLayout();
    return model;
}

void LayoutSteps(benchmark::State& state)
{
    const Ref<app::GraphModel> source = graphOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const Ref<app::GraphModel> model = preparedCopy(*source);
        const double side = model->nnodes() * 10.0;
        state.ResumeTiming();
        for (int step = 0; step < 100; ++step)
            model->relax(side, side);
    }
    state.SetLabel(labelOf(static_cast<int>(state.range(0)), source->nnodes()));
}

// All of java.base as the class diagram lays it out: a box per class (7 pixels a character,
// where the viewer measures the name in its font), the start grid spread over the area the
// viewer gives the graph, then 100 steps with the boxes kept apart.
void DiagramSteps(benchmark::State& state)
{
    const Ref<app::GraphModel> source = graphOf(1);
    for (auto _ : state) {
        state.PauseTiming();
        const Ref<app::GraphModel> model = preparedCopy(*source);
        for (int i = 0; i < model->nnodes(); ++i) {
            app::GraphNode& n = model->node(i);
            const bool hub = n.name == app::GraphModel::kHubName;
            n.width = hub ? 0 : 7.0 * n.name.length() + 10;
            n.height = hub ? 0 : 20;
        }
        const double side = std::max(model->nnodes() * 10.0, model->startSide());
        state.ResumeTiming();
        model->spreadInto(side, side);
        for (int step = 0; step < 100; ++step)
            model->relax(side, side);
    }
    state.SetLabel(labelOf(1, source->nnodes()) + ", boxes");
}

void OneStepOf10000(benchmark::State& state)
{
    const Ref<app::GraphModel> model = randomGraph(10000);
    model->setSeed(1);
    model->prepareLayout();
    const double side = model->nnodes() * 10.0;
    for (auto _ : state)
        model->relax(side, side);
}

void Sfdp(benchmark::State& state)
{
    const Ref<app::GraphModel> source = graphOf(static_cast<int>(state.range(0)));
    bench::ScratchDir dir;
    const std::string dot = (dir.path() / "graph.dot").string();
    {
        std::ofstream out(dot);
        out << "digraph g {\n";
        for (int i = 0; i < source->nnodes(); ++i)
            out << "  n" << i << ";\n";
        for (int i = 0; i < source->nedges(); ++i)
            out << "  n" << source->edge(i).from << " -> n" << source->edge(i).to << ";\n";
        out << "}\n";
    }
    double cpu = 0;
    for (auto _ : state) {
        const bench::ProcessCost cost = bench::runToolMeasured({"sfdp", "-Tplain", dot});
        if (cost.status != 0)
            state.SkipWithError("sfdp failed");
        cpu += cost.cpuSeconds;
        state.SetIterationTime(cost.seconds);
    }
    state.counters[bench::kChildCpuSeconds] = bench::childCpuCounter(cpu);
    state.SetLabel(labelOf(static_cast<int>(state.range(0)), source->nnodes()));
}

} // namespace
} // namespace olv

using olv::DiagramSteps;
using olv::LayoutSteps;
using olv::OneStepOf10000;
using olv::Sfdp;

BENCHMARK(LayoutSteps)->Arg(0)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DiagramSteps)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Sfdp)
    ->Arg(0)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(OneStepOf10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::vector<olv::bench::Comparison> comparisons;
    for (const char* arg : {"/0", "/1", "/1000", "/10000"}) {
        olv::bench::Comparison c;
        char ours[64], peer[64];
        std::snprintf(ours, sizeof ours, "LayoutSteps%s/iterations:2", arg);
        std::snprintf(peer, sizeof peer, "Sfdp%s/iterations:1/manual_time", arg);
        c.ours = ours;
        c.peer = peer;
        comparisons.push_back(c);
    }
    olv::bench::Comparison diagram;
    diagram.ours = "DiagramSteps/iterations:2";
    diagram.peer = "Sfdp/1/iterations:1/manual_time";
    comparisons.push_back(diagram);
    olv::bench::Comparison step;
    step.ours = "OneStepOf10000";
    step.aimSeconds = 0.05;
    step.unit = "step";
    comparisons.push_back(step);
    olv::bench::RatioReporter reporter(comparisons);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
