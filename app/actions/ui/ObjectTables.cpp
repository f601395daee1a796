/*
 * Keeps an editable grid model in memory. The table finds a row by its index from 0, looks up the
 * browse or edit interface on that row's object, and the record then answers for its own fields.
 * Edits pass two checks, the row in editRecord and the field in the record, and one that fails
 * either changes nothing.
 */
#include "app/actions/ui/ObjectTables.h"

#include "platform/runtime/ObjectProps.h"

namespace olv::app {

Record_Objects::Record_Objects(int fieldCount)
{
    // Filling with nulls fixes the field count here, since setFieldValue replaces entries and does
    // not grow the group.
    for (int i = 0; i < fieldCount; ++i)
        m_values.add(nullptr);
}

String Record_Objects::getFieldText(int field)
{
    if (field < 1 || field > m_values.size())
        return {};
    // With three values, field 3 reads index 2, while field 4 has already returned empty.
    Object* value = m_values.get(field - 1);
    return value ? value->toString() : String();
}

void Record_Objects::setFieldText(int field, const String& text)
{
    // The temporary holds the new string until the call ends, and setFieldValue takes its own
    // reference before that.
    setFieldValue(field, make<ObjectString>(text).get());
}

void Record_Objects::setFieldValue(int field, Object* value)
{
    if (field >= 1 && field <= m_values.size())
        m_values.set(field - 1, Ref<Object>(value));
}

String Record_Strings::getFieldText(int field)
{
    return inRange(field) ? m_values->get(field - 1) : String();
}

void Record_Strings::setFieldText(int field, const String& text)
{
    if (inRange(field))
        m_values->set(field - 1, text);
}

void Record_Strings::setFieldValue(int field, Object* value)
{
    setFieldText(field, value ? value->toString() : String());
}

void Record_Strings::addString(const String& text)
{
    if (!m_values)
        m_values = make<VectorString>();
    m_values->add(text);
}

ui::IBrowseRecord* Table_Objects::getRecord(int row)
{
    return row >= 0 && row < m_rows.size() ? findInterface<ui::IBrowseRecord>(m_rows.get(row)) : nullptr;
}

ui::IEditRecord* Table_Objects::editRecord(int row)
{
    return row >= 0 && row < m_rows.size() ? findInterface<ui::IEditRecord>(m_rows.get(row)) : nullptr;
}

Ref<ui::IEditRecord> Table_Objects::newRecord()
{
    // The record takes the column count of this moment; a later setColumnCount does not resize it.
    return queryInterface<ui::IEditRecord>(make<Record_Objects>(m_columnCount));
}

int Table_Objects::addRecord(ui::IEditRecord* record)
{
    m_rows.add(Ref<Object>(objectOf(record)));
    return m_rows.size() - 1;
}

Ref<ui::IEditRecord> Table_Objects::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // The reference is taken before the removal, so the record outlives the table's hold on it.
    Ref<ui::IEditRecord> record(editRecord(row));
    m_rows.remove(row);
    return record;
}

void Table_Objects::setText(int row, int field, const String& text)
{
    if (ui::IEditRecord* record = editRecord(row))
        record->setFieldText(field, text);
}

void Table_Objects::setValue(int row, int field, Object* value)
{
    if (ui::IEditRecord* record = editRecord(row))
        record->setFieldValue(field, value);
}

void registerObjectTableClasses()
{
    registerClass<Record_Objects>();
    registerClass<Record_Strings>();
    registerClass<Table_Objects>();
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::Record_Objects>;
template class olv::ClassRecord<olv::app::Record_Strings>;
template class olv::ClassRecord<olv::app::Table_Objects>;
