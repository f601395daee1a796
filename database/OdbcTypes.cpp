/*
 * Translates between ODBC type codes, runtime type names and the buffers for their values.
 * Everything goes through one fixed table: a type code or a lower-cased runtime name leads to a
 * row, and the row's buffer kind leads to a C type and a size. Text and decimal kinds have no
 * fixed size, so their buffers are computed from the length that OdbcSizedType carries. The tables
 * are built on first use and not changed afterwards, so pointers to rows stay valid.
 */
#include "database/OdbcTypes.h"

#include "database/OdbcFieldInfo.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

namespace olv::database {

namespace {

constexpr int kNumericTextMinimum = 19;

// Rows stand in order of type code without a gap, because find uses the code minus the lowest one
// as index: code 4 is at 4 + 11 = 15. A row put in the wrong place would make codes lead to the
// wrong types.
const std::array<OdbcStandardType, 24>& standardRows()
{
    static const std::array<OdbcStandardType, 24> rows = {{
        {-11, "GUID", 34, "Guid", 0},
        {-10, "LONG WVARCHAR", 31, "UnicodeString", 0},
        {-9, "WVARCHAR", 31, "UnicodeString", 1},
        {-8, "WCHAR", 31, "UnicodeString", 1},
        {-7, "BIT", 29, "boolean", 0},
        {-6, "TINYINT", 4, "char", 0},
        {-5, "BIGINT", 7, "long", 0},
        {-4, "LONG VARBINARY", 33, "RefInputStream", 0},
        {-3, "VARBINARY", 33, "RefInputStream", 1},
        {-2, "BINARY", 33, "RefInputStream", 1},
        {-1, "LONG VARCHAR", 32, "String", 0},
        {0, "", 0, "", 0},
        {1, "CHAR", 16, "String", 1},
        {2, "NUMERIC", 14, "numeric", 2},
        {3, "DECIMAL", 14, "decimal", 2},
        {4, "INTEGER", 6, "int", 0},
        {5, "SMALLINT", 5, "short", 0},
        // FLOAT is double precision (PostgreSQL's driver reports its double precision so): a
        // 4-byte buffer would cut its digits.
        {6, "FLOAT", 13, "float", 0},
        {7, "REAL", 12, "float", 0},
        {8, "DOUBLE PRECISION", 13, "double", 0},
        {9, "DATE", 17, "Date", 0},
        {10, "TIME", 18, "Time", 1},
        {11, "TIMESTAMP", 19, "Timestamp", 1},
        {12, "VARCHAR", 16, "String", 1},
    }};
    return rows;
}

// Indexed by the buffer kind of a row; each entry holds a C type and a size in bytes. Kinds 14, 16
// and 31 have size 0 because getBufferSize works theirs out from the declared length.
const std::array<OdbcBufferKind, OdbcStandardTypes::kBufferKinds>& bufferKinds()
{
    static const auto kinds = [] {
        std::array<OdbcBufferKind, OdbcStandardTypes::kBufferKinds> k{};
        k[1] = {-6, 1};
        k[4] = {-26, 1};
        k[5] = {-15, 2};
        k[6] = {-16, 4};
        k[7] = {-25, 8};
        k[10] = {-7, 1};
        k[12] = {7, 4};
        k[13] = {8, 8};
        k[14] = {1, 0};
        k[16] = {1, 0};
        k[17] = {9, 6};
        k[18] = {10, 6};
        k[19] = {11, 16};
        k[29] = {-7, 1};
        k[30] = {0, 28};
        // UTF-16 text is asked for as such (SQLWCHAR is two bytes here), not as raw bytes:
        // a driver's raw bytes of a text are its own encoding.
        k[31] = {-8, 0};
        k[32] = {-2, 4};
        k[33] = {-2, 4};
        k[34] = {-11, 16};
        return k;
    }();
    return kinds;
}

// The runtime types the rows name that the runtime has no basic type for.
void registerColumnTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::pair<const char*, BasicType> extra[] = {{"Guid", BasicType::Other},
                                                           {"UnicodeString", BasicType::String},
                                                           {"RefInputStream", BasicType::Binary},
                                                           {"numeric", BasicType::Other},
                                                           {"decimal", BasicType::Other}};
        // A name the runtime already knows keeps its type.
        for (const auto& [name, basic] : extra)
            if (!TypeBase::getBasicType(name))
                TypeBase::registerBasicType(make<TypeBase>(name, basic, -1));
    });
}

String lowerCase(std::string_view name)
{
    return String(name).toLowerCase();
}

const std::unordered_map<std::string, const OdbcStandardType*>& nameIndex()
{
    static const auto index = [] {
        std::unordered_map<std::string, const OdbcStandardType*> map;
        // The keys are lower case because find lowers the name before it looks. A runtime float
        // goes to REAL, whose buffer has four bytes, and not to FLOAT, whose buffer has eight.
        const std::pair<const char*, int> keys[] = {
            {"string", 12}, {"integer", 4}, {"int", 4},   {"dword", 4},      {"short", 5},
            {"word", 5},    {"byte", -6},   {"char", -6}, {"asciichar", -6}, {"float", 7},
            {"double", 8},  {"date", 9},    {"time", 10}, {"timestamp", 11}, {"boolean", -7},
        };
        for (const auto& [key, sqlType] : keys)
            map.emplace(key, OdbcStandardTypes::find(sqlType));
        return map;
    }();
    return index;
}

bool isDecimalName(const String& name)
{
    return name == "numeric" || name == "decimal";
}

constexpr int kMaxCharacterBytes = 4;

int terminatorBytes(int kind)
{
    return kind == 31 ? 2 : 1;
}

// Takes a long long so that a huge length times four is cut to the limit before it could overflow
// an int.
int bounded(long long value, int limit)
{
    return value > limit ? limit : static_cast<int>(value);
}

} // namespace

// Copies name, kind and size of the basic type, so a lookup by name finds the same row with or
// without a length.
OdbcSizedType::OdbcSizedType(const TypeBase& basic, int length, int scale)
    : Extends(basic.getName(), basic.getBasicKind(), basic.getSize()), m_length(length), m_scale(scale)
{}

bool OdbcSizedType::equals(const Object* other) const
{
    auto* sized = dynamic_cast<const OdbcSizedType*>(other);
    return sized && TypeBase::equals(other) && sized->m_length == m_length && sized->m_scale == m_scale;
}

void OdbcSizedType::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_length", &OdbcSizedType::m_length);
    fields.addInteger("m_scale", &OdbcSizedType::m_scale);
}

const OdbcStandardType* OdbcStandardTypes::find(int sqlType)
{
    // Codes 101 to 113 share the row of code 0, so they give a row without a usable type, while
    // other codes outside the table give null.
    if (sqlType >= 101 && sqlType <= 113)
        sqlType = 0;
    if (sqlType < kMinSqlType || sqlType > kMaxSqlType)
        return nullptr;
    return &standardRows()[static_cast<std::size_t>(sqlType - kMinSqlType)];
}

const OdbcStandardType* OdbcStandardTypes::find(std::string_view runtimeTypeName)
{
    const auto& index = nameIndex();
    const auto it = index.find(lowerCase(runtimeTypeName).str());
    return it == index.end() ? nullptr : it->second;
}

// A database column is looked up by its own code, which keeps CHAR and VARCHAR apart; by name,
// both are String and lead to VARCHAR.
const OdbcStandardType* OdbcStandardTypes::findForField(const ClassFieldInfo* field)
{
    if (!field)
        return nullptr;
    if (auto* column = dynamic_cast<const OdbcColumnInfo*>(field))
        return find(column->getSqlType());
    return field->getType() ? find(field->getType()->getName().view()) : nullptr;
}

int OdbcStandardTypes::getSqlType(const ClassFieldInfo* field)
{
    // A column's code is returned as it is, even when no row exists for it; other fields without a
    // row give 0.
    if (auto* column = dynamic_cast<const OdbcColumnInfo*>(field))
        return column->getSqlType();
    const OdbcStandardType* row = findForField(field);
    return row ? row->sqlType : 0;
}

int OdbcStandardTypes::getKind(int sqlType)
{
    const OdbcStandardType* row = find(sqlType);
    return row ? row->bufferKind : 0;
}

const OdbcBufferKind& OdbcStandardTypes::getBufferKind(int kind)
{
    static const OdbcBufferKind none;
    return kind >= 0 && kind < kBufferKinds ? bufferKinds()[static_cast<std::size_t>(kind)] : none;
}

Ref<TypeBase> OdbcStandardTypes::getRuntimeType(int sqlType)
{
    // Must come before the lookup, which would otherwise not know names such as Guid.
    registerColumnTypes();
    const OdbcStandardType* row = find(sqlType);
    if (!row)
        row = find(0);
    return TypeBase::getBasicType(row->runtimeTypeName);
}

int OdbcStandardTypes::getBufferSize(const ClassFieldInfo* field)
{
    const int kind = getKind(getSqlType(field));
    const int length = field ? getTypeLength(field->getType()) : 0;
    switch (kind) {
    // A precision of 10 gives 13 and is raised to 19, while 30 gives 33.
    case 14:
        // Precision, sign, point and terminator; never less than an 18-digit number takes.
        return length <= 0 ? kNumericTextMinimum
                           : std::max(kNumericTextMinimum,
                                      bounded(static_cast<long long>(length) + 3, kMaxTextBuffer));
    // A length of 50 takes 4 * 50 + 1 = 201 bytes as kind 16 and 202 as kind 31, unless the cap is
    // lower.
    case 16:
    case 31:
        // A declared length counts characters, and a character takes up to four bytes in UTF-8
        // and in UTF-16 (a surrogate pair). Unknown or unlimited sizes take the cap; the
        // terminator takes one byte (two for UTF-16) more.
        return length <= 0
                   ? kMaxTextBuffer
                   : bounded(kMaxCharacterBytes * static_cast<long long>(length) + terminatorBytes(kind),
                             kMaxTextBuffer);
    default:
        return getBufferKind(kind).size;
    }
}

short OdbcStandardTypes::getCType(const ClassFieldInfo* field)
{
    return getBufferKind(getKind(getSqlType(field))).cType;
}

int OdbcStandardTypes::getTypeLength(const TypeBase* type)
{
    auto* sized = dynamic_cast<const OdbcSizedType*>(type);
    return sized ? sized->getLength() : 0;
}

// A scale kept with another type, such as a timestamp, is reported as 0.
int OdbcStandardTypes::getTypeScale(const TypeBase* type)
{
    auto* sized = dynamic_cast<const OdbcSizedType*>(type);
    return sized && isDecimalName(sized->getName()) ? sized->getScale() : 0;
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcSizedType>;
