#include "database/OdbcQueryResult.h"

#include "database/OdbcRecordset.h"

namespace olv::database {

String OdbcResultRow::toString() const
{
    String text;
    for (int i = 0; m_cells && i < m_cells->size(); ++i)
        text += (i > 0 ? "|" : "") + m_cells->get(i);
    return text;
}

Ref<OdbcQueryResult> OdbcQueryResult::run(OdbcDatabase& database, const String& statement, int maxRows)
{
    auto result = make<OdbcQueryResult>();
    result->m_statement = statement;
    auto recordset = make<OdbcRecordset>(&database);
    recordset->initStatement(OdbcRecordset::kForwardOnly, 0, OdbcRecordset::kReadOnly);
    recordset->setName("Query");
    recordset->open(statement);
    const int columns = recordset->getColumnCount();
    for (int c = 0; c < columns; ++c)
        result->m_columns->add(recordset->getColumns()->getField(c)->getName());
    // A statement without a result (DDL, DML) has no rows to fetch.
    if (columns == 0) {
        recordset->close();
        return result;
    }
    for (;;) {
        recordset->move(1, OdbcRecordset::kNext);
        if (recordset->isEOF())
            break;
        if (result->m_rows->size() >= maxRows) {
            result->m_cut = true;
            break;
        }
        auto cells = make<VectorString>();
        for (int c = 1; c <= columns; ++c)
            cells->add(recordset->isTruncated(c) ? recordset->getFieldValue(c) + "\xE2\x80\xA6"
                                                 : recordset->getFieldValue(c));
        result->m_rows->add(make<OdbcResultRow>(std::move(cells)));
    }
    recordset->close();
    return result;
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcResultRow>;
template class olv::ClassRecord<olv::database::OdbcQueryResult>;
