/*
 * Gives column descriptors their runtime types and keeps the driver's chosen types in a table
 * indexed by SQL type. A column first gets its type from the SQL type, and a reference may then
 * replace it with an object type while the SQL type stays.
 */
#include "database/OdbcFieldInfo.h"

namespace olv::database {

void OdbcColumnInfo::setType(int sqlType, int precision, int scale)
{
    m_sqlType = static_cast<std::int16_t>(sqlType);
    Ref<TypeBase> type = OdbcStandardTypes::getRuntimeType(sqlType);
    m_type = type;
    // An SQL type without a runtime type leaves m_type null, though m_sqlType is already stored.
    if (!type)
        return;
    const String& name = type->getName();
    switch (type->getBasicKind()) {
    case BasicType::String:
    case BasicType::Time:
    case BasicType::Timestamp:
        m_type = make<OdbcSizedType>(*type, precision, 0);
        return;
    default:
        // These two are told apart by name; other types reaching this point keep the type without
        // a size.
        if (name == "numeric" || name == "decimal")
            m_type = make<OdbcSizedType>(*type, precision, scale);
        return;
    }
}

void OdbcFieldInfo::setReference(const String& className, const String& keyColumn)
{
    m_type = make<TypeObject>(BasicType::Object, className);
    // An empty referenced column therefore means that the key has this column's own name.
    if (keyColumn != m_name)
        m_referencedColumn = keyColumn;
}

String OdbcFieldInfo::getReferencedColumn(const ClassFieldInfo* field)
{
    auto* info = dynamic_cast<const OdbcFieldInfo*>(field);
    return info ? info->m_referencedColumn : String();
}

OdbcNativeTypeDef* OdbcNativeTypes::get(int sqlType) const
{
    if (sqlType < OdbcStandardTypes::kMinSqlType || sqlType > OdbcStandardTypes::kMaxSqlType)
        return nullptr;
    // With the range -11 to 12, type -11 is slot 0 and type 12 is slot 23. The slot keeps
    // ownership of what is returned.
    return m_slots[static_cast<std::size_t>(sqlType - OdbcStandardTypes::kMinSqlType)].get();
}

void OdbcNativeTypes::set(int sqlType, Ref<OdbcNativeTypeDef> type)
{
    if (sqlType < OdbcStandardTypes::kMinSqlType || sqlType > OdbcStandardTypes::kMaxSqlType)
        return;
    m_slots[static_cast<std::size_t>(sqlType - OdbcStandardTypes::kMinSqlType)] = std::move(type);
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcColumnInfo>;
template class olv::ClassRecord<olv::database::OdbcFieldInfo>;
template class olv::ClassRecord<olv::database::OdbcNativeTypeDef>;
template class olv::ClassRecord<olv::database::OdbcNativeTypes>;
template class olv::ClassRecord<olv::database::OdbcLongBinary>;
