/*
 * Draws a graph in a scrolling widget while a background thread keeps relaxing the node positions,
 * and lets the mouse move and pin nodes. Area turns Qt events into calls on the viewer,
 * LayoutThread computes on copies and puts the new positions into the model, and a timer in Area
 * repaints once the thread has reported a step. Both threads use the same model, so positions are
 * read and written under its lock. Showing the widget starts the thread and hiding it stops it,
 * and the thread is joined before the model is replaced.
 */
#include "app/actions/ui/GraphViewer.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace olv::app {

namespace {

constexpr int kScrollStep = 10;

} // namespace

// Relaxes the model every period until it is told to stop. It holds the model and a state of
// its own, never the viewer: the viewer stops and joins it before it lets go of the model.
class GraphViewer::LayoutThread : public Extends<LayoutThread, Thread> {
public:
    static constexpr const char* s_className = "GraphLayoutThread";
    explicit LayoutThread(Ref<GraphModel> model) : m_model(std::move(model)) {}

    // Called while the loop runs. The loop reads both values again in each round, so a new size
    // takes effect with the next step.
    void setArea(double width, double height)
    {
        m_width.store(width);
        m_height.store(height);
    }
    // The flag is looked at only between rounds, so a sleeping thread also needs the interrupt
    // that stopLayout sends.
    void stop() { m_stop.store(true); }
    // Whether a step moved anything since the last question.
    bool takeChanged() { return m_changed.exchange(false); }

    // Each step runs on a copy, so that the model is locked only while positions are copied
    // in and out: painting and dragging never wait for a step, however large the graph.
    void run() override
    {
        // The step moves the nodes of work, while before keeps the positions it started from. A
        // drag can change the model between the two locks, which is why takePositions is given
        // both.
        Ref<GraphModel> work, before;
        {
            SyncLock lock(m_model->sync());
            work = m_model->copyForLayout();
            before = m_model->copyForLayout();
        }
        while (!m_stop.load()) {
            const double width = m_width.load(), height = m_height.load();
            // Until a real size has been set, a round does nothing but sleep.
            if (width > 0 && height > 0) {
                {
                    SyncLock lock(m_model->sync());
                    work->readPositions(*m_model);
                    before->readPositions(*m_model);
                }
                work->relax(width, height);
                {
                    SyncLock lock(m_model->sync());
                    m_model->takePositions(*work, *before);
                }
                // Set after the positions are in the model, so a repaint caused by the flag finds
                // the new ones.
                m_changed.store(true);
            }
            try {
                Thread::sleep(kLayoutPeriodMs);
            } catch (const Throwable&) {
                return; // interrupted: the viewer is stopping the loop
            }
        }
    }

private:
    Ref<GraphModel> m_model;
    // Atomic because the message loop writes the size and the stop flag, and takes the changed
    // flag, while the layout thread is running.
    std::atomic<double> m_width{0}, m_height{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_changed{false};
};

// The widget: paints through the viewer, reports the mouse, and repaints on the message loop
// when the layout thread has moved something.
class GraphViewer::Area : public QAbstractScrollArea {
public:
    explicit Area(GraphViewer* owner) : m_owner(owner)
    {
        horizontalScrollBar()->setSingleStep(kScrollStep);
        verticalScrollBar()->setSingleStep(kScrollStep);
        // Without tracking, Qt sends move events only while a button is down, so each move can be
        // treated as a drag.
        viewport()->setMouseTracking(false);
        m_timer.setInterval(kLayoutPeriodMs);
        // The widget polls on its own thread because Qt widgets may be touched only there. The
        // layout thread just raises a flag.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { repaintWhenMoved(); });
    }
    // The event handlers test m_owner, so after this a widget that is still alive no longer calls
    // the viewer.
    void detach() { m_owner = nullptr; }
    QPoint scroll() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }
    void setScrollArea(int width, int height)
    {
        // The range is the part that does not fit: a layout 500 wide in a viewport of 300 scrolls
        // from 0 to 200, and one that fits gives 0.
        horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
        verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        verticalScrollBar()->setPageStep(viewport()->height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        if (m_owner)
            m_owner->paint(painter, scroll().x(), scroll().y(), viewport()->size());
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        if (m_owner)
            m_owner->dropLayoutSize();
    }
    void showEvent(QShowEvent* event) override
    {
        QAbstractScrollArea::showEvent(event);
        m_timer.start();
        if (m_owner)
            m_owner->startLayout();
    }
    void hideEvent(QHideEvent* event) override
    {
        m_timer.stop();
        if (m_owner)
            m_owner->stopLayout();
        QAbstractScrollArea::hideEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override { report(event, 1); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { report(event, 2); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Mouse positions are relative to the viewport and nodes are not. With the view scrolled
        // by (100, 0), a mouse at (20, 30) means the point (120, 30).
        const QPoint p = event->position().toPoint() + scroll();
        if (m_owner)
            m_owner->dragged(p.x(), p.y());
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint() + scroll();
        if (m_owner)
            m_owner->released(p.x(), p.y());
        event->accept();
    }

private:
    void report(QMouseEvent* event, int clickCount)
    {
        const QPoint p = event->position().toPoint() + scroll();
        if (m_owner)
            m_owner->pressed(p.x(), p.y(), clickCount);
        event->accept();
    }
    void repaintWhenMoved()
    {
        // takeChanged clears the flag, so it is asked last, and several steps between two ticks
        // cost one repaint.
        if (m_owner && m_owner->m_layout && m_owner->m_layout->takeChanged())
            viewport()->update();
    }

    GraphViewer* m_owner;
    QTimer m_timer;
};

GraphViewer::GraphViewer() : m_model(make<GraphModel>())
{
    auto* widget = new Area(this);
    m_widgetArea = widget;
    setWidget(widget);
}

GraphViewer::Area* GraphViewer::area() const
{
    // Null once Qt has destroyed the widget, because the QPointer clears itself. Code that may run
    // after that has to test it.
    return static_cast<Area*>(m_widgetArea.data());
}

// The thread is joined first, then the widget is cut off, since it may live on with a pointer to
// this viewer.
GraphViewer::~GraphViewer()
{
    stopLayout();
    if (Area* widget = area())
        widget->detach();
}

// The order matters: the thread is stopped before the model is replaced, and the boxes are
// measured before the layout size is worked out, because startSide depends on them.
void GraphViewer::setObject(Object* object)
{
    auto* model = dynamic_cast<GraphModel*>(object);
    if (!model)
        return;
    const Ref<GraphModel> keep(model);
    const bool wasRunning = isLayoutRunning();
    stopLayout();
    m_model = keep;
    // The index belongs to the old model and could name another node, or none, in the new one.
    m_picked = -1;
    {
        SyncLock lock(m_model->sync());
        m_model->prepareLayout();
        measureNodes();
    }
    m_spread = false;
    dropLayoutSize();
    if (wasRunning || (area() && area()->isVisible()))
        startLayout();
    refresh();
}

// Does nothing when a thread is already running. The nodes are spread before the thread starts, so
// its first copy already has their starting positions.
void GraphViewer::startLayout()
{
    if (m_layout)
        return;
    const auto [width, height] = layoutArea();
    spreadOnce(width, height);
    m_layout = make<LayoutThread>(m_model);
    m_layout->setArea(width, height);
    m_layout->start();
}

void GraphViewer::measureNodes()
{
    const QFontMetrics metrics(area() ? area()->font() : QFont());
    const int hub = m_model->findNode(GraphModel::kHubName);
    for (int i = 0; i < m_model->nnodes(); ++i) {
        GraphNode& n = m_model->node(i);
        // The hub is never drawn, so it takes up no room.
        const QSize box = i == hub ? QSize(0, 0) : boxSize(metrics, n.name);
        n.width = box.width();
        n.height = box.height();
    }
}

QSize GraphViewer::boxSize(const QFontMetrics& metrics, const String& name)
{
    const QString text = QString::fromUtf8(name.str().data(), static_cast<qsizetype>(name.str().size()));
    // Ten more across and four more down leave a margin: a name 40 wide gets a box of 50, with 5
    // on either side. Painting uses the same function, so the drawn box is the one that was
    // measured.
    return {metrics.horizontalAdvance(text) + 10, metrics.height() + 4};
}

void GraphViewer::spreadOnce(double width, double height)
{
    // A view without a size leaves m_spread false, so the spread is tried again when a size is
    // known.
    if (m_spread || width <= 0 || height <= 0)
        return;
    m_spread = true;
    SyncLock lock(m_model->sync());
    m_model->spreadInto(width, height);
}

// The model's lock must not be held here: the thread may need it to finish its round, and join
// would then wait for ever. The flag is set before the interrupt, so a thread caught in the middle
// of a step leaves at its next test.
void GraphViewer::stopLayout()
{
    const Ref<LayoutThread> layout = std::move(m_layout);
    m_layout = nullptr;
    if (!layout)
        return;
    layout->stop();
    layout->interrupt();
    layout->join();
}

// With no thread running this only works out the new size; startLayout does the spreading then. A
// running thread is given the size at once.
void GraphViewer::dropLayoutSize()
{
    m_haveLayoutSize = false;
    const auto [width, height] = layoutArea();
    if (m_layout) {
        spreadOnce(width, height);
        m_layout->setArea(width, height);
    }
}

std::pair<double, double> GraphViewer::layoutArea()
{
    if (m_haveLayoutSize)
        return {m_layoutWidth, m_layoutHeight};
    if (!area())
        return {0, 0};
    const QSize view = area()->viewport()->size();
    // The empty answer is not remembered, so the next call looks at the viewport again.
    if (view.width() < 1 || view.height() < 1)
        return {0, 0};
    double side = 0;
    {
        SyncLock lock(m_model->sync());
        // Room for the start grid of the nodes' boxes too.
        side = std::max(m_model->nnodes() * 10.0, m_model->startSide());
    }
    // The larger of view and graph wins in each direction. With 50 nodes, a start side of 420 and
    // a view of 800 by 300, side is 500 and the area becomes 800 by 500, which leaves 200 to
    // scroll down.
    m_layoutWidth = std::max(side, static_cast<double>(view.width()));
    m_layoutHeight = std::max(side, static_cast<double>(view.height()));
    m_haveLayoutSize = true;
    area()->setScrollArea(static_cast<int>(m_layoutWidth), static_cast<int>(m_layoutHeight));
    return {m_layoutWidth, m_layoutHeight};
}

// The first match wins. A pressed node is also fixed, so picked has to be tested first or a drag
// would show as red; a node with neither incoming nor outgoing edges takes the outCount colour.
QColor GraphViewer::nodeColor(const GraphNode& node, bool picked)
{
    if (picked)
        return QColor(255, 175, 175);
    if (node.fixed)
        return QColor(255, 0, 0);
    if (node.outCount == 0)
        return QColor(220, 180, 70);
    if (node.inCount == 0)
        return QColor(100, 220, 100);
    return QColor(250, 220, 100);
}

// The stress is how far an edge is from its rest length, either way, cut to a whole number: a
// length of 115.7 against 100 gives 15 and the middle colour.
QColor GraphViewer::edgeColor(int stress)
{
    if (stress < 10)
        return QColor(0, 0, 0);
    if (stress < 20)
        return QColor(255, 175, 175);
    return QColor(255, 0, 0);
}

void GraphViewer::paint(QPainter& painter, int scrollX, int scrollY, QSize viewSize)
{
    // Filled before the translation, so that the background covers the viewport wherever it is
    // scrolled. What follows is drawn in the model's coordinates.
    painter.fillRect(0, 0, viewSize.width() + 1, viewSize.height() + 1, area()->palette().base());
    painter.setFont(area()->font());
    painter.translate(-scrollX, -scrollY);
    const QFontMetrics metrics(area()->font());
    const QRect visible(scrollX, scrollY, viewSize.width(), viewSize.height());
    SyncLock lock(m_model->sync());
    // The hub only holds isolated nodes together: neither it nor its edges are drawn.
    const int hub = m_model->findNode(GraphModel::kHubName);
    // Edges go first, so that the node boxes cover their ends.
    for (int i = 0; i < m_model->nedges(); ++i) {
        const GraphEdge& e = m_model->edge(i);
        if (e.from == hub || e.to == hub)
            continue;
        const GraphNode& a = m_model->node(e.from);
        const GraphNode& b = m_model->node(e.to);
        const int x1 = static_cast<int>(a.x), y1 = static_cast<int>(a.y);
        const int x2 = static_cast<int>(b.x), y2 = static_cast<int>(b.y);
        const double length = std::sqrt(double(x1 - x2) * (x1 - x2) + double(y1 - y2) * (y1 - y2));
        painter.setPen(edgeColor(static_cast<int>(std::fabs(length - e.restLength))));
        painter.drawLine(x1, y1, x2, y2);
    }
    for (int i = 0; i < m_model->nnodes(); ++i) {
        if (i == hub)
            continue;
        const GraphNode& n = m_model->node(i);
        const QString name =
            QString::fromUtf8(n.name.str().data(), static_cast<qsizetype>(n.name.str().size()));
        const int textWidth = metrics.horizontalAdvance(name);
        const QSize size = boxSize(metrics, n.name);
        const int w = size.width(), h = size.height();
        const int x = static_cast<int>(n.x), y = static_cast<int>(n.y);
        const QRect box(x - w / 2, y - h / 2, w, h);
        if (!box.intersects(visible))
            continue; // a large graph paints only what is in view
        painter.fillRect(box, nodeColor(n, i == m_picked));
        painter.setPen(Qt::black);
        painter.drawRect(box);
        // Qt places text by its baseline, so the ascent is added to the top of the centred text.
        painter.drawText(x - textWidth / 2, y - metrics.height() / 2 + metrics.ascent(), name);
    }
}

void GraphViewer::refresh()
{
    if (area())
        area()->viewport()->update();
}

// The caller holds the model's lock and passes a valid index.
void GraphViewer::moveNode(int index, int x, int y)
{
    GraphNode& n = m_model->node(index);
    n.x = x;
    n.y = y;
}

void GraphViewer::pressed(int x, int y, int clickCount)
{
    {
        SyncLock lock(m_model->sync());
        // The hub is passed as the node to leave out, so an invisible node cannot be picked. A
        // negative result means there is no node to take.
        const int nearest = m_model->nearestNode(x, y, m_model->findNode(GraphModel::kHubName));
        if (clickCount == 1) {
            m_picked = nearest;
            if (nearest >= 0) {
                GraphNode& n = m_model->node(nearest);
                // The pin state is kept before the node is pinned for the drag, and released puts
                // it back.
                m_pickedWasFixed = n.fixed;
                n.fixed = true;
                moveNode(nearest, x, y);
            }
        } else if (nearest >= 0) {
            // Qt sends a press and a release before the double click, so the pin state is already
            // restored and this flips the real one. Nothing is picked by then, so the release that
            // follows does nothing.
            m_model->node(nearest).fixed = !m_model->node(nearest).fixed;
        }
    }
    refresh();
}

void GraphViewer::dragged(int x, int y)
{
    if (m_picked < 0)
        return;
    {
        SyncLock lock(m_model->sync());
        moveNode(m_picked, x, y);
    }
    refresh();
}

void GraphViewer::released(int x, int y)
{
    if (m_picked < 0)
        return;
    {
        SyncLock lock(m_model->sync());
        moveNode(m_picked, x, y);
        m_model->node(m_picked).fixed = m_pickedWasFixed;
    }
    m_picked = -1;
    refresh();
}

void registerGraphViewer()
{
    registerClass<GraphModel>();
    registerClass<GraphViewer>();
}

} // namespace olv::app

// The one instantiation of this record; the header's extern declaration keeps other sources from
// making their own.
template class olv::ClassRecord<olv::app::GraphViewer>;
