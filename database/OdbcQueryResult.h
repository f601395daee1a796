// The rows of a statement read whole as text: the column names, and a row of cell texts per
// result row, read forward-only. A value longer than its buffer ends with "…"; reading stops
// after a number of rows, and the result says so.
#pragma once

#include "database/OdbcBase.h"

#include "platform/runtime/Collections.h"

namespace olv::database {

class OdbcDatabase;
class OdbcRecordset;

class OdbcResultRow : public Extends<OdbcResultRow, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcResultRow";
    explicit OdbcResultRow(Ref<VectorString> cells = nullptr) : m_cells(std::move(cells)) {}
    VectorString* getCells() const { return m_cells.get(); }
    String toString() const override;

private:
    Ref<VectorString> m_cells;
};

class OdbcQueryResult : public Extends<OdbcQueryResult, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcQueryResult";
    // Rows read at most: a grid of more is no use to read.
    static constexpr int kMaxRows = 100000;

    // Runs the statement and reads its rows; throws the OdbcException of any step.
    static Ref<OdbcQueryResult> run(OdbcDatabase& database, const String& statement, int maxRows = kMaxRows);
    // Reads the rows of an open record set and closes it; `statement` names what they are.
    static Ref<OdbcQueryResult> read(OdbcRecordset& recordset, const String& statement,
                                     int maxRows = kMaxRows);

    const String& getStatement() const { return m_statement; }
    VectorString* getColumnNames() const { return m_columns.get(); }
    VectorObject* getRows() const { return m_rows.get(); }
    // True when rows were left unread past the largest number.
    bool isCut() const { return m_cut; }

private:
    String m_statement;
    Ref<VectorString> m_columns = make<VectorString>();
    Ref<VectorObject> m_rows = make<VectorObject>();
    bool m_cut = false;
};

} // namespace olv::database

// A table of a connected database, as the "ODBC" tab lists it.
namespace olv::database {

class OdbcTable : public Extends<OdbcTable, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcTable";
    OdbcTable() = default;
    OdbcTable(Ref<OdbcDatabase> database, String name)
        : m_database(std::move(database)), m_name(std::move(name))
    {}
    // The user tables and views of the database (SQLTables).
    static Ref<VectorObject> list(OdbcDatabase& database);
    // One line per column: name, type and size, NOT NULL, PRIMARY KEY, UNIQUE, INDEX and
    // REFERENCES table(column).
    Ref<VectorString> describeColumns() const;
    // Every row of the table.
    Ref<OdbcQueryResult> readRows(int maxRows = OdbcQueryResult::kMaxRows) const;
    OdbcDatabase* getDatabase() const { return m_database.get(); }
    const String& getName() const { return m_name; }
    String toString() const override { return m_name; }

private:
    Ref<OdbcDatabase> m_database;
    String m_name;
};

// One column of a table definition as describeColumns writes it.
String describeColumn(const ClassFieldInfo& field);

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcResultRow>;
extern template class olv::ClassRecord<olv::database::OdbcTable>;
extern template class olv::ClassRecord<olv::database::OdbcQueryResult>;
