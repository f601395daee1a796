// Drawing for components that paint themselves: Graphics over a painter, and JScrollComponent,
// a scrolling area counted in rows and columns that draws the rows in view.
#pragma once

#include "platform/ui/Component.h"

#include <QAbstractScrollArea>
#include <QPainter>

namespace olv::ui {

class Graphics {
public:
    explicit Graphics(QPainter& painter) : m_painter(painter) {}
    void setColor(Color color);
    void setFont(const Font& font);
    FontMetrics getFontMetrics() const { return FontMetrics(m_painter.font()); }
    // The text with its baseline at y.
    void drawString(const String& text, int x, int y);
    void drawLine(int x1, int y1, int x2, int y2);
    void drawRect(int x, int y, int width, int height);
    void fillRect(int x, int y, int width, int height);
    QPainter& painter() { return m_painter; }

private:
    QPainter& m_painter;
    QColor m_color = Qt::black;
};

class JScrollComponent : public Extends<JScrollComponent, JComponent> {
public:
    static constexpr const char* s_className = "JScrollComponent";
    JScrollComponent();

    // The scroll range in rows and columns, one step and one page of each.
    void setMaximum(int rows, int columns);
    void setRowHeight(int pixels);
    int getRowHeight() const { return m_rowHeight; }
    int getTopRow() const;
    void setTopRow(int row);
    int getVisibleRows() const;

protected:
    // Draws rows first to last (the ones in view) with row `first` at y = 0.
    virtual void paintRows(Graphics& g, int first, int last, int columnWidth);
    QAbstractScrollArea* area() const;

private:
    friend class ScrollArea;
    int m_rowHeight = 16;
    int m_rows = 0;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JScrollComponent>;
