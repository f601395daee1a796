/*
 * Checks that a grid over a large table fetches records only for the rows it shows, and that a
 * table without rows keeps its header. One stub acts as table, record and cell provider at once;
 * the grid gets raw pointers to it, and the test's own references keep it alive until the test
 * ends. Grid rows count the header while the Qt model's rows start at the first record, so grid
 * row 3 is model row 2.
 */
#include "platform/ui/GridControl.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

namespace olv::ui {
namespace {

// A table of many rows whose one record object is re-pointed at each row asked for.
class Numbers : public Extends<Numbers, Object, IBrowseTable, IBrowseRecord, IGridCellProvider> {
public:
    static constexpr const char* s_className = "TestNumbers";
    explicit Numbers(int rows) : m_rows(rows) { m_cell = make<GridCellImpl>(); }
    int getRowCount() override { return m_rows; }
    // A returned record is good only until the next call, because all rows share this object and
    // only m_row changes.
    IBrowseRecord* getRecord(int row) override
    {
        if (row < 0 || row >= m_rows)
            return nullptr;
        // Counts fetches of rows that exist, which is how the first test sees how much the grid
        // reads.
        ++records;
        m_row = row;
        return this;
    }
    int getFieldCount() override { return 3; }
    String getFieldText(int field) override
    {
        if (field == 1)
            return "row " + String::valueOf(m_row);
        // Widened before multiplying: 99999 squared is 9999800001, too large for a 32-bit int.
        if (field == 2)
            return String::valueOf(static_cast<long long>(m_row) * m_row);
        return "";
    }
    ICellProperties* getCellProperties(int row, int column) override
    {
        // These are grid rows: 0 is the header and gets no properties, 1 is the first record,
        // which the model shows as row 0.
        if (column != 1 || row < 1)
            return nullptr;
        m_cell->reset();
        m_cell->setIconIndex(9);
        m_cell->setBold(row == 1);
        return m_cell.get();
    }
    int records = 0;

private:
    int m_rows;
    int m_row = 0;
    Ref<GridCellImpl> m_cell;
};

class Titles : public Extends<Titles, Object, IBrowseRecord> {
public:
    int getFieldCount() override { return 4; }
    String getFieldText(int field) override { return field == 1 ? "Name" : field == 2 ? "Square" : ""; }
};

TEST(GridControl, ReadsOnlyTheRowsOnScreen)
{
    testing::app();
    auto grid = ref_cast<JGridControl>(createComponent("JGridControl"));
    ASSERT_TRUE(grid);
    auto rows = make<Numbers>(100000);
    auto titles = make<Titles>();
    grid->setTable(rows.get(), titles.get());
    grid->setCellProvider(rows.get());
    grid->setColumnWidth(0, -0.9);
    grid->getWidget()->resize(400, 300);
    grid->getWidget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid->getWidget()));
    testing::processEvents();

    EXPECT_EQ(grid->getRowCount(), 100001);
    EXPECT_EQ(grid->getColumnCount(), 4);
    // Checked before the model is read directly, since asking for row 99999 below fetches a record
    // too. The lower bound shows that the grid did read something.
    EXPECT_LT(rows->records, 1000);
    EXPECT_GT(rows->records, 0);
    QAbstractItemModel* model = grid->model();
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Square"));
    EXPECT_EQ(model->data(model->index(99999, 2), Qt::DisplayRole).toString(), QString("9999800001"));
    EXPECT_TRUE(model->data(model->index(0, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->data(model->index(5, 1), Qt::DecorationRole).isValid()); // no image list yet
    EXPECT_LT(grid->view()->columnWidth(0), 20);

    // Grid rows count the header as row 0.
    grid->setCurrentCell(3, 1);
    int row = -1, column = -1;
    ASSERT_TRUE(grid->getCurrentCell(row, column));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(model->data(model->index(row - 1, 1), Qt::DisplayRole).toString(), QString("row 2"));
    grid->getWidget()->hide();
}

TEST(GridControl, AnEmptyTableKeepsItsHeader)
{
    testing::app();
    auto grid = make<JGridControl>();
    auto rows = make<Numbers>(0);
    auto titles = make<Titles>();
    grid->setTable(rows.get(), titles.get());
    // The size includes the header, so one row means no records, and two columns replace the four
    // the titles offer.
    grid->setSize(1, 2);
    EXPECT_EQ(grid->getRowCount(), 1);
    EXPECT_EQ(grid->getColumnCount(), 2);
    int row = 0, column = 0;
    EXPECT_FALSE(grid->getCurrentCell(row, column));
}

} // namespace
} // namespace olv::ui
