// The splitter ("JSplitter"): a grid of panes with movable dividers. Panes are given
// directly or made on demand by the caller's pane factory as the visible part grows.
#pragma once

#include "platform/ui/Component.h"

#include <QSplitter>

#include <map>

namespace olv::ui {

// Makes the component of pane (row, column) the first time it is shown.
struct IPaneFactory : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000150");
    static constexpr const char* s_interfaceName = "IPaneFactory";
    virtual Ref<Component> createPane(int row, int column) = 0;
};

// What a pane may tell the splitter that holds it: that it scrolled, so that panes sharing
// its row or column can follow.
struct IScrollContainer : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000151");
    static constexpr const char* s_interfaceName = "IScrollContainer";
    virtual void paneScrolled(Object* pane, int topRow, int leftColumn) = 0;
};

// A pane that scrolls in rows and columns and can follow its neighbours: panes of one row of
// the splitter share their top row, panes of one column their left column.
struct IScrollPane : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000153");
    static constexpr const char* s_interfaceName = "IScrollPane";
    virtual int getScrollTopRow() = 0;
    virtual int getScrollLeftColumn() = 0;
    // Scrolls without telling the container (it asked for it).
    virtual void scrollTo(int topRow, int leftColumn) = 0;
    // The container told of the pane's own scrolling; none stops it.
    virtual void setScrollContainer(IScrollContainer* container) = 0;
};

struct ISplitter : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000152");
    static constexpr const char* s_interfaceName = "ISplitter";
    // A grid of at most rows x columns panes, all shown (without a factory the panes are set
    // with setPane).
    virtual void setup(int rows, int columns, IPaneFactory* factory) = 0;
    // The same, showing panes only up to `visible` (the last row and column shown).
    virtual void setup(int rows, int columns, Point visible, IPaneFactory* factory) = 0;
    // Shows panes up to this row and column; (0, 0) shows one pane.
    virtual void setPosition(int row, int column) = 0;
    virtual Point getPosition() = 0;
    virtual void setColumnWidth(int column, int width) = 0;
    virtual void setRowHeight(int row, int height) = 0;
    virtual void setPane(int row, int column, Component* pane) = 0;
    virtual Component* getPane(int row, int column) = 0;
    // Back to the first pane alone; panes made by the factory are dropped.
    virtual void reset() = 0;
};

class JSplitter : public Extends<JSplitter, JComponent, ISplitter, IScrollContainer> {
public:
    static constexpr const char* s_className = "JSplitter";
    JSplitter();

    void setup(int rows, int columns, IPaneFactory* factory) override;
    void setup(int rows, int columns, Point visible, IPaneFactory* factory) override;
    void setPosition(int row, int column) override;
    Point getPosition() override { return m_visible; }
    void setColumnWidth(int column, int width) override;
    void setRowHeight(int row, int height) override;
    void setPane(int row, int column, Component* pane) override;
    Component* getPane(int row, int column) override;
    void reset() override;
    // Brings the panes of the scrolled pane's row to its top row and those of its column to
    // its left column.
    void paneScrolled(Object* pane, int topRow, int leftColumn) override;

private:
    struct Pane {
        Ref<Object> holder;
        Ref<Component> component;
        bool fromFactory = false;
    };
    void rebuild();
    QSplitter* rowSplitter(int row);

    QSplitter* m_rowsSplitter;
    int m_rows = 1;
    int m_columns = 1;
    Point m_visible{0, 0};
    WeakInterface<IPaneFactory> m_factory;
    std::map<std::pair<int, int>, Pane> m_panes;
    std::map<int, int> m_columnWidths;
    std::map<int, int> m_rowHeights;
    bool m_syncing = false;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JSplitter>;
