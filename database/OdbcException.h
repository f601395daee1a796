// The database layer's only exception. It carries either an ODBC return code with the
// diagnostic records that the driver posted (one "State:...,Native:...,Origin:..." line per
// record, the texts joined as the message), or one of the layer's own codes 1001 to 1029,
// whose texts are the program's string-table entries 62081 to 62109.
#pragma once

#include "platform/runtime/Throwable.h"

#include <sql.h>

namespace olv::database {

class OdbcDatabase;

class OdbcException : public Extends<OdbcException, Exception> {
public:
    static constexpr const char* s_className = "OdbcException";
    // A driver may post any number of records; more than this add nothing a reader can use.
    static constexpr int kMaxDiagnosticRecords = 100;

    OdbcException() : OdbcException(0) {}
    // One of the layer's codes, with its text from the string table (empty without one).
    explicit OdbcException(int code);
    // A code and a message of the layer's own (a refused identifier).
    OdbcException(int code, String message) : Extends(std::move(message)), m_code(code) {}
    // An ODBC return code, with the records of the statement when given, else of the
    // database's connection when given, else of the environment.
    OdbcException(int returnCode, const OdbcDatabase* database, SQLHSTMT statement);

    // The message alone without state lines; else the message, "\n" and the state lines.
    String getMessage() const override;
    int getCode() const { return m_code; }
    const String& getStates() const { return m_states; }
    // True when the state lines contain the text anywhere ("State:01004").
    bool hasState(const String& text) const { return m_states.indexOf(text) >= 0; }
    void clearStates();

    // Reads the diagnostic records of the handle chosen as the constructor says, at most
    // kMaxDiagnosticRecords of them; a text longer than the first buffer is read whole.
    void addDiagnostics(const OdbcDatabase* database, SQLHSTMT statement);
    // Adds one record: its state line, and its text without the leading "[origin]" parts to
    // the message.
    void addDiagnosticRecord(const String& state, long nativeError, const String& text);

    // The driver refused the login: missing or wrong user or password (SQLSTATE 28000 or
    // 28P01, or 08001 with a message about authentication or a password).
    bool isLoginFailure() const;

private:
    void readRecords(SQLSMALLINT handleType, SQLHANDLE handle);

    int m_code = 0;
    String m_states;
};

} // namespace olv::database

extern template class olv::ClassRecord<olv::database::OdbcException>;
