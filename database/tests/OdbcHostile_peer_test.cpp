// Logins refused, names unknown, a server that goes away during a statement.
#include "database/OdbcDataSource.h"
#include "database/OdbcException.h"
#include "database/tests/OdbcTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace olv::database {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::OdbcTestConfig;
using testing::PgServer;

// Drives real connections into failure and checks what the caller is told: the exception's states
// and message after a refused login, an unknown source name and a server killed under a running
// statement. Each failing call sits in a try and the test fails if it returns. The login test uses
// the shared PgServer; the crash test starts a private one, because it kills and restarts it.
TEST(OdbcHostilePeer, AWrongPasswordIsNeitherShownNorTraced)
{
    const std::string wrong = "Wr0ng-pass;word";
    testing::TraceCollector trace;
    auto database = make<OdbcDatabase>();
    try {
        database->openEx(PgServer::shared().connect("olvtest", "{" + wrong + "}"), OdbcDatabase::kNoPrompt);
        FAIL() << "connected with a wrong password";
    } catch (const OdbcException& e) {
        EXPECT_TRUE(e.isLoginFailure()) << e.getMessage().str();
        EXPECT_TRUE(e.hasState("State:08001"));
        EXPECT_THAT(e.getMessage().str(), HasSubstr("password authentication failed"));
        EXPECT_THAT(e.getMessage().str(), Not(HasSubstr("Wr0ng")));
    }
    EXPECT_THAT(trace.text(), Not(HasSubstr("Wr0ng")));
    EXPECT_THAT(database->getConnect().str(), Not(HasSubstr("Wr0ng")));
    EXPECT_FALSE(database->isOpen());
}

TEST(OdbcHostilePeer, AnUnknownDataSourceIsNamedByItsState)
{
    OdbcTestConfig::get();
    auto source = make<OdbcDataSource>("NoSuchSource");
    try {
        source->getDatabase();
        FAIL() << "opened an unknown data source";
    } catch (const OdbcException& e) {
        // IM002 is the driver manager's own state: it finds no entry for the name, so no driver is
        // asked.
        EXPECT_TRUE(e.hasState("State:IM002")) << e.getMessage().str();
        EXPECT_THAT(e.getMessage().str(), HasSubstr("Data source name not found"));
    }
}

// The server stopped as by a crash while a statement runs: the statement fails with its state
// at once, not after the query timeout, and a connection made after a restart works.
TEST(OdbcHostilePeer, AServerStoppedDuringAStatementFailsItAndComesBack)
{
    const std::unique_ptr<PgServer> server = PgServer::startPrivate();
    auto database = make<OdbcDatabase>();
    ASSERT_TRUE(database->openEx(server->connect(), OdbcDatabase::kNoPrompt));
    // The lambda holds server by reference, so the thread must be joined before the restart and
    // before server is destroyed.
    std::thread stopper([&] {
        // Half a second lets the statement reach the server, so that the kill hits it while it
        // runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        server->kill();
    });
    const auto started = std::chrono::steady_clock::now();
    try {
        database->executeSql("SELECT pg_sleep(60)");
        // ADD_FAILURE goes on to the join below; FAIL would return here and destroy a joinable
        // std::thread, which ends the whole process.
        ADD_FAILURE() << "the statement outlived its server";
    } catch (const OdbcException& e) {
        EXPECT_THAT(e.getStates().str(), ::testing::StartsWith("State:"));
        EXPECT_FALSE(e.getMessage().isEmpty());
    }
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(database->getQueryTimeout()));
    database->close();

    server->restart();
    auto again = make<OdbcDatabase>();
    ASSERT_TRUE(again->openEx(server->connect(), OdbcDatabase::kNoPrompt));
    EXPECT_NO_THROW(again->executeSql("SELECT 1"));
}

} // namespace
} // namespace olv::database
