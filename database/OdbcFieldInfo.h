// Field descriptors that carry an SQL type: the columns of a result (OdbcColumnInfo) and of a
// table definition (OdbcFieldInfo, with its index, default and referenced key column); one
// row of a driver's own type information and the rows chosen per SQL type; the holder of a
// long byte value.
#pragma once

#include "database/OdbcBase.h"
#include "database/OdbcTypes.h"

#include <cstdint>
#include <vector>

namespace olv::database {

// Flags of table columns beside the runtime's (kFieldNotNull, kFieldUnique, kFieldPrimary).
inline constexpr int kFieldIndex = 0x40;
inline constexpr int kFieldAscending = 0x80;

class OdbcColumnInfo : public Extends<OdbcColumnInfo, ClassFieldInfo> {
public:
    static constexpr const char* s_className = "OdbcColumnInfo";
    OdbcColumnInfo() = default;
    explicit OdbcColumnInfo(String name) { m_name = std::move(name); }

    int getSqlType() const { return m_sqlType; }
    // The SQL type and the runtime type of its row; texts and times get the precision as their
    // length, decimal numbers the precision and scale.
    void setType(int sqlType, int precision, int scale);

private:
    std::int16_t m_sqlType = 0;
};

class OdbcFieldInfo : public Extends<OdbcFieldInfo, OdbcColumnInfo> {
public:
    static constexpr const char* s_className = "OdbcFieldInfo";
    using Extends::Extends;

    const String& getIndexName() const { return m_indexName; }
    void setIndexName(String name) { m_indexName = std::move(name); }
    const String& getDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(String value) { m_defaultValue = std::move(value); }
    // The column refers to a row of the class (table); the key column is kept when it is not
    // the column's own name.
    void setReference(const String& className, const String& keyColumn);
    // The referenced key column of an OdbcFieldInfo; empty for any other field.
    static String getReferencedColumn(const ClassFieldInfo* field);

private:
    String m_indexName;
    String m_defaultValue;
    String m_referencedColumn;
};

class OdbcRecordset;

class OdbcNativeTypeDef : public Extends<OdbcNativeTypeDef, ObjectRefCount> {
public:
    static constexpr const char* s_className = "OdbcNativeTypeDef";
    String m_typeName;
    std::int16_t m_sqlType = 0;
    std::int32_t m_columnSize = 0;
    bool m_notNullable = false;
    std::int16_t m_searchable = 0;
    std::int16_t m_autoUniqueValue = 0;
    String m_createParam1;
    String m_createParam2;
    String m_literalPrefix;
    String m_literalSuffix;
    String toString() const override { return m_typeName; }
};

// One chosen type of the driver per standard SQL type.
class OdbcNativeTypes : public Extends<OdbcNativeTypes, ObjectRefCount> {
public:
    static constexpr const char* s_className = "OdbcNativeTypes";
    OdbcNativeTypes() : m_slots(OdbcStandardTypes::kMaxSqlType - OdbcStandardTypes::kMinSqlType + 1) {}
    // The type of the SQL type, or none (also outside -11..12).
    OdbcNativeTypeDef* get(int sqlType) const;
    void set(int sqlType, Ref<OdbcNativeTypeDef> type);
    // Fills the slots from SQLGetTypeInfo's rows and closes the record set.
    void read(OdbcRecordset& recordset);
    // One row: kept unless its slot holds a type already and it is an auto-increment type;
    // rows outside -11..12 are ignored.
    void addRow(Ref<OdbcNativeTypeDef> type);
    // DATE falls back to TIMESTAMP, DECIMAL to NUMERIC.
    void fillGaps();
    // CREATE_PARAMS into the first and second create parameters ("NULL": none).
    static void readCreateParams(OdbcNativeTypeDef& type, const String& text);

private:
    std::vector<Ref<OdbcNativeTypeDef>> m_slots;
};

// A long byte value; nothing in this layer fills it.
class OdbcLongBinary : public Extends<OdbcLongBinary, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcLongBinary";
    std::vector<std::uint8_t> m_data;
    std::int32_t m_length = 0;
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcColumnInfo>;
extern template class olv::ClassRecord<olv::database::OdbcFieldInfo>;
extern template class olv::ClassRecord<olv::database::OdbcNativeTypeDef>;
extern template class olv::ClassRecord<olv::database::OdbcNativeTypes>;
extern template class olv::ClassRecord<olv::database::OdbcLongBinary>;
