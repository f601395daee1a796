// Cursor moves, position bookkeeping and the layer's refusals, on the fake driver: its rows are
// numbered from 1 ("id") and it reports what the connect string tells it.
#include "database/OdbcException.h"
#include "database/OdbcQueryResult.h"
#include "database/OdbcRecordset.h"
#include "database/OdbcTypes.h"
#include "database/tests/OdbcTestSupport.h"

#include "testing/ThrownMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlext.h>

namespace olv::database {
namespace {

using ::testing::HasSubstr;
using R = OdbcRecordset;
using testing::OdbcTestConfig;

// Runs OdbcRecordset against a fake driver whose connect attributes set the row count, the deleted
// or failing row, and the sizes and concurrency it reports. Most tests call open(), which
// connects, initialises the statement and runs a fixed two-column select, then move the cursor and
// compare field values, the BOF and EOF flags and the current row. That row counts from 0 while
// the ids count from 1, and it is -2 where no row index is known. Refusals are checked by
// exception code through codeOf().
class FakeRecordset : public ::testing::Test {
protected:
    // A record set of the fake driver's result, configured by the attributes.
    Ref<OdbcRecordset> open(const std::string& attributes, int openType = R::kStatic,
                            int options = R::kReadOnly, int lockMode = 0)
    {
        // Kept in the member because the record set is made from a bare pointer to it and is used
        // after this function returns. A second open() in one test replaces it, so tests finish
        // with the earlier record set first.
        m_database = make<OdbcDatabase>();
        m_database->openEx(OdbcTestConfig::get().fakeConnect(attributes), OdbcDatabase::kNoPrompt);
        auto recordset = make<OdbcRecordset>(m_database.get());
        recordset->initStatement(openType, lockMode, options);
        recordset->setName("rows");
        EXPECT_EQ(recordset->open("SELECT id, name FROM rows"), 0);
        return recordset;
    }
    // Turns a refusal into a comparable number: the code of the OdbcException, or 0 when nothing
    // was thrown. An exception of another type passes through and fails the test.
    static int codeOf(const std::function<void()>& run)
    {
        try {
            run();
        } catch (const OdbcException& e) {
            return e.getCode();
        }
        return 0;
    }
    Ref<OdbcDatabase> m_database;
};

TEST_F(FakeRecordset, ForwardOnlyMovesNextAlone)
{
    testing::TraceCollector trace;
    auto rs = open("Rows=3", R::kForwardOnly, 0);
    EXPECT_EQ(rs->getOpenType(), R::kForwardOnly);
    // Options were passed as 0, so the read-only flag was added by the record set for the
    // forward-only cursor.
    EXPECT_TRUE(rs->getOptions() & R::kReadOnly);
    EXPECT_TRUE(rs->isBOF());
    rs->move(1, R::kFirst); // allowed while BOF
    EXPECT_EQ(rs->getFieldValue(1), "1");
    // kFirst worked above but is refused here, because the first move has left BOF.
    for (int type : {R::kFirst, R::kPrior, R::kLast, R::kAbsolute, R::kRelative})
        EXPECT_EQ(codeOf([&] { rs->move(1, type); }), 1002) << type;
    EXPECT_THAT(trace.text(), HasSubstr("Error: forward-only recordsets only support MoveNext.\n"));
    // The five refused moves must not have shifted the cursor: the next row is still the second,
    // at index 1.
    rs->move(1, R::kNext);
    EXPECT_EQ(rs->getFieldValue("name"), "row2");
    EXPECT_EQ(rs->getCurrentRow(), 1);
}

TEST_F(FakeRecordset, AnEmptyResultRefusesEveryMoveAfterTheFirst)
{
    testing::TraceCollector trace;
    auto rs = open("Rows=0");
    // The first move on an empty result does not throw; it finds out that there are no rows and
    // sets both flags. Moves after that are refused with 1016.
    rs->move(1, R::kNext);
    EXPECT_TRUE(rs->isEOF());
    EXPECT_TRUE(rs->isBOF());
    EXPECT_EQ(codeOf([&] { rs->move(1, R::kFirst); }), 1016);
    EXPECT_THAT(trace.text(), HasSubstr("Error: attempted to Position cursor on empty recordset.\n"));
}

TEST_F(FakeRecordset, CursorsTheDriverLacksAreRefused)
{
    auto database = make<OdbcDatabase>();
    database->openEx(OdbcTestConfig::get().fakeConnect("Rows=1"), OdbcDatabase::kNoPrompt);
    // These refusals come from initStatement(), before any SQL is sent, and each has its own code:
    // keyset 1012, dynamic 1025, pessimistic locking 1020.
    EXPECT_EQ(codeOf([&] { make<OdbcRecordset>(database.get())->initStatement(R::kKeyset, 0, 0); }), 1012);
    EXPECT_EQ(codeOf([&] { make<OdbcRecordset>(database.get())->initStatement(R::kDynamic, 0, 0); }), 1025);
    EXPECT_EQ(
        codeOf([&] { make<OdbcRecordset>(database.get())->initStatement(R::kStatic, R::kPessimistic, 0); }),
        1020);
    database->close();

    // Without extended fetch a record set is forward-only and read-only, whatever was asked.
    auto rs = open("Rows=2;ExtendedFetch=0", R::kStatic, 0);
    EXPECT_EQ(rs->getOpenType(), R::kForwardOnly);
    EXPECT_TRUE(rs->getOptions() & R::kReadOnly);
}

TEST_F(FakeRecordset, RowEstimateGrowsAndEndsAtTheRowCount)
{
    auto rs = open("Rows=200;RowCount=0");
    // With a row count of 0 reported, the estimate starts at 100. Reaching row 101, index 100,
    // passes that guess and raises it to 150.
    EXPECT_EQ(rs->getRowEstimate(), 100);
    rs->move(101, R::kAbsolute);
    EXPECT_EQ(rs->getCurrentRow(), 100);
    EXPECT_EQ(rs->getRowEstimate(), 150);
    // A failing row count gives the same starting guess of 100, while a count above 0 is taken as
    // reported, even 7 for a result of two rows.
    EXPECT_EQ(open("Rows=2;RowCount=fail")->getRowEstimate(), 100);
    EXPECT_EQ(open("Rows=2;RowCount=7")->getRowEstimate(), 7);

    auto three = open("Rows=3;RowCount=0");
    three->move(1, R::kFirst);
    three->move(1, R::kNext);
    three->move(1, R::kNext);
    EXPECT_EQ(three->getFieldValue(1), "3");
    // Moving past the third row finds the end, which replaces the guess of 100 by the true count
    // of 3. The current row becomes -2, so the count must not be read from it afterwards. BOF
    // stays false, which tells this state from an empty result.
    three->move(1, R::kNext);
    EXPECT_TRUE(three->isEOF());
    EXPECT_TRUE(three->isEndSeen());
    EXPECT_FALSE(three->isBOF());
    EXPECT_EQ(three->getCurrentRow(), -2);
    EXPECT_EQ(three->getRowEstimate(), 3);
    EXPECT_EQ(codeOf([&] { three->move(1, R::kNext); }), 1016);
}

TEST_F(FakeRecordset, StaticMovesLandWhereAsked)
{
    auto rs = open("Rows=5");
    // The moves run in sequence, each from where the one before ended: absolute 3 gives index 2,
    // prior 1, relative 2 gives 3, relative -3 gives 0. A move to the last row, by kLast or by
    // absolute -1, counts from the end, so the index is unknown and shows as -2.
    const struct {
        int rows, type;
        const char* id;
        int current;
    } moves[] = {{1, R::kLast, "5", -2},     {1, R::kFirst, "1", 0},    {3, R::kAbsolute, "3", 2},
                 {1, R::kPrior, "2", 1},     {2, R::kRelative, "4", 3}, {-3, R::kRelative, "1", 0},
                 {-1, R::kAbsolute, "5", -2}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.type);
        rs->move(m.rows, m.type);
        EXPECT_EQ(rs->getFieldValue(1), m.id);
        EXPECT_EQ(rs->getCurrentRow(), m.current);
    }
    // Before the first row: the beginning is reached.
    rs->move(1, R::kFirst);
    rs->move(1, R::kPrior);
    EXPECT_TRUE(rs->isBOF());
    EXPECT_FALSE(rs->isEOF());
    // The same -2 stands for a position before the first row; the flags tell the cases apart.
    EXPECT_EQ(rs->getCurrentRow(), -2);
    EXPECT_EQ(codeOf([&] { rs->move(1, R::kPrior); }), 1016);
}

TEST_F(FakeRecordset, ARelativeMoveOfNoRowsFetchesTheCurrentRowAgain)
{
    auto rs = open("Rows=5", R::kStatic, R::kReadOnly | R::kSkipDeleted);
    rs->move(3, R::kAbsolute);
    // Skipping deleted rows is on, yet a move of 0 rows must stay on row 3 and not step to a
    // neighbour.
    rs->move(0, R::kRelative);
    EXPECT_EQ(rs->getFieldValue(1), "3");
    EXPECT_EQ(rs->getCurrentRow(), 2);
}

TEST_F(FakeRecordset, DeletedRowsAreSkipped)
{
    auto rs = open("Rows=5;Deleted=2", R::kStatic, R::kReadOnly | R::kSkipDeleted);
    rs->move(1, R::kFirst);
    // Row 2 is deleted, so next from row 1 lands on 3 and prior from 3 lands on 1.
    rs->move(1, R::kNext);
    EXPECT_EQ(rs->getFieldValue(1), "3");
    EXPECT_FALSE(rs->isDeleted());
    rs->move(1, R::kPrior);
    EXPECT_EQ(rs->getFieldValue(1), "1");
    // Deleted rows do not count as steps: two rows on from 1 are 3 and 4. Counting row 2 would end
    // on 3.
    rs->move(2, R::kRelative);
    EXPECT_EQ(rs->getFieldValue(1), "4");

    // Without skipping the row shows as deleted.
    auto plain = open("Rows=5;Deleted=2");
    plain->move(2, R::kAbsolute);
    EXPECT_TRUE(plain->isDeleted());
}

TEST_F(FakeRecordset, AFailedFetchLeavesThePosition)
{
    auto rs = open("Rows=5;FailRow=3");
    rs->move(2, R::kAbsolute);
    try {
        rs->move(1, R::kNext);
        FAIL() << "the fetch did not fail";
    } catch (const OdbcException& e) {
        EXPECT_TRUE(e.hasState("State:08S01")) << e.getMessage().str();
    }
    // Index 1 is still row 2, the last one fetched: position and flags may change only once a
    // fetch has succeeded.
    EXPECT_EQ(rs->getCurrentRow(), 1);
    EXPECT_FALSE(rs->isBOF());
    EXPECT_FALSE(rs->isEOF());
}

TEST_F(FakeRecordset, ColumnsOutsideTheResultAreRefused)
{
    auto rs = open("Rows=1");
    rs->move(1, R::kFirst);
    // Field values are numbered from 1 and the result has two columns, so 0 and 3 lie just
    // outside. An unknown name gives an empty string instead of an exception, and getField() below
    // counts from 0.
    EXPECT_EQ(codeOf([&] { rs->getFieldValue(0); }), 1026);
    EXPECT_EQ(codeOf([&] { rs->getFieldValue(3); }), 1026);
    EXPECT_EQ(rs->getFieldValue("missing"), "");
    EXPECT_EQ(rs->getColumns()->getField(0)->getFlags() & kFieldNotNull, kFieldNotNull);
    EXPECT_EQ(rs->getColumns()->getName(), "rows");
}

TEST_F(FakeRecordset, ClosingTwiceOnlyWarns)
{
    auto rs = open("Rows=1");
    rs->close();
    EXPECT_TRUE(rs->isBOF() && rs->isEOF());
    // The collector starts after the first close, so the exact comparison covers the second one
    // alone.
    testing::TraceCollector trace;
    rs->close();
    EXPECT_EQ(trace.text(), "Warning: rows - SELECT id, name FROM rows\n Recordset already closed.\n");
}

TEST_F(FakeRecordset, ClosingTheDatabaseClosesItsRecordsets)
{
    auto first = open("Rows=1");
    auto second = make<OdbcRecordset>(m_database.get());
    auto third = make<OdbcRecordset>(m_database.get());
    // Record sets are counted from construction: two of the three were never initialised or
    // opened.
    EXPECT_EQ(m_database->getRecordsetCount(), 3);
    m_database->close();
    EXPECT_EQ(m_database->getRecordsetCount(), 0);
    for (const auto& rs : {first, second, third}) {
        // The objects outlive the close through their references, so their pointers to the
        // database and statement must be cleared.
        EXPECT_EQ(rs->getDatabase(), nullptr);
        EXPECT_EQ(rs->getStatement(), nullptr);
    }
}

// Prepare refused with S1C00: optimistic concurrency falls back to locking when the driver
// offers it, else to read-only; a read-only refusal is thrown.
TEST_F(FakeRecordset, RefusedPrepareRetriesWithWeakerConcurrency)
{
    // In ODBC's concurrency mask 0x08 is optimistic by values and 0x02 is locking. So 0x0A leaves
    // locking to fall back to, and 0x08 alone leaves read-only.
    EXPECT_EQ(open("Rows=1;ScrollConcurrency=0x0A;PrepareNeeds=2", R::kStatic, 0)->getRecord() != nullptr,
              true);
    EXPECT_EQ(open("Rows=1;ScrollConcurrency=0x08;PrepareNeeds=1", R::kStatic, 0)->getRecord() != nullptr,
              true);
    testing::TraceCollector trace;
    m_database = make<OdbcDatabase>();
    // PrepareNeeds=3 is met by none of the attempts, so the last refusal reaches the caller.
    m_database->openEx(OdbcTestConfig::get().fakeConnect("Rows=1;ScrollConcurrency=0x08;PrepareNeeds=3"),
                       OdbcDatabase::kNoPrompt);
    auto rs = make<OdbcRecordset>(m_database.get());
    rs->initStatement(R::kStatic, 0, 0);
    try {
        rs->open("SELECT 1");
        FAIL() << "opened";
    } catch (const OdbcException& e) {
        EXPECT_TRUE(e.hasState("State:S1C00")) << e.getMessage().str();
    }
    EXPECT_THAT(trace.text(), HasSubstr("Error: ODBC failure on SQLPrepare or SQLExecDirect\n"));
}

// A value longer than its buffer (a driver that keeps more than the declared length) is cut at
// the last whole character, in UTF-8 and in UTF-16, where a driver may have split one, and
// marked cut; a value of the declared length in letters of four bytes fits whole.
TEST_F(FakeRecordset, ACutValueEndsWithAWholeCharacter)
{
    struct Case {
        // UTF-8 bytes in hex, repeated letters times to make the value; one entry may hold several
        // characters, such as "abc" and an emoji.
        const char* letterHex;
        int columnType;
        int letters;
        const char* text;
        bool cut;
    };
    // A column size of 2 gives room for 8 bytes of UTF-8 or 4 units of UTF-16. Four letters of 3
    // bytes make 12 bytes: two fit whole and the 2 bytes left of the third are dropped. In the
    // last case "abc" fills 3 units and the fourth would hold half a surrogate pair, so it goes
    // too.
    const Case kCases[] = {
        {"C3A9", SQL_VARCHAR, 2, "\u00e9\u00e9", false},
        {"E6BCA2", SQL_VARCHAR, 2, "\u6f22\u6f22", false},
        {"F09F9880", SQL_VARCHAR, 2, "\U0001F600\U0001F600", false},
        {"F09F9880", SQL_WVARCHAR, 2, "\U0001F600\U0001F600", false},
        {"C3A9", SQL_VARCHAR, 5, "\u00e9\u00e9\u00e9\u00e9", true},
        {"E6BCA2", SQL_VARCHAR, 4, "\u6f22\u6f22", true},
        {"F09F9880", SQL_VARCHAR, 3, "\U0001F600\U0001F600", true},
        {"61F09F9880", SQL_VARCHAR, 3, "a\U0001F600a", true},
        {"61F09F9880", SQL_WVARCHAR, 2, "a\U0001F600a", true},
        {"F09F9880", SQL_WVARCHAR, 3, "\U0001F600\U0001F600", true},
        {"616263F09F9880", SQL_WVARCHAR, 2, "abc", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.letterHex) + " x" + std::to_string(c.letters) + " type " +
                     std::to_string(c.columnType));
        auto rs = open("Rows=1;ColumnSize=2;ColumnType=" + std::to_string(c.columnType) +
                       ";Letter=" + c.letterHex + ";ValueLength=" + std::to_string(c.letters));
        rs->move(1, R::kFirst);
        EXPECT_EQ(rs->getFieldValue(2).str(), c.text);
        EXPECT_EQ(rs->isTruncated(2), c.cut);
    }
}

// What a driver reports of sizes is never trusted: a negative or unlimited size and a value of
// 10 MB are read into a bounded buffer, the value marked cut.
TEST_F(FakeRecordset, HostileSizesAndLongValuesStayBounded)
{
    for (const char* size : {"-5", "2147483647", "0"}) {
        SCOPED_TRACE(size);
        auto rs = open(std::string("Rows=2;ValueLength=10485760;ColumnSize=") + size);
        // All three sizes end at the same largest buffer, one place of which is the terminator,
        // hence the length of one less below.
        EXPECT_EQ(rs->getRecord()->getBufferSize(2), OdbcStandardTypes::kMaxTextBuffer);
        rs->move(1, R::kFirst);
        EXPECT_TRUE(rs->isTruncated(2));
        EXPECT_FALSE(rs->isTruncated(1));
        EXPECT_EQ(rs->getFieldValue(2).length(), OdbcStandardTypes::kMaxTextBuffer - 1);
    }
    auto fits = open("Rows=1;ValueLength=20;ColumnSize=20");
    fits->move(1, R::kFirst);
    EXPECT_FALSE(fits->isTruncated(2));
    EXPECT_EQ(fits->getFieldValue(2), std::string(20, 'x'));
    // A driver without positioned row operations makes the cut an error.
    auto strict = open("Rows=1;ValueLength=30;ColumnSize=5;PosOperations=0");
    // Here the cut is thrown by the move itself, before any field is read.
    EXPECT_EQ(codeOf([&] { strict->move(1, R::kFirst); }), 1021);
}

// The query view's rows: every column as text, a cut value ending with "…", and reading
// stopped at the largest number of rows.
TEST_F(FakeRecordset, AQueryResultMarksCutValuesAndStopsAtItsRows)
{
    auto database = make<OdbcDatabase>();
    // Five characters take a buffer of 20 bytes and the terminator.
    database->openEx(OdbcTestConfig::get().fakeConnect("Rows=3;ValueLength=30;ColumnSize=5"),
                     OdbcDatabase::kNoPrompt);
    const Ref<OdbcQueryResult> all = OdbcQueryResult::run(*database, "SELECT id, name FROM rows");
    ASSERT_EQ(all->getColumnNames()->size(), 2);
    EXPECT_EQ(all->getColumnNames()->get(1), "name");
    ASSERT_EQ(all->getRows()->size(), 3);
    // This flag is about rows: it stays false although the values are cut.
    EXPECT_FALSE(all->isCut());
    // Columns are joined by "|"; 20 of the 30 letters are kept, then the three UTF-8 bytes of the
    // ellipsis.
    EXPECT_EQ(all->getRows()->get(2)->toString(), "3|" + std::string(20, 'x') + "\xE2\x80\xA6");

    // The limit of 2 is below the 3 rows there are, so the result is marked cut.
    const Ref<OdbcQueryResult> two = OdbcQueryResult::run(*database, "SELECT id, name FROM rows", 2);
    EXPECT_EQ(two->getRows()->size(), 2);
    EXPECT_TRUE(two->isCut());
}

} // namespace
} // namespace olv::database
