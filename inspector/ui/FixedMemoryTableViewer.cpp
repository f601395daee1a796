/*
 * Shows fixed memory pools as a table with one row per pool. The viewer sets titles and column
 * widths and then lets the base class show the rows, while its table model builds each row from
 * the pool's property list. Titles and properties are matched by position alone, so both must keep
 * the same order.
 */
#include "inspector/ui/FixedMemoryTableViewer.h"

#include "inspector/MemoryMapNodes.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

#include <algorithm>

namespace olv::inspector {

namespace {

constexpr int kNumberFormat = 5;

// A pool's row: its nine properties' values, numbers as numbers.
class FixedMemoryTable : public Extends<FixedMemoryTable, app::VectorObjectTable> {
public:
    static constexpr const char* s_className = "FixedMemoryTable";
    Ref<VectorObject> getRowValues(Object* object) override
    {
        auto* pool = dynamic_cast<ObjectFixedMemory*>(object);
        // Rows that are no pool keep the base table's values.
        if (!pool)
            return VectorObjectTable::getRowValues(object);
        auto values = make<VectorObject>();
        const Ref<VectorObject> properties = pool->getProperties();
        for (const Ref<Object>& property : *properties) {
            // Numbers and texts become cells in property order. A property of another kind adds no
            // cell, so the values after it would move one column left.
            if (auto* number = dynamic_cast<ObjectPropInt*>(property.get()))
                values->add(make<Integer>(number->getValue()));
            else if (auto* text = dynamic_cast<ObjectPropString*>(property.get()))
                values->add(make<ObjectString>(text->getValue()));
        }
        return values;
    }
};

} // namespace

FixedMemoryTableViewer::FixedMemoryTableViewer()
{
    setTable(make<FixedMemoryTable>());
}

const Ref<VectorString>& FixedMemoryTableViewer::columnTitles()
{
    // Built on the first call and then shared by all viewers of this class.
    static const Ref<VectorString> titles = [] {
        auto list = make<VectorString>();
        for (const char* title : {"Name", "Element Size", "Object Count", "Alloc Calls", "Free Calls",
                                  "Block Count", "Block Size", "Free Count", "Tracking"})
            list->add(title);
        return list;
    }();
    return titles;
}

void FixedMemoryTableViewer::showObject()
{
    setColumnTitles(columnTitles());
    setColumn(1, -20, 0);
    // Number columns as wide as their titles at least, so that no title is cut.
    for (int column = 2; column <= 9; ++column)
        setColumn(column, -std::max(column == 9 ? 6 : 8, columnTitles()->get(column - 1).length() + 1),
                  kNumberFormat);
    ObjectTableViewer::showObject();
}

} // namespace olv::inspector

template class olv::ClassRecord<olv::inspector::FixedMemoryTableViewer>;
