// The object tree viewer on an object with 1,000,000 children, on the offscreen platform: the
// time from showing the object to the first paint of its opened tree, and the time to scroll
// to the last child and paint it. The code tree: opening every node of code models of 6,000,
// 24,000 and 96,000 nodes, all at once as the view's "expand all" does and one by one as clicks
// on the openers do, printed against the aim of a second for 24,000 nodes and per node; what
// the handlers answer for every node of a model of 150,000; and the "Identifiers" node of a
// pool of 100,000 names (CPU time).
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "app/actions/ui/RuntimeTypeUI.h"
#include "bench/BenchRatios.h"
#include "bench/GuiBench.h"
#include "codemodel/Classes.h"
#include "codemodel/CodeModelClasses.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"
#include "parsing/CodeDictionaries.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/Collections.h"
#include "platform/ui/Application.h"
#include "platform/ui/Frame.h"
#include "platform/ui/TreeControl.h"

#include <QCoreApplication>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace olv;
using namespace olv::app;

constexpr int kChildren = 1000000;

class Node : public Extends<Node, Object> {
public:
    static constexpr const char* s_className = "BenchTreeNode";
    String toString() const override { return "node"; }
};

// The big node's children, made once: the viewer's cost is what is measured, not the model's.
struct ChildrenUI : ObjectUI {
    ChildrenUI()
    {
        children = make<VectorObject>();
        for (int i = 0; i < kChildren; ++i)
            children->add(make<Node>());
    }
    bool hasChildren(ActionContext& context) override { return context.object == root.get(); }
    Ref<VectorObject> getChildren(ActionContext& context) override
    {
        return context.object == root.get() ? children : nullptr;
    }
    Ref<Node> root = make<Node>();
    Ref<VectorObject> children;
};

struct Shown {
    Ref<ObjectTreeViewer> viewer;
    Ref<ui::JFrame> frame;
    ~Shown()
    {
        if (frame)
            frame->close();
        QCoreApplication::processEvents();
    }
};

void paint(ObjectTreeViewer& viewer)
{
    auto* control = dynamic_cast<ui::JTreeControl*>(viewer.getInnerControl());
    control->view()->viewport()->repaint();
}

std::unique_ptr<Shown> showObject(ObjectActions& actions, Object* object)
{
    auto shown = std::make_unique<Shown>();
    shown->viewer = ref_cast<ObjectTreeViewer>(globalRuntime().createObject("ObjectTreeViewer"));
    shown->viewer->setObjectActions(&actions);
    shown->frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
    shown->frame->setLayout(make<ui::JBorderLayout>().get());
    shown->frame->add(ui::componentOf(shown->viewer.get()).get(), ui::JBorderLayout::CENTER);
    shown->frame->setBounds({100, 50, 600, 400});
    shown->frame->show();
    shown->viewer->setObject(object);
    return shown;
}

std::unique_ptr<Shown> showTree(ObjectActions& actions, ChildrenUI& handler)
{
    auto shown = showObject(actions, handler.root.get());
    paint(*shown->viewer);
    return shown;
}

void FirstPaintMillionChildren(benchmark::State& state)
{
    static ChildrenUI handler;
    auto actions = make<ObjectActions>();
    actions->registerObjectUI(&Node::staticClass(), &handler);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto shown = showTree(*actions, handler);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void ScrollToEndMillionChildren(benchmark::State& state)
{
    static ChildrenUI handler;
    auto actions = make<ObjectActions>();
    actions->registerObjectUI(&Node::staticClass(), &handler);
    for (auto _ : state) {
        auto shown = showTree(*actions, handler);
        ui::ITree* tree = shown->viewer->getTree();
        const ui::TreeItem root = tree->getChild(nullptr, 0);
        const auto start = std::chrono::steady_clock::now();
        shown->viewer->getTreeControl()->ensureVisible(tree->getChild(root, kChildren - 1));
        paint(*shown->viewer);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// A code file of 1,000 classes with 50 methods and 49 fields each: 100,000 objects and more.
Ref<codemodel::ObjectFileC> codeFile(int classes, int members)
{
    using namespace codemodel;
    auto d = make<parsing::TokenDictionaryCpp>();
    auto file = make<ObjectFileC>();
    file->setDictionary(d.get());
    for (int c = 0; c < classes; ++c) {
        auto cls = make<ClassC>();
        cls->setDictionary(d.get());
        cls->setName((std::string("C").append(std::to_string(c))).c_str());
        for (int i = 0; i < members; ++i) {
            auto method = make<MethodC>();
            method->setDictionary(d.get());
            method->setName((std::string("m").append(std::to_string(i))).c_str());
            method->setScope(1 + i % 4);
            cls->addChild(method.get());
            if (i + 1 < members) {
                auto field = make<VariableC>();
                field->setName(String("f") + String::valueOf(i));
                cls->addChild(field.get());
            }
        }
        file->addChild(cls.get());
    }
    return file;
}

Ref<ObjectActions> codeActions()
{
    auto actions = make<ObjectActions>();
    registerRuntimeTypeUI(actions.get());
    codemodel::registerTokenObjectActions(actions.get());
    codemodel::registerCodeModelActions(actions.get());
    return actions;
}

// Walks every node a parent before its children, opening each first when `openEach` is
// given, as a click on each opener does; answers how many nodes there are.
long walkNodes(ObjectTreeViewer& viewer, ui::ITreeControl* openEach)
{
    ui::ITree* tree = viewer.getTree();
    std::vector<ui::TreeItem> pending{tree->getChild(nullptr, 0)};
    long nodes = 0;
    while (!pending.empty()) {
        const ui::TreeItem item = pending.back();
        pending.pop_back();
        ++nodes;
        if (openEach)
            openEach->expandItem(item);
        for (int i = tree->getChildCount(item); i-- > 0;)
            pending.push_back(tree->getChild(item, i));
    }
    return nodes;
}

// Opens every node of a code model of state.range(0) classes, all at once as the view's
// "expand all" does (each node's children asked of the handlers as it opens), or one by one.
void openEveryNode(benchmark::State& state, bool oneByOne)
{
    const Ref<codemodel::ObjectFileC> file = codeFile(static_cast<int>(state.range(0)), 50);
    const Ref<ObjectActions> actions = codeActions();
    long nodes = 0;
    for (auto _ : state) {
        auto shown = showObject(*actions, file.get());
        if (!oneByOne)
            dynamic_cast<ui::JTreeControl*>(shown->viewer->getInnerControl())->view()->expandAll();
        nodes = walkNodes(*shown->viewer, oneByOne ? shown->viewer->getTreeControl() : nullptr);
        paint(*shown->viewer);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}

void ExpandEveryNodeOfACodeModel(benchmark::State& state)
{
    openEveryNode(state, false);
}

void OpenEveryNodeOfACodeModelOneByOne(benchmark::State& state)
{
    openEveryNode(state, true);
}

// What the handlers answer for every node of a code model of 100,000 objects and more, as an
// opened tree asks it: caption, icon, whether it opens, and its children.
void AnswerEveryNodeOfACodeModel(benchmark::State& state)
{
    const Ref<codemodel::ObjectFileC> file = codeFile(1000, 50);
    const Ref<ObjectActions> actions = codeActions();
    long nodes = 0;
    for (auto _ : state) {
        nodes = 0;
        std::vector<std::pair<Ref<Object>, Object*>> pending{{file, nullptr}};
        while (!pending.empty()) {
            auto [object, parent] = pending.back();
            pending.pop_back();
            ++nodes;
            ActionContext context(object.get(), actions.get());
            context.parent = parent;
            benchmark::DoNotOptimize(actions->getCaption(context));
            benchmark::DoNotOptimize(actions->getIconIndex(context, 0));
            if (actions->hasChildren(context))
                if (const Ref<VectorObject> children = actions->getChildren(context))
                    for (const Ref<Object>& child : children->items())
                        pending.emplace_back(child, object.get());
        }
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}

void ExpandIdentifiersOfALargePool(benchmark::State& state)
{
    const Ref<codemodel::ObjectFileC> file = codeFile(0, 0);
    codemodel::ObjectPoolC* pool = file->getObjectPool();
    TokenDictionary* d = file->getDictionary();
    for (int i = 0; i < 100'000; ++i)
        pool->getIdentifier(d->getToken("name" + std::to_string(i)));
    const Ref<ObjectActions> actions = codeActions();
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = showObject(*actions, pool);
        ui::ITree* tree = shown->viewer->getTree();
        auto* control = dynamic_cast<ui::JTreeControl*>(shown->viewer->getInnerControl());
        const ui::TreeItem top = tree->getChild(nullptr, 0);
        control->expandItem(top);
        ui::TreeItem identifiers = nullptr;
        for (int i = 0; i < tree->getChildCount(top); ++i)
            if (tree->getItemObject(tree->getChild(top, i))->toString().startsWith("Identifiers"))
                identifiers = tree->getChild(top, i);
        state.ResumeTiming();
        control->expandItem(identifiers);
        paint(*shown->viewer);
        benchmark::DoNotOptimize(tree->getChildCount(identifiers));
    }
}

} // namespace

// By classes of 150 nodes: 40, 160 and 640 classes are 6,003, 24,003 and 96,003 nodes. The
// time per node stays level as the tree grows four- and sixteenfold (before the model announced
// an opened item's rows as appended, each opening walked the view's saved indexes of every row
// already open: one by one, 24,000 nodes took 4 s and 96,000 took 255 s).
BENCHMARK(ExpandEveryNodeOfACodeModel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(40)
    ->Arg(160)
    ->Arg(640);
BENCHMARK(OpenEveryNodeOfACodeModelOneByOne)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(40)
    ->Arg(160)
    ->Arg(640);
BENCHMARK(AnswerEveryNodeOfACodeModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ExpandIdentifiersOfALargePool)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FirstPaintMillionChildren)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(ScrollToEndMillionChildren)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The aim: every node of a 24,000-node tree open within a second, whichever way it is opened;
// the same time per node at every size shows that the cost grows with the tree, not faster.
std::vector<bench::Comparison> aims()
{
    constexpr double kAimSeconds = 1.0;
    constexpr double kAimNodes = 24'000;
    std::vector<bench::Comparison> out;
    for (const char* run : {"ExpandEveryNodeOfACodeModel", "OpenEveryNodeOfACodeModelOneByOne"}) {
        for (const int classes : {40, 160, 640}) {
            const std::string name = std::string(run) + "/" + std::to_string(classes) + "/iterations:3";
            if (classes == 160)
                out.push_back({name, "", kAimSeconds});
            out.push_back({name, "", kAimSeconds / kAimNodes, classes * 150.0 + 3, "node"});
        }
    }
    return out;
}

int main(int argc, char** argv)
{
    bench::RatioReporter reporter(aims());
    return bench::runGuiBenchmarks(
        argc, argv,
        [] {
            registerObjectTreeViewer(nullptr);
            parsing::registerParsingClasses();
            codemodel::registerCodeModel();
        },
        &reporter);
}
