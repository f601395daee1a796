// The table models: the editable Table_Objects with its two record kinds, VectorObjectTable's
// rows and header, and the digit grouping of its integer cells.
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTables.h"
#include "app/actions/ui/VectorObjectTable.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <climits>

namespace olv::app::tabletest {
namespace {

// A row that is nothing but a number; RowUI below turns it into cells.
class Row : public Extends<Row, Object> {
public:
    static constexpr const char* s_className = "TableTestRow";
    explicit Row(int n = 0) : n(n) {}
    String toString() const override { return "row " + String::valueOf(n); }
    int n;
};

// Rows give two values: their text and their number; every computation is counted.
class RowUI : public ObjectUI {
public:
    Ref<VectorObject> getColumnValues(ActionContext& context) override
    {
        ++computed;
        auto values = make<VectorObject>();
        values->add(make<ObjectString>(context.object->toString()));
        // The factor of 1000 makes the digit grouping visible: row 5 gives 5000, shown as "5,000".
        // The cast is unchecked, as this handler is registered for Row alone.
        values->add(make<Integer>(static_cast<Row*>(context.object)->n * 1000));
        return values;
    }
    int computed = 0;
};

// Reads from 0 to getFieldCount() + 1, so the empty fields on both sides are included: a record
// with two columns gives four strings. A null record gives an empty list.
std::vector<std::string> fieldsOf(ui::IBrowseRecord* record)
{
    std::vector<std::string> fields;
    for (int i = 0; record && i <= record->getFieldCount() + 1; ++i)
        fields.push_back(record->getFieldText(i).str());
    return fields;
}

TEST(IntegerGrouping, EveryValueIsGroupedByThreesWithItsSign)
{
    // The edge cases are zeros inside a group (1,005), a sign that must not count as a digit (-999
    // gets no comma), values beyond 32 bits, and INT64_MIN, whose positive counterpart doesn't fit
    // in 64 bits.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1005, "1,005"},
        {999999, "999,999"},
        {1000000, "1,000,000"},
        {1234567, "1,234,567"},
        {1234567890, "1,234,567,890"},
        {2147483647, "2,147,483,647"},
        {-5, "-5"},
        {-999, "-999"},
        {-1000, "-1,000"},
        {-5000, "-5,000"},
        {-2147483648LL, "-2,147,483,648"},
        {5368709120LL, "5,368,709,120"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(groupDigits(value).str(), text) << value;
}

TEST(TableModels, TableObjectsAddsEditsAndRemovesRowsWithinRange)
{
    auto table = make<Table_Objects>();
    table->setColumnCount(2);
    Ref<ui::IEditRecord> first = table->newRecord();
    // addRecord returns the index of the new row, counted from 0.
    EXPECT_EQ(table->addRecord(first.get()), 0);
    EXPECT_EQ(table->addRecord(table->newRecord().get()), 1);
    // Rows count from 0 but columns from 1, because field 0 is the empty one at the edge.
    table->setText(0, 1, "a");
    table->setValue(0, 2, make<Integer>(7).get());
    // Row 5 doesn't exist and column 3 lies beyond the two set above; both writes are dropped
    // without growing the table.
    table->setText(5, 1, "ignored");
    table->setText(0, 3, "ignored");
    EXPECT_EQ(fieldsOf(table->getRecord(0)), (std::vector<std::string>{"", "a", "7", ""}));
    EXPECT_EQ(table->getRecord(2), nullptr);
    EXPECT_EQ(table->getRecord(-1), nullptr);

    // An index below 0 or equal to the row count gives null and leaves the rows as they were.
    EXPECT_FALSE(table->removeRow(-1));
    EXPECT_FALSE(table->removeRow(table->getRowCount()));
    EXPECT_EQ(table->getRowCount(), 2);
    // The caller gets the very record that was added, not a copy.
    Ref<ui::IEditRecord> removed = table->removeRow(0);
    EXPECT_EQ(removed.get(), first.get());
    EXPECT_EQ(table->getRowCount(), 1);
}

TEST(TableModels, RecordStringsStartsEmptyAndTakesValuesAsText)
{
    auto record = make<Record_Strings>();
    EXPECT_EQ(record->getFieldCount(), 0);
    EXPECT_EQ(record->getFieldText(1), "");
    // Setting a field never adds one: with no fields yet the text is lost, and addString is what
    // makes the record grow.
    record->setFieldText(1, "dropped");
    record->addString("x");
    record->addString("y");
    // The value replaces "y" by its text "3", and the null value after it empties the first field.
    record->setFieldValue(2, make<Integer>(3).get());
    record->setFieldValue(1, nullptr);
    EXPECT_EQ(fieldsOf(record.get()), (std::vector<std::string>{"", "", "3", ""}));
}

class VectorTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        actions = make<ObjectActions>();
        actions->registerObjectUI(&Row::staticClass(), &handler);
        table = make<VectorObjectTable>();
        table->setObjectActions(actions.get());
    }
    // Declared first and so destroyed last, after `actions`, which was given its address.
    RowUI handler;
    Ref<ObjectActions> actions;
    Ref<VectorObjectTable> table;
};

TEST_F(VectorTable, RowsComeFromEveryKindOfContainer)
{
    auto ordered = make<OrderedVector>();
    // Added out of order on purpose: the first row must be "row 1".
    for (int n : {3, 1, 2})
        ordered->addSorted(make<Row>(n));
    EXPECT_TRUE(table->setRows(ordered.get()));
    EXPECT_EQ(table->getRowCount(), 3);
    EXPECT_EQ(table->getRecord(0)->getFieldText(1), "row 1");

    auto list = make<LinkedListObject>();
    list->add(make<Row>(9));
    list->add(make<Row>(4));
    // Each setRows replaces the rows before it. A linked list keeps the order of adding, here 9
    // and then 4.
    EXPECT_TRUE(table->setRows(list.get()));
    EXPECT_EQ(static_cast<Row*>(table->getRowObject(0))->n, 9);
    EXPECT_EQ(static_cast<Row*>(table->getRowObject(1))->n, 4);
    EXPECT_EQ(table->getRowObject(2), nullptr);

    // An object that is no container becomes the single row of the table.
    auto single = make<Row>(5);
    EXPECT_TRUE(table->setRows(single.get()));
    EXPECT_EQ(table->getRowCount(), 1);
    EXPECT_EQ(table->getRecord(0)->getFieldText(2), "5,000");

    // An empty container and null both return false, and the row of the call before is gone as
    // well.
    EXPECT_FALSE(table->setRows(make<VectorObject>().get()));
    EXPECT_FALSE(table->setRows(nullptr));
    EXPECT_EQ(table->getRecord(0), nullptr);
}

TEST_F(VectorTable, ARowWithoutAHandlerShowsItsOwnText)
{
    auto vector = make<VectorObject>();
    vector->add(make<ObjectString>("plain"));
    ASSERT_TRUE(table->setRows(vector.get()));
    // Without a handler there is one column, filled from the object's toString.
    EXPECT_EQ(fieldsOf(table->getRecord(0)), (std::vector<std::string>{"", "plain", ""}));
}

TEST_F(VectorTable, TheHeaderHasTheTitlesBetweenTwoEmptyFields)
{
    EXPECT_EQ(table->getFieldCount(), 0);
    auto titles = make<VectorString>();
    titles->add("Name");
    titles->add("Size");
    table->setColumnTitles(titles);
    // The header counts its two outer fields, so two titles give a field count of 4. fieldsOf then
    // reads fields 0 to 5, which makes six strings.
    EXPECT_EQ(fieldsOf(table.get()), (std::vector<std::string>{"", "Name", "Size", "", "", ""}));
}

TEST_F(VectorTable, CellsAskedInAnyOrderGiveTheirOwnRowAndRowsAreComputedOnce)
{
    auto vector = make<VectorObject>();
    for (int n = 0; n < 10; ++n)
        vector->add(make<Row>(n));
    ASSERT_TRUE(table->setRows(vector.get()));
    // Both records are fetched before either is read, so a single record reused for each request
    // would fail: `five` must still give row 5 after row 2 was asked for.
    ui::IBrowseRecord* five = table->getRecord(5);
    ui::IBrowseRecord* two = table->getRecord(2);
    EXPECT_EQ(five->getFieldText(1), "row 5");
    EXPECT_EQ(two->getFieldText(1), "row 2");
    EXPECT_EQ(table->getRecord(5)->getFieldText(1), "row 5");
    // Asking for row 5 a second time uses the values already computed, so the count is 2, neither
    // 3 nor 10.
    EXPECT_EQ(handler.computed, 2) << "only the rows asked for, each once";
}

} // namespace
} // namespace olv::app::tabletest
