// Editable table models for the grids of other subsystems: Table_Objects holds its rows as
// record objects, each a Record_Objects (a field per object) or a Record_Strings (a field per
// string). Fields are numbered from 1; a field outside 1 to the count reads as empty and is
// never written.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Collections.h"
#include "platform/ui/model/TableModel.h"

namespace olv::app {

class Record_Objects : public Extends<Record_Objects, CodeObject, ui::IBrowseRecord, ui::IEditRecord> {
public:
    static constexpr const char* s_className = "Record_Objects";
    Record_Objects() = default;
    // A record of `fieldCount` empty values.
    explicit Record_Objects(int fieldCount);

    int getFieldCount() override { return m_values.size(); }
    String getFieldText(int field) override;
    bool canEdit(int) override { return true; }
    // Stores a new ObjectString with the text.
    void setFieldText(int field, const String& text) override;
    void setFieldValue(int field, Object* value) override;

    ObjectGroup& values() { return m_values; }

private:
    ObjectGroup m_values;
};

class Record_Strings : public Extends<Record_Strings, CodeObject, ui::IBrowseRecord, ui::IEditRecord> {
public:
    static constexpr const char* s_className = "Record_Strings";

    int getFieldCount() override { return m_values ? m_values->size() : 0; }
    String getFieldText(int field) override;
    bool canEdit(int) override { return true; }
    void setFieldText(int field, const String& text) override;
    // Stores the value's text; none stores the empty string.
    void setFieldValue(int field, Object* value) override;
    void addString(const String& text);

private:
    bool inRange(int field) const { return field >= 1 && field <= (m_values ? m_values->size() : 0); }
    Ref<VectorString> m_values; // none until the first string
};

class Table_Objects : public Extends<Table_Objects, CodeObject, ui::IBrowseTable, ui::IEditTable> {
public:
    static constexpr const char* s_className = "Table_Objects";

    int getRowCount() override { return m_rows.size(); }
    ui::IBrowseRecord* getRecord(int row) override;
    // A Record_Objects with columnCount empty values.
    Ref<ui::IEditRecord> newRecord() override;
    int addRecord(ui::IEditRecord* record) override;
    // None, and nothing changes, outside the rows.
    Ref<ui::IEditRecord> removeRow(int row) override;
    bool canEdit(int, int) override { return true; }
    void setText(int row, int field, const String& text) override;
    void setValue(int row, int field, Object* value) override;

    void setColumnCount(int count) { m_columnCount = count; }
    int getColumnCount() const { return m_columnCount; }

private:
    ui::IEditRecord* editRecord(int row);
    ObjectGroup m_rows;
    int m_columnCount = 0;
};

void registerObjectTableClasses();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::Record_Objects>;
extern template class olv::ClassRecord<olv::app::Record_Strings>;
extern template class olv::ClassRecord<olv::app::Table_Objects>;
