/*
 * Scrolls custom-painted content in steps of whole rows and average character widths, not pixels.
 * The scroll bars hold the position; on each paint the area derives the visible rows from it,
 * shifts the painter sideways and hands the range to paintRows, which subclasses override to draw
 * through Graphics. The area holds its component weakly and paints just the background once that
 * is gone.
 */
#include "platform/ui/JScrollComponent.h"

#include <QPaintEvent>
#include <QScrollBar>

namespace olv::ui {

class ScrollArea : public QAbstractScrollArea {
public:
    explicit ScrollArea(JScrollComponent* owner) : m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        JScrollComponent* owner = m_owner.get();
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), palette().base());
        if (!owner)
            return;
        painter.setFont(font());
        Graphics g(painter);
        const int first = verticalScrollBar()->value();
        // The range is inclusive and takes in a partly visible row: 105 pixels at 20 a row show
        // rows 0 to 5. Without rows, last is -1 and the range is empty.
        const int last = std::min(first + owner->getVisibleRows(), owner->m_rows - 1);
        // Only the horizontal offset is applied here, so paintRows must place row 'first' at the
        // top itself.
        painter.translate(-horizontalScrollBar()->value() * fontMetrics().averageCharWidth(), 0);
        owner->paintRows(g, first, last, fontMetrics().averageCharWidth());
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        if (JScrollComponent* owner = m_owner.get())
            verticalScrollBar()->setPageStep(owner->getVisibleRows());
    }

private:
    Weak<JScrollComponent> m_owner;
};

void Graphics::setColor(Color color)
{
    // Kept besides the pen because fillRect does not use the pen.
    m_color = QColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
    m_painter.setPen(m_color);
}

void Graphics::setFont(const Font& font)
{
    m_painter.setFont(font.toQFont());
}

void Graphics::drawString(const String& text, int x, int y)
{
    m_painter.drawText(x, y, toQString(text));
}

void Graphics::drawLine(int x1, int y1, int x2, int y2)
{
    m_painter.drawLine(x1, y1, x2, y2);
}

void Graphics::drawRect(int x, int y, int width, int height)
{
    m_painter.drawRect(x, y, width, height);
}

void Graphics::fillRect(int x, int y, int width, int height)
{
    m_painter.fillRect(x, y, width, height, m_color);
}

JScrollComponent::JScrollComponent()
{
    auto* area = new ScrollArea(this);
    area->setFocusPolicy(Qt::StrongFocus);
    setWidget(area);
}

QAbstractScrollArea* JScrollComponent::area() const
{
    return static_cast<QAbstractScrollArea*>(const_cast<JScrollComponent*>(this)->getWidget());
}

void JScrollComponent::setMaximum(int rows, int columns)
{
    m_rows = std::max(rows, 0);
    // Ten rows give 0 to 9, so even the last row can be scrolled to the top.
    area()->verticalScrollBar()->setRange(0, std::max(m_rows - 1, 0));
    area()->horizontalScrollBar()->setRange(0, std::max(columns - 1, 0));
    area()->verticalScrollBar()->setPageStep(getVisibleRows());
    area()->viewport()->update();
}

void JScrollComponent::setRowHeight(int pixels)
{
    // At least 1, because getVisibleRows divides by it.
    m_rowHeight = std::max(pixels, 1);
    area()->viewport()->update();
}

int JScrollComponent::getTopRow() const
{
    return area()->verticalScrollBar()->value();
}

void JScrollComponent::setTopRow(int row)
{
    area()->verticalScrollBar()->setValue(row);
}

int JScrollComponent::getVisibleRows() const
{
    return std::max(area()->viewport()->height() / m_rowHeight, 1);
}

void JScrollComponent::paintRows(Graphics&, int, int, int) {}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JScrollComponent>;
