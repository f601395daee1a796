// "ObjectTableViewer": a vector, list or collection as a grid, one row per element and one
// column per value its per-class handler gives for a table row (the element's text where no
// handler gives values; empty titles where none gives titles), with the element's icon in
// the first value column. Subclasses fix their columns in configureColumns and choose the
// object whose rows are shown in getTableObject.
#pragma once

#include "app/actions/ui/ComponentEx.h"
#include "app/actions/ui/VectorObjectTable.h"

#include "platform/ui/GridControl.h"

namespace olv::app {

class ObjectTableViewer : public Extends<ObjectTableViewer, ComponentEx> {
public:
    static constexpr const char* s_className = "ObjectTableViewer";
    // Rows looked at for the number of columns when the table has no titles.
    static constexpr int kUntitledSampleRows = 64;
    // Their widths in average characters: the first value column, and the others.
    static constexpr double kUntitledNameWidth = 24, kUntitledValueWidth = 16;
    ObjectTableViewer();
    ~ObjectTableViewer() override;

    void showObject() override;
    void clearView() override;
    Object* getSelectedObject() override;
    Object* getSelectionParent() override { return getObject(); }
    bool afterAction(int flags) override;
    void setViewerObjectActions(ObjectActions* actions) override;

    // Called at the end of setViewerObjectActions; the columns of subclasses are set here.
    virtual void configureColumns() {}
    // The object whose rows are shown: here the viewer's object.
    virtual Ref<Object> getTableObject() { return Ref<Object>(getObject()); }

    void setTable(Ref<VectorObjectTable> table);
    VectorObjectTable* getTable() const { return m_table.get(); }
    void setColumnTitles(Ref<VectorString> titles);
    // The titles the nearest handler along the class's chain gives, asked without an object.
    void setColumnsForClass(const ClassHelper& cls);
    // The titles the handlers give for a row of that object, asked with the object; none
    // when they give none.
    void setColumnsForRow(Object* row);
    void setColumnWidth(int column, double width);
    // The width, and the column's cell format.
    void setColumn(int column, double width, int style);

    ui::JGridControl* getGrid() const { return m_grid; }

private:
    // Column 1 of each row shows the row object's icon.
    class CellProvider;
    ui::ICellProperties* cellProperties(int row, int column);

    Ref<CellProvider> m_cellProvider;
    Ref<VectorObjectTable> m_table;
    Ref<ui::ICellProperties> m_cellProperties;
    ui::JGridControl* m_grid = nullptr; // the inner control
};

// Registers ObjectTableViewer and the table models' classes with the runtime.
void registerObjectTableViewerClass();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ObjectTableViewer>;
