/*
 * Shows a caller's table in a QTableView through a model that stores no cells: it reads text,
 * styles and row counts from the grid's members whenever Qt asks. setTable(), setSize() and a row
 * removal go through refresh(), which resets the model and then reapplies the column widths. The
 * control counts the header as a row, so its data rows start at 1, while the model and the table
 * start at 0; code that crosses this border adds or subtracts one. Columns start at 0 on both
 * sides.
 */
#include "platform/ui/GridControl.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/Font.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>

namespace olv::ui {

// The item model over the caller's table. Reading a field asks the table for the row's
// record each time, as the table may re-point one record object at every row.
class GridTableModel : public QAbstractTableModel {
public:
    explicit GridTableModel(JGridControl& grid) : m_grid(grid) {}

    // A reset makes the view read everything again, and it also clears the current cell and the
    // selection.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent asks for rows beneath a cell, and a flat table has none. A negative count
        // from the table is taken as 0, as Qt expects no negative counts.
        return parent.isValid() || !m_grid.m_rows ? 0 : std::max(m_grid.m_rows->getRowCount(), 0);
    }
    int columnCount(const QModelIndex& parent) const override
    {
        if (parent.isValid())
            return 0;
        // A count given to setSize() wins; while it is negative the header's fields decide, and
        // without a header there is a single column.
        if (m_grid.m_columnCount >= 0)
            return m_grid.m_columnCount;
        return m_grid.m_header ? std::max(m_grid.m_header->getFieldCount(), 0) : 1;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !m_grid.m_rows)
            return {};
        try {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::EditRole) {
                IBrowseRecord* record = m_grid.m_rows->getRecord(index.row());
                return record ? toQString(record->getFieldText(index.column())) : QString();
            }
            // The provider counts rows as the control does: model row 0 is row 1 here.
            ICellProperties* cell = cellAt(index.row() + 1, index.column());
            if (!cell)
                return {};
            switch (role) {
            case Qt::DecorationRole:
                if (m_grid.m_images && cell->getIconIndex() >= 0)
                    return m_grid.m_images->getIcon(cell->getIconIndex());
                break;
            case Qt::FontRole:
                if (cell->isBold()) {
                    // Starting from the view's font keeps its face and size and changes only the
                    // weight.
                    QFont f = m_grid.m_view->font();
                    f.setBold(true);
                    return f;
                }
                break;
            case Qt::ForegroundRole:
                if (auto c = cell->getTextColor())
                    return QColor::fromRgba(c->getRGB());
                break;
            case Qt::BackgroundRole:
                if (auto c = cell->getBackground())
                    return QColor::fromRgba(c->getRGB());
                break;
            case Qt::TextAlignmentRole:
                return cell->getAlignment() == ICellProperties::ALIGN_RIGHT
                           ? int(Qt::AlignRight | Qt::AlignVCenter)
                       : cell->getAlignment() == ICellProperties::ALIGN_CENTER
                           ? int(Qt::AlignCenter)
                           : int(Qt::AlignLeft | Qt::AlignVCenter);
            default:
                break;
            }
        } catch (const Throwable& t) {
            // Qt calls this while painting, so an exception must end here. Its message appears as
            // the cell's text, and the other roles answer with nothing.
            return role == Qt::DisplayRole ? toQString(t.getMessage()) : QVariant();
        }
        return {};
    }

    // With OPTION_EDITABLE on, a cell the table lets edit takes typed text through IEditTable.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && m_grid.getViewOption(JGridControl::OPTION_EDITABLE))
            if (auto* edit = findInterface<IEditTable>(m_grid.m_rows.get());
                edit && edit->canEdit(index.row(), index.column()))
                f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        auto* edit = findInterface<IEditTable>(m_grid.m_rows.get());
        // The table is asked again, since a caller can reach this method without having looked at
        // flags().
        if (role != Qt::EditRole || !index.isValid() || !edit || !edit->canEdit(index.row(), index.column()))
            return false;
        try {
            edit->setText(index.row(), index.column(), fromQString(value.toString()));
        } catch (const Throwable& t) {
            t.showErrorMessage();
            return false;
        }
        // The table may have grown a row or changed another cell: read again once the editor
        // that called here has finished.
        QMetaObject::invokeMethod(
            this, [this] { reload(); }, Qt::QueuedConnection);
        // The queued reload has the model as its context object, so Qt drops it if the model is
        // destroyed first.
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return m_grid.m_header ? toQString(m_grid.m_header->getFieldText(section)) : QString();
    }

private:
    ICellProperties* cellAt(int row, int column) const
    {
        IGridCellProvider* provider = m_grid.m_cellProvider.get();
        return provider ? provider->getCellProperties(row, column) : nullptr;
    }
    JGridControl& m_grid;
};

JGridControl::JGridControl() : m_view(new QTableView), m_model(std::make_unique<GridTableModel>(*this))
{
    // Must come before the connection to selectionModel() below, because the view creates its
    // selection model when it is given a model.
    m_view->setModel(m_model.get());
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setMinimumSectionSize(4);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    QObject::connect(
        m_view->selectionModel(), &QItemSelectionModel::currentChanged, [this](const QModelIndex& i) {
            const Ref<Object> keep = keepAlive(this);
            // Listeners get the control's row number, so the first data row is 1, and -1 says that
            // no row is current.
            ItemEvent e(eventSource(), nullptr, ItemEvent::SELECTED, i.isValid() ? i.row() + 1 : -1);
            m_itemListeners.forEach([&](ItemListener& l) { l.itemStateChanged(e); });
        });
    QObject::connect(m_view, &QTableView::doubleClicked, [this](const QModelIndex&) {
        // A double click reports the same event as the Enter key in onKeyPressed().
        if (IListListener* l = m_listListener.get())
            l->enterPressed(eventSource());
    });
    setWidget(m_view);
}

JGridControl::~JGridControl()
{
    // The model is destroyed with this object while the view belongs to its window and may live
    // on, so the view is detached first. A view that went earlier leaves m_view null.
    if (m_view)
        m_view->setModel(nullptr);
}

QAbstractItemModel* JGridControl::model() const
{
    return m_model.get();
}

void JGridControl::setTable(IBrowseTable* rows, IBrowseRecord* header)
{
    m_rows = rows;
    m_header = header;
    refresh();
}

// The width is remembered even for a column that does not exist yet, and takes effect in a later
// refresh() once the table has that column.
void JGridControl::setColumnWidth(int column, double width)
{
    m_columnWidths[column] = width;
    applyColumnWidths();
}

int JGridControl::getColumnStyle(int column)
{
    const auto it = m_columnStyles.find(column);
    return it == m_columnStyles.end() ? 0 : it->second;
}

void JGridControl::applyColumnWidths()
{
    // The view goes with its window; the control may be told about its table after that.
    if (!m_view)
        return;
    const int charWidth = m_view->fontMetrics().averageCharWidth();
    for (const auto& [column, width] : m_columnWidths) {
        // Zero leaves the column at the view's default width.
        if (column < 0 || column >= m_model->columnCount({}) || width == 0)
            continue;
        // A negative width counts average characters and is rounded: -2.5 at 7 pixels each gives
        // 17.5 and becomes 18. A positive width is in pixels and loses its fraction, so 80.9
        // becomes 80.
        const int pixels = width < 0 ? static_cast<int>(-width * charWidth + 0.5) : static_cast<int>(width);
        // A width such as 0.4 would be cut to 0, so at least one pixel is kept.
        m_view->setColumnWidth(column, std::max(pixels, 1));
    }
}

void JGridControl::setViewOption(int option, int value)
{
    // Each option is stored, even one without a case below, so getViewOption() can answer it. The
    // model's flags() and onKeyPressed() read OPTION_EDITABLE from here.
    m_options[option] = value;
    switch (option) {
    case OPTION_GRID_LINES:
        m_view->setShowGrid(value != 0);
        break;
    case OPTION_ROW_SELECT:
        m_view->setSelectionBehavior(value ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        break;
    case OPTION_EDITABLE:
        m_view->setEditTriggers(value ? QAbstractItemView::DoubleClicked : QAbstractItemView::NoEditTriggers);
        break;
    default:
        break;
    }
}

int JGridControl::getViewOption(int option)
{
    const auto it = m_options.find(option);
    return it == m_options.end() ? 0 : it->second;
}

void JGridControl::setSize(int, int columns)
{
    // Rows always follow the table; the header row is the view's own.
    m_columnCount = columns;
    refresh();
}

int JGridControl::getRowCount()
{
    // The header counts as a row, so an empty table answers 1.
    return m_model->rowCount({}) + 1;
}

int JGridControl::getColumnCount()
{
    return m_model->columnCount({});
}

void JGridControl::refresh()
{
    // The reset comes first because the view can only size columns it already knows from the
    // model.
    m_model->reload();
    applyColumnWidths();
}

bool JGridControl::getCurrentCell(int& row, int& column)
{
    const QModelIndex i = m_view->currentIndex();
    // Without a current cell the caller's row and column stay unchanged.
    if (!i.isValid())
        return false;
    row = i.row() + 1;
    column = i.column();
    return true;
}

void JGridControl::setCurrentCell(int row, int column)
{
    // Row 1 becomes model row 0. Row 0, the header, becomes -1, for which the model has no valid
    // index.
    m_view->setCurrentIndex(m_model->index(row - 1, column));
}

void JGridControl::repaintCell(int row, int column)
{
    const QModelIndex i = m_model->index(row - 1, column);
    if (i.isValid())
        m_view->update(i);
}

bool JGridControl::onKeyPressed(KeyEvent& event)
{
    // Listeners and the table are the caller's code and may let go of this control, so it is held
    // until the key is handled.
    const Ref<Object> keep = keepAlive(this);
    // Delete in an editable grid takes the current row out, when the table lets it go.
    if (event.getKeyCode() == KeyEvent::VK_DELETE && getViewOption(OPTION_EDITABLE))
        if (auto* edit = findInterface<IEditTable>(m_rows.get())) {
            if (const QModelIndex current = m_view->currentIndex();
                current.isValid() && edit->removeRow(current.row()))
                refresh();
            // Delete is used up here even when no row is current or the table refuses, so the list
            // listener does not see it in an editable grid.
            return true;
        }
    IListListener* l = m_listListener.get();
    if (!l)
        return false;
    if (event.getKeyCode() == KeyEvent::VK_ENTER) {
        l->enterPressed(eventSource());
        return true;
    }
    l->keyEvent(event);
    // Keys other than Enter count as handled only if the listener consumed the event.
    return event.isConsumed();
}

void JGridControl::onPopupRequest(Point point)
{
    // A negative x skips the search by position, and the current cell stays as it is.
    if (point.x >= 0) {
        // The point is relative to the whole view, but indexAt() expects viewport coordinates,
        // which begin below the header; unmapped, the hit would be off by the header's height. The
        // cell is made current before the listener is called, so a menu opened there acts on the
        // row under the pointer.
        const QModelIndex under =
            m_view->indexAt(m_view->viewport()->mapFrom(m_view, QPoint(point.x, point.y)));
        if (under.isValid())
            m_view->setCurrentIndex(under);
    }
    if (IListListener* l = m_listListener.get()) {
        const Ref<Object> keep = keepAlive(this);
        l->popupRequest(eventSource(), point);
    }
}

} // namespace olv::ui

// GridCellImpl gets its class record here too, next to the control that uses such cells.
template class olv::ClassRecord<olv::ui::GridCellImpl>;
template class olv::ClassRecord<olv::ui::JGridControl>;
