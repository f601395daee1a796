/*
 * Drives one ODBC statement from allocation to drop. The calls build on each other: initStatement
 * sets the attributes that must be in place before execution, open runs the text and binds the
 * columns, move fetches into the bound buffers, and the value getters read from those buffers
 * until close. Public moves go through checks against the current BOF and EOF state, then a fetch,
 * and the return code of that fetch updates the position that the next check relies on. Driver
 * failures surface as OdbcException, while running out of rows is an ordinary result that only
 * changes flags.
 */
#include "database/OdbcRecordset.h"

#include "database/OdbcException.h"
#include "database/OdbcFieldInfo.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sqlext.h>

namespace olv::database {

namespace {

// Room for 255 characters and the terminating NUL; a longer column name is cut.
constexpr int kDescribeNameBuffer = 256;

// ODBC takes integer attributes by value in the pointer argument. Going through intptr_t widens
// the number to pointer size first, so nothing here points at memory.
SQLPOINTER attributeValue(long value)
{
    return reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(value));
}

CodeModule& traceOutput()
{
    return globalCodeModule();
}

} // namespace

OdbcRecordset::OdbcRecordset(OdbcDatabase* database) : m_database(database)
{
    // The statement comes first: if allocating it throws, the database never gets to hold a
    // half-built record set, whose destructor would not run.
    m_statement = database->allocStatement();
    database->addRecordset(this);
}

OdbcRecordset::~OdbcRecordset()
{
    // An exception leaving a destructor would end the program, so a failing close is only traced.
    // The test on the statement keeps an already closed record set from tracing the warning in
    // close.
    try {
        if (m_statement)
            close();
        m_database = nullptr;
    } catch (const Exception&) {
        traceOutput().trace("Error: Exception ignored in ~OdbcRecordset().\n");
    }
}

// SQL_NO_DATA and SQL_NEED_DATA count as success, so a statement that touches no rows or a fetch
// past the end does not throw. A caller that needs a row has to test for SQL_NO_DATA itself, as
// fetch does.
bool OdbcRecordset::isSuccess(int returnCode)
{
    return returnCode == SQL_SUCCESS || returnCode == SQL_SUCCESS_WITH_INFO || returnCode == SQL_NEED_DATA ||
           returnCode == SQL_NO_DATA;
}

// The exception is built from the statement's diagnostic records, so no other ODBC call on this
// statement may come between the failure and this one.
void OdbcRecordset::fail(int returnCode, const char* trace)
{
    traceOutput().trace(trace);
    throw OdbcException(returnCode, m_database.get(), m_statement);
}

// Reduces the request to what the database offers, then sets the statement attributes. The order
// matters: losing extended fetch makes the cursor forward-only, and forward-only in turn forces
// read-only. A forward-only statement keeps the driver's own cursor type and concurrency, because
// neither attribute is set for it.
SQLHSTMT OdbcRecordset::initStatement(int openType, int lockMode, int options)
{
    options |= kUseBookmarks;
    if (!m_database->supportsExtendedFetch())
        openType = kForwardOnly;
    if (!m_database->isUpdatable())
        options = (options & ~kAppendOnly) | kReadOnly;
    // Entered only when read-only was not already in force, so a caller who passes kReadOnly, or a
    // database that is not updatable, does not get the 0x800 bit.
    if (openType == kForwardOnly && !(options & kReadOnly)) {
        options |= kReadOnly;
        if (options & kForwardReadOnlyExtra)
            options |= 0x800;
    }
    if (lockMode == kPessimistic && !(m_database->getLockTypes() & SQL_LCK_EXCLUSIVE))
        throw OdbcException(1020);
    // Bookmarks were requested unconditionally above; they survive only where the driver keeps
    // them valid across scrolling.
    if ((options & kUseBookmarks) && !(m_database->getBookmarkPersistence() & SQL_BP_SCROLL))
        options &= ~kUseBookmarks;
    m_openType = openType;
    // Must be stored before getConcurrency runs below, since that reads kReadOnly from m_options
    // and not from the caller's argument.
    m_options = options;

    if (options & kUseBookmarks) {
        const SQLRETURN rc =
            SQLSetStmtAttr(m_statement, SQL_ATTR_USE_BOOKMARKS, attributeValue(SQL_UB_ON), 0);
        if (!isSuccess(rc))
            fail(rc, "Error: Can't enable bookmark support.\n");
    }
    if (openType != kForwardOnly) {
        m_database->checkOdbcVersion();
        SQLRETURN rc =
            SQLSetStmtAttr(m_statement, SQL_ATTR_CURSOR_TYPE, attributeValue(getCursorType(openType)), 0);
        if (!isSuccess(rc))
            fail(rc, "Error: ODBC failure setting recordset cursor type.\n");
        rc = SQLSetStmtAttr(m_statement, SQL_ATTR_CONCURRENCY, attributeValue(getConcurrency(lockMode)), 0);
        if (!isSuccess(rc))
            fail(rc, "Error: ODBC failure setting recordset concurrency.\n");
    }
    return m_statement;
}

int OdbcRecordset::getCursorType(int openType)
{
    const unsigned scroll = m_database->getScrollOptions();
    switch (openType) {
    case kKeyset:
        if (!(scroll & SQL_SO_KEYSET_DRIVEN))
            throw OdbcException(1012);
        return SQL_CURSOR_KEYSET_DRIVEN;
    case kStatic:
        if (!(scroll & SQL_SO_STATIC))
            throw OdbcException(1013);
        return SQL_CURSOR_STATIC;
    // Takes kDynamic and every value without a case of its own. initStatement does not call this
    // for kForwardOnly, which would otherwise end up here as well.
    default:
        if (!(scroll & SQL_SO_DYNAMIC))
            throw OdbcException(1025);
        return SQL_CURSOR_DYNAMIC;
    }
}

// Read-only wins over any lock mode. Otherwise a mode other than kPessimistic prefers row
// versions, then value comparison, then locks, and kPessimistic goes straight to locks.
int OdbcRecordset::getConcurrency(int lockMode)
{
    if (m_options & kReadOnly)
        return SQL_CONCUR_READ_ONLY;
    const unsigned concurrency = m_database->getScrollConcurrency();
    if (lockMode != kPessimistic) {
        if (concurrency & SQL_SCCO_OPT_ROWVER)
            return SQL_CONCUR_ROWVER;
        if (concurrency & SQL_SCCO_OPT_VALUES)
            return SQL_CONCUR_VALUES;
    }
    // With no locks offered, the lock mode's own number is passed on as the concurrency: 2 then
    // still means SQL_CONCUR_LOCK.
    return (concurrency & SQL_SCCO_LOCK) ? SQL_CONCUR_LOCK : lockMode;
}

int OdbcRecordset::open(const String& text)
{
    m_statementText = text;
    String executed = text;
    const unsigned caps = m_database->getCapabilities();
    const bool rowOperations =
        (caps & OdbcDatabase::kPositionedRowOperations) && (caps & OdbcDatabase::kGetDataBoundColumns);
    // Positioned UPDATE and DELETE statements need a cursor selected for update. The clause is
    // left out when the driver can change rows through the cursor itself, which takes both
    // capabilities tested above. m_statementText keeps the caller's text without it.
    if (!(m_options & kReadOnly) && !rowOperations && (caps & OdbcDatabase::kPositionedStatements))
        executed += " FOR UPDATE ";
    executed = m_database->quoteIdentifiers(executed);
    const int rc = executeStatement(executed);
    if (isSuccess(rc))
        bindColumns();
    return rc;
}

// Loops until the driver accepts the statement or no weaker concurrency is left. With row versions
// refused and locks offered, the attempts run SQL_CONCUR_ROWVER, SQL_CONCUR_LOCK,
// SQL_CONCUR_READ_ONLY; without locks the second is left out. Only a refusal by SQLPrepare or
// SQLExecDirect is retried, while a failing SQLExecute throws at once.
int OdbcRecordset::executeStatement(const String& text)
{
    auto* sql = reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
    for (;;) {
        const bool direct = (m_options & kExecuteDirect) != 0;
        SQLRETURN rc =
            direct ? SQLExecDirect(m_statement, sql, SQL_NTS) : SQLPrepare(m_statement, sql, SQL_NTS);
        if (isSuccess(rc)) {
            if (!direct) {
                rc = SQLExecute(m_statement);
                if (!isSuccess(rc))
                    throw OdbcException(rc, m_database.get(), m_statement);
            }
            return rc;
        }
        // The records first: the next call on the statement clears them.
        OdbcException failure(rc, m_database.get(), m_statement);
        // The driver writes a full SQLULEN through this pointer, so a narrower variable would be
        // overrun on 64-bit builds.
        SQLULEN concurrency = 0;
        const SQLRETURN read = SQLGetStmtAttr(m_statement, SQL_ATTR_CONCURRENCY, &concurrency, 0, nullptr);
        if (!isSuccess(read))
            fail(read, "Error: ODBC failure setting recordset concurrency.\n");
        // Read-only is the weakest setting, and any state but S1C00 (driver not capable) has
        // nothing to do with concurrency, so another attempt would not help.
        if (concurrency == SQL_CONCUR_READ_ONLY || !failure.hasState("State:S1C00")) {
            traceOutput().trace("Error: ODBC failure on SQLPrepare or SQLExecDirect\n");
            throw failure;
        }
        const bool optimistic = concurrency == SQL_CONCUR_ROWVER || concurrency == SQL_CONCUR_VALUES;
        const long weaker = (m_database->getScrollConcurrency() & SQL_SCCO_LOCK) && optimistic
                                ? SQL_CONCUR_LOCK
                                : SQL_CONCUR_READ_ONLY;
        // A driver that keeps the concurrency it refuses would be asked for ever.
        if (!isSuccess(SQLSetStmtAttr(m_statement, SQL_ATTR_CONCURRENCY, attributeValue(weaker), 0)) ||
            static_cast<long>(concurrency) == weaker) {
            traceOutput().trace("Error: ODBC failure on SQLPrepare or SQLExecDirect\n");
            throw failure;
        }
    }
}

void OdbcRecordset::bindColumns()
{
    try {
        OdbcTableDefReader reader;
        reader.readResultColumns(m_name, m_statement);
        m_columns = reader.getFields();
        // The row buffer has to exist before binding, because the driver is given addresses inside
        // it and writes there on each fetch. It must stay in place for as long as this statement
        // is fetched from.
        m_record = make<OdbcRecord>();
        m_record->setFields(m_columns.get());
        OdbcBindRecord(*this).bindAll((m_options & kUseBookmarks) != 0, false);
        // The driver keeps this address and stores the row's status there during each fetch; fetch
        // reads it afterwards to set m_deleted.
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, &m_rowStatus, 0);
        m_eof = m_endSeen = m_deleted = false;
        // -1 stands just before the first row, so the first kNext counts up to row 0. This differs
        // from -2, which means the row number is not known.
        m_currentRow = -1;
        m_bof = true;
        SQLLEN count = 0;
        // Many drivers answer -1 for a SELECT. The estimate then starts at 100 and is corrected as
        // rows are reached or the end is found.
        m_rowEstimate = SQLRowCount(m_statement, &count) == SQL_SUCCESS && count >= 1
                            ? static_cast<int>(std::min<SQLLEN>(count, INT_MAX))
                            : 100;
    } catch (const OdbcException&) {
        // A record set whose binding failed is not left half open: the statement is dropped, and
        // the exception goes on to the caller of open.
        close();
        throw;
    }
}

void OdbcRecordset::move(int rows, int fetchType)
{
    // Cleared before the checks, so even a refused move gives up the lengths of the row read
    // before.
    if (m_record)
        m_record->clearLengths();
    checkMove(fetchType, rows);
    const bool stepwise = fetchType == kNext || fetchType == kFirst || fetchType == kLast ||
                          fetchType == kPrior || fetchType == kRelative;
    if ((m_options & kSkipDeleted) && stepwise)
        fetchSkippingDeleted(fetchType, rows);
    else
        fetch(fetchType, rows);
}

// Refuses moves that cannot succeed before the driver is asked. BOF and EOF together mean there is
// no row to stand on; close sets both too, so a closed record set is also stopped here.
void OdbcRecordset::checkMove(int fetchType, int rows)
{
    auto refuse = [](const char* trace, int code) {
        traceOutput().trace(trace);
        throw OdbcException(code);
    };
    // kFirst is accepted while still at BOF because a plain forward fetch then yields the first
    // row anyway.
    if (m_openType == kForwardOnly && fetchType != kNext && !(fetchType == kFirst && m_bof))
        refuse("Error: forward-only recordsets only support MoveNext.\n", 1002);
    if (m_bof && m_eof)
        refuse("Error: attempted to Position cursor on empty recordset.\n", 1016);
    // Other users' changes can show up in a dynamic cursor, so BOF or EOF alone is not final there
    // and the driver decides.
    if (m_openType == kDynamic)
        return;
    if (m_eof && (fetchType == kNext || (fetchType == kRelative && rows >= 1)))
        refuse("Error: attempted to move past EOF.\n", 1016);
    if (m_bof && (fetchType == kPrior || (fetchType == kRelative && rows < 0)))
        refuse("Error: attempted to move before BOF.\n", 1016);
}

int OdbcRecordset::fetch(int fetchType, int rows)
{
    const std::int64_t started = System::currentTimeMillis();
    // The fetch type constants have the same numbers as ODBC's SQL_FETCH_ values and are passed on
    // unchanged. SQLFetch has no direction, which is why checkMove limits what a forward-only
    // record set may ask for.
    const SQLRETURN rc = m_openType != kForwardOnly
                             ? SQLFetchScroll(m_statement, static_cast<SQLSMALLINT>(fetchType), rows)
                             : SQLFetch(m_statement);
    const std::int64_t took = System::currentTimeMillis() - started;
    if (took > 0)
        traceOutput().trace(m_name + " SQLFetchScroll took " + String::valueOf(static_cast<long long>(took)) +
                            " msec\n");
    if (rc == SQL_NO_DATA) {
        updatePositionNoData(fetchType, rows);
    } else if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        // The position is updated before the result is checked, so when checkFetchResult throws
        // for a truncated value or a row error, the record set already stands on the new row.
        updatePosition(fetchType, rows);
        m_deleted = m_rowStatus == SQL_ROW_DELETED;
    }
    checkFetchResult(rc);
    return rc;
}

// Fetches row by row until it stands on a row that is not deleted, or data runs out. kLast and
// kPrior search backward, kNext and kFirst forward. A relative move counts only rows that are not
// deleted: from row 0, a move of 3 across one deleted row takes four fetches and ends with
// m_currentRow at 4.
int OdbcRecordset::fetchSkippingDeleted(int fetchType, int rows)
{
    // A relative move of no rows is the current row fetched again.
    if (fetchType == kRelative && rows == 0)
        return fetch(kRelative, 0);
    int step = kNext;
    if (fetchType == kLast || fetchType == kPrior || (fetchType == kRelative && rows <= 0))
        step = kPrior;
    int left = std::abs(rows);
    int rc;
    bool done;
    // Counts down as a side effect for relative moves, so it must be called exactly once after
    // each fetch.
    auto landed = [&] {
        if (fetchType != kRelative)
            return !m_deleted;
        if (m_deleted)
            return false;
        return --left <= 0;
    };
    rc = fetchType == kRelative ? fetch(step, 1) : fetch(fetchType, 1);
    done = landed();
    while (rc != SQL_NO_DATA && !done) {
        rc = fetch(step, 1);
        done = landed();
    }
    return rc;
}

void OdbcRecordset::updatePosition(int fetchType, int rows)
{
    switch (fetchType) {
    case kNext:
        ++m_currentRow;
        break;
    case kFirst:
        m_currentRow = 0;
        break;
    case kLast:
    case kBookmark:
        // The driver does not say which row number a last or bookmark fetch landed on, so it
        // becomes unknown (-2). A later kPrior keeps it so instead of counting down from a marker.
        m_currentRow = -2;
        break;
    case kPrior:
        if (m_currentRow != -2)
            --m_currentRow;
        break;
    case kAbsolute:
        // ODBC counts absolute rows from 1 and m_currentRow from 0.
        m_currentRow = rows - 1;
        break;
    case kRelative:
        m_currentRow += rows;
        break;
    default:
        break;
    }
    m_bof = m_eof = false;
    // Keeps the estimate above the current row: reaching row 100 with an estimate of 100 raises it
    // to 150.
    if (m_currentRow != -2 && m_currentRow >= m_rowEstimate)
        m_rowEstimate = m_currentRow + 50;
}

void OdbcRecordset::updatePositionNoData(int fetchType, int rows)
{
    int row = -1;
    switch (fetchType) {
    case kFirst:
    case kLast:
        // Neither a first nor a last row exists, so the result is empty and the estimate of 0 is
        // exact.
        m_rowEstimate = 0;
        m_currentRow = -2;
        m_endSeen = m_bof = m_eof = true;
        return;
    case kBookmark:
        m_currentRow = -2;
        m_bof = m_eof = true;
        return;
    case kPrior:
        // Before the first row: the beginning is reached.
        m_currentRow = -2;
        m_bof = true;
        return;
    case kNext:
        // The row that was not found bounds the count. On row 41 of 42 this gives 42, so an
        // estimate of 100 drops to 42. From an unknown position it gives -1, which the test at the
        // end ignores.
        row = m_currentRow + 1;
        m_endSeen = m_eof = true;
        break;
    case kAbsolute:
        row = rows - 1;
        m_eof = true;
        break;
    case kRelative:
        row = rows > 0 ? m_currentRow + rows : -1;
        m_eof = true;
        break;
    default:
        return;
    }
    m_currentRow = -2;
    // Lowers the estimate and never raises it, since a missing row proves only that there are no
    // more rows than its number.
    if (row >= 0 && row < m_rowEstimate)
        m_rowEstimate = row;
}

// Separates harmless information from row trouble. Truncation is tolerated when the driver has
// positioned row operations, and isTruncated then reports it per column; otherwise it throws 1021.
// State 01S01, an error in the row, throws 1022, and other information is ignored.
void OdbcRecordset::checkFetchResult(int returnCode)
{
    if (returnCode == SQL_SUCCESS_WITH_INFO) {
        OdbcException info(returnCode, m_database.get(), m_statement);
        if (info.hasState("State:01004")) {
            if (!(m_database->getCapabilities() & OdbcDatabase::kPositionedRowOperations)) {
                info.clearStates();
                traceOutput().trace("Error: field data truncated during data fetch.\n");
                throw OdbcException(1021);
            }
        } else if (info.hasState("State:01S01")) {
            throw OdbcException(1022);
        }
        return;
    }
    if (isSuccess(returnCode))
        return;
    throw OdbcException(returnCode, m_database.get(), m_statement);
}

void OdbcRecordset::close()
{
    if (!m_statement) {
        String text = "Warning: " + m_name;
        if (!m_statementText.isEmpty())
            text += " - " + m_statementText;
        traceOutput().trace(text + "\n Recordset already closed.\n");
        return;
    }
    // removeRecordset may release a reference to this object; holding one here keeps it alive
    // until the flags below are written.
    const Ref<Object> keep = keepAlive(this);
    m_record = nullptr;
    m_columns = nullptr;
    SQLFreeStmt(m_statement, SQL_DROP);
    // A null statement is the mark of a closed record set: a second close then only traces a
    // warning.
    m_statement = nullptr;
    if (m_database)
        m_database->removeRecordset(this);
    m_bof = m_eof = true;
    m_deleted = false;
}

String OdbcRecordset::getFieldValue(int column)
{
    // Column 0, the bookmark, cannot be read this way. After close the column count is 0, so every
    // column is refused.
    if (column < 1 || column > getColumnCount() || !m_record)
        throw OdbcException(1026);
    return m_record->getValueText(column);
}

String OdbcRecordset::getFieldValue(std::string_view name)
{
    const int index = m_columns ? m_columns->findFieldIndex(name) : -1;
    // Field indexes start at 0 and result columns at 1. An empty answer can mean a missing column
    // as well as a null value.
    return index < 0 ? String() : getFieldValue(index + 1);
}

// For example, the schema column of SQLColumns is TABLE_SCHEM in ODBC 3, TABLE_OWNER in ODBC 2,
// and stands at position 2. A position past the last column gives an empty text, but one below 1
// throws 1026.
String OdbcRecordset::getCatalogValue(std::string_view name, std::string_view odbc2Name, int position)
{
    if (!m_columns)
        return {};
    for (std::string_view n : {name, odbc2Name})
        if (const int index = m_columns->findFieldIndex(n); index >= 0)
            return getFieldValue(index + 1);
    return position <= getColumnCount() ? getFieldValue(position) : String();
}

bool OdbcRecordset::isTruncated(int column) const
{
    return m_record && m_record->isTruncated(column);
}

// A statement without a result set has 0 columns and leaves the field list empty. A failure
// partway throws with the columns read so far already added, so the reader should not be used
// after that.
void OdbcTableDefReader::readResultColumns(const String& name, SQLHSTMT statement)
{
    m_fields->setName(name);
    SQLSMALLINT count = 0;
    const SQLRETURN rc = SQLNumResultCols(statement, &count);
    if (rc < 0) {
        traceOutput().trace("Error: Can't get field info.\n");
        throw OdbcException(rc, nullptr, statement);
    }
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
        auto column = make<OdbcColumnInfo>();
        SQLCHAR columnName[kDescribeNameBuffer] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        const SQLRETURN described = SQLDescribeCol(statement, i, columnName, kDescribeNameBuffer, &nameLength,
                                                   &sqlType, &size, &digits, &nullable);
        // Only a definite SQL_NO_NULLS sets the flag; a driver that does not know is treated as
        // allowing nulls.
        column->setFlags(nullable == SQL_NO_NULLS ? (column->getFlags() | kFieldNotNull)
                                                  : (column->getFlags() & ~kFieldNotNull));
        // Sizes past what an int holds (unlimited text, a negative number read unsigned) stay
        // at the largest; the bind buffers are bounded on their own.
        column->setType(sqlType, size > static_cast<SQLULEN>(INT_MAX) ? INT_MAX : static_cast<int>(size),
                        digits);
        // The driver reports the name's full length even when it had to cut it, so 300 becomes 255
        // here. strnlen then stops at an earlier NUL if the reported length exceeds what was
        // written.
        const int shown = std::clamp<int>(nameLength, 0, kDescribeNameBuffer - 1);
        column->setName(
            String(reinterpret_cast<const char*>(columnName),
                   strnlen(reinterpret_cast<const char*>(columnName), static_cast<std::size_t>(shown))));
        m_fields->addField(column);
        if (described < 0) {
            traceOutput().trace("Error: ODBC failure getting field #" + String::valueOf(static_cast<int>(i)) +
                                "info.\n");
            throw OdbcException(described, nullptr, statement);
        }
    }
}

// The object owns the handle placed in m_statement, so nobody else may drop it.
OdbcUpdate::~OdbcUpdate()
{
    if (m_statement)
        SQLFreeStmt(m_statement, SQL_DROP);
}

} // namespace olv::database

// The header declares these instantiations extern, so they must be defined once in the program;
// without them, code using the classes would not link.
template class olv::ClassRecord<olv::database::OdbcRecordset>;
template class olv::ClassRecord<olv::database::OdbcTableDefReader>;
template class olv::ClassRecord<olv::database::OdbcQuery>;
template class olv::ClassRecord<olv::database::OdbcSetPos>;
template class olv::ClassRecord<olv::database::OdbcUpdate>;
