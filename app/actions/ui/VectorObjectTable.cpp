/*
 * Turns an object into rows of text cells, computed lazily. setRows settles the row objects and
 * drops cached records; getRecord then asks getRowValues for a row's values on its first request
 * and caches them in a RowRecord, whose getFieldText passes one value at a time to getCellText.
 * Row numbers count from 0, but text fields count from 1, in the header as in the rows. The cache
 * is keyed by row number alone, so it must be emptied whenever the rows are replaced.
 */
#include "app/actions/ui/VectorObjectTable.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Date.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

#include <string>

namespace olv::app {

String groupDigits(std::int64_t value)
{
    // Through the unsigned magnitude, so that the most negative value has one too.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        grouped += '-';
    // A comma goes where the digits still to come are a multiple of three: for 1234567 that is
    // before i = 1 (six left) and i = 4 (three left), giving 1,234,567. The i > 0 test keeps
    // 123456 from starting with a comma.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return String(grouped);
}

// One row's record: the row object's values, computed when the row is first asked for.
class VectorObjectTable::RowRecord : public Extends<RowRecord, CodeObject, ui::IBrowseRecord> {
public:
    static constexpr const char* s_className = "VectorObjectTable.RowRecord";
    RowRecord(VectorObjectTable& table, Ref<VectorObject> values)
        : m_table(table), m_values(std::move(values))
    {}
    int getFieldCount() override { return m_values ? m_values->size() : 0; }
    String getFieldText(int field) override
    {
        if (field < 1 || field > getFieldCount())
            return {};
        return m_table.getCellText(m_values->get(field - 1));
    }

private:
    VectorObjectTable& m_table; // records live in their table's cache, and never outlive it
    Ref<VectorObject> m_values;
};

VectorObjectTable::VectorObjectTable() = default;
VectorObjectTable::~VectorObjectTable() = default;

String VectorObjectTable::getFieldText(int field)
{
    // With three titles getFieldCount gives 5: fields 1 to 3 hold the titles, 0 and 4 are empty.
    if (!m_columnTitles || field < 1 || field > m_columnTitles->size())
        return {};
    return m_columnTitles->get(field - 1);
}

ui::IBrowseRecord* VectorObjectTable::getRecord(int row)
{
    if (row < 0 || row >= getRowCount())
        return nullptr;
    if (auto it = m_records.find(row); it != m_records.end())
        return it->second.get();
    auto record = make<RowRecord>(*this, getRowValues(m_rowObjects->get(row)));
    // The oldest computed row goes first; reading a cached row does not renew its place. Rows
    // enter the queue only when computed, so it names each cached row once. The returned pointer
    // is borrowed from the cache and may end once 512 further rows have been computed or the rows
    // are cleared.
    if (m_recordOrder.size() >= kKeptRows) {
        m_records.erase(m_recordOrder.front());
        m_recordOrder.pop_front();
    }
    m_recordOrder.push_back(row);
    return (m_records[row] = record).get();
}

Ref<VectorObject> VectorObjectTable::getRowValues(Object* object)
{
    Ref<VectorObject> values;
    if (m_objectActions && object) {
        ActionContext context = m_objectActions->makeContext(object);
        values = m_objectActions->getColumnValues(context);
    }
    // A handler with no values to give (an object that declares no fields) leaves the row
    // its object's text, as no handler does.
    if (!values || values->isEmpty()) {
        values = make<VectorObject>();
        values->add(Ref<Object>(object));
    }
    return values;
}

String VectorObjectTable::getCellText(Object* value)
{
    if (!value)
        return {};
    if (auto* text = dynamic_cast<ObjectString*>(value))
        return text->getString();
    if (auto* number = dynamic_cast<Integer*>(value))
        return groupDigits(number->intValue());
    if (auto* number = dynamic_cast<Long*>(value))
        return groupDigits(number->longValue());
    // A Date's own text is the runtime's date format.
    return value->toString();
}

bool VectorObjectTable::setRows(Object* object)
{
    // Comes before the null test, so that setRows(nullptr) leaves an empty table instead of the
    // old rows.
    clearRows();
    if (!object)
        return false;
    auto accepted = [&](const VectorObject& from) {
        auto rows = make<VectorObject>();
        for (const Ref<Object>& element : from)
            if (!m_filter || m_filter(element.get()))
                rows->add(element);
        return rows;
    };
    // Lists and ordered vectors also pass as VectorObject, so they are tested before it; their
    // elements are always copied. A plain vector without a filter is shared, not copied.
    if (auto* list = dynamic_cast<LinkedListObject*>(object))
        m_rowObjects = accepted(*list);
    else if (auto* ordered = dynamic_cast<OrderedVector*>(object))
        m_rowObjects = accepted(*ordered);
    else if (auto* vector = dynamic_cast<VectorObject*>(object))
        m_rowObjects = m_filter ? accepted(*vector) : Ref<VectorObject>(vector);
    else if (auto* collection = dynamic_cast<ObjectCollection*>(object)) {
        Ref<VectorObject> children = collection->getChildren();
        m_rowObjects = children && m_filter ? accepted(*children) : children;
    } else {
        // A single object becomes the one row without being put to the filter.
        m_rowObjects = make<VectorObject>();
        m_rowObjects->add(Ref<Object>(object));
    }
    return getRowCount() > 0;
}

void VectorObjectTable::clearRows()
{
    m_rowObjects = nullptr;
    forgetRows();
}

void VectorObjectTable::forgetRows()
{
    m_records.clear();
    m_recordOrder.clear();
}

Object* VectorObjectTable::getRowObject(int row) const
{
    return m_rowObjects && row >= 0 && row < m_rowObjects->size() ? m_rowObjects->get(row) : nullptr;
}

} // namespace olv::app

// The header declares this instantiation extern, so its definition has to be here for users of the
// class to link.
template class olv::ClassRecord<olv::app::VectorObjectTable>;
