#include "platform/ui/Splitter.h"

#include <QVBoxLayout>

#include <algorithm>

namespace olv::ui {

JSplitter::JSplitter() : m_rowsSplitter(new QSplitter(Qt::Vertical))
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rowsSplitter);
    m_rowsSplitter->setChildrenCollapsible(false);
    setWidget(box);
}

void JSplitter::setup(int rows, int columns, IPaneFactory* factory)
{
    setup(rows, columns, Point{columns - 1, rows - 1}, factory);
}

void JSplitter::setup(int rows, int columns, Point visible, IPaneFactory* factory)
{
    m_rows = std::max(rows, 1);
    m_columns = std::max(columns, 1);
    m_factory = factory;
    m_visible = visible;
    rebuild();
}

void JSplitter::setPosition(int row, int column)
{
    m_visible = Point{std::clamp(column, 0, m_columns - 1), std::clamp(row, 0, m_rows - 1)};
    rebuild();
}

void JSplitter::setColumnWidth(int column, int width)
{
    m_columnWidths[column] = width;
    rebuild();
}

void JSplitter::setRowHeight(int row, int height)
{
    m_rowHeights[row] = height;
    rebuild();
}

void JSplitter::setPane(int row, int column, Component* pane)
{
    // A pane taken out leaves with its widget, which rebuilding would otherwise delete with the
    // row that held it while its component lives on.
    if (const auto old = m_panes.find({row, column}); old != m_panes.end())
        if (QWidget* w = old->second.component->getWidget(); w && m_rowsSplitter->isAncestorOf(w))
            w->setParent(nullptr);
    if (!pane) {
        m_panes.erase({row, column});
    } else {
        m_panes[{row, column}] = Pane{holderOf(pane), Ref<Component>(pane), false};
    }
    rebuild();
}

Component* JSplitter::getPane(int row, int column)
{
    const auto it = m_panes.find({row, column});
    return it == m_panes.end() ? nullptr : it->second.component.get();
}

void JSplitter::reset()
{
    std::erase_if(m_panes,
                  [](const auto& p) { return p.second.fromFactory && p.first != std::make_pair(0, 0); });
    m_visible = Point{0, 0};
    rebuild();
}

QSplitter* JSplitter::rowSplitter(int row)
{
    while (m_rowsSplitter->count() <= row) {
        auto* s = new QSplitter(Qt::Horizontal);
        s->setChildrenCollapsible(false);
        m_rowsSplitter->addWidget(s);
    }
    return static_cast<QSplitter*>(m_rowsSplitter->widget(row));
}

void JSplitter::rebuild()
{
    // A pane that had the keyboard focus gets it back: taking the widgets out moves the focus
    // away, and a tree that lost it to a view put beside it would no longer get its commands.
    QPointer<QWidget> focus = m_rowsSplitter->window()->focusWidget();
    if (!m_rowsSplitter->isAncestorOf(focus))
        focus = nullptr;
    // Pane widgets leave their row splitters first, so that rows can be dropped without
    // deleting the panes.
    for (auto& [key, pane] : m_panes)
        if (QWidget* w = pane.component->getWidget())
            if (w->parent() && m_rowsSplitter->isAncestorOf(w))
                w->setParent(nullptr);
    while (m_rowsSplitter->count() > 0)
        delete m_rowsSplitter->widget(0);

    const int rowsShown = std::min(m_visible.y, m_rows - 1) + 1;
    const int columnsShown = std::min(m_visible.x, m_columns - 1) + 1;
    for (int r = 0; r < rowsShown; ++r) {
        QSplitter* row = rowSplitter(r);
        for (int c = 0; c < columnsShown; ++c) {
            auto it = m_panes.find({r, c});
            if (it == m_panes.end()) {
                IPaneFactory* factory = m_factory.get();
                Ref<Component> made = factory ? factory->createPane(r, c) : nullptr;
                if (!made)
                    continue;
                it = m_panes.emplace(std::make_pair(r, c), Pane{holderOf(made.get()), made, true}).first;
            }
            if (QWidget* w = it->second.component->getWidget()) {
                row->addWidget(w);
                w->show();
            }
        }
        QList<int> sizes;
        for (int c = 0; c < row->count(); ++c) {
            const auto w = m_columnWidths.find(c);
            sizes.push_back(w == m_columnWidths.end() ? 0 : w->second);
        }
        // Columns without a width share what the given widths leave.
        const int given = [&] {
            int sum = 0;
            for (int s : sizes)
                sum += s;
            return sum;
        }();
        const int total = std::max(getWidget()->width(), given + 100 * static_cast<int>(sizes.size()));
        const auto open = std::count(sizes.begin(), sizes.end(), 0);
        for (int& s : sizes)
            if (s == 0)
                s = open ? (total - given) / static_cast<int>(open) : 0;
        row->setSizes(sizes);
    }
    if (!m_rowHeights.empty()) {
        QList<int> heights;
        for (int r = 0; r < m_rowsSplitter->count(); ++r) {
            const auto h = m_rowHeights.find(r);
            heights.push_back(h == m_rowHeights.end() ? 200 : h->second);
        }
        m_rowsSplitter->setSizes(heights);
    }
    // Given back as by the click that gave it: an item view without a current item then stays
    // so, where focus from the keyboard would make its first item current.
    if (focus && m_rowsSplitter->isAncestorOf(focus) && !focus->hasFocus())
        focus->setFocus(Qt::MouseFocusReason);
}

void JSplitter::paneScrolled(Object* pane, int topRow, int leftColumn)
{
    if (m_syncing || !pane)
        return;
    const auto from = std::find_if(m_panes.begin(), m_panes.end(),
                                   [&](const auto& p) { return objectOf(p.second.component.get()) == pane; });
    if (from == m_panes.end())
        return;
    const auto [row, column] = from->first;
    m_syncing = true;
    for (const auto& [place, p] : m_panes) {
        if (place == from->first || (place.first != row && place.second != column))
            continue;
        auto* other = findInterface<IScrollPane>(objectOf(p.component.get()));
        if (!other)
            continue;
        const int top = place.first == row ? topRow : other->getScrollTopRow();
        const int left = place.second == column ? leftColumn : other->getScrollLeftColumn();
        other->scrollTo(top, left);
    }
    m_syncing = false;
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JSplitter>;
