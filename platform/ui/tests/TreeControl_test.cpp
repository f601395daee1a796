/*
 * Shows a tree whose children are made on demand and checks how much the control asks for, what it
 * reports, and that dropping an item moves nothing by itself. Folders answers the control's
 * questions and counts them, and the fixture's show() wires it to a fresh tree with one top item.
 * Expanding that item makes the control call back for the children, which then appear in the Qt
 * model the tests inspect. Small listeners record selection, keys and drops for comparison.
 */
#include "platform/runtime/Values.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>

#include <memory>

namespace olv::ui {
namespace {

// A folder tree as the workspace shows one: children are made when a folder is opened, and
// every text or child question is counted.
class Folders : public Extends<Folders, Object, ITreeItemProvider, ITreeNodeCallbacks> {
public:
    static constexpr const char* s_className = "TestFolders";
    explicit Folders(ITree* tree, int entries) : m_tree(tree), m_entries(entries) {}

    // Called for rows that need their text, so the counter tells how many entries the control has
    // really looked at.
    String getItemText(TreeItem, Object* object) override
    {
        ++texts;
        return "entry " + object->toString();
    }
    int getItemIconIndex(Object*, int) override { return 3; }
    bool nodeHasChildren(TreeItem item) override
    {
        ++childQuestions;
        // The answer comes from the depth alone, without making any children, so a folder can be
        // known as one before it is opened.
        return m_tree->getParent(item) == nullptr; // only top items are folders
    }
    bool addChildItems(TreeItem item) override
    {
        // Counts openings, not entries: a second expansion raises it only if the children were
        // dropped in between.
        ++opened;
        for (int i = 0; i < m_entries; ++i)
            m_tree->addItem(item, make<Integer>(i).get());
        return m_entries > 0;
    }
    bool canExpand(TreeItem) override { return true; }

    int texts = 0, childQuestions = 0, opened = 0;

private:
    // A plain pointer that keeps nothing alive; the fixture's Ref holds the tree while the test
    // runs.
    ITree* m_tree;
    int m_entries;
};

class TreeControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::app();
        control = ref_cast<JTreeControl>(createComponent("JTreeControl"));
        tree = ref_cast<Tree>(globalRuntime().createObject("Tree"));
        ASSERT_TRUE(control && tree);
    }
    // An ASSERT that fails in here leaves only this helper, not the test that called it.
    void show(int entries)
    {
        folders = make<Folders>(tree.get(), entries);
        // Provider and callbacks are set before the tree, so the control can get answers from the
        // first row it shows.
        control->setItemProvider(folders.get());
        control->setNodeCallbacks(folders.get());
        // The top item carries -1, which sets it apart from the entries, numbered from 0.
        top = tree->addItem(nullptr, make<Integer>(-1).get());
        control->setTree(tree.get());
        control->getWidget()->resize(300, 400);
        control->getWidget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(control->getWidget()));
    }
    void TearDown() override { control->getWidget()->hide(); }

    Ref<JTreeControl> control;
    Ref<Tree> tree;
    Ref<Folders> folders;
    TreeItem top = nullptr;
};

TEST_F(TreeControlTest, AFolderOfAHundredThousandEntriesOpensWithoutReadingThem)
{
    show(100000);
    EXPECT_EQ(folders->opened, 0); // nothing is read before the folder is opened
    control->expandItem(top);
    testing::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(folders->opened, 1);
    EXPECT_EQ(tree->getChildCount(top), 100000);
    // The model has to report all the children at once; the saving lies in not asking for their
    // texts.
    EXPECT_EQ(control->model()->rowCount(control->model()->index(0, 0, {})), 100000);
    // Only the rows on screen were asked for their text and children.
    EXPECT_LT(folders->texts, 400);
    // The limits leave ample room for a 400 pixel high window but lie far below the 100000
    // entries, so a control that walks over all of them fails.
    EXPECT_LT(folders->childQuestions, 400);
    EXPECT_TRUE(control->isExpanded(top));

    control->ensureVisible(tree->getChild(top, 99999));
    testing::processEvents();
    // The counter is never reset, so this allows for the first screen and the one at the end
    // together; rows skipped between them must not be read.
    EXPECT_LT(folders->texts, 800);
}

TEST_F(TreeControlTest, SelectionKeysAndReopening)
{
    struct Listener : Extends<Listener, Object, ItemListener, IListListener> {
        void itemStateChanged(ItemEvent& e) override { selected.push_back(e.getItem()); }
        void keyEvent(KeyEvent& e) override { keys.push_back(e.getKeyCode()); }
        void popupRequest(Object*, Point p) override { popups.push_back(p); }
        void enterPressed(Object*) override { ++enters; }
        void listNotify(Object*, int) override {}
        std::vector<Object*> selected;
        std::vector<int> keys;
        std::vector<Point> popups;
        int enters = 0;
    };
    show(3);
    auto listener = make<Listener>();
    control->addItemListener(listener.get());
    control->setListListener(listener.get());
    control->expandItem(top);
    TreeItem second = tree->getChild(top, 1);
    // A selection made by code is reported too, and only once.
    control->selectItem(second);
    EXPECT_EQ(control->getSelectedItem(), second);
    ASSERT_EQ(listener->selected.size(), 1u);
    // The listener gets the object of the item, here the Integer 1, and not the TreeItem.
    EXPECT_EQ(listener->selected[0]->toString(), "1");
    EXPECT_EQ(control->getSelectedObject(), tree->getItemObject(second));

    control->getWidget()->setFocus();
    QTest::keyClick(control->view(), Qt::Key_Delete);
    QTest::keyClick(control->view(), Qt::Key_Return);
    // Return goes to enterPressed alone and does not show up among the keys; Delete arrives as a
    // key event.
    EXPECT_EQ(listener->keys, std::vector<int>{KeyEvent::VK_DELETE});
    EXPECT_EQ(listener->enters, 1);

    // Dropped children are read anew when the folder opens again.
    control->dropChildren(top);
    EXPECT_EQ(tree->getChildCount(top), 0);
    control->expandItem(top);
    EXPECT_EQ(folders->opened, 2);
    EXPECT_EQ(tree->getChildCount(top), 3);
    control->removeItem(tree->getChild(top, 0));
    EXPECT_EQ(control->model()->rowCount(control->model()->index(0, 0, {})), 2);
}

TEST_F(TreeControlTest, ANewTreeOrNoneReplacesTheShownOne)
{
    show(2);
    control->setTree(nullptr);
    EXPECT_EQ(control->model()->rowCount({}), 0);
    EXPECT_EQ(control->getSelectedObject(), nullptr);
}

// Records what the control reports and the item a drop names while it is told.
class DropRecorder : public Extends<DropRecorder, Object, IListListener> {
public:
    static constexpr const char* s_className = "TestDropRecorder";
    explicit DropRecorder(JTreeControl* control) : m_control(control) {}
    void keyEvent(KeyEvent&) override {}
    void popupRequest(Object*, Point) override {}
    void enterPressed(Object*) override {}
    void listNotify(Object*, int code) override
    {
        codes.push_back(code);
        // Asked during the call because the control names a target only while it tells the
        // listener; afterwards the test finds null.
        targets.push_back(m_control->getDropTargetItem());
    }
    std::vector<int> codes;
    std::vector<TreeItem> targets;

private:
    JTreeControl* m_control;
};

TEST_F(TreeControlTest, DroppingTheSelectedItemTellsTheListenerAndMovesNothing)
{
    show(3);
    control->expandItem(top);
    auto recorder = make<DropRecorder>(control.get());
    control->setListListener(recorder.get());
    QAbstractItemModel* model = control->model();
    // The inner index is the top item, the outer one its first child; third is the child in row 2.
    const QModelIndex first = model->index(0, 0, model->index(0, 0));
    const QModelIndex third = model->index(2, 0, model->index(0, 0));
    // Without drag and drop switched on, items neither drag nor take drops.
    EXPECT_FALSE(model->flags(first) & Qt::ItemIsDragEnabled);
    // mimeData hands over an object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<QMimeData> own(model->mimeData({first}));
    // Row and column -1 are Qt's way of saying that the drop falls on the parent item itself, here
    // third.
    EXPECT_FALSE(model->dropMimeData(own.get(), Qt::MoveAction, -1, -1, third));

    control->setDragDrop(true);
    EXPECT_TRUE(model->flags(first) & Qt::ItemIsDropEnabled);
    control->selectItem(tree->getChild(top, 0));
    own.reset(model->mimeData({first}));
    // The view is not let take the row away: the listener decides what moves.
    EXPECT_FALSE(model->dropMimeData(own.get(), Qt::MoveAction, -1, -1, third));
    ASSERT_EQ(recorder->codes, std::vector<int>{NOTIFY_ITEM_DROPPED});
    EXPECT_EQ(recorder->targets[0], tree->getChild(top, 2));
    EXPECT_EQ(control->getDropTargetItem(), nullptr);
    EXPECT_EQ(tree->getChildCount(top), 3);

    // A drag from elsewhere, and a drop between rows, tell nothing.
    QMimeData foreign;
    // Data put together by hand, not by this model's mimeData(), has to be refused even before the
    // drop.
    foreign.setData("application/x-olvani-tree-item", "12345");
    EXPECT_FALSE(model->canDropMimeData(&foreign, Qt::MoveAction, -1, -1, third));
    // Valid data this time, but row 0 under the root is a place between rows and not an item, so
    // there is no target to report.
    EXPECT_FALSE(model->dropMimeData(own.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(recorder->codes.size(), 1u);
}

} // namespace
} // namespace olv::ui
