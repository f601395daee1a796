// The log viewer on the offscreen platform: rows follow the log live (from workers too), the
// view follows the end only while the user looks at it, group views, Delete states, Enter and
// F4 to the target, and "Clear" seen by every view of the log.
#include "app/actions/ui/LogViewer.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace olv::app::logtest {
namespace {

// Records the text of each item the viewer hands over, in order and with repeats, so a test can
// check the whole sequence of calls.
class Target : public Extends<Target, Object, ILogItemTarget> {
public:
    static constexpr const char* s_className = "LogTestTarget";
    void showLogItem(LogItem* item) override { shown.push_back(item->toString().str()); }
    std::vector<std::string> shown;
};

// The log and the actions are shared by every viewer a test opens, which lets one test compare
// several views of the same log. A test may fill the log before or after show(), to check the
// first load or the live updates.
class LogView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        // Registration has to come before show(), which creates the viewer by its class name.
        registerObjectTreeViewer(nullptr);
        actions = make<ObjectActions>();
        registerLogViewer(actions.get());
        log = make<ProjectLog>();
    }
    void TearDown() override
    {
        // The frames are closed and the resulting events handled while the log and actions still
        // exist, so no window is carried over to the next test.
        for (const Ref<Object>& open : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(open.get()))
                f->close();
        ui::testing::processEvents();
    }
    // A log viewer in a 500 x 300 frame of its own, made by class name.
    Ref<LogViewer> show(LogItem* group = nullptr)
    {
        auto viewer = ref_cast<LogViewer>(globalRuntime().createObject("LogViewer"));
        viewer->setObjectActions(actions.get());
        viewer->setLog(log.get(), group);
        auto frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
        frame->setLayout(make<ui::JBorderLayout>().get());
        frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
        frame->setBounds({100, 50, 500, 300});
        frame->show();
        // Kept so that a test can reach the window of the newest viewer through frames.back().
        frames.push_back(frame);
        ui::testing::processEvents();
        return viewer;
    }
    // Gives null if the inner control is not a tree control; callers use the result without
    // checking it.
    static ui::JTreeControl* controlOf(LogViewer& viewer)
    {
        return dynamic_cast<ui::JTreeControl*>(viewer.getInnerControl());
    }
    // Reads the texts of the top-level rows only, where a null parent stands for the root. A
    // viewer without a log has no tree, which gives an empty list.
    static std::vector<std::string> rows(LogViewer& viewer)
    {
        std::vector<std::string> out;
        ui::ITree* tree = viewer.getTree();
        for (int i = 0; tree && i < tree->getChildCount(nullptr); ++i)
            out.push_back(tree->getItemObject(tree->getChild(nullptr, i))->toString().str());
        return out;
    }
    // Needs a tree with at least one row; on an empty one the index would be -1.
    static ui::TreeItem lastTopRow(LogViewer& viewer)
    {
        ui::ITree* tree = viewer.getTree();
        return tree->getChild(nullptr, tree->getChildCount(nullptr) - 1);
    }

    Ref<ObjectActions> actions;
    Ref<ProjectLog> log;
    std::vector<Ref<ui::JFrame>> frames;
};

TEST_F(LogView, FollowsTheEndOnlyWhileTheLastRowIsInView)
{
    Ref<LogViewer> viewer = show();
    ui::JTreeControl* control = controlOf(*viewer);
    // Events are handled after items 0, 100, 200 and so on up to 900, so the view has to follow
    // the end in several steps and not just jump there once. The last 99 items are handled after
    // the loop.
    for (int i = 0; i < 1000; ++i) {
        log->addText("line " + String::valueOf(i));
        if (i % 100 == 0)
            ui::testing::processEvents();
    }
    ui::testing::processEvents();
    ASSERT_EQ(viewer->getTree()->getChildCount(nullptr), 1000);
    EXPECT_TRUE(control->isItemVisible(lastTopRow(*viewer)));
    ui::testing::screenshot(frames.back()->window(), "log-viewer");

    // The user scrolls up: new items no longer move the view.
    QScrollBar* bar = control->view()->verticalScrollBar();
    // Only the scroll position changes here; following is still switched on, so it is the last row
    // being out of view that must keep the bar at 0.
    bar->setValue(0);
    ui::testing::processEvents();
    for (int i = 0; i < 50; ++i)
        log->addText("later " + String::valueOf(i));
    ui::testing::processEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(control->isItemVisible(lastTopRow(*viewer)));

    // Follow-tail off: the view stays even at the end.
    bar->setValue(bar->maximum());
    // At the maximum the last row is in view, where the viewer would normally follow. Only the
    // switched-off setting can now leave the newest of the 50 rows out of view.
    viewer->setFollowTail(false);
    ui::testing::processEvents();
    for (int i = 0; i < 50; ++i)
        log->addText("unfollowed " + String::valueOf(i));
    ui::testing::processEvents();
    EXPECT_FALSE(control->isItemVisible(lastTopRow(*viewer)));
}

TEST_F(LogView, GroupViewShowsOnlyTheGroupsSubItems)
{
    auto group = make<LogItem>("build");
    log->add(nullptr, group.get());
    log->add(group.get(), make<LogItem>("compile a.c").get());
    // Both viewers open when the group already has one sub-item, so "compile a.c" tests the first
    // load and the items added later test the live updates.
    Ref<LogViewer> viewer = show(group.get());
    Ref<LogViewer> whole = show();
    EXPECT_EQ(rows(*viewer), std::vector<std::string>{"compile a.c"});

    log->addText("top-level line");
    log->add(group.get(), make<LogItem>("compile b.c").get());
    ui::testing::processEvents();
    EXPECT_EQ(rows(*viewer), (std::vector<std::string>{"compile a.c", "compile b.c"}));
    EXPECT_EQ(rows(*whole), (std::vector<std::string>{"build", "top-level line"}));
    // A group view still reports the whole log, not the group.
    EXPECT_EQ(viewer->getLog(), log.get());

    // The group's row in the whole view was never opened: it gets all sub-items when opened.
    const ui::TreeItem groupRow = whole->getTree()->getChild(nullptr, 0);
    // Sub-items are loaded only when a row is opened. "compile b.c" arrived while this row was
    // closed, so the 2 after opening shows that it was not lost or counted twice.
    EXPECT_FALSE(whole->getTree()->areChildrenLoaded(groupRow));
    controlOf(*whole)->expandItem(groupRow);
    EXPECT_EQ(whole->getTree()->getChildCount(groupRow), 2);
    // Once the row has been opened, a new sub-item must show up at once, with no events handled in
    // between.
    log->add(group.get(), make<LogItem>("compile c.c").get());
    EXPECT_EQ(whole->getTree()->getChildCount(groupRow), 3);
}

TEST_F(LogView, DeleteIsEnabledForTopLevelItemsOnly)
{
    auto group = make<LogItem>("build");
    log->add(nullptr, group.get());
    auto child = make<LogItem>("compile a.c");
    log->add(group.get(), child.get());
    auto location = make<FileLocationLogItem>("a.c", 3, 1, "error");
    log->add(nullptr, location.get());
    Ref<LogViewer> viewer = show();

    // A deleteState of 1 goes with an enabled menu item and 3 with a disabled one, as the
    // isEnabled() check in the loop shows.
    struct Case {
        const char* name;
        LogItem* item;
        Object* parent;
        int deleteState;
        int icon;
    };
    const Case cases[] = {
        {"TopLevelWithChildren", group.get(), nullptr, 1, 9},
        {"SubItem", child.get(), group.get(), 3, 9},
        {"Location", location.get(), nullptr, 1, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionContext context(c.item, actions.get());
        // The context is told the item's parent separately; null marks a top-level item, and that
        // is what makes Delete available.
        context.parent = c.parent;
        EXPECT_EQ(context.getCommandState("1103"), c.deleteState);
        EXPECT_EQ(actions->getIconIndex(context, 0), c.icon);
        Ref<ui::Menu> menu = actions->getPopupMenu(context);
        ASSERT_TRUE(menu);
        Ref<ui::MenuItem> del = ui::MenuHelper::findItem(menu.get(), 1103);
        // The item is dereferenced next, so a missing one has to end the test.
        ASSERT_TRUE(del);
        EXPECT_EQ(del->getLabel(), "Delete");
        EXPECT_EQ(del->isEnabled(), c.deleteState == 1);
    }

    // Delete on the selected top-level item removes it from the log and its row.
    controlOf(*viewer)->selectItem(viewer->getTree()->getChild(nullptr, 1));
    EXPECT_TRUE(viewer->doOwnCommand(LogViewer::kDelete));
    // The count covers top-level items only: "build" is left, and its sub-item is not counted.
    EXPECT_EQ(log->getItemCount(), 1);
    EXPECT_EQ(rows(*viewer), std::vector<std::string>{"build"});
}

TEST_F(LogView, EnterAndF4ReachTheTarget)
{
    for (const char* text : {"first", "second", "third"})
        log->addText(text);
    Ref<LogViewer> viewer = show();
    ui::JTreeControl* control = controlOf(*viewer);
    auto target = make<Target>();

    // Without a target keys do nothing at all.
    control->selectItem(nullptr);
    QTest::keyClick(control->view(), Qt::Key_F4);
    EXPECT_EQ(control->getSelectedItem(), nullptr);

    viewer->setTarget(target.get());
    // F4 with no selection shows the first item.
    QTest::keyClick(control->view(), Qt::Key_F4);
    EXPECT_EQ(target->shown, std::vector<std::string>{"first"});
    QTest::keyClick(control->view(), Qt::Key_Return);
    viewer->doOwnCommand(LogViewer::kNextItem);
    viewer->pressEnter();
    // F4 selected and showed "first", and Return showed it again. The next-item command then moved
    // to "second" and showed it, and pressEnter() repeated that.
    EXPECT_EQ(target->shown, (std::vector<std::string>{"first", "first", "second", "second"}));
    // F4 on the last row shows nothing.
    QTest::keyClick(control->view(), Qt::Key_F4);
    QTest::keyClick(control->view(), Qt::Key_F4);
    // The first F4 moves on to "third" as the fifth call; the second has no row to go to and must
    // add nothing.
    EXPECT_EQ(target->shown.size(), 5u);
    EXPECT_EQ(target->shown.back(), "third");

    // The target is not held: once gone, nothing reaches it.
    target = nullptr;
    // The recorder is gone, so there is nothing left to compare; the call just has to return
    // normally.
    viewer->pressEnter();
}

TEST_F(LogView, ClearInOneViewerEmptiesEveryViewOfTheLog)
{
    for (int i = 0; i < 20; ++i)
        log->addText("line " + String::valueOf(i));
    Ref<LogViewer> first = show();
    Ref<LogViewer> second = show();
    EXPECT_EQ(rows(*second).size(), 20u);

    Ref<ui::Menu> menu = first->getViewerPopupMenu();
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), 1)->getLabel(), "Clear");
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), 2)->getLabel(), "View As Text");
    Ref<ui::MenuItem> viewLog = ui::MenuHelper::findItem(menu.get(), 2200);
    EXPECT_EQ(viewLog->getLabel(), "View Log");
    EXPECT_TRUE(viewLog->isChecked());

    EXPECT_TRUE(first->doOwnCommand(LogViewer::kClear));
    EXPECT_EQ(log->getItemCount(), 0);
    // No events are handled after the command, so both views must have been emptied before it
    // returned.
    EXPECT_TRUE(rows(*first).empty());
    EXPECT_TRUE(rows(*second).empty());
    log->addText("after");
    EXPECT_EQ(rows(*first), std::vector<std::string>{"after"});
    EXPECT_EQ(rows(*second), std::vector<std::string>{"after"});
    // Other ids go on through the action framework.
    EXPECT_FALSE(first->doOwnCommand(LogViewer::kViewLog));
}

TEST_F(LogView, ItemsFromEightWorkersAppearInLogOrder)
{
    Ref<LogViewer> viewer = show();
    std::vector<std::thread> workers;
    // The viewer is already open, so all 1600 rows arrive as live updates. The worker number is
    // captured by value because the loop goes on changing it.
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([this, w] {
            for (int i = 0; i < 200; ++i)
                log->addText("worker " + String::valueOf(w) + " line " + String::valueOf(i));
        });
    for (std::thread& t : workers)
        t.join();
    // The limit of 200 rounds turns a lost row into a failed comparison instead of an endless
    // wait.
    for (int spin = 0; spin < 200 && viewer->getTree()->getChildCount(nullptr) < 1600; ++spin)
        ui::testing::processEvents();
    // How the workers' items interleave differs from run to run, so the expected order is read
    // from the log itself once all workers have ended.
    std::vector<std::string> expected;
    for (const Ref<LogItem>& item : log->getItems())
        expected.push_back(item->toString().str());
    EXPECT_EQ(rows(*viewer), expected);
}

TEST_F(LogView, TheViewHoldsItsLogAndStopsListeningWhenGone)
{
    Ref<LogViewer> viewer = show();
    ProjectLog* shown = log.get();
    // The raw pointer stays valid only because the viewer holds a reference to the log.
    log = nullptr; // the viewer keeps it
    shown->addText("still here");
    EXPECT_EQ(rows(*viewer), std::vector<std::string>{"still here"});
    // This reference must be taken before setLog(nullptr), which makes the viewer let go of the
    // log; otherwise the log could be destroyed and the next addText() would use a dead object.
    Ref<ProjectLog> keep(shown);
    viewer->setLog(nullptr, nullptr);
    keep->addText("unseen");
    EXPECT_EQ(viewer->getTree(), nullptr);
    log = keep;
}

} // namespace
} // namespace olv::app::logtest
