/*
 * Checks the tables that tie SQL column types to bind buffers, C types and runtime types, the text
 * made from fetched bytes, and the choice among the type rows a driver reports. Everything runs on
 * values built in memory, with no driver or connection. SQL types appear as plain numbers in most
 * tables, while the ChoosesOneRowPerType test uses the ODBC constants. The small helpers
 * bytesOf(), bytesOfValue() and typeRow() make the input for the later tests.
 */
#include "database/OdbcFieldInfo.h"
#include "database/OdbcRecord.h"
#include "database/OdbcTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include <sqlext.h>

namespace olv::database {
namespace {

struct ColumnCase {
    const char* name;
    int sqlType;
    int precision;
    int scale;
    // In bytes, 0 where the type has no buffer. Varchar50 gives 50 * 4 + 1 = 201, Wvarchar20 gives
    // 20 * 4 + 2 = 82 and Numeric38 gives 38 + 3 = 41, while numeric precisions 10 and 0 both give
    // 19. Text sizes that are zero, negative or INT_MAX end at 65536.
    int bufferSize;
    short cType;
    int length; // of the column's type
    // Length and scale are read from the column's type and need not repeat the description:
    // Integer is described with precision 10 but has length 0. NegativeSize keeps its -5 here
    // although its buffer is bounded.
    int typeScale;
};

// Bind buffers as the column's description makes them, bounded whatever the driver says.
const ColumnCase kColumnCases[] = {
    {"Varchar50", 12, 50, 0, 201, 1, 50, 0},
    {"Wvarchar20", -9, 20, 0, 82, -8, 20, 0},
    {"Numeric10And2", 2, 10, 2, 19, 1, 10, 2},
    {"Numeric38", 2, 38, 10, 41, 1, 38, 10},
    {"DecimalWithoutPrecision", 3, 0, 0, 19, 1, 0, 0},
    {"UnlimitedText", 12, INT_MAX, 0, 65536, 1, INT_MAX, 0},
    {"TextOfUnknownSize", -9, 0, 0, 65536, -8, 0, 0},
    {"NegativeSize", 1, -5, 0, 65536, 1, -5, 0},
    {"HugePrecision", 2, INT_MAX, 4, 65536, 1, INT_MAX, 4},
    {"Integer", 4, 10, 0, 4, -16, 0, 0},
    {"Timestamp", 11, 19, 0, 16, 11, 19, 0},
    {"OdbcThreeTimestamp", 93, 19, 0, 0, 0, 0, 0},
    {"DriversOwnType", -150, 8, 0, 0, 0, 0, 0},
    {"Interval", 103, 8, 0, 0, 0, 0, 0},
    {"LongText", -1, INT_MAX, 0, 4, -2, INT_MAX, 0},
};

class ColumnBuffer : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnBuffer, IsSizedFromTheDescription)
{
    const ColumnCase& c = GetParam();
    auto column = make<OdbcColumnInfo>("c");
    column->setType(c.sqlType, c.precision, c.scale);
    // The column keeps the driver's number even when the type has no buffer, as with 93, 103 and
    // -150.
    EXPECT_EQ(column->getSqlType(), c.sqlType);
    EXPECT_EQ(OdbcStandardTypes::getBufferSize(column.get()), c.bufferSize);
    EXPECT_EQ(OdbcStandardTypes::getCType(column.get()), c.cType);
    EXPECT_EQ(OdbcStandardTypes::getTypeLength(column->getType()), c.length);
    EXPECT_EQ(OdbcStandardTypes::getTypeScale(column->getType()), c.typeScale);
}

INSTANTIATE_TEST_SUITE_P(Types, ColumnBuffer, ::testing::ValuesIn(kColumnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OdbcStandardTypes, RowsAndRuntimeTypes)
{
    // An unknown type is no error: the row is null, the kind 0 and the runtime type null.
    EXPECT_EQ(OdbcStandardTypes::find(93), nullptr);
    EXPECT_EQ(OdbcStandardTypes::getKind(93), 0);
    EXPECT_EQ(OdbcStandardTypes::getRuntimeType(93), nullptr); // the empty row's
    // A row that is not null need not carry the number asked for, since 105 leads to one whose
    // sqlType is 0.
    EXPECT_EQ(OdbcStandardTypes::find(105)->sqlType, 0);
    EXPECT_STREQ(OdbcStandardTypes::find(-11)->typeName, "GUID");
    EXPECT_STREQ(OdbcStandardTypes::find(8)->typeName, "DOUBLE PRECISION");
    EXPECT_EQ(OdbcStandardTypes::find(2)->createParameters, 2);
    EXPECT_EQ(OdbcStandardTypes::getRuntimeType(12)->getBasicKind(), BasicType::String);
    EXPECT_EQ(OdbcStandardTypes::getRuntimeType(4)->getName(), "int");
    EXPECT_EQ(OdbcStandardTypes::getRuntimeType(-11)->getName(), "Guid");
    // The 16 bytes agree with the Timestamp column case above and with the length of the kind 19
    // value in ValuesAsText.
    EXPECT_EQ(OdbcStandardTypes::getBufferKind(19).size, 16);
    EXPECT_EQ(OdbcStandardTypes::getBufferKind(30).size, 28);
    EXPECT_EQ(OdbcStandardTypes::getBufferKind(35).cType, 0);
}

// A field's type found through its runtime type's name, in any case.
TEST(OdbcStandardTypes, RuntimeTypeNamesInAnyCase)
{
    for (const char* name : {"Integer", "INTEGER", "int", "dword"}) {
        // The basic type and size are the same in each pass, so only the spelling of the name
        // varies.
        ClassFieldInfo field("f", make<TypeBase>(name, BasicType::Integer, 4));
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(OdbcStandardTypes::findForField(&field)) << name;
        EXPECT_EQ(OdbcStandardTypes::findForField(&field)->sqlType, 4) << name;
    }
    const std::pair<const char*, int> rows[] = {{"String", 12},    {"word", 5},    {"AsciiChar", -6},
                                                {"float", 7},      {"double", 8},  {"Date", 9},
                                                {"Timestamp", 11}, {"boolean", -7}};
    for (const auto& [name, sqlType] : rows)
        EXPECT_EQ(OdbcStandardTypes::find(name)->sqlType, sqlType) << name;
    // A name without a row gives null, not a default row.
    EXPECT_EQ(OdbcStandardTypes::find("Object"), nullptr);
}

std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    // The cast keeps the low eight bits, so 251 becomes the byte 0xfb, which one kind below reads
    // as 251 and another as -5.
    for (int v : values)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

// Copies the value's own memory in the machine's byte order, as a driver leaves it in a bound
// buffer. T must be trivially copyable.
template <class T>
std::vector<std::uint8_t> bytesOfValue(T value)
{
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

TEST(OdbcRecord, ValuesAsText)
{
    // The fraction of 500 must not show in the text, which ends at the seconds.
    const SQL_TIMESTAMP_STRUCT stamp{2024, 3, 5, 7, 8, 9, 500};
    const SQL_DATE_STRUCT date{2024, 3, 5};
    const SQL_TIME_STRUCT time{23, 0, 59};
    const struct {
        int kind;
        std::vector<std::uint8_t> bytes;
        // The length passed to formatValue(), not the size of the buffer. Kind 14 stops at the
        // NUL, so six bytes give "12.5", while kind 16 keeps all five bytes with the NUL among
        // them. Kind 31 takes two-byte units, and its last two units form a single character of
        // four UTF-8 bytes.
        int length;
        // Null only for kind 16, whose text holds a NUL that a C string could not carry.
        const char* text;
    } cases[] = {
        {1, bytesOf({251}), 1, "251"},
        {4, bytesOf({251}), 1, "-5"},
        {5, bytesOfValue<std::int16_t>(-32768), 2, "-32768"},
        {6, bytesOfValue<std::int32_t>(INT_MIN), 4, "-2147483648"},
        {7, bytesOfValue<std::int64_t>(LLONG_MAX), 8, "9223372036854775807"},
        {10, bytesOf({2}), 1, "Y"},
        {29, bytesOf({0}), 1, "N"},
        {13, bytesOfValue(0.5), 8, "0.5"},
        {14, bytesOf({'1', '2', '.', '5', 0, '9'}), 6, "12.5"},
        {16, bytesOf({'a', 0, 'b', '\'', '\\'}), 5, nullptr},
        {17, bytesOfValue(date), 6, "5-3-2024"},
        {18, bytesOfValue(time), 6, "23:0:59"},
        {19, bytesOfValue(stamp), 16, "5-3-2024 7:8:9"},
        {30, bytesOf({0}), 0, "Time Interval"},
        {31, bytesOf({0xe9, 0, 0x3d, 0xd8, 0x00, 0xde}), 6, "\xc3\xa9\xf0\x9f\x98\x80"},
        {32, bytesOf({0}), 4, "Text"},
        {33, bytesOf({0}), 4, "Binary"},
        {34, bytesOf({0}), 16, "GUID"},
        {0, bytesOf({1}), 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::uint8_t> buffer = c.bytes;
        // Pads with zeros, since some cases list one byte but pass a longer length, such as 16 for
        // kind 34.
        buffer.resize(32);
        // The kind is tested first because building a std::string from a null pointer is
        // undefined.
        const std::string expected = c.kind == 16 ? std::string("a\0b'\\", 5) : std::string(c.text);
        EXPECT_EQ(OdbcRecord::formatValue(c.kind, buffer.data(), c.length).str(), expected);
    }
}

TEST(OdbcFieldInfo, ReferencesKeepTheirKeyColumn)
{
    auto field = make<OdbcFieldInfo>("owner");
    field->setReference("Person", "id");
    auto* type = dynamic_cast<TypeObject*>(field->getType());
    ASSERT_TRUE(type);
    EXPECT_EQ(type->getClassName(), "Person");
    EXPECT_EQ(OdbcFieldInfo::getReferencedColumn(field.get()), "id");
    // With field, class and column all named "Person", the key column comes back empty. A plain
    // column gives the same answer, so an empty result does not tell the two apart.
    auto same = make<OdbcFieldInfo>("Person");
    same->setReference("Person", "Person");
    EXPECT_EQ(OdbcFieldInfo::getReferencedColumn(same.get()), "");
    EXPECT_EQ(OdbcFieldInfo::getReferencedColumn(make<OdbcColumnInfo>("x").get()), "");
}

// Makes a row as a driver would report it, with an autoUnique of 1 marking an auto-increment type.
Ref<OdbcNativeTypeDef> typeRow(const char* name, int sqlType, int autoUnique = 0)
{
    auto row = make<OdbcNativeTypeDef>();
    row->m_typeName = name;
    row->m_sqlType = static_cast<std::int16_t>(sqlType);
    row->m_autoUniqueValue = static_cast<std::int16_t>(autoUnique);
    return row;
}

// The plain row of a type wins over an auto-increment one in either order; an auto-increment
// row stands only alone; types outside the table are ignored; DATE and DECIMAL fall back.
TEST(OdbcNativeTypes, ChoosesOneRowPerType)
{
    // A fresh table in each pass, so only the order of the two rows differs.
    for (bool autoFirst : {true, false}) {
        OdbcNativeTypes types;
        if (autoFirst)
            types.addRow(typeRow("counter", SQL_INTEGER, 1));
        types.addRow(typeRow("integer", SQL_INTEGER));
        if (!autoFirst)
            types.addRow(typeRow("counter", SQL_INTEGER, 1));
        EXPECT_EQ(types.get(SQL_INTEGER)->m_typeName, "integer") << autoFirst;
    }
    OdbcNativeTypes types;
    types.addRow(typeRow("serial", SQL_BIGINT, 1));
    types.addRow(typeRow("datetime", SQL_TIMESTAMP));
    types.addRow(typeRow("numeric", SQL_NUMERIC));
    types.addRow(typeRow("interval", 101));
    // Has to follow the last addRow(), as it borrows from rows already present: DATE takes the
    // TIMESTAMP row "datetime" and DECIMAL the NUMERIC row "numeric".
    types.fillGaps();
    EXPECT_EQ(types.get(SQL_BIGINT)->m_typeName, "serial");
    EXPECT_EQ(types.get(SQL_DATE)->m_typeName, "datetime");
    EXPECT_EQ(types.get(SQL_DECIMAL)->m_typeName, "numeric");
    EXPECT_EQ(types.get(101), nullptr);
}

TEST(OdbcNativeTypes, CreateParamsSplitAtTheFirstComma)
{
    // The text "NULL" counts as no parameters, like an empty one. Only the first comma splits, so
    // "a,b,c" gives "a" and "b,c".
    const struct {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {{"max length", "max length", ""},
                 {"precision,scale", "precision", "scale"},
                 {"NULL", "", ""},
                 {"", "", ""},
                 {"a,b,c", "a", "b,c"}};
    for (const auto& c : cases) {
        OdbcNativeTypeDef row;
        OdbcNativeTypes::readCreateParams(row, c.text);
        EXPECT_EQ(row.m_createParam1, c.first) << c.text;
        EXPECT_EQ(row.m_createParam2, c.second) << c.text;
    }
}

} // namespace
} // namespace olv::database
