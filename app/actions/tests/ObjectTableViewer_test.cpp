// The object table viewer on the offscreen platform: rows and columns from the handlers,
// icons in the first value column, the header alone for an empty vector, the selection, and
// values asked only for rows on screen.
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTableViewer.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Frame.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QTableView>
#include <gtest/gtest.h>

namespace olv::app::gridtest {
namespace {

class Row : public Extends<Row, Object> {
public:
    static constexpr const char* s_className = "GridTestRow";
    explicit Row(int n = 0) : n(n) {}
    String toString() const override { return "row " + String::valueOf(n); }
    int n;
};

// Gives two values for a row and counts how often they are asked for, which lets a test measure
// how many rows the grid computes.
class RowUI : public ObjectUI {
public:
    Ref<VectorString> getColumnNames(ActionContext&) override
    {
        auto names = make<VectorString>();
        names->add("Name");
        names->add("Bytes");
        return names;
    }
    Ref<VectorObject> getColumnValues(ActionContext& context) override
    {
        ++computed;
        auto values = make<VectorObject>();
        values->add(make<ObjectString>(context.object->toString()));
        // Multiplying by 1000 makes the digit grouping visible: row 3 must show as "3,000". The
        // cast relies on this handler being registered for Row alone.
        values->add(make<Integer>(static_cast<Row*>(context.object)->n * 1000));
        return values;
    }
    // The same icon is offered for every column, so an icon missing from column 2 is the grid's
    // choice and not the handler's.
    int getIconIndex(ActionContext&, int) override { return 4; }
    int computed = 0;
};

class ObjectTableView : public ::testing::Test {
protected:
    // The viewer class has to be registered before the runtime can create it by name, and the
    // viewer needs the actions before it is given an object.
    void SetUp() override
    {
        ui::testing::app();
        registerObjectTableViewerClass();
        actions = make<ObjectActions>();
        actions->registerObjectUI(&Row::staticClass(), &handler);
        viewer = ref_cast<ObjectTableViewer>(globalRuntime().createObject("ObjectTableViewer"));
        viewer->setObjectActions(actions.get());
    }
    // Only some tests open a frame, hence the check. Events are processed afterwards so that
    // pending work from closing is done before the members are destroyed.
    void TearDown() override
    {
        if (frame)
            frame->close();
        ui::testing::processEvents();
    }
    // Needed by tests that depend on a real view, such as selection and painting. The height of
    // 300 also limits how many rows can be visible.
    void showInFrame()
    {
        frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JBorderLayout>().get());
        frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 500, 300});
        frame->show();
        ui::testing::processEvents();
    }
    // Ten images are enough to cover index 4 from the handler. The tests only ask whether an icon
    // is there, so the pixels do not matter.
    static Ref<ui::ImageList> iconList()
    {
        auto images = make<ui::ImageList>();
        for (int i = 0; i < 10; ++i)
            images->addImage(QImage(16, 16, QImage::Format_ARGB32));
        return images;
    }
    QAbstractItemModel* model() { return viewer->getGrid()->model(); }
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }

    RowUI handler;
    Ref<ObjectActions> actions;
    Ref<ObjectTableViewer> viewer;
    Ref<ui::JFrame> frame;
};

TEST_F(ObjectTableView, RowsHaveTheHandlersValuesAndTheIconInColumnOne)
{
    auto ordered = make<OrderedVector>();
    // Added out of order: the sorted vector must put 1 in model row 0 and 3 in model row 2.
    for (int n : {3, 1, 2})
        ordered->addSorted(make<Row>(n));
    viewer->setObject(ordered.get());
    ASSERT_EQ(model()->rowCount(), 3);
    // Without titles the values still show, under empty titles.
    ASSERT_EQ(model()->columnCount(), 4);
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), "");
    EXPECT_EQ(cell(0, 1), "row 1");
    EXPECT_EQ(cell(2, 2), "3,000");
    // Titles come from the class's handler, and the reload applies them to the object already
    // shown. The values and the column count must stay as they were.
    viewer->setColumnsForClass(Row::staticClass());
    viewer->reloadObject();
    ASSERT_EQ(model()->columnCount(), 4);
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(cell(0, 1), "row 1");
    EXPECT_EQ(cell(2, 2), "3,000");
    // Column 0 belongs to the grid and stays empty. Two values make 4 columns and a single text
    // makes 3, so the count is the values plus two.
    EXPECT_EQ(cell(0, 0), "");
    viewer->getGrid()->setImageList(iconList().get());
    EXPECT_FALSE(model()->index(0, 1).data(Qt::DecorationRole).isNull()) << "the row's icon";
    EXPECT_TRUE(model()->index(0, 2).data(Qt::DecorationRole).isNull()) << "only in column 1";
}

// Records of a file's structure whose handlers give no values (none at all, or an empty list
// for an object without fields): each row shows its text.
TEST_F(ObjectTableView, RowsWithoutValuesShowTheirText)
{
    struct NoValues : ObjectUI {
        Ref<VectorObject> getColumnValues(ActionContext&) override { return make<VectorObject>(); }
    } noValues;
    actions->registerObjectUI(&ObjectVector::staticClass(), &noValues);
    auto records = make<VectorObject>();
    records->add(make<ObjectPropInt>("Width", 64));
    records->add(make<ObjectVector>("File Header"));
    viewer->setObject(records.get());
    ASSERT_EQ(model()->rowCount(), 2);
    ASSERT_EQ(model()->columnCount(), 3);
    EXPECT_EQ(cell(0, 1), "Width = 64");
    EXPECT_EQ(cell(1, 1), "File Header");
    // The handler is a local of this test, while viewer and actions live on in the fixture. The
    // object is dropped and the registration cleared before the handler goes out of scope.
    viewer->setObject(nullptr);
    actions->registerObjectUI(&ObjectVector::staticClass(), nullptr);
}

TEST_F(ObjectTableView, AnEmptyVectorShowsTheHeaderAlone)
{
    // Setting the class up front fixes the titles, so 4 columns remain even when no row is left to
    // ask for values.
    viewer->setColumnsForClass(Row::staticClass());
    auto rows = make<VectorObject>();
    rows->add(make<Row>(1));
    viewer->setObject(rows.get());
    EXPECT_EQ(model()->rowCount(), 1);
    viewer->setObject(make<VectorObject>().get());
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(model()->columnCount(), 4);
    EXPECT_EQ(viewer->getSelectedObject(), nullptr);
}

TEST_F(ObjectTableView, TheSelectedCellGivesItsRowObject)
{
    // A linked list instead of a vector, so rows must work for another kind of collection too.
    auto list = make<LinkedListObject>();
    list->add(make<Row>(7));
    list->add(make<Row>(8));
    viewer->setObject(list.get());
    showInFrame();
    // Grid rows count from 1 below the header, unlike model rows, which count from 0. Row 2 is
    // therefore the second object, with n equal to 8.
    viewer->getGrid()->setCurrentCell(2, 0);
    auto* selected = dynamic_cast<Row*>(viewer->getSelectedObject());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->n, 8);
    EXPECT_EQ(viewer->getSelectionParent(), list.get());
}

TEST_F(ObjectTableView, OnlyRowsOnScreenAreComputed)
{
    auto rows = make<VectorObject>();
    for (int n = 0; n < 100000; ++n)
        rows->add(make<Row>(n));
    viewer->setColumnsForClass(Row::staticClass());
    viewer->setObject(rows.get());
    showInFrame();
    // Paints at once, so the counter reflects a view that was really drawn.
    viewer->getGrid()->view()->viewport()->repaint();
    ui::testing::processEvents();
    EXPECT_GT(handler.computed, 0);
    // A frame 300 high shows only a few dozen rows at usual heights. The limit leaves room for
    // rows asked more than once, yet lies far below 100000.
    EXPECT_LT(handler.computed, 300);
}

TEST_F(ObjectTableView, AfterARemovalTheRowsAreReadAgain)
{
    auto rows = make<VectorObject>();
    rows->add(make<Row>(1));
    rows->add(make<Row>(2));
    viewer->setObject(rows.get());
    // The vector is changed directly, and it is afterAction with the REMOVED flag that makes the
    // viewer read the rows again. Without flags it returns false.
    rows->remove(0);
    EXPECT_TRUE(viewer->afterAction(ActionContext::HANDLED | ActionContext::REMOVED));
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_FALSE(viewer->afterAction(0));
}

} // namespace
} // namespace olv::app::gridtest
