// What the database tests share: a private ODBC configuration for the process (its own
// odbcinst.ini with the SQLite3, PostgreSQL and fake drivers, its own odbc.ini), the program's
// string table, a trace collector, and PostgreSQL servers of the tests' own (pg-server.sh).
#pragma once

#include "database/OdbcDatabase.h"

#include "platform/runtime/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace olv::database::testing {

// The process's ODBC configuration, made on first use: ODBCSYSINI and ODBCINI point into a
// temporary folder removed at exit. The driver manager reads the folder once, so every data
// source a test needs is written here before the first ODBC call.
class OdbcTestConfig {
public:
    static OdbcTestConfig& get();

    // The folder of the ini files and the databases of the tests.
    const std::string& folder() const { return m_folder; }
    // The SQLite file of the data source "TestDatabase".
    std::string testDatabaseFile() const { return m_folder + "/TestDatabase.sqlite"; }
    // A DSN-less connect string of the SQLite driver for a database file of that name in the
    // folder.
    std::string sqliteConnect(const std::string& name) const;
    // The same for the fake driver, with further attributes.
    std::string fakeConnect(const std::string& attributes) const;

private:
    OdbcTestConfig();
    std::string m_folder;
};

// A PostgreSQL server: the CTest fixture's (OLV_PG_STATE names its state file) or one of a
// test's own. Role and database "olvtest", password kPassword.
class PgServer {
public:
    static constexpr const char* kPassword = "olvtest-secret";

    // The fixture's server; fails the test when there is none.
    static PgServer& shared();
    // A server of the caller's own, stopped and removed when it goes.
    static std::unique_ptr<PgServer> startPrivate();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    const std::string& folder() const { return m_folder; }
    int port() const { return m_port; }
    // A DSN-less connect string of the PostgreSQL driver, with this user and password.
    std::string connect(const std::string& user = "olvtest", const std::string& password = kPassword) const;
    // Stops the server at once, as a crash would, and starts it again.
    void kill() const;
    void restart() const;
    // psql's output for the commands, run as the database's owner over the socket.
    std::string psql(const std::vector<std::string>& arguments) const;

private:
    PgServer(std::string folder, int port, bool owned)
        : m_folder(std::move(folder)), m_port(port), m_owned(owned)
    {}
    std::string m_folder;
    int m_port = 0;
    bool m_owned = false;
};

// Collects what the program module traces while it lives.
class TraceCollector {
public:
    TraceCollector();
    ~TraceCollector();
    TraceCollector(const TraceCollector&) = delete;
    TraceCollector& operator=(const TraceCollector&) = delete;
    const std::string& text() const { return m_text; }
    void clear() { m_text.clear(); }

private:
    std::string m_text;
};

// A table name no other test process uses at the same time on the shared server.
std::string uniqueName(const std::string& stem);

// One driver as the tests reach it: a connect string of a database of the test's own, and the
// peer tool's view of it ("|" between values, a line per row, as sqlite3 and psql -At print).
class Peer {
public:
    virtual ~Peer() = default;
    virtual std::string connect() const = 0;
    virtual std::string dbms() const = 0;
    virtual std::string schema(const std::string& table) const = 0;
    virtual std::string query(const std::string& sql) const = 0;
};

// "SQLite" (a new database file in the configuration folder) or "PostgreSQL" (the fixture's).
std::unique_ptr<Peer> makePeer(const std::string& name);

// A test run on each driver (its parameter names the peer): the peer and a database open on it.
class PeerDatabaseTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    bool isSqlite() const { return m_peer->dbms() == "SQLite"; }
    std::unique_ptr<Peer> m_peer;
    Ref<OdbcDatabase> m_database;
};

} // namespace olv::database::testing
