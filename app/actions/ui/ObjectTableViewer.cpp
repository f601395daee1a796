/*
 * Shows an object as a read-only grid with one row object per line. The table turns the shown
 * object into rows and records for the grid, while the cell provider calls back into the viewer
 * for the icons of column 1. Titles are set first, from a class or a sample row; showObject then
 * fills the table and sizes the grid, measuring the rows itself when there are no titles. Grid row
 * 0 is the header, so a table row index is one less than its grid row.
 */
#include "app/actions/ui/ObjectTableViewer.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTables.h"

#include <algorithm>

namespace olv::app {

// Stands between the grid and the viewer with a plain back pointer. After detach it answers null,
// so a reference to it that outlives the viewer does no harm.
class ObjectTableViewer::CellProvider : public Extends<CellProvider, CodeObject, ui::IGridCellProvider> {
public:
    static constexpr const char* s_className = "ObjectTableViewer.CellProvider";
    explicit CellProvider(ObjectTableViewer& viewer) : m_viewer(&viewer) {}
    ui::ICellProperties* getCellProperties(int row, int column) override
    {
        return m_viewer ? m_viewer->cellProperties(row, column) : nullptr;
    }
    void detach() { m_viewer = nullptr; }

private:
    ObjectTableViewer* m_viewer;
};

ObjectTableViewer::ObjectTableViewer() : m_cellProvider(make<CellProvider>(*this))
{
    m_grid = dynamic_cast<ui::JGridControl*>(createInnerControl("JGridControl"));
    // The table must exist before the column methods and showObject run, since they use m_table
    // without a null test.
    setTable(make<VectorObjectTable>());
    if (m_grid) {
        // Read-only rows selected whole, with grid lines and a plain header.
        m_grid->setViewOption(ui::IGridView::OPTION_EDITABLE, 0);
        m_grid->setViewOption(ui::IGridView::OPTION_ROW_SELECT, 1);
        m_grid->setViewOption(ui::IGridView::OPTION_GRID_LINES, 1);
        m_grid->setViewOption(ui::IGridView::OPTION_HEADER_STYLE, 0);
        m_grid->setListListener(this);
        m_grid->setColumnWidth(0, -0.9);
        m_grid->setCellProvider(m_cellProvider.get());
        m_grid->addItemListener(this);
        m_grid->addComponentListener(this);
    }
    // One properties object serves all cells; cellProperties changes its icon on each call.
    m_cellProperties = queryInterface<ui::ICellProperties>(globalRuntime().createObject("GridCellImpl"));
    // Comes last because it uses the grid and the table made above: it sets the image list and
    // configures the columns.
    setViewerObjectActions(ObjectActions::getGlobal());
}

ObjectTableViewer::~ObjectTableViewer()
{
    // The provider is cut off first, then the grid lets go of provider and table, and only then
    // are the viewer's own references dropped.
    m_cellProvider->detach();
    if (m_grid) {
        m_grid->setCellProvider(nullptr);
        m_grid->setTable(nullptr, nullptr);
    }
    m_cellProperties = nullptr;
    m_table = nullptr;
}

void ObjectTableViewer::setTable(Ref<VectorObjectTable> table)
{
    m_table = std::move(table);
    if (m_grid)
        m_grid->setTable(m_table.get(), m_table.get());
}

void ObjectTableViewer::setColumnTitles(Ref<VectorString> titles)
{
    // The table gets the current ObjectActions together with the titles, so both come from the
    // same source.
    m_table->setObjectActions(getObjectActions());
    m_table->setColumnTitles(std::move(titles));
}

void ObjectTableViewer::setColumnsForClass(const ClassHelper& cls)
{
    Ref<VectorString> titles;
    if (ObjectActions* actions = getObjectActions())
        if (ObjectUI* handler = actions->findObjectUI(&cls)) {
            // There is no row yet, so the handler is asked with a null object. Only the nearest
            // handler on the class chain is consulted; setColumnsForRow goes on along the chain
            // until one gives titles.
            ActionContext context(nullptr, actions);
            titles = handler->getColumnNames(context);
        }
    setColumnTitles(std::move(titles));
}

void ObjectTableViewer::setColumnsForRow(Object* row)
{
    Ref<VectorString> titles;
    if (ObjectActions* actions = getObjectActions(); actions && row) {
        ActionContext context = actions->makeContext(row);
        titles = actions->getColumnNames(context);
    }
    // An empty list is passed on as null, meaning no titles, instead of as a titled table with
    // zero titles.
    setColumnTitles(titles && !titles->isEmpty() ? titles : nullptr);
}

void ObjectTableViewer::setColumnWidth(int column, double width)
{
    if (m_grid)
        m_grid->setColumnWidth(column, width);
}

void ObjectTableViewer::setColumn(int column, double width, int style)
{
    setColumnWidth(column, width);
    if (m_grid)
        m_grid->setColumnStyle(column, style);
}

void ObjectTableViewer::showObject()
{
    const Ref<Object> shown = getTableObject();
    // Nothing to show and an object the table cannot turn into rows end alike, with an empty view.
    if (!shown || !m_table->setRows(shown.get())) {
        clearView();
        return;
    }
    int columns = 1;
    if (VectorString* titles = m_table->getColumnTitles()) {
        // Two columns are added to the titles, so three titles give five grid columns.
        columns = titles->size() + 2;
    } else {
        m_table->setObjectActions(getObjectActions());
        m_table->setColumnTitles(nullptr);
        // Rows without titles still show their values, under empty titles, as wide as the
        // widest of the first rows (further rows are not computed before they are shown).
        int widest = 0;
        // Rows may differ in their number of values, so the widest sampled one counts. With
        // samples of 2, 3 and 1 fields, widest is 3, the grid gets 5 columns, column 1 takes the
        // name width and columns 2 and 3 the value width.
        for (int row = 0; row < std::min(m_table->getRowCount(), kUntitledSampleRows); ++row)
            if (ui::IBrowseRecord* record = m_table->getRecord(row))
                widest = std::max(widest, record->getFieldCount());
        columns = widest + 2;
        // The first value is most often a name; the others numbers or short texts.
        for (int column = 1; column <= widest; ++column)
            setColumnWidth(column, column == 1 ? -kUntitledNameWidth : -kUntitledValueWidth);
    }
    // The extra row is the header: four table rows make five grid rows.
    if (m_grid)
        m_grid->setSize(m_table->getRowCount() + 1, columns);
}

void ObjectTableViewer::clearView()
{
    m_table->clearRows();
    if (m_grid) {
        VectorString* titles = m_table->getColumnTitles();
        // Only the header row remains. Titles survive clearing, so their columns stay; without
        // titles the grid drops to no columns.
        m_grid->setSize(1, titles ? titles->size() + 2 : 0);
    }
}

Object* ObjectTableViewer::getSelectedObject()
{
    int row = 0, column = 0;
    if (!m_grid || !m_grid->getCurrentCell(row, column))
        return nullptr;
    // Grid row 1 is table row 0.
    return m_table->getRowObject(row - 1);
}

bool ObjectTableViewer::afterAction(int flags)
{
    // A rebuild needs HANDLED together with REMOVED or CHILDREN_CHANGED. HANDLED alone answers
    // true and leaves the rows as they are; REMOVED alone does nothing and answers false.
    if ((flags & ActionContext::HANDLED) &&
        (flags & (ActionContext::REMOVED | ActionContext::CHILDREN_CHANGED))) {
        clearView();
        // Asks for the table object again and refills the rows from it, so the grid size follows
        // the new row count.
        showObject();
    }
    return (flags & ActionContext::HANDLED) != 0;
}

void ObjectTableViewer::setViewerObjectActions(ObjectActions* actions)
{
    ComponentEx::setViewerObjectActions(actions);
    // Icon indices from cellProperties refer to the image list of the same ObjectActions, so the
    // two change together. A null `actions` leaves the earlier list in the grid.
    if (m_grid && actions)
        m_grid->setImageList(actions->getImageList().get());
    // Runs after the base class has taken the new ObjectActions, as titles are looked up through
    // it.
    configureColumns();
}

ui::ICellProperties* ObjectTableViewer::cellProperties(int row, int column)
{
    // Icons belong to column 1 of the data rows; the header and the other columns get no special
    // properties.
    if (column != 1 || row < 1 || !m_cellProperties)
        return nullptr;
    Object* object = m_table->getRowObject(row - 1);
    if (!object)
        return nullptr;
    int icon = ObjectActions::kDefaultIconIndex;
    if (ObjectActions* actions = getObjectActions()) {
        ActionContext context = actions->makeContext(object);
        icon = actions->getIconIndex(context, 0);
    }
    // Overwrites the icon set for the previous cell, so the answer is good only until the next
    // call.
    m_cellProperties->setIconIndex(icon);
    return m_cellProperties.get();
}

void registerObjectTableViewerClass()
{
    registerObjectTableClasses();
    registerClass<ComponentEx>();
    registerClass<VectorObjectTable>();
    registerClass<ObjectTableViewer>();
}

} // namespace olv::app

// Instantiates the class record's members in this file.
template class olv::ClassRecord<olv::app::ObjectTableViewer>;
