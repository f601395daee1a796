// The instance table: "DataObjectTableViewer" shows the elements in use of a class's own pool
// (or of one of its blocks), one row each, through its model "DataObjectTable": the instance's
// text, one column per declared field, and where the pool records them the file name and line
// of the allocation and the element's address.
#pragma once

#include "inspector/MemorySource.h"

#include "app/actions/ui/ObjectTableViewer.h"

namespace olv::inspector {

class DataObjectTable : public Extends<DataObjectTable, app::VectorObjectTable> {
public:
    static constexpr const char* s_className = "DataObjectTable";
    // The class of the rows and the pool their elements come from (none: the class's own).
    void setClass(const ClassHelper* cls, PoolHandle pool, const MemorySource& memory)
    {
        m_class = cls;
        m_pool = pool;
        m_memory = &memory;
    }
    const ClassHelper* getShownClass() const { return m_class; }
    Ref<VectorObject> getRowValues(Object* element) override;
    // The cell object's own text.
    String getCellText(Object* value) override;

private:
    const ClassHelper* m_class = nullptr;
    PoolHandle m_pool = nullptr;
    const MemorySource* m_memory = &runtimeMemory();
};

class DataObjectTableViewer : public Extends<DataObjectTableViewer, app::ObjectTableViewer> {
public:
    static constexpr const char* s_className = "DataObjectTableViewer";
    explicit DataObjectTableViewer(const MemorySource& memory = runtimeMemory());
    // The class of the shown node (a class node's or a block's class, else the object's own),
    // its fields as titles and column widths, then the rows.
    void showObject() override;
    // The selected row's element, or the object a selected field cell holds.
    Object* getSelectedObject() override;
    // "Properties" (1100) opens the selection's field dialog.
    bool doOwnCommand(int command) override;
    Ref<Object> getTableObject() override;
    // The rows: a block's elements, or every element of a class's own pool.
    Ref<VectorObject> getRowSource();

private:
    Ref<DataObjectTable> m_table;
    const MemorySource* m_memory;
    Ref<VectorObject> m_rows;
    // The cells of the selected row, which hold the object a field cell selects.
    Ref<VectorObject> m_selectedCells;
};

// Registers the inspector's table viewers and their models with the runtime.
void registerInspectorTableClasses();

} // namespace olv::inspector

extern template class olv::ClassRecord<olv::inspector::DataObjectTable>;
extern template class olv::ClassRecord<olv::inspector::DataObjectTableViewer>;
