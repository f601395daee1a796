// The database in a session: the "ODBC" tab's data sources, a query, the tables of the test
// database, and a parsed class converted to a table.
#include "app/tests/OlvaniSession.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace olv::app::sessiontest {
namespace {

// The "ODBC" tab lists the user's data sources, among them "TestDatabase" as scripts/setup adds
// it (a SQLite file), which opens to what its driver reports.
TEST_F(OlvaniSession, ListsAndOpensTheTestDatabaseOnTheOdbcTab)
{
    const auto env = odbcConfig(m_work);
    const Session session = run("pane ODBC; select Data Sources > TestDatabase; pause; "
                                "select Data Sources > TestDatabase > DBMS = SQLite; pause; 57665",
                                {"odbc-session-1-sources.png", "odbc-session-2-opened.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("selected"), "OdbcDataSource TestDatabase") << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "ObjectPropString DBMS = SQLite") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/odbc-session-1-sources.png"));
}

// A connected data source's "Query..." runs the statement typed into its dialog and shows the
// rows in a grid, one column per result column; a char(1) column shows its letter whole.
TEST_F(OlvaniSession, RunsAQueryOnTheTestDatabase)
{
    std::string database;
    const auto env = odbcConfig(m_work, &database);
    olv::testing::runPeer(
        {"sqlite3", database,
         "CREATE TABLE t (id integer, name varchar(20), price numeric(8,2), mark char(1));"
         "INSERT INTO t VALUES (1, 'bolt', 0.25, '\u00e9'), (2, 'nut \"M8\"', 1.5, '\u03bb');"});
    const Session session = run("pane ODBC; select Data Sources > TestDatabase > DBMS = SQLite; "
                                "select Data Sources > TestDatabase; form 3=SELECT * FROM t; popup Query...; "
                                "pause; 57665",
                                {"odbc-query.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("selected"), "OdbcDataSource TestDatabase") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/odbc-query.png"));
}

// A connected data source lists its tables; a table expands into its columns with their keys
// and references, and its "Open" shows its rows.
TEST_F(OlvaniSession, BrowsesTheTablesOfTheTestDatabase)
{
    std::string database;
    const auto env = odbcConfig(m_work, &database);
    olv::testing::runPeer({"sqlite3", database,
                           "CREATE TABLE part (id integer PRIMARY KEY, name varchar(20) NOT NULL UNIQUE);"
                           "CREATE TABLE stock (bin integer NOT NULL, part integer REFERENCES part(id));"
                           "INSERT INTO part VALUES (1, 'bolt'), (2, 'nut');"
                           "INSERT INTO stock VALUES (10, 1), (11, 2);"});
    const Session session =
        run("pane ODBC; select Data Sources > TestDatabase > stock > part INTEGER REFERENCES part(id); "
            "pause; select Data Sources > TestDatabase > part; popup Open; pause; 57665",
            {"odbc-table-columns.png", "odbc-table-rows.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("selected"), "ObjectString part INTEGER REFERENCES part(id)")
        << session.transcript();
    EXPECT_EQ(session.chunks[1].last("selected"), "OdbcTable part") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/odbc-table-rows.png"));
}

// "Convert To Table" on a parsed class creates its table on TestDatabase from the field
// declarations of its declaration method; the "ODBC" tab then shows the table's columns.
TEST_F(OlvaniSession, ConvertsAParsedClassToATable)
{
    std::string database;
    const auto env = odbcConfig(m_work, &database);
    m_data.write("src/customer.cpp", "class Customer {\npublic:\n"
                                     "    void Declare_Data_Object(ObjectFields* f)\n    {\n"
                                     "        Integer_Field(f, m_id);\n        PRIMARY_KEY;\n"
                                     "        String_Field(f, m_strName, 64);\n        NOT_NULL;\n"
                                     "        Double_Field(f, m_balance);\n"
                                     "        Timestamp_Field(f, m_created);\n"
                                     "        VECTOR_FIELD(f, m_orders, Order);\n        UNIQUE(m_created);\n"
                                     "    }\n};\n");
    const std::string data = m_data.path().str();
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const std::string src = root + " > src";
    const Session session = run(
        "select $/; folder " + data + "; 1410; 2201; " + root + "; 1412; " + src + "; 1013; " + src +
            " > customer.cpp > class Customer; popup Convert To Table; pane ODBC; "
            "select Data Sources > TestDatabase > Customer > m_strName VARCHAR(64) NOT NULL; pause; 57665",
        {"odbc-convert-to-table.png"}, {}, env);
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("selected"), "ObjectString m_strName VARCHAR(64) NOT NULL")
        << session.transcript();
    EXPECT_EQ(
        olv::testing::runPeer({"sqlite3", database, ".schema"}).out,
        "CREATE TABLE IF NOT EXISTS \"Customer\" (\n\"m_id\" integer PRIMARY KEY,\n"
        "\"m_strName\" varchar(64) NOT NULL,\n\"m_balance\" numeric,\n\"m_created\" timestamp UNIQUE\n);\n");
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/odbc-convert-to-table.png"));
}

} // namespace
} // namespace olv::app::sessiontest
