// One ODBC statement with a cursor over its result. It chooses the cursor type and concurrency
// the driver offers, prepares and executes (falling back to a weaker concurrency when the
// driver refuses with S1C00), binds every column into its row buffer, and moves through the
// rows keeping its own current row number, BOF and EOF and an estimate of the row count. Each
// fetch is timed and traced.
//
// A failed fetch leaves the position, BOF and EOF as they were; a move before the first row
// sets BOF; a relative move of 0 fetches the current row again; a row the driver reports
// deleted sets the deleted flag, which rows skipped by kSkipDeleted test.
#pragma once

#include "database/OdbcDatabase.h"
#include "database/OdbcRecord.h"

namespace olv::database {

class OdbcFieldInfo;

class OdbcRecordset : public Extends<OdbcRecordset, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcRecordset";

    // Options.
    static constexpr int kReadOnly = 0x0004;
    static constexpr int kAppendOnly = 0x0008;
    static constexpr int kSkipDeleted = 0x0010;
    static constexpr int kUseBookmarks = 0x0100;
    static constexpr int kForwardReadOnlyExtra = 0x0200;
    static constexpr int kExecuteDirect = 0x2000;
    // Open types.
    static constexpr int kForwardOnly = 0, kKeyset = 1, kDynamic = 2, kStatic = 3;
    // Fetch types.
    static constexpr int kNext = 1, kFirst = 2, kLast = 3, kPrior = 4, kAbsolute = 5, kRelative = 6,
                         kBookmark = 8;
    static constexpr int kPessimistic = 2;

    OdbcRecordset() = default;
    // Allocates the statement and joins the database's record sets.
    explicit OdbcRecordset(OdbcDatabase* database);
    ~OdbcRecordset() override;

    SQLHSTMT initStatement(int openType, int lockMode, int options);
    // Executes; binds the columns when it succeeded. Answers the return code.
    int open(const String& text);
    void move(int rows, int fetchType);
    void checkMove(int fetchType, int rows);
    int fetch(int fetchType, int rows);
    int fetchSkippingDeleted(int fetchType, int rows);
    void updatePosition(int fetchType, int rows);
    void updatePositionNoData(int fetchType, int rows);
    void checkFetchResult(int returnCode);
    void bindColumns();
    void close();

    // The current row's column (1..count) as text; throws code 1026 outside.
    String getFieldValue(int column);
    // By name; empty when no column has it.
    String getFieldValue(std::string_view name);
    // A catalog column by its ODBC 3 name, else its ODBC 2 name, else its standard position:
    // drivers answer an ODBC 2 application with either name, and some misspell them.
    String getCatalogValue(std::string_view name, std::string_view odbc2Name, int position);
    // True when the current row's value of the column was longer than its buffer.
    bool isTruncated(int column) const;

    int getCursorType(int openType);
    int getConcurrency(int lockMode);
    static bool isSuccess(int returnCode);

    OdbcDatabase* getDatabase() const { return m_database.get(); }
    // Called by the database when it closes: the record set is left without one.
    void dropDatabase() { m_database = nullptr; }
    SQLHSTMT getStatement() const { return m_statement; }
    OdbcRecord* getRecord() const { return m_record.get(); }
    ObjectFields* getColumns() const { return m_columns.get(); }
    int getColumnCount() const { return m_columns ? m_columns->getFieldCount() : 0; }
    int getOptions() const { return m_options; }
    int getOpenType() const { return m_openType; }
    int getCurrentRow() const { return m_currentRow; }
    int getRowEstimate() const { return m_rowEstimate; }
    bool isBOF() const { return m_bof; }
    bool isEOF() const { return m_eof; }
    bool isDeleted() const { return m_deleted; }
    bool isEndSeen() const { return m_endSeen; }
    const String& getName() const { return m_name; }
    void setName(String name) { m_name = std::move(name); }

private:
    int executeStatement(const String& text);
    // Traces the text and throws the return code's exception with the statement's records.
    [[noreturn]] void fail(int returnCode, const char* trace);

    SQLHSTMT m_statement = nullptr;
    Ref<OdbcDatabase> m_database;
    Ref<ObjectFields> m_columns;
    int m_options = 0;
    int m_openType = kStatic;
    Ref<OdbcRecord> m_record;
    SQLUSMALLINT m_rowStatus = 0;
    int m_currentRow = -2;
    int m_rowEstimate = 0;
    bool m_bof = false;
    bool m_eof = false;
    bool m_deleted = false;
    bool m_endSeen = false;
    String m_name;
    String m_statementText;
};

// The description of a result's columns; the catalog readers fill it further.
class OdbcTableDefReader : public Extends<OdbcTableDefReader, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcTableDefReader";
    OdbcTableDefReader() : m_fields(make<ObjectFields>()) {}
    ObjectFields* getFields() const { return m_fields.get(); }
    // One OdbcColumnInfo per result column: name, type, size and NOT NULL.
    void readResultColumns(const String& name, SQLHSTMT statement);
    // The catalog results of one table (OdbcCatalog.cpp): SQLColumns' rows become the fields,
    // the best row id their primary key, SQLStatistics their indexes, SQLForeignKeys and
    // "MSysRelationships" their references. Each closes its record set.
    void readColumns(const String& table, OdbcRecordset& recordset);
    static void readColumn(OdbcRecordset& recordset, OdbcFieldInfo& field);
    // The named columns become the primary key (SQLSpecialColumns names them in column 2,
    // SQLPrimaryKeys in column 4).
    void readBestRowId(OdbcRecordset& recordset, int namePosition = 2);
    void readStatistics(OdbcRecordset& recordset);
    void readForeignKeys(OdbcRecordset& recordset);
    void readRelationships(OdbcRecordset& recordset);

private:
    Ref<ObjectFields> m_fields;
};

// Holders registered for other modules; nothing here makes them.
class OdbcQuery : public Extends<OdbcQuery, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcQuery";
    String m_text;
    Ref<Object> m_object;
};

class OdbcSetPos : public Extends<OdbcSetPos, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcSetPos";
    Ref<Object> m_first;
    Ref<Object> m_second;
};

class OdbcUpdate : public Extends<OdbcUpdate, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcUpdate";
    ~OdbcUpdate() override;
    Ref<Object> m_object;
    String m_first;
    String m_second;
    SQLHSTMT m_statement = nullptr;
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcRecordset>;
extern template class olv::ClassRecord<olv::database::OdbcTableDefReader>;
extern template class olv::ClassRecord<olv::database::OdbcQuery>;
extern template class olv::ClassRecord<olv::database::OdbcSetPos>;
extern template class olv::ClassRecord<olv::database::OdbcUpdate>;
