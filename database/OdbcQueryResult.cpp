/*
 * Reads result sets into plain text rows and describes tables for display. Both a statement and a
 * whole table end up in OdbcQueryResult::read, which copies the column names, then fetches row by
 * row and closes the record set. Table entries come from the catalog and go back to their database
 * when their columns or rows are asked for.
 */
#include "database/OdbcQueryResult.h"

#include "database/OdbcFieldInfo.h"
#include "database/OdbcRecordset.h"

namespace olv::database {

String OdbcResultRow::toString() const
{
    String text;
    // A row made without cells gives an empty text, since the loop condition tests the pointer
    // first.
    for (int i = 0; m_cells && i < m_cells->size(); ++i)
        text += (i > 0 ? "|" : "") + m_cells->get(i);
    return text;
}

Ref<OdbcQueryResult> OdbcQueryResult::run(OdbcDatabase& database, const String& statement, int maxRows)
{
    auto recordset = make<OdbcRecordset>(&database);
    // The cursor kind and access are set before open executes the statement; forward-only is
    // enough because read only moves to the next row.
    recordset->initStatement(OdbcRecordset::kForwardOnly, 0, OdbcRecordset::kReadOnly);
    recordset->setName("Query");
    recordset->open(statement);
    return read(*recordset, statement, maxRows);
}

Ref<OdbcQueryResult> OdbcQueryResult::read(OdbcRecordset& rs, const String& statement, int maxRows)
{
    auto result = make<OdbcQueryResult>();
    result->m_statement = statement;
    OdbcRecordset* recordset = &rs;
    const int columns = recordset->getColumnCount();
    for (int c = 0; c < columns; ++c)
        result->m_columns->add(recordset->getColumns()->getField(c)->getName());
    // A statement without a result (DDL, DML) has no rows to fetch.
    if (columns == 0) {
        recordset->close();
        return result;
    }
    // The first move steps onto the first row, so the record set must arrive positioned before it;
    // a row already current would be skipped.
    for (;;) {
        recordset->move(1, OdbcRecordset::kNext);
        if (recordset->isEOF())
            break;
        // Tested after a further row has been fetched, so the cut is reported only when one
        // exists. With a limit of 2, a result of exactly 2 rows reaches the end first and is not
        // cut, while one of 3 rows is.
        if (result->m_rows->size() >= maxRows) {
            result->m_cut = true;
            break;
        }
        auto cells = make<VectorString>();
        // Values are numbered from 1, because column 0 of a record is the bookmark, while the
        // field list above starts at 0.
        for (int c = 1; c <= columns; ++c)
            cells->add(recordset->isTruncated(c) ? recordset->getFieldValue(c) + "\xE2\x80\xA6"
                                                 : recordset->getFieldValue(c));
        result->m_rows->add(make<OdbcResultRow>(std::move(cells)));
    }
    recordset->close();
    return result;
}

Ref<VectorObject> OdbcTable::list(OdbcDatabase& database)
{
    auto tables = make<VectorObject>();
    Ref<OdbcRecordset> rs = database.getTables();
    for (rs->move(1, OdbcRecordset::kFirst); !rs->isEOF(); rs->move(1, OdbcRecordset::kNext))
        tables->add(make<OdbcTable>(Ref<OdbcDatabase>(&database),
                                    rs->getCatalogValue("TABLE_NAME", "TABLE_NAME", 3)));
    rs->close();
    return tables;
}

String describeColumn(const ClassFieldInfo& field)
{
    // A field without SQL type information is looked up as type 0 and shows "?" as its type.
    const auto* info = dynamic_cast<const OdbcColumnInfo*>(&field);
    const OdbcStandardType* row = OdbcStandardTypes::find(info ? info->getSqlType() : 0);
    String text = field.getName() + " " + (row && row->sqlType != 0 ? String(row->typeName) : String("?"));
    const int length = OdbcStandardTypes::getTypeLength(field.getType());
    // A type with one create parameter shows as "(40)" and one with two as "(10,2)"; without
    // parameters or a positive length there are no parentheses.
    if (length > 0 && row && row->createParameters > 0) {
        text += "(" + String::valueOf(length);
        if (row->createParameters > 1)
            text += "," + String::valueOf(OdbcStandardTypes::getTypeScale(field.getType()));
        text += ")";
    }
    const int flags = field.getFlags();
    if (flags & kFieldNotNull)
        text += " NOT NULL";
    if (flags & kFieldPrimary)
        text += " PRIMARY KEY";
    if (flags & kFieldUnique)
        text += " UNIQUE";
    if (flags & kFieldIndex)
        text += " INDEX";
    // A reference has replaced the runtime type, but the type name written above still comes from
    // the SQL type. The key is added only when its name differs from the column's, as in
    // "REFERENCES orders(id)".
    if (auto* object = dynamic_cast<const TypeObject*>(field.getType())) {
        text += " REFERENCES " + object->getClassName();
        if (const String key = OdbcFieldInfo::getReferencedColumn(&field); !key.isEmpty())
            text += "(" + key + ")";
    }
    return text;
}

Ref<VectorString> OdbcTable::describeColumns() const
{
    auto lines = make<VectorString>();
    // The definition is requested on each call and not kept here; the table must have been made
    // with a database.
    const Ref<ObjectFields> fields = m_database->getTableDef(m_name);
    for (int i = 0; i < fields->getFieldCount(); ++i)
        lines->add(describeColumn(*fields->getField(i)));
    return lines;
}

Ref<OdbcQueryResult> OdbcTable::readRows(int maxRows) const
{
    Ref<OdbcRecordset> rs =
        m_database->openTable(m_name, OdbcRecordset::kForwardOnly, OdbcRecordset::kReadOnly);
    // The table name stands in for the statement text, and read closes the record set.
    return OdbcQueryResult::read(*rs, m_name, maxRows);
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcResultRow>;
template class olv::ClassRecord<olv::database::OdbcTable>;
template class olv::ClassRecord<olv::database::OdbcQueryResult>;
