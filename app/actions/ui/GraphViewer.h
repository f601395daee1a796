// "GraphViewer": a scrolling view of a GraphModel that keeps relaxing the layout on a thread
// of its own ten times a second while it is shown. A new model is spread over the view with
// no box on another before it is first shown; the hub that holds isolated nodes is not drawn. A node can be
// dragged (it keeps its pinned state when dropped); a double click pins or unpins the nearest node. The
// layout thread and the message loop share the model under its lock, so neither sees a half-moved node.
#pragma once

#include "app/actions/GraphModel.h"
#include "app/actions/ui/DocViewerRegistry.h"

#include "platform/ui/Component.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QPointer>

namespace olv::app {

class GraphViewer : public Extends<GraphViewer, ui::JComponent, IObjectViewer> {
public:
    static constexpr const char* s_className = "GraphViewer";
    static constexpr bool s_persistable = false;
    static constexpr int kLayoutPeriodMs = 100;

    GraphViewer();
    ~GraphViewer() override;

    // IObjectViewer: the object is the model; another object than a GraphModel is ignored.
    Object* getObject() override { return m_model.get(); }
    void setObject(Object* object) override;
    ObjectActions* getObjectActions() override { return m_objectActions; }
    void setObjectActions(ObjectActions* actions) override { m_objectActions = actions; }
    void setStoredObject(Object*) override {}
    void showLocation(Object*) override {}

    GraphModel* getModel() const { return m_model.get(); }
    bool isLayoutRunning() const { return m_layout != nullptr; }
    // The area the layout keeps the nodes in; (0, 0) while the view has no size.
    std::pair<double, double> layoutArea();

    // What the widget reports, in view coordinates (the scroll position already added).
    void pressed(int x, int y, int clickCount);
    void dragged(int x, int y);
    void released(int x, int y);
    int getPicked() const { return m_picked; }

    // What the widget's showing and hiding start and stop.
    void startLayout();
    void stopLayout();

    // The colour of a node as painted.
    static QColor nodeColor(const GraphNode& node, bool picked);
    static QColor edgeColor(int stress);

private:
    class Area;
    class LayoutThread;
    friend class Area;

    void paint(QPainter& painter, int scrollX, int scrollY, QSize viewSize);
    void dropLayoutSize();
    // The boxes of the nodes as painted, into the model (the caller holds its lock).
    void measureNodes();
    static QSize boxSize(const QFontMetrics& metrics, const String& name);
    // Spreads a new model over the area the first time the area is known.
    void spreadOnce(double width, double height);
    void moveNode(int index, int x, int y);
    void refresh();

    Ref<GraphModel> m_model;
    Ref<LayoutThread> m_layout;
    ObjectActions* m_objectActions = nullptr; // not held: it outlives its viewers
    bool m_haveLayoutSize = false;
    bool m_spread = false;
    double m_layoutWidth = 0, m_layoutHeight = 0;
    int m_picked = -1;
    bool m_pickedWasFixed = false;
    Area* area() const;

    QPointer<QAbstractScrollArea> m_widgetArea; // the component's widget, gone with it
};

void registerGraphViewer();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::GraphViewer>;
