// The graph viewer on the offscreen platform: dragging and dropping a node keeps its pinned
// state, a double click pins, a new model stops and joins the old layout thread, and the
// layout keeps running while nodes are dragged (run under ThreadSanitizer too).
#include "app/actions/ui/GraphViewer.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace olv::app {
namespace {

// Each test gets its own viewer, and mouse positions are viewport coordinates that the tests
// compare directly with node coordinates.
class GraphView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this comes first.
        ui::testing::app();
        registerGraphViewer();
        viewer = make<GraphViewer>();
        widget()->resize(400, 300);
    }
    void TearDown() override
    {
        // Hiding ends the layout thread; the events still waiting are then handled while the
        // viewer exists.
        widget()->hide();
        ui::testing::processEvents();
    }
    // The cast is unchecked, so it relies on the viewer's widget being a scroll area.
    QAbstractScrollArea* widget() { return static_cast<QAbstractScrollArea*>(viewer->getWidget()); }
    QWidget* viewport() { return widget()->viewport(); }
    // A model of three linked nodes at known places, shown, with the layout stopped.
    Ref<GraphModel> shownModel()
    {
        auto model = make<GraphModel>();
        model->addDefaultEdge("a", "b");
        model->addDefaultEdge("b", "c");
        widget()->show();
        ui::testing::processEvents();
        viewer->setObject(model.get());
        // The viewer is already on screen, so a layout could be moving the nodes; it has to stop
        // before they get their places, or the places would not last.
        viewer->stopLayout();
        SyncLock lock(model->sync());
        const std::pair<double, double> places[] = {{50, 50}, {200, 100}, {300, 200}};
        // The two edges share "b", so the model has exactly the three nodes 0 to 2 that are placed
        // here.
        for (int i = 0; i < 3; ++i)
            model->node(i).x = places[i].first, model->node(i).y = places[i].second;
        return model;
    }
    // Returns a copy made under the model's lock, so a test can read the fields after the lock is
    // released.
    GraphNode node(GraphModel& model, int i)
    {
        SyncLock lock(model.sync());
        return model.node(i);
    }

    Ref<GraphViewer> viewer;
};

TEST_F(GraphView, ADroppedNodeStaysWhereItIsDroppedAndKeepsItsPinnedState)
{
    Ref<GraphModel> model = shownModel();
    // Node 2 starts pinned and node 0 does not, so the two cases cover both states that a drop has
    // to bring back.
    model->node(2).fixed = true;
    struct Case {
        int node;
        QPoint from, to;
        bool pinned;
    };
    // The first press is 2 pixels off node 0 in each direction, at (52, 48) instead of (50, 50).
    // It still picks the node, and the drop at (120, 220) must put the node exactly there, without
    // carrying the offset over.
    for (const Case& c : {Case{0, {52, 48}, {120, 220}, false}, Case{2, {300, 200}, {350, 60}, true}}) {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, c.from);
        EXPECT_EQ(viewer->getPicked(), c.node);
        EXPECT_TRUE(node(*model, c.node).fixed); // held still while dragged
        // In a move event the causing button is none, while the held buttons contain the left one;
        // the second is what makes this a drag.
        QMouseEvent move(QEvent::MouseMove, c.to, viewport()->mapToGlobal(c.to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, c.to);
        EXPECT_EQ(viewer->getPicked(), -1);
        EXPECT_EQ(node(*model, c.node).x, c.to.x());
        EXPECT_EQ(node(*model, c.node).y, c.to.y());
        EXPECT_EQ(node(*model, c.node).fixed, c.pinned) << c.node;
    }
}

TEST_F(GraphView, ADoubleClickPinsAndUnpinsTheNearestNode)
{
    Ref<GraphModel> model = shownModel();
    // Node 1 at (200, 100) is nearest: its squared distance is 5² + 5² = 50, against 26050 for
    // node 0 and 20050 for node 2. The simulated double click also contains plain presses and
    // releases, and their restoring of the pinned state must not undo the toggle.
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, QPoint(205, 95));
    EXPECT_TRUE(node(*model, 1).fixed);
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, QPoint(205, 95));
    EXPECT_FALSE(node(*model, 1).fixed);
}

TEST_F(GraphView, AnEmptyModelPaintsOnlyTheBackground)
{
    widget()->show();
    ui::testing::processEvents();
    const QImage image = viewport()->grab().toImage();
    // The corner pixel serves as the background colour, and every seventh pixel each way is
    // compared with it. The assertion ends the test at the first difference instead of reporting
    // each sample.
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixel(x, y), background);
    // With no node to pick, a press must leave the picked index at -1.
    viewer->pressed(10, 10, 1);
    EXPECT_EQ(viewer->getPicked(), -1);
}

TEST_F(GraphView, TheLayoutRunsWhileShownAndEachModelGetsItsOwnThread)
{
    widget()->show();
    ui::testing::processEvents();
    // Showing the widget is enough to start the layout, even before a model is set.
    EXPECT_TRUE(viewer->isLayoutRunning());
    Ref<GraphModel> first = make<GraphModel>();
    // Since 7 and 200 share no factor, each of the 200 nodes is the target of one edge: 30 leads
    // to 210 % 200 = 10. Nodes 0 and 100 get an edge to themselves, as 700 % 200 = 100.
    for (int i = 0; i < 200; ++i)
        first->addDefaultEdge(std::string("n").append(std::to_string(i)),
                              std::string("n").append(std::to_string((i * 7) % 200)));
    viewer->setObject(first.get());
    // Drag nodes about while the thread relaxes the same model.
    for (int step = 0; step < 20; ++step) {
        viewer->pressed(100 + step, 100, 1);
        viewer->dragged(150 + step, 120);
        viewer->released(160 + step, 130);
        // Waiting here handles events, so repaints mix with the drags and the layout thread gets
        // time to work between them.
        QTest::qWait(15);
    }
    Ref<GraphModel> second = make<GraphModel>();
    second->addDefaultEdge("x", "y");
    viewer->setObject(second.get());
    EXPECT_EQ(viewer->getModel(), second.get());
    // The old thread was joined: only the test holds the first model now.
    first = nullptr;
    EXPECT_TRUE(viewer->isLayoutRunning());
    widget()->hide();
    // No events are handled after hide(), so the layout must have stopped by the time it returns.
    EXPECT_FALSE(viewer->isLayoutRunning());
}

TEST_F(GraphView, ADiagramOfSomeClassesOnScreen)
{
    auto model = make<GraphModel>();
    for (const char* derived : {"ArrayList", "LinkedList", "Vector"})
        model->addEdge(derived, "AbstractList", 100);
    model->addEdge("AbstractList", "AbstractCollection", 100);
    model->addEdge("HashSet", "AbstractSet", 100);
    model->addEdge("AbstractSet", "AbstractCollection", 100);
    model->addDefaultEdge("HashSet", "HashMap");
    model->addNode("Objects");
    model->setSeed(7);
    widget()->resize(640, 480);
    widget()->show();
    viewer->setObject(model.get());
    // With the thread stopped, the test runs a fixed 300 steps itself, so the amount of layout
    // does not depend on timing.
    viewer->stopLayout();
    const auto [width, height] = viewer->layoutArea();
    for (int i = 0; i < 300; ++i)
        model->relax(width, height);
    viewer->getWidget()->update();
    ui::testing::processEvents();
    const QString path = ui::testing::screenshot(widget(), "graph-viewer");
    EXPECT_FALSE(path.isEmpty());
}

// The first picture of a folder's class diagram: every class boxed with its caption's size,
// no box on another, and the hub of the isolated class not drawn.
TEST_F(GraphView, TheFirstPictureHasNoBoxOnAnother)
{
    auto model = make<GraphModel>();
    model->addEdge("Square", "Shape", 100);
    model->addEdge("Circle", "Shape", 100);
    model->addNode("Point");
    viewer->setObject(model.get());
    widget()->resize(500, 370);
    widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget()));
    // Stopping right after the window appears means the boxes must be apart early on, not only
    // after a long layout.
    viewer->stopLayout();
    SyncLock lock(model->sync());
    const int hub = model->findNode(GraphModel::kHubName);
    // The index is used below, so a negative result for a missing hub has to end the test here.
    ASSERT_GE(hub, 0);
    EXPECT_EQ(model->node(hub).width, 0);
    const QFontMetrics metrics(widget()->font());
    for (int i = 0; i < model->nnodes(); ++i) {
        if (i == hub)
            continue;
        const GraphNode& a = model->node(i);
        // A caption 30 pixels wide gives a box of 40.
        EXPECT_EQ(a.width, metrics.horizontalAdvance(QString::fromStdString(a.name.str())) + 10)
            << a.name.str();
        for (int j = i + 1; j < model->nnodes(); ++j) {
            const GraphNode& b = model->node(j);
            if (j == hub)
                continue;
            // Positions are box centres, so two boxes overlap only if they are too close on both
            // axes. Widths of 40 and 60 need centres 50 apart in x; boxes that just touch pass, as
            // the comparison is strict.
            EXPECT_FALSE(std::fabs(a.x - b.x) < (a.width + b.width) / 2 &&
                         std::fabs(a.y - b.y) < (a.height + b.height) / 2)
                << a.name.str() << " on " << b.name.str();
        }
    }
    // A click on the hub's place picks a class, never the hub.
    EXPECT_NE(model->nearestNode(200, 200, hub), hub);
}

TEST(GraphViewColours, NodesAndEdgesByTheirState)
{
    GraphNode n;
    n.outCount = 1, n.inCount = 1;
    EXPECT_EQ(GraphViewer::nodeColor(n, true), QColor(255, 175, 175));
    EXPECT_EQ(GraphViewer::nodeColor(n, false), QColor(250, 220, 100));
    n.inCount = 0;
    EXPECT_EQ(GraphViewer::nodeColor(n, false), QColor(100, 220, 100));
    n.outCount = 0;
    EXPECT_EQ(GraphViewer::nodeColor(n, false), QColor(220, 180, 70));
    // Both counts are still 0, which gave another colour above, so being pinned wins over the
    // counts.
    n.fixed = true;
    EXPECT_EQ(GraphViewer::nodeColor(n, false), QColor(255, 0, 0));
    // The values sit on the limits: 9 is still black, 10 already has the middle colour, and 20 is
    // fully red.
    EXPECT_EQ(GraphViewer::edgeColor(9), QColor(0, 0, 0));
    EXPECT_EQ(GraphViewer::edgeColor(10), QColor(255, 175, 175));
    EXPECT_EQ(GraphViewer::edgeColor(20), QColor(255, 0, 0));
}

} // namespace
} // namespace olv::app
