#include "workspace/ui/FileSetTableViewer.h"

#include "workspace/FileSet.h"

#include "app/actions/ui/DocViewerHelper.h"

#include <iterator>

namespace olv::workspace {

namespace {

// Columns 1 to 7: "Name", "Diff", "Size", "Type", "Modified", "Created" and the empty field
// after them. Widths are in average characters (0 keeps the grid's default; the last column
// takes the rest of the row); the formats are kept with each column's cells.
struct ColumnLayout {
    double width;
    int format; // -1: not set
};
constexpr ColumnLayout kLayout[] = {{20, -1}, {0, 5}, {8, 6}, {0, 5}, {14, 5}, {14, 5}, {0, -1}};
// The columns of other records, in average characters, as many as the file table has.
constexpr double kRecordColumnWidth = 20;

// The first element of a vector of records that are not files, or none.
Object* firstRecord(Object* shown)
{
    auto* vector = dynamic_cast<ObjectVector*>(shown);
    if (!vector || vector->isEmpty() || dynamic_cast<DataFile*>(vector->get(0)))
        return nullptr;
    return vector->get(0);
}

} // namespace

FileSetTableViewer::FileSetTableViewer()
{
    if (ui::JGridControl* grid = getGrid()) {
        grid->setViewOption(ui::IGridView::OPTION_ROW_SELECT, 1);
        grid->setViewOption(ui::IGridView::OPTION_HEADER_STYLE, 2);
    }
    useFileColumns();
}

void FileSetTableViewer::useFileColumns()
{
    int column = 1;
    for (const ColumnLayout& c : kLayout) {
        if (c.format < 0)
            setColumnWidth(column, -c.width);
        else
            setColumn(column, -c.width, c.format);
        ++column;
    }
    m_recordColumns = false;
    configureColumns();
}

void FileSetTableViewer::configureColumns()
{
    if (!m_recordColumns)
        setColumnsForClass(DataFile::staticClass());
}

void FileSetTableViewer::showObject()
{
    // Records under a file (a resource's fields, say) have titles of their own, not the files'.
    if (Object* record = firstRecord(getObject())) {
        m_recordColumns = true;
        setColumnsForRow(record);
        for (int column = 1; column <= static_cast<int>(std::size(kLayout)); ++column)
            setColumn(column, -kRecordColumnWidth, 0);
    } else if (m_recordColumns) {
        useFileColumns();
    }
    ObjectTableViewer::showObject();
}

Ref<Object> FileSetTableViewer::getTableObject()
{
    Object* shown = getObject();
    if (auto* set = dynamic_cast<FileSet*>(shown))
        return Ref<Object>(set->getFiles());
    if (auto* vector = dynamic_cast<ObjectVector*>(shown))
        return Ref<Object>(vector);
    return nullptr;
}

void registerFileSetTableViewer(ui::IDocViewerRegistryConfig* config)
{
    olv::registerClass<FileSetTableViewer>();
    if (!config)
        return;
    static const Ref<app::ClassDocViewer> factory =
        make<app::ClassDocViewer>(FileSetTableViewer::s_className);
    config->registerClass(&FileSet::staticClass(), factory.get());
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::FileSetTableViewer>;
