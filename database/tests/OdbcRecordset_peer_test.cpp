// Record sets on the SQLite driver and on the fixture's PostgreSQL server: every standard type
// read back as sqlite3 and psql print the same rows, ODBC 2 date codes, static-cursor moves on
// the rows the peer numbers, and values and servers that fail under a fetch.
#include "database/OdbcException.h"
#include "database/OdbcFieldInfo.h"
#include "database/OdbcRecordset.h"
#include "database/tests/OdbcTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace olv::database {
namespace {

using R = OdbcRecordset;
using testing::makePeer;
using testing::OdbcTestConfig;
using testing::Peer;
using testing::PgServer;

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // A trailing separator ends an empty value; a trailing newline ends the last line.
    if (!text.empty() && text.back() == separator && separator != '\n')
        parts.emplace_back();
    return parts;
}

int number(const std::string& text)
{
    return std::stoi(text);
}

// The peers print dates ISO-style with leading zeros; the record set as day-month-year without.
std::string dateAsShown(const std::string& iso)
{
    if (iso.size() < 10)
        return iso;
    return std::to_string(number(iso.substr(8, 2))) + "-" + std::to_string(number(iso.substr(5, 2))) + "-" +
           iso.substr(0, 4);
}

std::string timeAsShown(const std::string& iso)
{
    if (iso.size() < 8)
        return iso;
    return std::to_string(number(iso.substr(0, 2))) + ":" + std::to_string(number(iso.substr(3, 2))) + ":" +
           std::to_string(number(iso.substr(6, 2)));
}

enum class Cell { Exact, Number, Date, Time, Timestamp };

// The peer's text of a cell as the record set shows it; numbers compare by value (the record
// set prints floating point in its own style).
void expectCell(Cell cell, const std::string& peer, const String& ours)
{
    const std::string mine = ours.str();
    if (peer.empty()) {
        EXPECT_EQ(mine, "");
        return;
    }
    switch (cell) {
    case Cell::Exact:
        EXPECT_EQ(mine, peer);
        break;
    case Cell::Number:
        if (mine != peer)
            EXPECT_NEAR(std::stod(mine), std::stod(peer), std::fabs(std::stod(peer)) * 1e-6) << peer;
        break;
    case Cell::Date:
        EXPECT_EQ(mine, dateAsShown(peer));
        break;
    case Cell::Time:
        EXPECT_EQ(mine, timeAsShown(peer));
        break;
    case Cell::Timestamp:
        EXPECT_EQ(mine, dateAsShown(peer.substr(0, 10)) + " " + timeAsShown(peer.substr(11, 8)));
        break;
    }
}

class OdbcRecordsetPeer : public testing::PeerDatabaseTest {
protected:
    Ref<OdbcRecordset> query(const std::string& sql, int openType = R::kForwardOnly)
    {
        auto rs = make<OdbcRecordset>(m_database.get());
        rs->initStatement(openType, 0, R::kReadOnly);
        rs->setName("peer");
        rs->open(sql);
        return rs;
    }
};

TEST_P(OdbcRecordsetPeer, EveryStandardTypeReadsBackAsThePeerPrintsIt)
{
    const std::string t = testing::uniqueName("types");
    m_database->executeSql("CREATE TABLE " + t +
                           " (id integer, i integer, b bigint, s smallint, f real, d double precision, "
                           "n numeric(38,2), c char(6), v varchar(50), dt date, tm time, ts timestamp)");
    const char* rows[] = {
        ("1, -2147483648, -9223372036854775808, -32768, 0.25, 1.0000000001, "
         "123456789012345678901234567890123456.78, 'ab', 'it''s \"q\" \\ back|', "
         "'2024-03-05', '07:08:09', '2024-03-05 07:08:09'"),
        ("2, 2147483647, 9223372036854775807, 32767, -3.5, -2.5e300, -0.01, 'x y', '', "
         "'1999-12-31', '23:59:59', '1970-01-01 00:00:00'"),
        "3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
    };
    for (const char* row : rows)
        m_database->executeSql("INSERT INTO " + t + " VALUES (" + row + ")");

    auto rs = query("SELECT * FROM " + t + " ORDER BY id");
    ASSERT_EQ(rs->getColumnCount(), 12);
    // The environment is ODBC 2: dates, times and timestamps carry its codes.
    auto sqlType = [&](int column) {
        return static_cast<OdbcColumnInfo*>(rs->getColumns()->getField(column - 1))->getSqlType();
    };
    EXPECT_EQ(sqlType(10), 9);
    EXPECT_EQ(sqlType(11), 10);
    EXPECT_EQ(sqlType(12), 11);

    const Cell cells[] = {Cell::Exact,  Cell::Exact, Cell::Exact, Cell::Exact, Cell::Number, Cell::Number,
                          Cell::Number, Cell::Exact, Cell::Exact, Cell::Date,  Cell::Time,   Cell::Timestamp};
    const std::vector<std::string> lines = split(m_peer->query("SELECT * FROM " + t + " ORDER BY id"), '\n');
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        rs->move(1, R::kNext);
        ASSERT_FALSE(rs->isEOF());
        // The quoted text holds the separator: the peer's line splits at the other columns.
        std::vector<std::string> peer = split(line, '|');
        if (peer.size() == 13) {
            peer[8] += "|" + peer[9];
            peer.erase(peer.begin() + 9);
        }
        ASSERT_EQ(peer.size(), 12u);
        for (int c = 1; c <= 12; ++c) {
            SCOPED_TRACE(c);
            expectCell(cells[c - 1], peer[static_cast<std::size_t>(c - 1)], rs->getFieldValue(c));
            EXPECT_FALSE(rs->isTruncated(c));
        }
    }
    rs->move(1, R::kNext);
    EXPECT_TRUE(rs->isEOF());
}

TEST_P(OdbcRecordsetPeer, StaticCursorMovesLandOnThePeersRows)
{
    const std::string t = testing::uniqueName("moves");
    m_database->executeSql("CREATE TABLE " + t + " (id integer)");
    for (int id : {70, 10, 100, 40, 20, 90, 30, 60, 50, 80})
        m_database->executeSql("INSERT INTO " + t + " VALUES (" + std::to_string(id) + ")");
    const std::string select = "SELECT id FROM " + t + " ORDER BY id";
    auto peerRow = [&](int row) {
        return m_peer->query(select + " LIMIT 1 OFFSET " + std::to_string(row - 1));
    };
    auto rs = query(select, R::kStatic);
    ASSERT_EQ(rs->getOpenType(), R::kStatic);
    struct Move {
        int type, rows, peerRow;
    };
    const Move moves[] = {{R::kFirst, 1, 1},    {R::kLast, 1, 10},     {R::kPrior, 1, 9},
                          {R::kAbsolute, 4, 4}, {R::kRelative, -2, 2}, {R::kRelative, 3, 5},
                          {R::kNext, 1, 6},     {R::kRelative, 0, 6},  {R::kAbsolute, 10, 10}};
    for (const Move& move : moves) {
        SCOPED_TRACE(::testing::Message() << move.type << " " << move.rows);
        rs->move(move.rows, move.type);
        EXPECT_EQ(rs->getFieldValue(1).str() + "\n", peerRow(move.peerRow));
    }
    rs->move(1, R::kNext);
    EXPECT_TRUE(rs->isEOF());
    rs->move(1, R::kFirst);
    rs->move(1, R::kPrior);
    EXPECT_TRUE(rs->isBOF());
}

// A value of 10 MB in a column of a smaller size comes back cut to its buffer and marked so.
TEST_P(OdbcRecordsetPeer, ALongValueIsCappedAndMarked)
{
    const std::string t = testing::uniqueName("long");
    // Declared sizes: SQLite's ignored (the driver reports 20), PostgreSQL's unbounded varchar
    // (the driver reports its largest varchar).
    m_database->executeSql("CREATE TABLE " + t + " (v varchar(20), w varchar" + (isSqlite() ? "(20)" : "") +
                           ")");
    m_database->executeSql("INSERT INTO " + t + " VALUES ('short', " +
                           (isSqlite() ? "printf('%.*c', 10485760, 'y')" : "repeat('y', 10485760)") + ")");
    auto rs = query("SELECT v, w FROM " + t);
    rs->move(1, R::kNext);
    EXPECT_EQ(rs->getFieldValue(1), "short");
    EXPECT_FALSE(rs->isTruncated(1));
    const String cut = rs->getFieldValue(2);
    EXPECT_TRUE(rs->isTruncated(2));
    EXPECT_EQ(cut.length(), rs->getRecord()->getBufferSize(2) - 1);
    EXPECT_EQ(cut.str().find_first_not_of('y'), std::string::npos);
}

// Text of every length up to the declared one, in letters of one to four bytes in UTF-8 (the
// emoji two UTF-16 units), reads back whole as the peer prints it: a column's buffer holds its
// declared length in characters, not in bytes. The rows go in through the peer, so that nothing
// of the driver's own conversions is taken for granted on the way in.
TEST_P(OdbcRecordsetPeer, TextOfEveryDeclaredLengthReadsBackWhole)
{
    const std::string t = testing::uniqueName("letters");
    m_peer->query("CREATE TABLE " + t + " (id integer, c char(1), v varchar(4), w char(4))");
    const std::string letters[] = {"e", "\u00e9", "\u03bb", "\u6f22", "\U0001F600"};
    std::string insert = "INSERT INTO " + t + " VALUES ";
    int rows = 0;
    const auto addRow = [&](const std::string& c, const std::string& text) {
        insert +=
            (rows ? ", (" : "(") + std::to_string(rows) + ", '" + c + "', '" + text + "', '" + text + "')";
        ++rows;
    };
    for (const std::string& letter : letters) {
        std::string text;
        for (int length = 1; length <= 4; ++length)
            addRow(letter, text += letter);
    }
    addRow("a", "a\u03bb\u6f22\U0001F600");
    m_peer->query(insert);
    const std::string select = "SELECT c, v, w FROM " + t + " ORDER BY id";
    const std::vector<std::string> lines = split(m_peer->query(select), '\n');
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows));
    auto rs = query(select);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        rs->move(1, R::kNext);
        ASSERT_FALSE(rs->isEOF());
        const std::vector<std::string> peer = split(line, '|');
        ASSERT_EQ(peer.size(), 3u);
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(rs->getFieldValue(c).str(), peer[static_cast<std::size_t>(c - 1)]) << c;
            EXPECT_FALSE(rs->isTruncated(c)) << c;
        }
    }
}

// SQLite keeps a value longer than its column's declared length: read into the column's
// buffer it is cut between two characters, never inside one, and marked cut.
TEST_P(OdbcRecordsetPeer, AValuePastItsBufferIsCutBetweenCharacters)
{
    if (!isSqlite())
        GTEST_SKIP() << "PostgreSQL refuses a value longer than its column";
    const std::string t = testing::uniqueName("past");
    m_peer->query("CREATE TABLE " + t + " (id integer, v varchar(2))");
    const std::string pieces[] = {"\u00e9", "\u6f22", "\U0001F600", "a\U0001F600", "\u00e9\u6f22"};
    std::string insert = "INSERT INTO " + t + " VALUES ";
    for (std::size_t i = 0; i < std::size(pieces); ++i) {
        std::string text;
        for (int n = 0; n < 40; ++n)
            text += pieces[i];
        insert += (i ? ", (" : "(") + std::to_string(i) + ", '" + text + "')";
    }
    m_peer->query(insert);
    const std::string select = "SELECT v FROM " + t + " ORDER BY id";
    const std::vector<std::string> lines = split(m_peer->query(select), '\n');
    ASSERT_EQ(lines.size(), std::size(pieces));
    auto rs = query(select);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        rs->move(1, R::kNext);
        const std::string cut = rs->getFieldValue(1).str();
        EXPECT_TRUE(rs->isTruncated(1));
        ASSERT_FALSE(cut.empty());
        ASSERT_LT(cut.size(), line.size());
        EXPECT_EQ(line.compare(0, cut.size(), cut), 0) << cut;
        // What the cut leaves starts a character: no continuation byte (10xxxxxx).
        EXPECT_NE(static_cast<unsigned char>(line[cut.size()]) & 0xC0, 0x80) << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcRecordsetPeer, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

// The server stopped while a forward-only result is fetched in pieces: the fetch fails with
// its state, and the position stays where it was.
TEST(OdbcHostilePeer, AServerStoppedDuringAFetchFailsIt)
{
    const std::unique_ptr<PgServer> server = PgServer::startPrivate();
    auto database = make<OdbcDatabase>();
    ASSERT_TRUE(
        database->openEx(server->connect() + ";UseDeclareFetch=1;Fetch=100", OdbcDatabase::kNoPrompt));
    auto rs = make<OdbcRecordset>(database.get());
    rs->initStatement(R::kForwardOnly, 0, R::kReadOnly);
    rs->open("SELECT g, repeat('z', 100) FROM generate_series(1, 100000) g");
    rs->move(1, R::kNext);
    EXPECT_EQ(rs->getFieldValue(1), "1");
    server->kill();
    int fetched = 1;
    try {
        for (; fetched < 100000; ++fetched)
            rs->move(1, R::kNext);
        ADD_FAILURE() << "every row was fetched from a stopped server";
    } catch (const OdbcException& e) {
        EXPECT_THAT(e.getStates().str(), ::testing::StartsWith("State:"));
    }
    EXPECT_EQ(rs->getCurrentRow(), fetched - 1);
    EXPECT_FALSE(rs->isEOF());
}

} // namespace
} // namespace olv::database
