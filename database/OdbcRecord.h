// The row buffer of a record set: every column bound once into one data block, at offsets the
// columns' bind buffers give, with a length (or null indicator) per column; column 0 is the
// bookmark. OdbcBindRecord binds it to a statement.
#pragma once

#include "database/OdbcBase.h"

#include "platform/runtime/ObjectFields.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <sql.h>

namespace olv::database {

class OdbcDatabase;
class OdbcRecordset;

class OdbcRecord : public Extends<OdbcRecord, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcRecord";

    // Takes the columns and makes the data block and the lengths.
    void setFields(ObjectFields* fields);
    ObjectFields* getFields() const { return m_fields.get(); }
    // Bytes of the data block: the bookmark, then each column at an 8-byte boundary.
    int getRecordSize();
    void clearLengths();
    int getColumnCount() const { return m_fields ? m_fields->getFieldCount() : 0; }

    std::uint8_t* getBuffer(int column) { return m_data.get() + m_offsets[static_cast<std::size_t>(column)]; }
    int getBufferSize(int column) const;
    SQLLEN* getLength(int column) { return &m_lengths[static_cast<std::size_t>(column)]; }
    // True when the last fetch left the column's value longer than its buffer.
    bool isTruncated(int column) const;
    // The column's value as text: empty for null, cut to the last whole character the buffer
    // holds when it was longer (isTruncated then tells).
    String getValueText(int column);

    // The text of a value of a buffer kind, `length` bytes at `buffer` (text kinds take their
    // length, not up to a NUL).
    static String formatValue(int kind, const std::uint8_t* buffer, int length);

private:
    Ref<ObjectFields> m_fields;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::vector<SQLLEN> m_lengths;
    std::vector<int> m_offsets;
    // Per column (0: the bookmark), worked out once: every value read asks for them.
    std::vector<int> m_kinds;
    std::vector<int> m_sizes;
    int m_size = -1;
};

// The binder of one record set's row buffer, alive while the columns are bound.
class OdbcBindRecord : public Extends<OdbcBindRecord, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcBindRecord";
    OdbcBindRecord() = default;
    explicit OdbcBindRecord(OdbcRecordset& recordset);

    // Throws OdbcException unless the driver answers success (with information counts as not).
    void bindColumn(SQLHSTMT statement, int column, short cType, void* buffer, int size, SQLLEN* length);
    void bindAll(bool bindBookmark, bool unbind);

private:
    OdbcDatabase* m_database = nullptr;
    OdbcRecord* m_record = nullptr;
    SQLHSTMT m_statement = nullptr;
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcRecord>;
extern template class olv::ClassRecord<olv::database::OdbcBindRecord>;
