/*
 * Checks how OdbcException turns diagnostic records and codes into text. Records are added by
 * hand, so splitting, joining and login detection are tested without a failing driver call. A
 * record yields a state line and a message, and getMessage puts the state lines after the messages
 * for as long as they are kept. The tests of return codes and of the layer's own codes load the
 * test configuration first.
 */
#include "database/OdbcEnvironment.h"
#include "database/OdbcException.h"
#include "database/tests/OdbcTestSupport.h"

#include <gtest/gtest.h>

#include <sqlext.h>

namespace olv::database {
namespace {

// The text is the input, states and message are the expected halves. The name becomes part of the
// test name, so it must be unique and alphanumeric.
struct RecordCase {
    const char* name;
    const char* text;
    const char* states;
    const char* message;
};

// How a record's text splits into the origin of its state line and the message.
const RecordCase kRecordCases[] = {
    {"VendorAndDriver", "[Vendor][Driver] Table not found",
     "State:S0002,Native:-1305,Origin:[Vendor][Driver]", "Table not found"},
    {"BlankBetweenOrigins", "[A] [B]C", "State:S0002,Native:-1305,Origin:[A][B]", "C"},
    {"NoOrigin", "Table not found", "State:S0002,Native:-1305,Origin:", "Table not found"},
    {"UnclosedOrigin", "[Vendor Table not found",
     "State:S0002,Native:-1305,Origin:", "[Vendor Table not found"},
    {"OnlyOrigin", "[A]", "State:S0002,Native:-1305,Origin:[A]", ""},
    {"EmptyText", "", "State:S0002,Native:-1305,Origin:", ""},
};

class DiagnosticRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(DiagnosticRecord, SplitsOriginFromMessage)
{
    OdbcException e(-1, nullptr, nullptr);
    e.clearStates();
    e.addDiagnosticRecord("S0002", -1305, GetParam().text);
    EXPECT_EQ(e.getStates(), GetParam().states);
    EXPECT_EQ(e.getCode(), -1);
    const std::string message = GetParam().message;
    // The line break stands even when the message is empty: "[A]" gives a message that begins with
    // a line break, followed by its state line.
    EXPECT_EQ(e.getMessage(), message + "\n" + GetParam().states);
}

INSTANTIATE_TEST_SUITE_P(Texts, DiagnosticRecord, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OdbcException, RecordsJoinTheirLinesAndMessages)
{
    OdbcException e(-1, nullptr, nullptr);
    e.addDiagnosticRecord("42000", 1, "[X]first");
    e.addDiagnosticRecord("01000", 2, "second");
    EXPECT_EQ(e.getStates(), "State:42000,Native:1,Origin:[X]\nState:01000,Native:2,Origin:");
    // All messages come first and all state lines after them, both in the order the records were
    // added, with no line break at the end.
    EXPECT_EQ(e.getMessage(), "first\nsecond\nState:42000,Native:1,Origin:[X]\nState:01000,Native:2,Origin:");
    EXPECT_TRUE(e.hasState("State:01000"));
    EXPECT_FALSE(e.hasState("State:01004"));
    e.clearStates();
    // Clearing the states also shortens the message, and what() follows it, so neither may keep
    // the text built before.
    EXPECT_EQ(e.getMessage(), "first\nsecond");
    EXPECT_STREQ(e.what(), "first\nsecond");
}

TEST(OdbcException, AReturnCodeWithoutRecordsHasNoText)
{
    testing::OdbcTestConfig::get();
    OdbcEnvironment::instance();
    const OdbcException e(SQL_ERROR, nullptr, nullptr);
    EXPECT_EQ(e.getMessage(), "");
    EXPECT_EQ(e.getStates(), "");
    EXPECT_EQ(e.getCode(), SQL_ERROR);
}

// The layer's own codes take their texts from the program's string table.
TEST(OdbcException, CodesHaveTheirTexts)
{
    testing::OdbcTestConfig::get();
    const std::pair<int, const char*> texts[] = {
        {1001, "Attempt to connect to datasource failed"},
        {1002, "Recordset supports forward movement only."},
        {1014,
         "ODBC driver incompatible with MFC database classes (API_CONFORMANCE >= SQL_OAC_LEVEL1 required)."},
        {1021, "Data truncated."},
        {1023, "A required ODBC entry point was not found.  Make sure ODBC is installed correctly."},
        {1026, "Invalid field name or field index."},
        {1029, "<Deleted>"},
    };
    for (const auto& [code, text] : texts) {
        const OdbcException e(code);
        EXPECT_EQ(e.getMessage(), text) << code;
        EXPECT_EQ(e.getStates(), "");
        EXPECT_EQ(e.getCode(), code);
    }
    // Every code from 1001 to 1029 must have a text, including those not listed above; 1030 is the
    // first past the range and gives an empty one.
    for (int code = 1001; code <= 1029; ++code)
        EXPECT_FALSE(OdbcException(code).getMessage().isEmpty()) << code;
    EXPECT_EQ(OdbcException(1030).getMessage(), "");
    EXPECT_EQ(OdbcException().getMessage(), "");
}

TEST(OdbcException, LoginFailuresAreKnownByStateAndText)
{
    // A new exception for each call keeps the records of one case from deciding the next.
    auto failure = [](const char* state, const char* text) {
        OdbcException e(-1, nullptr, nullptr);
        e.addDiagnosticRecord(state, 0, text);
        return e.isLoginFailure();
    };
    // These two are known by their state, as the text "anything" shows. State 08001 appears below
    // with both results, so there the words about password authentication decide.
    EXPECT_TRUE(failure("28000", "[Driver]Login failed"));
    EXPECT_TRUE(failure("28P01", "anything"));
    EXPECT_TRUE(
        failure("08001", "connection to server failed: FATAL:  password authentication failed for user"));
    EXPECT_FALSE(failure("08001", "could not connect to server: Connection refused"));
    EXPECT_FALSE(failure("IM002", "Data source name not found"));
}

} // namespace
} // namespace olv::database
