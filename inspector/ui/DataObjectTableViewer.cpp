/*
 * Shows the instances of one class as a table whose columns follow the class's declared fields.
 * showObject picks the class and pool from the shown node, hands them to the table model and lays
 * out the columns before the base viewer shows the rows. getTableObject supplies those rows and
 * keeps them referenced, while the model turns an element into cell values on request. Selection
 * runs the other way, from grid cell to row element and, for object fields, on to the held object.
 */
#include "inspector/ui/DataObjectTableViewer.h"

#include "inspector/InstanceTable.h"
#include "inspector/MemoryMapNodes.h"
#include "inspector/ui/FixedMemoryTableViewer.h"

#include "app/actions/ui/DlgDataObject.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"
#include "platform/ui/GridControl.h"

namespace olv::inspector {

namespace {

constexpr int kNumberFormat = 5;

// The width of a field's column, in average characters, and whether it is a number column.
std::pair<int, bool> fieldColumn(const ClassFieldInfo& field)
{
    // A field without a type is treated as Other and gets the default narrow text column.
    const TypeBase* type = field.getType();
    switch (type ? type->getBasicKind() : BasicType::Other) {
    case BasicType::String:
        return {20, false};
    case BasicType::Dword:
    case BasicType::Integer:
        return {10, true};
    case BasicType::Byte:
    case BasicType::Short:
    case BasicType::Word:
    case BasicType::Long:
    case BasicType::Float:
    case BasicType::Double:
    case BasicType::Boolean:
        return {6, true};
    case BasicType::Reference:
    case BasicType::Pointer:
    case BasicType::Object:
    case BasicType::Interface:
        return {12, true};
    default:
        return {5, false};
    }
}

bool holdsObject(const ClassFieldInfo& field)
{
    switch (field.getType() ? field.getType()->getBasicKind() : BasicType::Other) {
    case BasicType::Object:
    case BasicType::Interface:
    case BasicType::List:
    case BasicType::Vector:
        return field.getAccess() != nullptr;
    default:
        return false;
    }
}

} // namespace

Ref<VectorObject> DataObjectTable::getRowValues(Object* element)
{
    return instanceRow(m_class, element, *m_memory, m_pool);
}

String DataObjectTable::getCellText(Object* value)
{
    return value ? value->toString() : String();
}

DataObjectTableViewer::DataObjectTableViewer(const MemorySource& memory)
    : m_table(make<DataObjectTable>()), m_memory(&memory)
{
    setTable(m_table);
}

void DataObjectTableViewer::showObject()
{
    Object* shown = getObject();
    const ClassHelper* cls = shown ? classOfNode(shown) : nullptr;
    PoolHandle pool = nullptr;
    // A block brings its own class and pool. For other nodes the pool stays null, meaning the
    // class's own, and an object that stands for no class is described by its own class.
    if (auto* block = dynamic_cast<ObjectMemoryBlock*>(shown)) {
        cls = block->getOwner();
        pool = block->getPool();
    } else if (!cls && shown) {
        cls = shown->getClass();
    }
    // The model needs the class and pool before the base viewer runs, because getRowValues builds
    // every row from them.
    m_table->setClass(cls, pool, *m_memory);
    m_rows = nullptr;
    if (!cls) {
        ObjectTableViewer::showObject();
        return;
    }
    setColumnTitles(instanceTitles(*cls, *m_memory));
    setColumn(1, -20, 0);
    // Column 1 is the instance's text, so fields start at 2. With three fields they take columns 2
    // to 4, and the allocation columns, if recorded, take 5 to 7.
    int column = 2;
    for (const ClassFieldInfo* field : instanceFields(*cls)) {
        const auto [width, number] = fieldColumn(*field);
        setColumn(column++, -width, number ? kNumberFormat : 0);
    }
    if (recordsSites(*cls, *m_memory)) {
        // Wide enough for a source file's name and a whole 64-bit address.
        setColumn(column++, -20, 0);
        setColumn(column++, -6, 0);
        setColumn(column++, -16, 0);
    }
    ObjectTableViewer::showObject();
}

Ref<VectorObject> DataObjectTableViewer::getRowSource()
{
    Object* shown = getObject();
    if (auto* block = dynamic_cast<ObjectMemoryBlock*>(shown))
        return block->getElements();
    if (const ClassHelper* cls = shown ? classOfNode(shown) : nullptr)
        return allElementsOf(*cls, *m_memory);
    // Any other object yields an empty table, although showObject still sets up columns from its
    // class.
    return make<VectorObject>();
}

Ref<Object> DataObjectTableViewer::getTableObject()
{
    // The rows are read once per showing: the elements are held while the table shows them.
    m_rows = getRowSource();
    return m_rows;
}

Object* DataObjectTableViewer::getSelectedObject()
{
    int row = 0, column = 0;
    ui::JGridControl* grid = getGrid();
    if (!grid || !grid->getCurrentCell(row, column))
        return nullptr;
    // Grid rows are counted from 1 here and the model's rows from 0.
    Object* element = m_table->getRowObject(row - 1);
    if (!element || column < 2 || !m_table->getShownClass())
        return element;
    // A field that holds an object (not a number, a text or an address) selects that object.
    const std::vector<ClassFieldInfo*> fields = instanceFields(*m_table->getShownClass());
    // Field indexes trail the column by two, cell values by one, as the instance's text comes
    // first: column 4 is fields[2] but value 3. Columns past the last field select the element
    // itself.
    if (column - 2 >= static_cast<int>(fields.size()) || !holdsObject(*fields[column - 2]))
        return element;
    // The result is a raw pointer, so the freshly built cells are kept in a member to hold the
    // object until the next such selection.
    m_selectedCells = m_table->getRowValues(element);
    Object* value = column - 1 < m_selectedCells->size() ? m_selectedCells->get(column - 1) : nullptr;
    return value && !dynamic_cast<ObjectReference*>(value) ? value : element;
}

bool DataObjectTableViewer::doOwnCommand(int command)
{
    if (command == app::kCmdProperties) {
        if (Object* selected = getSelectedObject()) {
            // Keeps the selected object alive while the modal dialog runs, even if the viewer
            // drops its rows or cells meanwhile.
            const Ref<Object> hold(selected);
            auto dialog = make<app::DlgDataObject>(selected);
            dialog->doModal();
            return true;
        }
    }
    return ObjectTableViewer::doOwnCommand(command);
}

void registerInspectorTableClasses()
{
    registerClass<FixedMemoryTableViewer>();
    registerClass<DataObjectTable>();
    registerClass<DataObjectTableViewer>();
}

} // namespace olv::inspector

template class olv::ClassRecord<olv::inspector::DataObjectTable>;
template class olv::ClassRecord<olv::inspector::DataObjectTableViewer>;
