// The object tree viewer on the offscreen platform: rows come from the per-class handlers only
// as they are opened and shown, keys, Enter and the popup menu reach the handlers, result
// flags refresh the rows, and the rows keep their objects alive.
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "platform/runtime/Collections.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace olv::app::treetest {
namespace {

// The handler under test is registered for this class; Folder rows reach the same handler because
// Folder extends it.
class Item : public Extends<Item, Object> {
public:
    static constexpr const char* s_className = "TreeTestItem";
    explicit Item(String text = "item") : m_text(std::move(text)) {}
    String toString() const override { return m_text; }

private:
    String m_text;
};
// Adds nothing but its type, which FolderUI checks with dynamic_cast to decide whether a row can
// be opened.
class Folder : public Extends<Folder, Item> {
public:
    static constexpr const char* s_className = "TreeTestFolder";
    using Extends::Extends;
};

// Folders have `count` items as children; every question is counted, every command and key
// written down.
class FolderUI : public ObjectUI {
public:
    explicit FolderUI(int count) : m_count(count) {}
    String getCaption(ActionContext& context) override
    {
        ++captions;
        return "[" + context.object->toString() + "]";
    }
    // Answers from the type alone, without building the list. It has its own counter, so a test
    // can tell asking whether there are children from fetching them.
    bool hasChildren(ActionContext& context) override
    {
        ++childQuestions;
        return dynamic_cast<Folder*>(context.object) != nullptr;
    }
    // Each call makes new Item objects, so a second call would not return the ones already shown.
    // An object that is not a Folder gets an empty list, not null.
    Ref<VectorObject> getChildren(ActionContext& context) override
    {
        ++childLists;
        auto children = make<VectorObject>();
        if (dynamic_cast<Folder*>(context.object))
            for (int i = 0; i < m_count; ++i)
                children->add(make<Item>("item " + String::valueOf(i)));
        return children;
    }
    // Offers one command, 1100. The id comes back as a number in doCommand and as the string
    // "1100" in getCommandState.
    Ref<ui::Menu> getPopupMenu(ActionContext&) override
    {
        Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
        ui::MenuHelper::addItem(menu.get(), 1100, "Properties...");
        return menu;
    }
    int getCommandState(ActionContext&, const String& command) override { return command == "1100" ? 1 : 0; }
    void doCommand(ActionContext& context, int id) override
    {
        journal.push_back("command " + std::to_string(id) + " on " + context.object->toString().str());
        context.setHandled();
    }
    // Marks each key as handled and adds REMOVED for Delete. Nothing is removed here: the flag
    // tells the viewer to drop the row, and getChildren would still build `count` items.
    void keyPressed(ActionContext& context, ui::KeyEvent& event) override
    {
        journal.push_back("key " + std::to_string(event.getKeyCode()) + " on " +
                          context.object->toString().str());
        context.flags |= ActionContext::HANDLED;
        if (event.getKeyCode() == ui::KeyEvent::VK_DELETE)
            context.flags |= ActionContext::REMOVED;
    }

    int captions = 0, childQuestions = 0, childLists = 0;
    std::vector<std::string> journal;

private:
    int m_count;
};

// The fixture shares its name with the class it tests, so inside the tests the viewer has to be
// written app::ObjectTreeViewer.
class ObjectTreeViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        // Makes the class name known to globalRuntime, since the tests create viewers with
        // createObject("ObjectTreeViewer").
        registerObjectTreeViewer(nullptr);
        actions = make<ObjectActions>();
    }
    void TearDown() override
    {
        // Also closes a frame left open by a test that stopped at a failed ASSERT, so that it
        // doesn't reach the next test.
        for (const Ref<Object>& open : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(open.get()))
                f->close();
        ui::testing::processEvents();
    }
    // A tree viewer in a 600 x 400 frame, showing `object` with the handler for Item.
    Ref<app::ObjectTreeViewer> show(Object* object, FolderUI& handler)
    {
        // The handler is registered before the object is set, so the first rows are already
        // captioned by it.
        actions->registerObjectUI(&Item::staticClass(), &handler);
        auto viewer = ref_cast<app::ObjectTreeViewer>(globalRuntime().createObject("ObjectTreeViewer"));
        viewer->setObjectActions(actions.get());
        viewer->setObject(object);
        frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JBorderLayout>().get());
        frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 600, 400});
        frame->show();
        // Lets the frame be laid out and painted; the counters checked afterwards include the
        // questions asked while painting.
        ui::testing::processEvents();
        return viewer;
    }
    // Gives null if the inner control is of another type; the tests use the result without
    // checking it.
    static ui::JTreeControl* controlOf(app::ObjectTreeViewer& viewer)
    {
        return dynamic_cast<ui::JTreeControl*>(viewer.getInnerControl());
    }

    Ref<ObjectActions> actions;
    Ref<ui::JFrame> frame;
};

TEST_F(ObjectTreeViewer, TenThousandChildrenOpenWithoutBuildingHiddenRows)
{
    // With 10000 children, asking about each row would push the counters past 10000. The limit of
    // 200 is loose: a frame 400 high would need rows only 2 high to show that many.
    FolderUI handler(10000);
    auto folder = make<Folder>("big");
    Ref<app::ObjectTreeViewer> viewer = show(folder.get(), handler);
    ui::ITree* tree = viewer->getTree();
    ASSERT_NE(tree, nullptr);
    // A null parent stands for the level above the top rows, so this is the row of the folder
    // itself.
    const ui::TreeItem root = tree->getChild(nullptr, 0);
    EXPECT_EQ(tree->getChildCount(root), 10000);
    EXPECT_EQ(handler.childLists, 1);
    // Only the rows on screen were asked for their text and for children.
    EXPECT_LT(handler.captions, 200);
    EXPECT_LT(handler.childQuestions, 200);

    ui::JTreeControl* control = controlOf(*viewer);
    // Closing and reopening must reuse the list already fetched. A second getChildren would raise
    // childLists to 2 and replace all 10000 objects.
    control->collapseItem(root);
    control->expandItem(root);
    EXPECT_EQ(handler.childLists, 1);
    EXPECT_TRUE(control->isExpanded(root));
    ui::testing::screenshot(frame->window(), "object-tree-viewer");
}

TEST_F(ObjectTreeViewer, TopItemsOfVectorsAndSingleObjects)
{
    FolderUI handler(2);
    auto vector = make<VectorObject>();
    // The vector gets no row of its own: its three folders become the top rows, and they start
    // closed.
    for (const char* name : {"a", "b", "c"})
        vector->add(make<Folder>(name));
    Ref<app::ObjectTreeViewer> viewer = show(vector.get(), handler);
    ui::ITree* tree = viewer->getTree();
    ASSERT_EQ(tree->getChildCount(nullptr), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(controlOf(*viewer)->isExpanded(tree->getChild(nullptr, i)));
    // The brackets prove that the text came from FolderUI::getCaption, since toString alone gives
    // "b".
    EXPECT_EQ(
        viewer->getItemText(tree->getChild(nullptr, 1), tree->getItemObject(tree->getChild(nullptr, 1))),
        "[b]");

    // No handler: the object's own text and icon 9.
    auto plain = make<VectorObject>();
    viewer->setObject(plain.get());
    EXPECT_EQ(viewer->getTree()->getChildCount(nullptr), 0);
    auto unknown = make<VectorObject>();
    EXPECT_EQ(viewer->getItemIconIndex(unknown.get(), 0), ObjectActions::kDefaultIconIndex);
    // A null object leaves no tree at all, unlike the empty vector above, which has a tree without
    // rows.
    viewer->setObject(nullptr);
    EXPECT_EQ(viewer->getTree(), nullptr);
}

TEST_F(ObjectTreeViewer, KeysEnterAndThePopupMenuReachTheHandlers)
{
    FolderUI handler(3);
    auto folder = make<Folder>("top");
    Ref<app::ObjectTreeViewer> viewer = show(folder.get(), handler);
    ui::ITree* tree = viewer->getTree();
    ui::JTreeControl* control = controlOf(*viewer);
    const ui::TreeItem root = tree->getChild(nullptr, 0);

    // Nothing selected: Enter does nothing.
    auto empty = ref_cast<app::ObjectTreeViewer>(globalRuntime().createObject("ObjectTreeViewer"));
    // Uses the same actions as the viewer above, so a key wrongly passed on would show up in the
    // journal.
    empty->setObjectActions(actions.get());
    empty->pressEnter();
    EXPECT_TRUE(handler.journal.empty());

    control->selectItem(tree->getChild(root, 1));
    EXPECT_EQ(viewer->getSelectionParent(), folder.get());
    QTest::keyClick(control->view(), Qt::Key_Return);
    {
        // While `hooks` lives, the popup is answered by the lambda instead of waiting for a user.
        // It picks 1100 if the menu has that item, and otherwise 0, so a wrong menu leaves no
        // command in the journal.
        ui::ScopedModalHooks hooks;
        hooks->popupMenu = [](ui::Menu& menu) {
            return ui::MenuHelper::findItem(&menu, 1100) ? 1100 : 0;
        };
        viewer->showPopupMenu();
    }
    EXPECT_EQ(viewer->getActionState("1100"), 1);
    QTest::keyClick(control->view(), Qt::Key_Delete);
    // The handler sees Return as 10 and Delete as 127, not as Qt's key values, and the entries
    // keep the order of the actions.
    EXPECT_EQ(handler.journal,
              (std::vector<std::string>{"key 10 on item 1", "command 1100 on item 1", "key 127 on item 1"}));
    // The handler reported the row removed.
    ASSERT_EQ(tree->getChildCount(root), 2);
    // Of items 0, 1 and 2 the selected item 1 is gone, so index 1 now holds item 2. The handler
    // would still return three children, so the count of 2 shows that the row was dropped without
    // fetching the list again.
    EXPECT_EQ(tree->getItemObject(tree->getChild(root, 1))->toString(), "item 2");
}

TEST_F(ObjectTreeViewer, RowsKeepTheirObjectsAfterEveryoneElseLetsGo)
{
    FolderUI handler(2);
    // Observes the folder without keeping it alive. When the block below ends, the test's own
    // reference is gone and the viewer's side must hold the folder.
    Weak<Folder> watched;
    Ref<app::ObjectTreeViewer> viewer;
    {
        auto folder = make<Folder>("gone elsewhere");
        watched = folder;
        viewer = show(folder.get(), handler);
    }
    ASSERT_TRUE(watched.get());
    ui::ITree* tree = viewer->getTree();
    const ui::TreeItem child = tree->getChild(tree->getChild(nullptr, 0), 0);
    EXPECT_EQ(viewer->getItemText(child, tree->getItemObject(child)), "[item 0]");
    // The reverse check: once the object is cleared, the frame closed, both references dropped and
    // pending events run, nothing may still hold the folder.
    viewer->setObject(nullptr);
    frame->close();
    frame = nullptr;
    viewer = nullptr;
    ui::testing::processEvents();
    EXPECT_FALSE(watched.get());
}

TEST_F(ObjectTreeViewer, ADamagedDocumentLeavesTheViewAsItWas)
{
    FolderUI handler(1);
    auto folder = make<Folder>("kept");
    Ref<app::ObjectTreeViewer> viewer = show(folder.get(), handler);
    olv::testing::TempDir dir;
    EXPECT_FALSE(viewer->load(dir.write("damaged.obj", "not an archive of objects")));
    EXPECT_EQ(viewer->getObject(), folder.get());
    EXPECT_NE(viewer->getTree(), nullptr);
    // The failure is reported as one log entry that names the file.
    ASSERT_EQ(actions->getLog()->getItemCount(), 1);
    EXPECT_NE(actions->getLog()->getItems()[0]->getText().str().find("damaged.obj"), std::string::npos);
    // This load also returns false, but unlike the damaged file it clears the object shown.
    EXPECT_FALSE(viewer->load(""));
    EXPECT_EQ(viewer->getObject(), nullptr);
}

} // namespace
} // namespace olv::app::treetest
