// VectorObjectTable: the read-only table model of the object table viewer. Its rows are the
// elements of a vector, list or collection (or one plain object); a row's values are those
// the per-class handlers give for a table row, and its header record carries the column
// titles. Row values are computed only for rows asked for, and each row gets a record of its
// own, so a grid may read cells in any order.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Collections.h"
#include "platform/ui/model/TableModel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>

namespace olv::app {

class ObjectActions;

// Digits grouped by threes with commas, the sign kept in front: -5000 reads "-5,000".
String groupDigits(std::int64_t value);

class VectorObjectTable : public Extends<VectorObjectTable, CodeObject, ui::IBrowseTable, ui::IBrowseRecord> {
public:
    static constexpr const char* s_className = "VectorObjectTable";
    // Rows whose values are kept once computed; older ones are computed again when asked.
    static constexpr std::size_t kKeptRows = 512;
    using Filter = std::function<bool(Object*)>;

    VectorObjectTable();
    ~VectorObjectTable() override;

    // IBrowseTable: the rows.
    int getRowCount() override { return m_rowObjects ? m_rowObjects->size() : 0; }
    ui::IBrowseRecord* getRecord(int row) override;
    // IBrowseRecord: the header, the titles between two empty fields; no fields without titles.
    int getFieldCount() override { return m_columnTitles ? m_columnTitles->size() + 2 : 0; }
    String getFieldText(int field) override;

    // The values of a row object's cells: the handlers' table-row values, else the object alone.
    virtual Ref<VectorObject> getRowValues(Object* object);
    virtual String getCellText(Object* value);

    // Takes the rows of the object; answers whether there is at least one.
    bool setRows(Object* object);
    void clearRows();
    Object* getRowObject(int row) const;

    void setObjectActions(ObjectActions* actions) { m_objectActions = actions; }
    ObjectActions* getObjectActions() const { return m_objectActions; }
    void setColumnTitles(Ref<VectorString> titles) { m_columnTitles = std::move(titles); }
    VectorString* getColumnTitles() const { return m_columnTitles.get(); }
    void setFilter(Filter filter) { m_filter = std::move(filter); }

private:
    class RowRecord;
    void forgetRows();

    ObjectActions* m_objectActions = nullptr; // not held: it outlives its viewers
    Ref<VectorString> m_columnTitles;
    Ref<VectorObject> m_rowObjects;
    std::unordered_map<int, Ref<RowRecord>> m_records;
    std::deque<int> m_recordOrder; // oldest first
    Filter m_filter;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::VectorObjectTable>;
