// One ODBC connection. It builds the connect string (the login of the database settings
// after "DSN=" and the name), connects through the driver manager, checks that the driver is
// usable, reads its capabilities once, hands out statement handles with the query timeout
// applied and executes statements whose results nobody reads.
//
// Secrets: the connect string kept after connecting holds no password values, connect strings
// are never traced, and executed statements are traced with their string literals as '?'.
#pragma once

#include "database/OdbcBase.h"

#include <sql.h>

#include <vector>

namespace olv::database {

class OdbcNativeTypes;
class OdbcRecordset;

class OdbcDatabase : public Extends<OdbcDatabase, OdbcBase> {
public:
    static constexpr const char* s_className = "OdbcDatabase";

    // Options of openEx.
    static constexpr int kExclusive = 0x01;
    static constexpr int kReadOnly = 0x02;
    static constexpr int kUseCursorLib = 0x04;
    static constexpr int kNoPrompt = 0x08;
    static constexpr int kAlwaysPrompt = 0x10;

    // Capability bits.
    static constexpr unsigned kPositionedRowOperations = 1;
    static constexpr unsigned kPositionedStatements = 2;
    static constexpr unsigned kGetDataBoundColumns = 4;

    OdbcDatabase() = default;
    ~OdbcDatabase() override;

    // Builds the connect string and options from the arguments and connects (openEx).
    virtual bool open(const String& dsn, bool exclusive = false, bool readOnly = false,
                      const String& connect = "ODBC;", bool useCursorLib = false);
    // True when connected; false when the user cancelled the driver's dialog; throws
    // OdbcException otherwise, leaving nothing connected.
    virtual bool openEx(const String& connect, int options = 0);
    // Closes every record set opened on it, leaving each without a database, and disconnects.
    virtual void close();
    // True for success, success with information and no data.
    virtual bool check(int returnCode) const;

    // The connect string and options that open gives openEx.
    static String makeConnectString(const String& dsn, const String& connect);
    static int makeOptions(bool exclusive, bool readOnly, bool useCursorLib);

    // Record sets join when made and leave when closed; the list does not hold them.
    void addRecordset(OdbcRecordset* recordset);
    void removeRecordset(OdbcRecordset* recordset);
    int getRecordsetCount() const { return static_cast<int>(m_recordsets.size()); }

    // A new statement handle, with the query timeout set while the driver takes it.
    SQLHSTMT allocStatement();
    // Executes one statement and reads and discards all its results.
    void executeSql(const String& text);
    // Turns bracket quoting into the driver's quote character (see OdbcText.h).
    String quoteIdentifiers(const String& text) const;

    // Catalog results as open record sets, their columns bound (OdbcCatalog.cpp).
    Ref<OdbcRecordset> getTypeInfo();
    Ref<OdbcRecordset> getColumns(const String& table);
    Ref<OdbcRecordset> getBestRowId(const String& table);
    Ref<OdbcRecordset> getStatistics(const String& table);
    Ref<OdbcRecordset> getForeignKeys(const String& table);
    Ref<OdbcRecordset> getPrimaryKeys(const String& table);
    // The user tables and views (SQLTables), for browsing.
    Ref<OdbcRecordset> getTables();
    // Throws the statement's exception for a code check refuses, else binds the columns.
    void finishCatalogCall(OdbcRecordset& recordset, int returnCode);
    // The driver's types, one chosen per standard SQL type.
    Ref<OdbcNativeTypes> getNativeTypes();
    // The table's columns with their types, NOT NULL, primary key, indexes and references.
    Ref<ObjectFields> getTableDef(const String& table);
    // Every row of the table; the name goes between the driver's quote characters.
    Ref<OdbcRecordset> openTable(const String& table, int openType, int options);

    bool supportsExtendedFetch();
    // Throws code 1018 for a driver below ODBC version "02".
    void checkOdbcVersion();
    unsigned getScrollOptions();
    unsigned getScrollConcurrency();
    unsigned getLockTypes();

    // Closes, swallowing failures, and gives the environment back when unused.
    void free();

    // A text the driver reports (such as 17, the DBMS name); empty when it does not.
    String getInfoText(int infoType) const;

    bool isOpen() const { return m_connected; }
    SQLHDBC getHandle() const { return m_connection; }
    // "ODBC;" and the driver's completed connect string, with password values removed.
    const String& getConnect() const { return m_connect; }
    bool isUpdatable() const { return m_updatable; }
    bool hasTransactions() const { return m_transactions; }
    char getIdentifierQuote() const { return m_quote; }
    unsigned getCapabilities() const { return m_capabilities; }
    unsigned getBookmarkPersistence() const { return m_bookmarkPersistence; }
    int getQueryTimeout() const { return m_queryTimeout; }

private:
    void allocConnection(int options);
    // Answers false when the user cancelled.
    bool connect(const String& connect, int options);
    void verifyConformance();
    void readConnectionInfo();
    // Get-info of a 16-bit or 32-bit value; answers the return code.
    SQLRETURN getInfoShort(int infoType, SQLSMALLINT& value) const;
    SQLRETURN getInfoInt(int infoType, SQLUINTEGER& value) const;
    // Traces `trace` and throws the return code's exception.
    [[noreturn]] void fail(SQLRETURN returnCode, const char* trace) const;

    SQLHDBC m_connection = nullptr;
    std::vector<OdbcRecordset*> m_recordsets; // newest first
    bool m_connected = false;
    String m_connect;
    bool m_updatable = false;
    bool m_transactions = false;
    char m_quote = ' ';
    int m_cursorCommit = -1;
    int m_cursorRollback = -1;
    unsigned m_capabilities = 0;
    unsigned m_bookmarkPersistence = 0;
    int m_loginTimeout = 15;
    int m_queryTimeout = 15;
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcDatabase>;
