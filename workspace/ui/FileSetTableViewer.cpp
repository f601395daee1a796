#include "workspace/ui/FileSetTableViewer.h"

#include "workspace/FileSet.h"

#include "app/actions/ui/DocViewerHelper.h"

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

} // namespace

FileSetTableViewer::FileSetTableViewer()
{
    if (ui::JGridControl* grid = getGrid()) {
        grid->setViewOption(ui::IGridView::OPTION_ROW_SELECT, 1);
        grid->setViewOption(ui::IGridView::OPTION_HEADER_STYLE, 2);
    }
    int column = 1;
    for (const ColumnLayout& c : kLayout) {
        if (c.format < 0)
            setColumnWidth(column, -c.width);
        else
            setColumn(column, -c.width, c.format);
        ++column;
    }
    configureColumns();
}

void FileSetTableViewer::configureColumns()
{
    setColumnsForClass(DataFile::staticClass());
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
