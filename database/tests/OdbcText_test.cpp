/*
 * Checks the text the ODBC layer builds and rewrites: connect strings, the login setting, password
 * removal, literal masking in traces and bracket quoting of identifiers. Connect strings and
 * bracket quoting run from case tables, one GoogleTest case per row. No test here opens a
 * connection. The login setting is process-wide state, and the connect string cases expect its
 * default, so the test that changes it must put the default back.
 */
#include "database/OdbcDatabase.h"
#include "database/OdbcException.h"
#include "database/OdbcSettings.h"
#include "database/OdbcText.h"

#include "platform/runtime/ModuleRegistry.h"
#include "testing/TempDir.h"
#include "testing/ThrownMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::database {
namespace {

using olv::testing::messageOf;

struct ConnectCase {
    const char* name;
    const char* dsn;
    bool readOnly;
    bool cursorLib;
    const char* connect;
    const char* expected;
    // Expected from makeOptions() with its first argument false: 6 with both flags set, 0 with
    // neither.
    int options;
};

// The exact prefix "ODBC;" is dropped, then the name and the login follow the remaining text:
// "ODBC;DATABASE=x" with Sales gives "DATABASE=x", ";DSN=Sales" and ";UID=Admin;PWD=;". An empty
// name adds neither name nor login. A name with a semicolon goes in braces, so its "UID=root"
// stays part of the name.
const ConnectCase kConnectCases[] = {
    {"Sales", "Sales", false, false, "ODBC;", "DSN=Sales;UID=Admin;PWD=;", 0},
    {"ReadOnlyWithCursorLibrary", "Sales", true, true, "ODBC;DATABASE=x",
     "DATABASE=x;DSN=Sales;UID=Admin;PWD=;", 6},
    {"EmptyDsn", "", false, false, "ODBC;DSN=Sales", "DSN=Sales", 0},
    {"LowerCasePrefixKept", "", false, false, "odbc;DSN=Sales", "odbc;DSN=Sales", 0},
    {"NameEndingItsAttribute", "a;UID=root", false, false, "", "DSN={a;UID=root};UID=Admin;PWD=;", 0},
};

class ConnectString : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectString, IsBuiltFromNameAndText)
{
    const ConnectCase& c = GetParam();
    EXPECT_EQ(OdbcDatabase::makeConnectString(c.dsn, c.connect), c.expected);
    EXPECT_EQ(OdbcDatabase::makeOptions(false, c.readOnly, c.cursorLib), c.options);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Opens, ConnectString, ::testing::ValuesIn(kConnectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The login comes from the settings record: a user may change or empty it, and a password
// typed into it is never kept.
TEST(OdbcSettings, LoginIsASettingWithoutPasswords)
{
    olv::testing::TempDir folder;
    // Sends the saved records to a temporary folder, so that saveRecords() below writes there.
    globalModuleRegistry().setSettingsFolder(folder.path());
    EXPECT_EQ(getOdbcLogin(), ";UID=Admin;PWD=;");
    setOdbcLogin("UID=bob;PWD=secret;Timeout=5");
    // The getter supplies the leading semicolon, and the password's key stays while its value
    // goes.
    EXPECT_EQ(getOdbcLogin(), ";UID=bob;PWD=;Timeout=5");
    EXPECT_EQ(OdbcDatabase::makeConnectString("Sales", "ODBC;"), "DSN=Sales;UID=bob;PWD=;Timeout=5");
    globalModuleRegistry().saveRecords();
    EXPECT_EQ(folder.read("OdbcSettings").indexOf("secret"), -1);
    setOdbcLogin("");
    EXPECT_EQ(OdbcDatabase::makeConnectString("Sales", "ODBC;"), "DSN=Sales");
    // The ConnectString cases can run later in the same process and expect UID=Admin.
    setOdbcLogin(OdbcSettings::kDefaultLogin);
}

TEST(ConnectStringText, PasswordValuesAreRemoved)
{
    // The key matches in any case and with spaces around it, and stays in the text. In
    // "{se;c}}ret}" the doubled brace is part of the value, so the semicolon does not end it. An
    // unclosed brace takes everything up to the end, UID=u included.
    const std::pair<const char*, const char*> cases[] = {
        {"DSN=a;UID=u;PWD=secret;", "DSN=a;UID=u;PWD=;"},
        {"ODBC;DSN=a;pwd=secret", "ODBC;DSN=a;pwd="},
        {"DSN=a;Password=x;Port=1", "DSN=a;Password=;Port=1"},
        {"DSN=a;PWD={se;c}}ret};UID=u", "DSN=a;PWD=;UID=u"},
        {"DSN=a;PWD={unclosed;UID=u", "DSN=a;PWD="},
        {"DRIVER={x};PWD=olvtest%2dsecret;CA=d", "DRIVER={x};PWD=;CA=d"},
        {"DSN=a; PWD =s", "DSN=a; PWD ="},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(removePasswordValues(in), out) << in;
}

TEST(ConnectStringText, ValuesThatCouldEndTheirAttributeGoInBraces)
{
    EXPECT_EQ(connectStringValue("plain"), "plain");
    // A semicolon or a leading space calls for braces, while a lone closing brace does not. The
    // text refused below would close such braces early and bring in a second PWD attribute.
    EXPECT_EQ(connectStringValue("a;b"), "{a;b}");
    EXPECT_EQ(connectStringValue(" padded"), "{ padded}");
    EXPECT_EQ(connectStringValue("x}y"), "x}y");
    EXPECT_THROW(connectStringValue("x};PWD={y"), IllegalArgumentException);
}

TEST(ConnectStringText, StatementsAreTracedWithoutTheirLiterals)
{
    // A doubled quote continues the literal, so 'it''s' becomes one question mark. An apostrophe
    // inside a double-quoted name starts no literal, and an unclosed literal is masked to the end.
    EXPECT_EQ(maskStringLiterals("INSERT INTO t VALUES ('secret', 1, 'it''s')"),
              "INSERT INTO t VALUES (?, 1, ?)");
    EXPECT_EQ(maskStringLiterals("SELECT \"a'b\" FROM t WHERE x = 'open"),
              "SELECT \"a'b\" FROM t WHERE x = ?");
    EXPECT_EQ(maskStringLiterals("CREATE TABLE t (a INTEGER)"), "CREATE TABLE t (a INTEGER)");
}

struct QuoteCase {
    const char* name;
    const char* text;
    // A space stands for a driver without a quote character, which matters only once the text
    // holds a bracketed name.
    char quote;
    const char* expected; // none: refused, the message holding `refusal`
    const char* refusal;
};

// Inside a name "]]" stands for one bracket, so "[a]]b]" becomes "a]b" in quotes, and the driver's
// own quote character is doubled. Outside names "[[" and "]]" shrink to single brackets. Literals
// and names already quoted pass through untouched.
const QuoteCase kQuoteCases[] = {
    {"OrderDetails", "Select * From [Order Details]", '"', "Select * From \"Order Details\"", nullptr},
    {"DoubledOpen", "a [[ b", '"', "a [ b", nullptr},
    {"DoubledClose", "a ]] b", '"', "a ] b", nullptr},
    {"QuoteInsideName", "[x\"y]", '"', "\"x\"\"y\"", nullptr},
    {"BackQuote", "[a`b]", '`', "`a``b`", nullptr},
    {"ClosingBracketInsideName", "[a]]b]", '"', "\"a]b\"", nullptr},
    {"LiteralKept", "SELECT '[x' FROM [t]", '"', "SELECT '[x' FROM \"t\"", nullptr},
    {"QuotedNameKept", "SELECT \"[x]\" FROM t", '"', "SELECT \"[x]\" FROM t", nullptr},
    {"NoQuoteCharacter", "Select * From [Order Details]", ' ', nullptr,
     "no identifier quote character to quote \"Order Details\""},
    {"Unclosed", "Select * From [Order", '"', nullptr, "Unclosed \"[\" before the identifier \"Order\""},
    {"LoneClose", "Select ] From t", '"', nullptr, "Unmatched \"]\""},
    {"EmptyName", "Select * From []", '"', nullptr, "empty identifier"},
    {"NoBrackets", "Select 1", ' ', "Select 1", nullptr},
};

class BracketQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(BracketQuoting, BecomesTheDriversQuoting)
{
    const QuoteCase& c = GetParam();
    if (c.expected) {
        EXPECT_EQ(convertBracketQuoting(c.text, c.quote), c.expected);
        return;
    }
    // Converted twice, once for the message and once for the exception's type.
    EXPECT_THAT(messageOf([&] { convertBracketQuoting(c.text, c.quote); }), ::testing::HasSubstr(c.refusal));
    EXPECT_THROW(convertBracketQuoting(c.text, c.quote), OdbcException);
}

INSTANTIATE_TEST_SUITE_P(Identifiers, BracketQuoting, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BracketQuoting, NamesWithNulAreRefused)
{
    // The explicit length keeps the NUL, where a plain C string would end after "a".
    EXPECT_THAT(messageOf([] { quoteIdentifier(String("a\0b", 3), '"'); }), ::testing::HasSubstr("a\\0b"));
}

} // namespace
} // namespace olv::database
