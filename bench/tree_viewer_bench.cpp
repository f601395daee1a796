// The object tree viewer on an object with 1,000,000 children, on the offscreen platform: the
// time from showing the object to the first paint of its opened tree, and the time to scroll
// to the last child and paint it.
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "bench/GuiBench.h"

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

std::unique_ptr<Shown> showTree(ObjectActions& actions, ChildrenUI& handler)
{
    auto shown = std::make_unique<Shown>();
    shown->viewer = ref_cast<ObjectTreeViewer>(globalRuntime().createObject("ObjectTreeViewer"));
    shown->viewer->setObjectActions(&actions);
    shown->frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
    shown->frame->setLayout(make<ui::JBorderLayout>().get());
    shown->frame->add(ui::componentOf(shown->viewer.get()).get(), ui::JBorderLayout::CENTER);
    shown->frame->setBounds({100, 50, 600, 400});
    shown->frame->show();
    shown->viewer->setObject(handler.root.get());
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

} // namespace

BENCHMARK(FirstPaintMillionChildren)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(ScrollToEndMillionChildren)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { registerObjectTreeViewer(nullptr); });
}
