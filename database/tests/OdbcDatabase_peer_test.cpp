// The same code on the SQLite driver and on the fixture's PostgreSQL server: connecting, the
// capabilities, statements through executeSql checked with sqlite3 and psql, errors with their
// State lines, the data sources and drivers the driver manager lists.
#include "database/OdbcDataSource.h"
#include "database/OdbcEnvironment.h"
#include "database/OdbcException.h"
#include "database/OdbcSettings.h"
#include "database/tests/OdbcTestSupport.h"

#include "platform/runtime/ModuleRegistry.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace olv::database {
namespace {

using ::testing::HasSubstr;
using testing::makePeer;
using ::testing::Not;
using testing::OdbcTestConfig;
using testing::Peer;
using testing::PgServer;

class OdbcDriverPeer : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        OdbcTestConfig::get();
        m_peer = makePeer(GetParam());
    }
    Ref<OdbcDatabase> open() const
    {
        auto database = make<OdbcDatabase>();
        EXPECT_TRUE(database->openEx(m_peer->connect(), OdbcDatabase::kNoPrompt));
        return database;
    }
    std::unique_ptr<Peer> m_peer;
};

TEST_P(OdbcDriverPeer, ConnectsAndReadsCapabilities)
{
    testing::TraceCollector trace;
    const Ref<OdbcDatabase> database = open();
    ASSERT_TRUE(database->isOpen());
    EXPECT_EQ(database->getInfoText(17), m_peer->dbms());
    EXPECT_EQ(database->getIdentifierQuote(), '"');
    EXPECT_TRUE(database->isUpdatable());
    EXPECT_TRUE(database->hasTransactions());
    EXPECT_TRUE(database->supportsExtendedFetch());
    EXPECT_NO_THROW(database->checkOdbcVersion());
    EXPECT_NE(database->getScrollOptions() & 0x01, 0u); // forward-only is always there
    EXPECT_THAT(database->getConnect().str(), ::testing::StartsWith("ODBC;"));
    // The driver's completed string holds the password (PostgreSQL's encoded): it is not kept.
    EXPECT_THAT(database->getConnect().str(), Not(HasSubstr("secret")));
    EXPECT_THAT(trace.text(), Not(HasSubstr("secret")));
    database->close();
    EXPECT_FALSE(database->isOpen());
}

TEST_P(OdbcDriverPeer, ExecutesStatementsThePeerSees)
{
    const std::string table = testing::uniqueName("people");
    const Ref<OdbcDatabase> database = open();
    testing::TraceCollector trace;
    database->executeSql("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL)");
    database->executeSql("INSERT INTO " + table + " VALUES (1, 'it''s secret')");
    database->executeSql("INSERT INTO " + table + " VALUES (2, 'two')");
    database->executeSql("UPDATE " + table + " SET name = 'TWO' WHERE id = 2");
    database->executeSql("SELECT * FROM " + table); // rows read and dropped
    database->executeSql("DELETE FROM " + table + " WHERE id = 1");
    EXPECT_THAT(trace.text(), HasSubstr("INSERT INTO " + table + " VALUES (1, ?)\n"));
    EXPECT_THAT(trace.text(), Not(HasSubstr("secret")));

    const std::string schema = m_peer->schema(table);
    EXPECT_THAT(schema, HasSubstr("id"));
    EXPECT_THAT(schema,
                ::testing::ContainsRegex(
                    "name +(VARCHAR\\(40\\) NOT NULL|\\| character varying\\(40\\) +\\| +\\| not null)"));
    EXPECT_EQ(m_peer->query("SELECT id, name FROM " + table), "2|TWO\n");
}

TEST_P(OdbcDriverPeer, ErrorsCarryTheirStateLines)
{
    const Ref<OdbcDatabase> database = open();
    try {
        database->executeSql("SELECT * FROM no_such_table_here");
        FAIL() << "no error";
    } catch (const OdbcException& e) {
        EXPECT_EQ(e.getCode(), -1);
        EXPECT_THAT(e.getStates().str(),
                    ::testing::MatchesRegex("State:[0-9A-Z]{5},Native:-?[0-9]+,Origin:.*"));
        EXPECT_THAT(e.getMessage().str(), HasSubstr("no_such_table_here"));
    }
    // The connection stays usable after a failed statement.
    EXPECT_NO_THROW(database->executeSql("SELECT 1"));
}

TEST_P(OdbcDriverPeer, TwoDatabasesShareTheEnvironmentFreedWithTheLast)
{
    {
        const Ref<OdbcDatabase> first = open();
        const SQLHENV shared = OdbcEnvironment::getHandle();
        ASSERT_NE(shared, nullptr);
        {
            const Ref<OdbcDatabase> second = open();
            EXPECT_EQ(OdbcEnvironment::getHandle(), shared);
            EXPECT_EQ(OdbcEnvironment::getConnectionCount(), 2);
        }
        EXPECT_EQ(OdbcEnvironment::getHandle(), shared);
        EXPECT_EQ(OdbcEnvironment::getConnectionCount(), 1);
    }
    EXPECT_EQ(OdbcEnvironment::getConnectionCount(), 0);
    EXPECT_EQ(OdbcEnvironment::getHandle(), nullptr);
    // A later use allocates it again.
    EXPECT_TRUE(open()->isOpen());
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcDriverPeer, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

// The data sources are opened by name with the login of the settings: SQLite ignores the
// built-in user; the server refuses it, and a source opened with its own user and password
// works, the password kept nowhere.
TEST(OdbcDataSourcePeer, OpensByNameWithTheLoginSetting)
{
    OdbcTestConfig::get();
    olv::testing::TempDir settings;
    globalModuleRegistry().setSettingsFolder(settings.path());
    auto sqlite = make<OdbcDataSource>("TestDatabase");
    ASSERT_TRUE(sqlite->getDatabase());
    EXPECT_EQ(sqlite->getDatabase().get(), sqlite->getOpenDatabase());

    PgServer::shared();
    auto server = make<OdbcDataSource>("TestPostgres");
    try {
        server->getDatabase();
        FAIL() << "the server took user Admin";
    } catch (const OdbcException& e) {
        EXPECT_TRUE(e.isLoginFailure()) << e.getMessage().str();
    }
    EXPECT_FALSE(server->getOpenDatabase());
    const Ref<OdbcDatabase> database = server->getDatabase("olvtest", PgServer::kPassword);
    ASSERT_TRUE(database);
    EXPECT_THAT(database->getConnect().str(), Not(HasSubstr("secret")));
    server->closeDatabase();

    // An empty login leaves the data source's own user and password to apply.
    setOdbcLogin("");
    EXPECT_TRUE(make<OdbcDataSource>("TestPostgres")->getDatabase());
    setOdbcLogin(OdbcSettings::kDefaultLogin);
}

TEST(OdbcDataSourcePeer, ListsDataSourcesAndDrivers)
{
    OdbcTestConfig::get();
    std::vector<std::string> sources;
    for (const auto& source : OdbcDataSources::read())
        sources.push_back(source->getName().str() + " / " + source->getDescription().str());
    EXPECT_THAT(sources, ::testing::Contains("TestDatabase / "
                                             "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"));

    std::vector<std::string> drivers;
    for (const auto& driver : OdbcDrivers::read()) {
        drivers.push_back(driver->getName().str());
        if (driver->getName() == "SQLite3")
            EXPECT_EQ(driver->getAttributes().indexOf("Description=SQLite3 ODBC Driver"), 0);
    }
    EXPECT_THAT(drivers, ::testing::IsSupersetOf({"SQLite3", "PostgreSQL Unicode", "Fake"}));
}

} // namespace
} // namespace olv::database
