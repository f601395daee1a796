/*
 * Turns a failure into an exception text, either from the string table or from the diagnostic
 * records ODBC holds for a handle. For a return code, the constructor picks one handle,
 * readRecords walks its records in order, and addDiagnosticRecord splits each into a state line
 * and a message text. Both texts grow together, and isLoginFailure later judges the failure from
 * them.
 */
#include "database/OdbcException.h"

#include "database/OdbcDatabase.h"
#include "database/OdbcEnvironment.h"

#include "platform/runtime/CodeModule.h"

#include <cstring>
#include <vector>

#include <sqlext.h>

namespace olv::database {

namespace {

// The layer's code n has the string-table entry n + 61080.
constexpr int kStringTableOffset = 61080;
// The first buffer of a diagnostic text; a longer text is read again with its own length.
constexpr SQLSMALLINT kDiagnosticBuffer = 512;

} // namespace

// Code 1018, for example, loads entry 62098; code 0 loads nothing and leaves the message empty.
OdbcException::OdbcException(int code)
    : Extends(code == 0 ? String() : globalCodeModule().loadString(code + kStringTableOffset)), m_code(code)
{}

OdbcException::OdbcException(int returnCode, const OdbcDatabase* database, SQLHSTMT statement)
    : m_code(returnCode)
{
    addDiagnostics(database, statement);
}

String OdbcException::getMessage() const
{
    return m_states.isEmpty() ? m_message : m_message + "\n" + m_states;
}

void OdbcException::clearStates()
{
    m_states = String();
    forgetText();
}

void OdbcException::addDiagnostics(const OdbcDatabase* database, SQLHSTMT statement)
{
    // Only one handle is read: a statement without records does not fall back to its connection.
    // The environment is looked up without allocating it, so when none exists no record is added.
    if (statement)
        readRecords(SQL_HANDLE_STMT, statement);
    else if (database && database->getHandle())
        readRecords(SQL_HANDLE_DBC, database->getHandle());
    else if (SQLHENV environment = OdbcEnvironment::getHandle())
        readRecords(SQL_HANDLE_ENV, environment);
}

void OdbcException::readRecords(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<SQLCHAR> text(kDiagnosticBuffer);
    // ODBC numbers the records from 1 and answers SQL_NO_DATA past the last one, which ends the
    // loop.
    for (SQLSMALLINT record = 1; record <= kMaxDiagnosticRecords; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &nativeError, text.data(),
                                     static_cast<SQLSMALLINT>(text.size()), &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        // The length excludes the terminator, so 511 characters still fit the first buffer of 512
        // but 512 do not. A text of 600 is read again into 601 bytes, and the larger buffer stays
        // for the records that follow.
        if (length >= static_cast<SQLSMALLINT>(text.size())) {
            // The driver says how long the whole text is: read it again in one piece.
            text.assign(static_cast<std::size_t>(length) + 1, 0);
            rc = SQLGetDiagRec(handleType, handle, record, state, &nativeError, text.data(),
                               static_cast<SQLSMALLINT>(text.size()), &length);
            if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
                break;
        }
        // Trust the terminator within the buffer over a length that a driver may get wrong.
        const auto* chars = reinterpret_cast<const char*>(text.data());
        const std::size_t shown = strnlen(chars, text.size() - 1);
        // The smaller value wins: a reported 40 with the terminator at 35 gives 35. A negative
        // length is ignored.
        const std::size_t used = length >= 0 && static_cast<std::size_t>(length) < shown ? length : shown;
        addDiagnosticRecord(
            String(reinterpret_cast<const char*>(state), strnlen(reinterpret_cast<const char*>(state), 5)),
            nativeError, String(chars, used));
    }
}

void OdbcException::addDiagnosticRecord(const String& state, long nativeError, const String& text)
{
    StringBuffer line;
    if (!m_states.isEmpty())
        line.append('\n');
    line.append("State:").append(state).append(",Native:").append(static_cast<long long>(nativeError));
    line.append(",Origin:");
    String rest = text;
    // Moves the leading bracketed parts to the state line, with at most one space skipped after
    // each. "[A][B] Login failed" gives "Origin:[A][B]" and leaves "Login failed" for the message.
    // A bracket that is never closed stays in the message.
    while (!rest.isEmpty() && rest.charAt(0) == '[') {
        const int close = rest.indexOf(']');
        if (close < 0)
            break;
        line.append(rest.substring(0, close + 1));
        int next = close + 1;
        if (next < rest.length() && rest.charAt(next) == ' ')
            ++next;
        rest = rest.substring(next);
    }
    m_states += line.toString();
    m_message = m_message.isEmpty() ? rest : m_message + "\n" + rest;
    forgetText();
}

bool OdbcException::isLoginFailure() const
{
    if (hasState("State:28000") || hasState("State:28P01"))
        return true;
    // 08001 also covers a server that cannot be reached, so the message has to mention the login
    // too. It is compared in lower case because drivers differ in their spelling.
    if (!hasState("State:08001"))
        return false;
    const String message = m_message.toLowerCase();
    return message.indexOf("authentication") >= 0 || message.indexOf("password") >= 0;
}

} // namespace olv::database

template class olv::ClassRecord<olv::database::OdbcException>;
