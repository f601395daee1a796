/*
 * Stores tables of database rows in an archive and loads them back, and presents them as children
 * and properties for display. A table writes its field list first and then its rows, which carry
 * values only; on loading it checks each row against that list and hands the list to the row.
 * Reading and writing must therefore keep the same order step by step. Loads build into local
 * objects and replace the members at the end, so a load that throws midway leaves the object's own
 * members as they were.
 */
#include "database/ArchivedTable.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::database {

namespace {

// The smallest stored object: its one-byte tag (none) or a tag and a four-byte handle.
constexpr std::size_t kMinObjectBytes = 1;

// A stored field: its name, type name, class name (for references), flags and length, each
// at least four bytes.
constexpr std::size_t kMinFieldBytes = 20;

// The field list as names, types and flags: the runtime's own form of it keeps no fields.
void writeFields(Archive& ar, const ObjectFields* fields)
{
    // A table without fields is written as an empty name and a count of zero, which readFields
    // turns into an empty list rather than null.
    String name = fields ? fields->getName() : String();
    ar.io(name);
    const int count = fields ? fields->getFieldCount() : 0;
    ar.writeCount(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const ClassFieldInfo& field = *fields->getField(i);
        String fieldName = field.getName();
        String typeName = field.getType() ? field.getType()->getName() : String();
        auto* object = dynamic_cast<const TypeObject*>(field.getType());
        // Stays empty for a type that is no TypeObject, and for a missing type; readFields takes
        // the emptiness as its sign to look up a basic type.
        String className = object ? object->getClassName() : String();
        std::int32_t flags = field.getFlags(), length = field.getLength();
        ar.io(fieldName);
        ar.io(typeName);
        ar.io(className);
        ar.io(flags);
        ar.io(length);
    }
}

// Mirrors writeFields value by value; a change to one needs the same change in the other.
Ref<ObjectFields> readFields(Archive& ar)
{
    String name;
    ar.io(name);
    auto fields = make<ObjectFields>(name);
    // The minimum size per field lets the count be checked against the bytes left: 40 remaining
    // bytes can hold at most two fields.
    const std::size_t count = ar.readCount(kMinFieldBytes);
    for (std::size_t i = 0; i < count; ++i) {
        String fieldName, typeName, className;
        std::int32_t flags = 0, length = 0;
        ar.io(fieldName);
        ar.io(typeName);
        ar.io(className);
        ar.io(flags);
        ar.io(length);
        // A class name makes a reference type and the stored type name goes unused; without one,
        // the type name selects the basic type.
        Ref<TypeBase> type = className.isEmpty()
                                 ? TypeBase::getBasicType(typeName.view())
                                 : Ref<TypeBase>(make<TypeObject>(BasicType::Object, className));
        ClassFieldInfo& field = fields->addField(fieldName, std::move(type));
        field.setFlags(flags);
        field.setLength(length);
    }
    return fields;
}

} // namespace

Ref<VectorObject> ArchivedRow::getProperties()
{
    auto properties = make<VectorObject>();
    for (int i = 0; m_values && i < m_values->size(); ++i) {
        // A value with no matching field is named by its position counted from one, so the third
        // value becomes "3".
        const String name =
            m_fields && i < m_fields->getFieldCount() ? m_fields->getFieldName(i) : String::valueOf(i + 1);
        Object* value = m_values->get(i);
        properties->add(make<ObjectPropString>(name, value ? value->toString() : String()));
    }
    return properties;
}

String ArchivedRow::toString() const
{
    String text;
    for (int i = 0; m_values && i < m_values->size(); ++i) {
        Object* value = m_values->get(i);
        // A null value adds empty text but keeps its separator, so a null between a and c reads
        // "a, , c".
        text += (i > 0 ? ", " : "") + (value ? value->toString() : String());
    }
    return text;
}

void ArchivedRow::serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar.writeCount(m_values ? static_cast<std::size_t>(m_values->size()) : 0);
        for (int i = 0; m_values && i < m_values->size(); ++i)
            ar.writeObject(m_values->get(i));
        return;
    }
    // Even a null value takes a byte for its tag, so a count above the number of bytes left cannot
    // be right.
    const std::size_t count = ar.readCount(kMinObjectBytes);
    auto values = make<VectorObject>();
    for (std::size_t i = 0; i < count; ++i)
        values->add(ar.readObject());
    m_values = values;
}

void ArchivedTable::addRow(Ref<VectorObject> values)
{
    // Without a field list the expected number is zero, so only an empty, non-null row is
    // accepted.
    const int expected = m_fields ? m_fields->getFieldCount() : 0;
    if (!values || values->size() != expected)
        throw IllegalArgumentException(String::format(
            "a row of %s needs %d values", m_fields ? m_fields->getName().c_str() : "no table", expected));
    if (!m_rows)
        m_rows = make<VectorObject>();
    // The row shares the table's current field list. Calling setFields on the table later does not
    // change the rows already added.
    m_rows->add(make<ArchivedRow>(m_fields, std::move(values)));
}

Ref<VectorObject> ArchivedTable::getChildren()
{
    auto children = make<VectorObject>();
    if (!m_fields)
        return children;
    // The list is built anew on each call, so changing it does not touch the table.
    children->add(m_fields);
    for (int i = 0; i < getRowCount(); ++i)
        children->add(Ref<Object>(m_rows->get(i)));
    return children;
}

String ArchivedTable::toString() const
{
    return m_fields ? m_fields->getName() : String("ArchivedTable");
}

void ArchivedTable::serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        writeFields(ar, m_fields.get());
        ar.writeCount(static_cast<std::size_t>(getRowCount()));
        for (int i = 0; i < getRowCount(); ++i)
            ar.writeObject(m_rows->get(i));
        return;
    }
    // Has to come before the rows, since the field count is what they are checked against.
    Ref<ObjectFields> fields = readFields(ar);
    const std::size_t count = ar.readCount(kMinObjectBytes);
    auto rows = make<VectorObject>();
    for (std::size_t i = 0; i < count; ++i) {
        Ref<ArchivedRow> row = ref_cast<ArchivedRow>(ar.readObject("ArchivedRow"));
        const int expected = fields->getFieldCount();
        // Refuses a null row, one without values, and one of the wrong width: with three fields, a
        // row of two values fails. The index in the message counts from zero.
        if (!row || !row->getValues() || row->getValues()->size() != expected)
            ar.fail(String::format("row %zu of the table does not hold %d values", i, expected));
        // Rows are stored without field names, so they would show bare positions as property names
        // if this were left out.
        row->setFields(fields);
        rows->add(row);
    }
    m_fields = std::move(fields);
    m_rows = std::move(rows);
}

void ArchivedTables::add(Ref<ArchivedTable> table)
{
    if (!m_list)
        m_list = make<VectorObject>();
    m_list->add(std::move(table));
}

void ArchivedTables::serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // An absent list counts as size zero, so it is written as an empty one and the loop never
        // touches the null pointer.
        ar.writeCount(static_cast<std::size_t>(size()));
        for (int i = 0; i < size(); ++i)
            ar.writeObject(m_list->get(i));
        return;
    }
    const std::size_t count = ar.readCount(kMinObjectBytes);
    auto list = make<VectorObject>();
    for (std::size_t i = 0; i < count; ++i)
        list->add(ar.readObject());
    m_list = std::move(list);
}

void registerArchivedTableClasses()
{
    registerClass<ArchivedRow>();
    registerClass<ArchivedTable>();
    registerClass<ArchivedTables>();
}

} // namespace olv::database

// These match the extern template declarations in the header, which keep other sources from
// instantiating the records themselves. They stand outside olv::database because an instantiation
// must be in a namespace enclosing its template.
template class olv::ClassRecord<olv::database::ArchivedRow>;
template class olv::ClassRecord<olv::database::ArchivedTable>;
template class olv::ClassRecord<olv::database::ArchivedTables>;
