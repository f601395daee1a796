// The grid control ("JGridControl"): a table view over the caller's table (IBrowseTable) and
// header record, read lazily: a row's record is asked for only when the row is on screen.
// Grid rows count the header as row 0, so table row r is grid row r + 1; column c shows
// field c of each record.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/model/TableModel.h"

#include <QTableView>

#include <map>
#include <optional>

namespace olv::ui {

// How one cell is drawn.
struct ICellProperties : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000140");
    static constexpr const char* s_interfaceName = "ICellProperties";
    static constexpr int ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2;
    virtual void setIconIndex(int icon) = 0;
    virtual int getIconIndex() = 0;
    virtual void setBold(bool bold) = 0;
    virtual bool isBold() = 0;
    // Kept unused: no table colours its text yet; the painter reads getTextColor.
    virtual void setTextColor(Color color) = 0;
    virtual std::optional<Color> getTextColor() = 0;
    virtual void setBackground(Color color) = 0;
    virtual std::optional<Color> getBackground() = 0;
    virtual void setAlignment(int alignment) = 0;
    virtual int getAlignment() = 0;
    virtual void reset() = 0;
};

// Cell properties as a plain object ("GridCellImpl").
class GridCellImpl : public Extends<GridCellImpl, CodeObject, ICellProperties> {
public:
    static constexpr const char* s_className = "GridCellImpl";
    void setIconIndex(int icon) override { m_icon = icon; }
    int getIconIndex() override { return m_icon; }
    void setBold(bool bold) override { m_bold = bold; }
    bool isBold() override { return m_bold; }
    void setTextColor(Color color) override { m_text = color; }
    std::optional<Color> getTextColor() override { return m_text; }
    void setBackground(Color color) override { m_background = color; }
    std::optional<Color> getBackground() override { return m_background; }
    void setAlignment(int alignment) override { m_alignment = alignment; }
    int getAlignment() override { return m_alignment; }
    void reset() override { *this = GridCellImpl(); }

    GridCellImpl() = default;
    GridCellImpl(const GridCellImpl& o)
        : Extends(), m_icon(o.m_icon), m_bold(o.m_bold), m_text(o.m_text), m_background(o.m_background),
          m_alignment(o.m_alignment)
    {}
    GridCellImpl& operator=(const GridCellImpl& o)
    {
        m_icon = o.m_icon, m_bold = o.m_bold, m_text = o.m_text, m_background = o.m_background,
        m_alignment = o.m_alignment;
        return *this;
    }

private:
    int m_icon = -1;
    bool m_bold = false;
    std::optional<Color> m_text;
    std::optional<Color> m_background;
    int m_alignment = ALIGN_LEFT;
};

// Asked for the properties of each cell as it is drawn; none for a plain cell.
struct IGridCellProvider : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000141");
    static constexpr const char* s_interfaceName = "IGridCellProvider";
    virtual ICellProperties* getCellProperties(int row, int column) = 0;
};

struct IGridTable : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000142");
    static constexpr const char* s_interfaceName = "IGridTable";
    // The rows and the header record (either may be none).
    virtual void setTable(IBrowseTable* rows, IBrowseRecord* header) = 0;
    // A width in pixels; a negative width is that many average character widths; zero keeps
    // the default width.
    virtual void setColumnWidth(int column, double width) = 0;
    // The cell format of a column (a style number kept for the column's cells).
    virtual void setColumnStyle(int column, int style) = 0;
    virtual int getColumnStyle(int column) = 0;
};

// View settings: options by number, size, current cell, repainting.
struct IGridView : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000143");
    static constexpr const char* s_interfaceName = "IGridView";
    static constexpr int OPTION_GRID_LINES = 0, OPTION_ROW_SELECT = 1, OPTION_HEADER_STYLE = 2,
                         OPTION_EDITABLE = 3;
    virtual void setViewOption(int option, int value) = 0;
    virtual int getViewOption(int option) = 0;
    // The grid's size in rows (the header included) and columns.
    virtual void setSize(int rows, int columns) = 0;
    virtual int getRowCount() = 0;
    virtual int getColumnCount() = 0;
    // Re-reads the table.
    virtual void refresh() = 0;
    virtual bool getCurrentCell(int& row, int& column) = 0;
    virtual void setCurrentCell(int row, int column) = 0;
    virtual void repaintCell(int row, int column) = 0;
};

struct IGridDraw : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000144");
    static constexpr const char* s_interfaceName = "IGridDraw";
    virtual void setImageList(ImageList* images) = 0;
    virtual void setCellProvider(IGridCellProvider* provider) = 0;
};

struct IGridControl : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000145");
    static constexpr const char* s_interfaceName = "IGridControl";
    virtual void setListListener(IListListener* listener) = 0;
};

class GridTableModel;

class JGridControl : public Extends<JGridControl, JComponent, IGridTable, IGridView, IGridDraw, IGridControl,
                                    ItemSelectable> {
public:
    static constexpr const char* s_className = "JGridControl";
    JGridControl();
    ~JGridControl() override;

    void setTable(IBrowseTable* rows, IBrowseRecord* header) override;
    void setColumnWidth(int column, double width) override;
    void setColumnStyle(int column, int style) override { m_columnStyles[column] = style; }
    int getColumnStyle(int column) override;

    void setViewOption(int option, int value) override;
    int getViewOption(int option) override;
    void setSize(int rows, int columns) override;
    int getRowCount() override;
    int getColumnCount() override;
    void refresh() override;
    bool getCurrentCell(int& row, int& column) override;
    void setCurrentCell(int row, int column) override;
    void repaintCell(int row, int column) override;

    void setImageList(ImageList* images) override { m_images = images; }
    void setCellProvider(IGridCellProvider* provider) override { m_cellProvider = provider; }
    void setListListener(IListListener* listener) override { m_listListener = listener; }

    void addItemListener(ItemListener* listener) override { m_itemListeners.add(listener); }
    void removeItemListener(ItemListener* listener) override { m_itemListeners.remove(listener); }

    QTableView* view() const { return m_view; }
    QAbstractItemModel* model() const;

protected:
    bool onKeyPressed(KeyEvent& event) override;
    void onPopupRequest(Point point) override;

private:
    friend class GridTableModel;
    void applyColumnWidths();

    QPointer<QTableView> m_view;
    std::unique_ptr<GridTableModel> m_model;
    Ref<IBrowseTable> m_rows;
    Ref<IBrowseRecord> m_header;
    Ref<ImageList> m_images;
    WeakInterface<IGridCellProvider> m_cellProvider;
    WeakInterface<IListListener> m_listListener;
    ListenerList<ItemListener> m_itemListeners;
    std::map<int, double> m_columnWidths;
    std::map<int, int> m_columnStyles;
    std::map<int, int> m_options;
    int m_columnCount = -1; // -1: as many as the header has fields
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::GridCellImpl>;
extern template class olv::ClassRecord<olv::ui::JGridControl>;
