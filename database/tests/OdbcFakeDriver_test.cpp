// What real drivers do not do, from the fake driver: floods of diagnostic records, texts longer
// than the first buffer, conformance too low, no quote character, read-only sources.
#include "database/OdbcDatabase.h"
#include "database/OdbcEnvironment.h"
#include "database/OdbcException.h"
#include "database/tests/OdbcTestSupport.h"

#include "testing/ThrownMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace olv::database {
namespace {

using testing::OdbcTestConfig;

Ref<OdbcDatabase> openFake(const std::string& attributes)
{
    auto database = make<OdbcDatabase>();
    EXPECT_TRUE(database->openEx(OdbcTestConfig::get().fakeConnect(attributes), OdbcDatabase::kNoPrompt));
    return database;
}

OdbcException failureOf(OdbcDatabase& database)
{
    try {
        database.executeSql("SELECT 1");
    } catch (const OdbcException& e) {
        return e;
    }
    ADD_FAILURE() << "the statement did not fail";
    return OdbcException();
}

// The driver manager copies a failed call's records in time that grows with their square (six
// CPU seconds for 10,000, which pass the same way): 2,000, and a thousand under the sanitizers
// whose allocator is five times slower, show the same bound at a fraction of the cost.
constexpr const char* kFlood =
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    "Diagnostics=1000";
#else
    "Diagnostics=2000";
#endif
#else
    "Diagnostics=2000";
#endif

// The driver manager hands an ODBC 2 application the ODBC 2 state of 42000.
TEST(OdbcFakeDriver, FloodsOfRecordsAreCutAtAHundred)
{
    const Ref<OdbcDatabase> database = openFake(kFlood);
    const OdbcException e = failureOf(*database);
    const std::string states = e.getStates().str();
    EXPECT_EQ(std::count(states.begin(), states.end(), '\n'), OdbcException::kMaxDiagnosticRecords - 1);
    EXPECT_THAT(states, ::testing::StartsWith("State:37000,Native:1,Origin:[Fake][Driver]\n"));
    EXPECT_THAT(states, ::testing::EndsWith("State:01000,Native:100,Origin:[Fake][Driver]"));
    EXPECT_THAT(e.getMessage().str(), ::testing::HasSubstr("record 100\n"));
    EXPECT_THAT(e.getMessage().str(), ::testing::Not(::testing::HasSubstr("record 101")));
}

TEST(OdbcFakeDriver, ALongTextIsReadWhole)
{
    const Ref<OdbcDatabase> database = openFake("Diagnostics=1;MessageLength=3000");
    const OdbcException e = failureOf(*database);
    // The origin "[Fake][Driver] " goes to the state line, the rest is the message.
    const String message = e.getMessage();
    EXPECT_EQ(message.indexOf('\n'), 3000 - 15);
    EXPECT_EQ(e.getStates(), "State:37000,Native:1,Origin:[Fake][Driver]");
}

TEST(OdbcFakeDriver, LowConformanceClosesTheConnection)
{
    testing::OdbcTestConfig::get();
    const std::pair<const char*, int> cases[] = {{"ApiConformance=0", 1014}, {"SqlConformance=-1", 1015}};
    for (const auto& [attributes, code] : cases) {
        auto database = make<OdbcDatabase>();
        try {
            database->openEx(OdbcTestConfig::get().fakeConnect(attributes), OdbcDatabase::kNoPrompt);
            ADD_FAILURE() << attributes << " opened";
        } catch (const OdbcException& e) {
            EXPECT_EQ(e.getCode(), code);
        }
        EXPECT_FALSE(database->isOpen());
        EXPECT_EQ(database->getHandle(), nullptr);
        EXPECT_EQ(OdbcEnvironment::getConnectionCount(), 0);
    }
}

TEST(OdbcFakeDriver, CapabilitiesAsReported)
{
    const Ref<OdbcDatabase> plain = openFake("Quote=none;ReadOnly=Y");
    EXPECT_EQ(plain->getIdentifierQuote(), ' ');
    EXPECT_FALSE(plain->isUpdatable());
    EXPECT_THAT(olv::testing::messageOf([&] { plain->quoteIdentifiers("Select * From [Order Details]"); }),
                ::testing::HasSubstr("\"Order Details\""));
    EXPECT_EQ(plain->getConnect(), "ODBC;Driver={Fake};Quote=none;ReadOnly=Y");

    const Ref<OdbcDatabase> quoted = openFake("Quote=`");
    EXPECT_EQ(quoted->quoteIdentifiers("[Order Details]"), "`Order Details`");
    EXPECT_TRUE(quoted->isUpdatable());
}

} // namespace
} // namespace olv::database
