/*
 * Opens and closes an ODBC connection, records what its driver can do, and runs plain SQL on it.
 * openEx drives the opening in a fixed order: allocate the handle, connect, check conformance,
 * read the driver's abilities, then try the queries that record sets will make. An OdbcException
 * or a cancelled login on that way frees the connection again. Open record sets are listed here so
 * that close can shut them before it disconnects. Driver errors are thrown as OdbcException with
 * the ODBC code, while numbers such as 1014 mark failures this code finds itself.
 */
#include "database/OdbcDatabase.h"

#include "database/OdbcEnvironment.h"
#include "database/OdbcException.h"
#include "database/OdbcRecordset.h"
#include "database/OdbcSettings.h"
#include "database/OdbcText.h"

#include "platform/runtime/CodeModule.h"

#include <cstdint>
#include <cstring>

#include <sqlext.h>

namespace olv::database {

namespace {

constexpr SQLSMALLINT kConnectOutBuffer = 512;
constexpr int kExtendedFetchFunction = 59;

// ODBC passes integer attributes in the pointer argument itself, so the result must never be
// dereferenced.
SQLPOINTER integerAttribute(long value)
{
    return reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(value));
}

// The text of a get-info answer, bounded by the buffer whatever length the driver reports.
String infoText(const SQLCHAR* buffer, std::size_t size, SQLSMALLINT length)
{
    const auto* chars = reinterpret_cast<const char*>(buffer);
    std::size_t n = strnlen(chars, size - 1);
    if (length >= 0 && static_cast<std::size_t>(length) < n)
        n = static_cast<std::size_t>(length);
    return String(chars, n);
}

} // namespace

OdbcDatabase::~OdbcDatabase()
{
    free();
}

// The DSN and the stored login go behind the caller's text, and only when a DSN is given:
// "ODBC;APP=x" with DSN Sales becomes "APP=x;DSN=Sales" and the login, while "ODBC;" alone leaves
// nothing before the DSN.
String OdbcDatabase::makeConnectString(const String& dsn, const String& connect)
{
    String text = connect.startsWith("ODBC;") ? connect.substring(5) : connect;
    if (!dsn.isEmpty()) {
        if (!text.isEmpty())
            text += ";";
        text += "DSN=" + connectStringValue(dsn) + getOdbcLogin();
    }
    return text;
}

// The prompt options have no parameter here; a caller who needs kNoPrompt or kAlwaysPrompt must
// use openEx.
int OdbcDatabase::makeOptions(bool exclusive, bool readOnly, bool useCursorLib)
{
    return (exclusive ? kExclusive : 0) | (readOnly ? kReadOnly : 0) | (useCursorLib ? kUseCursorLib : 0);
}

bool OdbcDatabase::open(const String& dsn, bool exclusive, bool readOnly, const String& connect,
                        bool useCursorLib)
{
    return openEx(makeConnectString(dsn, connect), makeOptions(exclusive, readOnly, useCursorLib));
}

bool OdbcDatabase::openEx(const String& connect, int options)
{
    // Set before allocConnection, which reads it to choose the access mode.
    m_updatable = !(options & kReadOnly);
    m_connect = removePasswordValues(connect);
    try {
        if (!m_connection)
            allocConnection(options);
        if (!this->connect(connect, options)) {
            free();
            return false;
        }
        verifyConformance();
        readConnectionInfo();
        // The record sets' queries again, with updatable set, so that a driver that cannot
        // answer them fails here rather than on the first record set.
        const bool updatable = m_updatable;
        m_updatable = true;
        // getScrollConcurrency returns 0 without asking the driver when the database is not
        // updatable, hence the switch. The real value is put back on both ways out.
        try {
            getScrollConcurrency();
            getScrollOptions();
            getLockTypes();
        } catch (...) {
            m_updatable = updatable;
            throw;
        }
        m_updatable = updatable;
    } catch (const OdbcException&) {
        // Nothing stays connected after a failure, a failed conformance check included.
        free();
        throw;
    }
    return true;
}

// The cursor library can be chosen only before the connection is made, and the login timeout must
// be known by then. The results are not checked, so a driver that refuses one of these settings
// can still connect.
void OdbcDatabase::allocConnection(int options)
{
    m_connection = OdbcEnvironment::allocConnection();
    SQLSetConnectAttr(m_connection, SQL_LOGIN_TIMEOUT, integerAttribute(m_loginTimeout), 0);
    if (!m_updatable)
        SQLSetConnectAttr(m_connection, SQL_ACCESS_MODE, integerAttribute(SQL_MODE_READ_ONLY), 0);
    SQLSetConnectAttr(m_connection, SQL_ODBC_CURSORS,
                      integerAttribute((options & kUseCursorLib) ? SQL_CUR_USE_ODBC : SQL_CUR_USE_IF_NEEDED),
                      0);
}

bool OdbcDatabase::connect(const String& connect, int options)
{
    // kNoPrompt wins when both prompt options are given.
    const SQLUSMALLINT completion = (options & kNoPrompt)       ? SQL_DRIVER_NOPROMPT
                                    : (options & kAlwaysPrompt) ? SQL_DRIVER_PROMPT
                                                                : SQL_DRIVER_COMPLETE;
    SQLCHAR out[kConnectOutBuffer] = {};
    SQLSMALLINT outLength = 0;
    // Linux has no driver dialog: the window is none, and the driver asks for nothing.
    const SQLRETURN rc = SQLDriverConnect(m_connection, nullptr,
                                          reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect.c_str())),
                                          SQL_NTS, out, kConnectOutBuffer, &outLength, completion);
    // Must come before check, which counts SQL_NO_DATA as success and would let a cancelled login
    // pass as a connection.
    if (rc == SQL_NO_DATA)
        return false;
    if (!check(rc))
        throw OdbcException(rc, this, nullptr);
    m_connected = true;
    // Replaces the caller's text with the one the driver completed, again without passwords and
    // cut to the buffer.
    m_connect = "ODBC;" + removePasswordValues(infoText(out, sizeof out, outLength));
    return true;
}

void OdbcDatabase::verifyConformance()
{
    SQLSMALLINT value = 0;
    SQLRETURN rc = getInfoShort(SQL_ODBC_API_CONFORMANCE, value);
    if (!check(rc))
        throw OdbcException(rc, this, nullptr);
    // Level 1 of the ODBC interface is the least accepted; a driver that reports only the core
    // level, 0, is refused.
    if (value < 1)
        throw OdbcException(1014);
    rc = getInfoShort(SQL_ODBC_SQL_CONFORMANCE, value);
    if (!check(rc))
        throw OdbcException(rc, this, nullptr);
    // The minimum SQL grammar is reported as 0 and is enough, so only a negative value fails.
    if (value < 0)
        throw OdbcException(1015);
}

void OdbcDatabase::readConnectionInfo()
{
    // Starts from nothing, so that abilities of an earlier connection do not remain after opening
    // again.
    m_capabilities = 0;
    SQLUINTEGER bits = 0;
    // The ability counts only when all three bits are there: a driver that can update and delete
    // by position but not add does not get it.
    if (check(getInfoInt(SQL_POS_OPERATIONS, bits)) &&
        (bits & (SQL_POS_UPDATE | SQL_POS_DELETE | SQL_POS_ADD)) ==
            (SQL_POS_UPDATE | SQL_POS_DELETE | SQL_POS_ADD))
        m_capabilities |= kPositionedRowOperations;
    bits = 0;
    if (check(getInfoInt(SQL_POSITIONED_STATEMENTS, bits)) &&
        (bits & (SQL_PS_POSITIONED_DELETE | SQL_PS_POSITIONED_UPDATE)) ==
            (SQL_PS_POSITIONED_DELETE | SQL_PS_POSITIONED_UPDATE))
        m_capabilities |= kPositionedStatements;

    SQLSMALLINT value = 0;
    // A value of 0 says that the driver has no transactions; a failed query is taken the same way.
    m_transactions = check(getInfoShort(SQL_TXN_CAPABLE, value)) && value != 0;
    // -1 stands for "not known", because 0 is a real answer: the cursor is deleted at the commit.
    m_cursorCommit = check(getInfoShort(SQL_CURSOR_COMMIT_BEHAVIOR, value)) ? value : -1;
    m_cursorRollback = check(getInfoShort(SQL_CURSOR_ROLLBACK_BEHAVIOR, value)) ? value : -1;

    bits = 0;
    getInfoInt(SQL_BOOKMARK_PERSISTENCE, bits);
    m_bookmarkPersistence = bits;
    bits = 0;
    if (!check(getInfoInt(SQL_GETDATA_EXTENSIONS, bits)))
        bits = 0;
    if (bits & SQL_GD_BOUND)
        m_capabilities |= kGetDataBoundColumns;

    if (m_updatable) {
        SQLCHAR readOnly[10] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetInfo(m_connection, SQL_DATA_SOURCE_READ_ONLY, readOnly, sizeof readOnly, &length);
        // A request for write access holds only if the driver answers with one character other
        // than Y; a failed query makes the database read-only.
        m_updatable = check(rc) && length == 1 && readOnly[0] != 'Y';
    } else {
        SQLSetConnectAttr(m_connection, SQL_ACCESS_MODE, integerAttribute(SQL_MODE_READ_ONLY), 0);
    }

    // Room for one character and its NUL. A longer answer, an empty one or a failure gives a
    // blank, the value by which ODBC itself says that quoting is not supported.
    SQLCHAR quote[2] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfo(m_connection, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length);
    m_quote = check(rc) && length == 1 ? static_cast<char>(quote[0]) : ' ';
}

SQLRETURN OdbcDatabase::getInfoShort(int infoType, SQLSMALLINT& value) const
{
    return SQLGetInfo(m_connection, static_cast<SQLUSMALLINT>(infoType), &value, sizeof value, nullptr);
}

SQLRETURN OdbcDatabase::getInfoInt(int infoType, SQLUINTEGER& value) const
{
    return SQLGetInfo(m_connection, static_cast<SQLUSMALLINT>(infoType), &value, sizeof value, nullptr);
}

// Without a connection, or when the driver refuses, the text is empty; nothing is thrown.
String OdbcDatabase::getInfoText(int infoType) const
{
    SQLCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!m_connection ||
        !check(SQLGetInfo(m_connection, static_cast<SQLUSMALLINT>(infoType), buffer, sizeof buffer, &length)))
        return {};
    return infoText(buffer, sizeof buffer, length);
}

// SQL_NO_DATA passes as success, so a caller for whom it means something else must test for it
// first, as connect does.
bool OdbcDatabase::check(int returnCode) const
{
    return returnCode == SQL_SUCCESS || returnCode == SQL_SUCCESS_WITH_INFO || returnCode == SQL_NO_DATA;
}

// Does not return; callers rely on that and go on as if the code had been good.
void OdbcDatabase::fail(SQLRETURN returnCode, const char* trace) const
{
    globalCodeModule().trace(trace);
    throw OdbcException(returnCode, this, nullptr);
}

bool OdbcDatabase::supportsExtendedFetch()
{
    SQLUSMALLINT supported = 0;
    const SQLRETURN rc = SQLGetFunctions(m_connection, kExtendedFetchFunction, &supported);
    if (!check(rc))
        fail(rc, "Error: ODBC failure determining whether recordset is scrollable.\n");
    return supported != 0;
}

void OdbcDatabase::checkOdbcVersion()
{
    SQLCHAR version[30] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfo(m_connection, SQL_DRIVER_ODBC_VER, version, sizeof version, &length);
    if (!check(rc))
        fail(rc, "Error: ODBC failure checking for driver capabilities.\n");
    // The version starts with a two-digit major number: "02.50" passes, "01.00" is refused with
    // 1018.
    if (version[0] == '0' && version[1] < '2')
        throw OdbcException(1018);
}

unsigned OdbcDatabase::getScrollOptions()
{
    SQLUINTEGER bits = 0;
    const SQLRETURN rc = getInfoInt(SQL_SCROLL_OPTIONS, bits);
    if (!check(rc))
        fail(rc, "Error: ODBC failure checking for driver capabilities.\n");
    return bits;
}

unsigned OdbcDatabase::getScrollConcurrency()
{
    // A read-only database offers no way of updating, so the driver is not asked.
    if (!m_updatable)
        return 0;
    SQLUINTEGER bits = 0;
    const SQLRETURN rc = getInfoInt(SQL_SCROLL_CONCURRENCY, bits);
    if (!check(rc))
        fail(rc, "Error: ODBC failure checking recordset updatability.\n");
    return bits;
}

unsigned OdbcDatabase::getLockTypes()
{
    SQLUINTEGER bits = 0;
    if (!check(getInfoInt(SQL_LOCK_TYPES, bits)))
        throw OdbcException(1020);
    return bits;
}

// The caller owns the statement and has to free it.
SQLHSTMT OdbcDatabase::allocStatement()
{
    if (!m_connected)
        throw OdbcException(SQL_INVALID_HANDLE, String("The database is not connected"));
    SQLHSTMT statement = nullptr;
    const SQLRETURN rc = SQLAllocStmt(m_connection, &statement);
    if (!check(rc))
        throw OdbcException(rc, this, nullptr);
    // -1 means no timeout is set. A driver that refuses the timeout turns it off for this
    // database, so later statements do not try again.
    if (m_queryTimeout != -1 &&
        !check(SQLSetStmtAttr(statement, SQL_QUERY_TIMEOUT, integerAttribute(m_queryTimeout), 0)))
        m_queryTimeout = -1;
    return statement;
}

void OdbcDatabase::executeSql(const String& text)
{
    // String literals are masked before the text reaches the trace, since they can hold data.
    globalCodeModule().trace(maskStringLiterals(text) + "\n");
    SQLHSTMT statement = allocStatement();
    try {
        SQLRETURN rc =
            SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
        if (!check(rc))
            throw OdbcException(rc, this, statement);
        // A batch can give several results, and an error in a later statement shows only when the
        // earlier ones are read through. Rows are fetched and dropped; a statement without
        // columns, such as an update, has none to fetch.
        do {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(statement, &columns);
            if (columns != 0)
                while ((rc = SQLFetch(statement)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
                }
            // A result that breaks off (the server gone) is a failure, not the end of the data.
            if (rc == SQL_ERROR)
                throw OdbcException(rc, this, statement);
            rc = SQLMoreResults(statement);
        } while (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO);
        if (rc == SQL_ERROR)
            throw OdbcException(rc, this, statement);
    } catch (const OdbcException&) {
        // By now the exception has been built with the live statement; only then is the statement
        // dropped.
        SQLCancel(statement);
        SQLFreeStmt(statement, SQL_DROP);
        throw;
    }
    SQLFreeStmt(statement, SQL_DROP);
}

String OdbcDatabase::quoteIdentifiers(const String& text) const
{
    return convertBracketQuoting(text, m_quote);
}

// Newest first, so close shuts the record sets in the reverse order of their opening.
void OdbcDatabase::addRecordset(OdbcRecordset* recordset)
{
    m_recordsets.insert(m_recordsets.begin(), recordset);
}

void OdbcDatabase::removeRecordset(OdbcRecordset* recordset)
{
    std::erase(m_recordsets, recordset);
}

void OdbcDatabase::close()
{
    // The record sets closed below may hold the last references to this database; without this one
    // it could be destroyed in the middle of the loop.
    const Ref<Object> keep = keepAlive(this);
    // Takes the front again on each round instead of iterating, because closing a record set can
    // change the list. The removal below makes sure that the loop ends.
    while (!m_recordsets.empty()) {
        OdbcRecordset* recordset = m_recordsets.front();
        const Ref<Object> keepRecordset = keepAlive(recordset);
        recordset->close();
        // A record set that could not leave the list (its statement gone already) leaves now.
        removeRecordset(recordset);
        recordset->dropDatabase();
    }
    if (!m_connection)
        return;
    // ODBC refuses to free a connection handle that is still connected, so the disconnect comes
    // first.
    if (m_connected)
        SQLDisconnect(m_connection);
    OdbcEnvironment::freeConnection(m_connection);
    m_connection = nullptr;
    m_connected = false;
}

// Used by the destructor and by failed opens, where an exception from closing would hide the first
// error or end the program. The environment call is made even when close failed.
void OdbcDatabase::free()
{
    try {
        close();
    } catch (const Exception&) {
        // closing never fails the caller
    }
    OdbcEnvironment::freeEnvironment();
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcDatabase>;
