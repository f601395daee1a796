// Archive nodes of whole tables: an ArchivedTable holds the rows of one class together with
// the class's field list, an ArchivedTables a list of such tables. Each row keeps one value
// object per field. Loading reads the stored row count, refusing a count the bytes left
// cannot hold before anything is allocated, so each table of a list keeps its own rows.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::database {

// One row: a value per field of its table, in the field list's order.
class ArchivedRow : public Extends<ArchivedRow, ObjectCollection> {
public:
    static constexpr const char* s_className = "ArchivedRow";
    ArchivedRow() = default;
    ArchivedRow(Ref<ObjectFields> fields, Ref<VectorObject> values)
        : m_fields(std::move(fields)), m_values(std::move(values))
    {}
    VectorObject* getValues() const { return m_values.get(); }
    // One "field = value" property per field.
    bool hasProperties() override { return m_values != nullptr; }
    Ref<VectorObject> getProperties() override;
    String toString() const override;
    // The values only; the table gives the field list back on loading.
    void serialize(Archive& ar) override;
    void setFields(Ref<ObjectFields> fields) { m_fields = std::move(fields); }

private:
    Ref<ObjectFields> m_fields;
    Ref<VectorObject> m_values;
};

class ArchivedTable : public Extends<ArchivedTable, ObjectCollection> {
public:
    static constexpr const char* s_className = "ArchivedTable";
    ObjectFields* getFields() const { return m_fields.get(); }
    void setFields(Ref<ObjectFields> fields) { m_fields = std::move(fields); }
    int getRowCount() const { return m_rows ? m_rows->size() : 0; }
    ArchivedRow* getRow(int index) const { return m_rows->getAs<ArchivedRow>(index); }
    // Appends a row; throws IllegalArgumentException unless it has a value per field.
    void addRow(Ref<VectorObject> values);

    bool hasChildren() override { return m_fields != nullptr; }
    // The field list, then the rows.
    Ref<VectorObject> getChildren() override;
    String toString() const override;
    void serialize(Archive& ar) override;

private:
    Ref<ObjectFields> m_fields;
    Ref<VectorObject> m_rows;
};

class ArchivedTables : public Extends<ArchivedTables, ObjectCollection> {
public:
    static constexpr const char* s_className = "ArchivedTables";
    void add(Ref<ArchivedTable> table);
    int size() const { return m_list ? m_list->size() : 0; }
    ArchivedTable* get(int index) const { return m_list->getAs<ArchivedTable>(index); }
    bool hasChildren() override { return m_list != nullptr; }
    Ref<VectorObject> getChildren() override { return m_list; }
    void serialize(Archive& ar) override;

private:
    Ref<VectorObject> m_list;
};

// Registers the three classes with the runtime (the archive creates them by name).
void registerArchivedTableClasses();

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::ArchivedRow>;
extern template class olv::ClassRecord<olv::database::ArchivedTable>;
extern template class olv::ClassRecord<olv::database::ArchivedTables>;
