// What a database says about itself: the catalog calls as record sets, the driver's types, and
// a table's definition read from them.
#include "database/OdbcDatabase.h"
#include "database/OdbcException.h"
#include "database/OdbcFieldInfo.h"
#include "database/OdbcRecordset.h"
#include "database/OdbcText.h"

#include "platform/runtime/Values.h"

#include <sqlext.h>

namespace olv::database {

namespace {

// Shared by the catalog sets below; only the foreign keys ask for kReadOnly instead.
constexpr int kCatalogOptions = 0x4004;

// A catalog number; an empty (NULL) or unreadable one counts 0.
int catalogNumber(const String& text)
{
    // The text is trimmed before it is parsed, and a parse failure ends in the catch, so one odd
    // value cannot stop the reading of a whole catalog: " 12 " gives 12, blanks give 0.
    try {
        return text.trim().isEmpty() ? 0 : Integer::parseInt(text.trim());
    } catch (const Exception&) {
        return 0;
    }
}

// The cast drops const because the ODBC prototypes take a plain SQLCHAR*, though the catalog calls
// only read the name. The pointer is the String's own buffer, so the String must outlive the call.
SQLCHAR* sqlText(const String& text)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// Names longer than ODBC's 16-bit lengths cannot name a table.
SQLSMALLINT nameLength(const String& table)
{
    // Without this test the cast would change the length: 32,768 would arrive at the driver as
    // -32,768.
    if (table.length() > 0x7FFF)
        throw OdbcException(0, String("A table name of more than 32,767 bytes cannot be looked up"));
    return static_cast<SQLSMALLINT>(table.length());
}

// Changes the given bits and leaves the others alone: flags 5 with flag 4 switched off become 1.
void setFlag(ClassFieldInfo& field, int flag, bool on)
{
    field.setFlags(on ? (field.getFlags() | flag) : (field.getFlags() & ~flag));
}

// First half of a catalog call. The statement must exist before the ODBC function can run on it,
// so it is made here and the caller passes rs->getStatement() on.
Ref<OdbcRecordset> makeCatalogRecordset(OdbcDatabase& database, const char* name, int options)
{
    auto recordset = make<OdbcRecordset>(&database);
    recordset->initStatement(OdbcRecordset::kStatic, 0, options);
    recordset->setName(name);
    return recordset;
}

} // namespace

// Second half of a catalog call, given the code of the function that has just run on the record
// set's statement. Columns are bound only now because the result set does not exist earlier. A
// failure is thrown with the statement, where ODBC keeps the diagnostics of that call.
void OdbcDatabase::finishCatalogCall(OdbcRecordset& recordset, int returnCode)
{
    if (!check(returnCode))
        throw OdbcException(returnCode, this, recordset.getStatement());
    recordset.bindColumns();
}

Ref<OdbcRecordset> OdbcDatabase::getTypeInfo()
{
    auto rs = makeCatalogRecordset(*this, "SQLGetTypeInfo", kCatalogOptions);
    finishCatalogCall(*rs, SQLGetTypeInfo(rs->getStatement(), SQL_ALL_TYPES));
    return rs;
}

// Null catalog and schema put no limit on either, and the null column name asks for the table's
// whole column list.
Ref<OdbcRecordset> OdbcDatabase::getColumns(const String& table)
{
    auto rs = makeCatalogRecordset(*this, "SQLColumns", kCatalogOptions);
    finishCatalogCall(*rs, SQLColumns(rs->getStatement(), nullptr, 0, nullptr, 0, sqlText(table),
                                      nameLength(table), nullptr, 0));
    return rs;
}

// SQL_SCOPE_CURROW asks for the weakest promise, an id valid while the cursor stays on the row,
// and SQL_NULLABLE accepts columns that may hold NULL.
Ref<OdbcRecordset> OdbcDatabase::getBestRowId(const String& table)
{
    auto rs = makeCatalogRecordset(*this, "SQLSpecialColumns.SQL_BEST_ROWID", kCatalogOptions);
    finishCatalogCall(*rs,
                      SQLSpecialColumns(rs->getStatement(), SQL_BEST_ROWID, nullptr, 0, nullptr, 0,
                                        sqlText(table), nameLength(table), SQL_SCOPE_CURROW, SQL_NULLABLE));
    return rs;
}

// SQL_INDEX_ALL includes indexes that are not unique. SQL_QUICK spares the driver the costly row
// and page counts, which readStatistics does not use.
Ref<OdbcRecordset> OdbcDatabase::getStatistics(const String& table)
{
    auto rs = makeCatalogRecordset(*this, "SQLStatistics", kCatalogOptions);
    finishCatalogCall(*rs, SQLStatistics(rs->getStatement(), nullptr, 0, nullptr, 0, sqlText(table),
                                         nameLength(table), SQL_INDEX_ALL, SQL_QUICK));
    return rs;
}

// The name goes in the place of the referencing table and the referenced one stays null, so the
// rows are this table's references to others, not the references others make to it.
Ref<OdbcRecordset> OdbcDatabase::getForeignKeys(const String& table)
{
    auto rs = makeCatalogRecordset(*this, "SQLForeignKeys", OdbcRecordset::kReadOnly);
    finishCatalogCall(*rs, SQLForeignKeys(rs->getStatement(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                          nullptr, 0, sqlText(table), nameLength(table)));
    return rs;
}

// A driver that cannot answer makes this throw, which getTableDef takes as its sign to ask for the
// best row id instead.
Ref<OdbcRecordset> OdbcDatabase::getPrimaryKeys(const String& table)
{
    auto rs = makeCatalogRecordset(*this, "SQLPrimaryKeys", kCatalogOptions);
    finishCatalogCall(
        *rs, SQLPrimaryKeys(rs->getStatement(), nullptr, 0, nullptr, 0, sqlText(table), nameLength(table)));
    return rs;
}

Ref<OdbcRecordset> OdbcDatabase::getTables()
{
    auto rs = makeCatalogRecordset(*this, "SQLTables", kCatalogOptions);
    // A named variable, since sqlText hands out a pointer into it and the call needs its length
    // too. The list keeps system tables out of the result.
    String types = "TABLE,VIEW";
    finishCatalogCall(*rs, SQLTables(rs->getStatement(), nullptr, 0, nullptr, 0, nullptr, 0, sqlText(types),
                                     static_cast<SQLSMALLINT>(types.length())));
    return rs;
}

Ref<OdbcNativeTypes> OdbcDatabase::getNativeTypes()
{
    auto types = make<OdbcNativeTypes>();
    Ref<OdbcRecordset> rs = getTypeInfo();
    types->read(*rs);
    return types;
}

Ref<ObjectFields> OdbcDatabase::getTableDef(const String& table)
{
    OdbcTableDefReader reader;
    // Columns come first: the later readers look fields up by name and skip names they do not
    // find, so before this step they would have nothing to mark.
    reader.readColumns(table, *getColumns(table));
    // The primary key as the table declares it; the driver's best row id (which may be any
    // unique index, or none) only where the driver cannot tell.
    Ref<OdbcRecordset> primaryKeys;
    try {
        primaryKeys = getPrimaryKeys(table);
    } catch (const OdbcException&) {
    }
    // COLUMN_NAME is the fourth column of SQLPrimaryKeys and the second of SQLSpecialColumns. An
    // answer without rows is still an answer: the table then has no primary field, and the best
    // row id is not asked for.
    if (primaryKeys)
        reader.readBestRowId(*primaryKeys, 4);
    else
        reader.readBestRowId(*getBestRowId(table), 2);
    reader.readStatistics(*getStatistics(table));
    Ref<OdbcRecordset> foreignKeys;
    try {
        foreignKeys = getForeignKeys(table);
    } catch (const OdbcException&) {
        // MSysRelationships is the system table in which Access keeps its relationships. When it
        // cannot be read either, the failure is shown and the definition is still returned.
        try {
            reader.readRelationships(
                *openTable("MSysRelationships", OdbcRecordset::kForwardOnly, OdbcRecordset::kReadOnly));
        } catch (const OdbcException& failure) {
            failure.showErrorMessage();
        }
    }
    // The driver's foreign keys are the references: they are read, not only asked for.
    if (foreignKeys)
        reader.readForeignKeys(*foreignKeys);
    return Ref<ObjectFields>(reader.getFields());
}

// Bookmarks are added to whatever options the caller gives. The name is quoted with the character
// read at connect time, which is a blank where the driver reported none.
Ref<OdbcRecordset> OdbcDatabase::openTable(const String& table, int openType, int options)
{
    const String text = "Select * From " + quoteIdentifier(table, m_quote);
    auto rs = make<OdbcRecordset>(this);
    rs->initStatement(openType, 0, options | OdbcRecordset::kUseBookmarks);
    rs->setName(table);
    const int rc = rs->open(text);
    if (!check(rc))
        throw OdbcException(rc, this, nullptr);
    return rs;
}

// Cuts at the first comma only: "precision,scale" gives "precision" and "scale", while "max
// length" goes whole into the first parameter. The text "NULL" leaves both as they were.
void OdbcNativeTypes::readCreateParams(OdbcNativeTypeDef& type, const String& text)
{
    if (text == "NULL")
        return;
    const int comma = text.indexOf(',');
    if (comma < 0) {
        type.m_createParam1 = text;
        return;
    }
    type.m_createParam1 = text.substring(0, comma);
    type.m_createParam2 = text.substring(comma + 1);
}

// Keeps one type for each SQL type number and drops numbers outside the range. An auto-increment
// type can only take an empty slot, while an ordinary one replaces what is there; so a counter
// listed before the plain integer of the same number gives way to it, and among ordinary types the
// last row wins.
void OdbcNativeTypes::addRow(Ref<OdbcNativeTypeDef> type)
{
    const int sqlType = type->m_sqlType;
    if (sqlType < OdbcStandardTypes::kMinSqlType || sqlType > OdbcStandardTypes::kMaxSqlType)
        return;
    if (!get(sqlType) || type->m_autoUniqueValue == 0)
        set(sqlType, std::move(type));
}

// A filled gap shares the object of the other slot, so its m_sqlType still names the timestamp or
// numeric type. Where that slot is empty too, the gap stays.
void OdbcNativeTypes::fillGaps()
{
    if (!get(SQL_DATE))
        set(SQL_DATE, Ref<OdbcNativeTypeDef>(get(SQL_TIMESTAMP)));
    if (!get(SQL_DECIMAL))
        set(SQL_DECIMAL, Ref<OdbcNativeTypeDef>(get(SQL_NUMERIC)));
}

void OdbcNativeTypes::read(OdbcRecordset& rs)
{
    // Empties the slots first: addRow looks at what a slot holds, so types left from an earlier
    // read would affect this one.
    for (int t = OdbcStandardTypes::kMinSqlType; t <= OdbcStandardTypes::kMaxSqlType; ++t)
        set(t, nullptr);
    rs.move(1, OdbcRecordset::kFirst);
    while (!rs.isEOF()) {
        auto type = make<OdbcNativeTypeDef>();
        // Here and in the readers below, the two names are the column's ODBC 3 and ODBC 2 names,
        // as with COLUMN_SIZE and PRECISION, and the number is its place in the result.
        type->m_typeName = rs.getCatalogValue("TYPE_NAME", "TYPE_NAME", 1);
        type->m_sqlType =
            static_cast<std::int16_t>(catalogNumber(rs.getCatalogValue("DATA_TYPE", "DATA_TYPE", 2)));
        type->m_columnSize = catalogNumber(rs.getCatalogValue("COLUMN_SIZE", "PRECISION", 3));
        type->m_searchable =
            static_cast<std::int16_t>(catalogNumber(rs.getCatalogValue("SEARCHABLE", "SEARCHABLE", 9)));
        // Only 0 means that the type refuses NULL; 2, the driver's "unknown", counts as nullable.
        type->m_notNullable = catalogNumber(rs.getCatalogValue("NULLABLE", "NULLABLE", 7)) == 0;
        // Drivers leave this NULL for types it does not apply to, such as character types. It then
        // reads as 0, and addRow treats the type as an ordinary one.
        type->m_autoUniqueValue = static_cast<std::int16_t>(
            catalogNumber(rs.getCatalogValue("AUTO_UNIQUE_VALUE", "AUTO_INCREMENT", 12)));
        type->m_literalPrefix = rs.getCatalogValue("LITERAL_PREFIX", "LITERAL_PREFIX", 4);
        type->m_literalSuffix = rs.getCatalogValue("LITERAL_SUFFIX", "LITERAL_SUFFIX", 5);
        readCreateParams(*type, rs.getCatalogValue("CREATE_PARAMS", "CREATE_PARAMS", 6));
        addRow(std::move(type));
        rs.move(1, OdbcRecordset::kNext);
    }
    rs.close();
    // Gaps can be judged only after the last row, since the missing type may come late in the
    // list.
    fillGaps();
}

void OdbcTableDefReader::readColumn(OdbcRecordset& rs, OdbcFieldInfo& field)
{
    field.setName(rs.getCatalogValue("COLUMN_NAME", "COLUMN_NAME", 4));
    field.setType(catalogNumber(rs.getCatalogValue("DATA_TYPE", "DATA_TYPE", 5)),
                  catalogNumber(rs.getCatalogValue("COLUMN_SIZE", "PRECISION", 7)),
                  catalogNumber(rs.getCatalogValue("DECIMAL_DIGITS", "SCALE", 9)));
    // Compared as text, so only a plain "1" makes the field nullable; "0", the unknown "2" and an
    // empty value all set the flag.
    setFlag(field, kFieldNotNull, rs.getCatalogValue("NULLABLE", "NULLABLE", 11) != "1");
}

void OdbcTableDefReader::readColumns(const String& table, OdbcRecordset& rs)
{
    // readRelationships later picks its rows by this name.
    m_fields->setName(table);
    rs.move(1, OdbcRecordset::kFirst);
    while (!rs.isEOF()) {
        auto field = make<OdbcFieldInfo>();
        readColumn(rs, *field);
        field->setDefaultValue(rs.getCatalogValue("COLUMN_DEF", "COLUMN_DEF", 13));
        m_fields->addField(field);
        rs.move(1, OdbcRecordset::kNext);
    }
    rs.close();
}

// Serves both key sources, which differ only in where the column name stands. A key field ends
// with the primary flag set and the not-null flag cleared, so kFieldNotNull alone does not tell
// whether a field is part of the key.
void OdbcTableDefReader::readBestRowId(OdbcRecordset& rs, int namePosition)
{
    rs.move(1, OdbcRecordset::kFirst);
    while (!rs.isEOF()) {
        if (ClassFieldInfo* field =
                m_fields->findField(rs.getCatalogValue("COLUMN_NAME", "COLUMN_NAME", namePosition).view())) {
            setFlag(*field, kFieldNotNull, false);
            setFlag(*field, kFieldPrimary, true);
        }
        rs.move(1, OdbcRecordset::kNext);
    }
    rs.close();
}

void OdbcTableDefReader::readStatistics(OdbcRecordset& rs)
{
    rs.move(1, OdbcRecordset::kFirst);
    while (!rs.isEOF()) {
        const int type = catalogNumber(rs.getCatalogValue("TYPE", "TYPE", 7));
        auto* field = dynamic_cast<OdbcFieldInfo*>(
            m_fields->findField(rs.getCatalogValue("COLUMN_NAME", "COLUMN_NAME", 9).view()));
        // A SQL_TABLE_STAT row describes the table itself and names no column. A field that stands
        // in several indexes keeps the name and flags of the last row read for it.
        if (type != SQL_TABLE_STAT && field) {
            setFlag(*field, kFieldIndex, true);
            setFlag(*field, kFieldUnique,
                    catalogNumber(rs.getCatalogValue("NON_UNIQUE", "NON_UNIQUE", 4)) == 0);
            field->setIndexName(rs.getCatalogValue("INDEX_NAME", "INDEX_NAME", 6));
            // An index without a sort order has an empty value here, which counts as not
            // ascending.
            setFlag(*field, kFieldAscending,
                    rs.getCatalogValue("ASC_OR_DESC", "COLLATION", 10).equalsIgnoreCase("A"));
        }
        rs.move(1, OdbcRecordset::kNext);
    }
    rs.close();
}

// A key over two columns comes as two rows, and each row gives its own field the matching column
// of the referenced table.
void OdbcTableDefReader::readForeignKeys(OdbcRecordset& rs)
{
    rs.move(1, OdbcRecordset::kFirst);
    while (!rs.isEOF()) {
        const String column = rs.getCatalogValue("FKCOLUMN_NAME", "FKCOLUMN_NAME", 8);
        if (auto* field = dynamic_cast<OdbcFieldInfo*>(m_fields->findField(column.view())))
            field->setReference(rs.getCatalogValue("PKTABLE_NAME", "PKTABLE_NAME", 3),
                                rs.getCatalogValue("PKCOLUMN_NAME", "PKCOLUMN_NAME", 4));
        rs.move(1, OdbcRecordset::kNext);
    }
    rs.close();
}

void OdbcTableDefReader::readRelationships(OdbcRecordset& rs)
{
    // The set was opened forward only, so it is not sent to the first row as the catalog sets are;
    // it steps on only when it still stands before that row.
    if (rs.isBOF())
        rs.move(1, OdbcRecordset::kNext);
    while (!rs.isEOF()) {
        // The table lists the relationships of the whole database, so rows of other tables are
        // passed over here.
        if (rs.getFieldValue("szObject") == m_fields->getName()) {
            const String column = rs.getFieldValue("szColumn");
            if (auto* field = dynamic_cast<OdbcFieldInfo*>(m_fields->findField(column.view())))
                field->setReference(rs.getFieldValue("szReferencedObject"),
                                    rs.getFieldValue("szReferencedColumn"));
        }
        rs.move(1, OdbcRecordset::kNext);
    }
    rs.close();
}

} // namespace olv::database
