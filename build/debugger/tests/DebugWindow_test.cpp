// The debug window on a fake debugger, headless on the offscreen platform: the command states
// and commands, the toolbar's place, what a stop shows (stack, locals, "this", the yellow and
// green lines), the watch rows and their keeping, and the end of a session.
#include "build/debugger/tests/DebugWindowSupport.h"

#include "app/actions/ui/LogViewer.h"

#include "platform/runtime/Values.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/ToolBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>

#include <gmock/gmock.h>

namespace olv::build {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DebugWindow : public testing::DebugWindowFixture {
protected:
    // Four frames: three in Hello (lines 5, 4 and 3), one whose source is nowhere.
    void fourFrames()
    {
        // The first item is the innermost frame, whose line counts as the current one. Gone.java
        // is not in the test's folder, which makes the last frame the case of a stop without
        // source.
        debugger->stack = {testing::FakeDebugger::frame("p.Hello", "f", "Hello.java", 5),
                           testing::FakeDebugger::frame("p.Hello", "g", "Hello.java", 4),
                           testing::FakeDebugger::frame("p.Hello", "main", "Hello.java", 3),
                           testing::FakeDebugger::frame("p.Gone", "run", "Gone.java", 9)};
    }
    // A null parent asks for the rows at the top of the tree, one for each frame; 0 means the
    // stack has been cleared.
    int stackRows(DebugState& state) { return state.getStackView()->getTree()->getChildCount(nullptr); }
};

TEST_F(DebugWindow, CommandStatesFollowTheStopAndTheCapabilities)
{
    // One question to the window: whether the debuggee is stopped, the capability bits the
    // debugger reports, the command's id and the expected answer. A state of 0 means that the
    // window leaves the command to others.
    struct Case {
        bool suspended;
        int flags;
        int command;
        int state;
    };
    constexpr int on = ui::STATE_ENABLED, off = ui::STATE_DISABLED;
    // For a command that depends on a capability, one row sets just its bit and another sets the
    // other four: 1059 is enabled with 0x08 and disabled with 0x17, which is 0x1F without 0x08.
    // 1059, 1060 and 1062 need the stop as well, while 1067 needs only its bit 0x10. 1051 is
    // enabled in both states, and 1057 only while the debuggee runs.
    const Case cases[] = {
        {true, 0, 1050, on},     {false, 0x1F, 1050, off}, {true, 0, 1053, on},
        {false, 0, 1053, off},   {true, 0, 1054, on},      {false, 0, 1054, off},
        {true, 0, 1055, on},     {false, 0, 1055, off},    {true, 0, 1058, on},
        {false, 0, 1058, off},   {true, 0, 1051, on},      {false, 0, 1051, on},
        {true, 0x1F, 1057, off}, {false, 0, 1057, on},     {true, 0x08, 1059, on},
        {true, 0x17, 1059, off}, {false, 0x08, 1059, off}, {true, 0x08, 1060, on},
        {true, 0x17, 1060, off}, {false, 0x08, 1060, off}, {true, 0x02, 1062, on},
        {true, 0x1D, 1062, off}, {false, 0x02, 1062, off}, {false, 0x10, 1067, on},
        {true, 0x10, 1067, on},  {false, 0x0F, 1067, off}, {true, 0x1F, 1061, 0},
        {true, 0x1F, 1000, 0},
    };
    const Ref<DebugState> state = startWindow();
    for (const Case& c : cases) {
        // The fake is changed without an event to the window, so the window has to read the
        // debugger at each question and cannot rely on a state kept from the last stop.
        debugger->suspended = c.suspended;
        debugger->flags = c.flags;
        const String id = String::valueOf(c.command);
        EXPECT_EQ(state->getCommandState(id), c.state)
            << c.command << (c.suspended ? " suspended" : " running") << " flags " << c.flags;
        // The browser asks the window first; its answer is final.
        if (c.state != 0)
            EXPECT_EQ(browser->getActionState(id), c.state) << c.command;
    }
    // An id that is no number is not the window's either, and must give 0 instead of failing.
    EXPECT_EQ(state->getCommandState("go"), 0);
    // The last case left the fake suspended with all five flags, so 1050, 1051 and 1067 would
    // still be enabled if the window went on asking it. After the end the answer is disabled, not
    // 0.
    debugger->listener->debugEnded();
    runPosted();
    for (const char* id : {"1050", "1051", "1057", "1067"})
        EXPECT_EQ(state->getCommandState(id), off) << id << " after the end";
}

TEST_F(DebugWindow, RunToCursorIsTheSourceViewsAnswer)
{
    fourFrames();
    // The source view looks for a running debugger in the global model, not in the window, so the
    // fake has to be set there too.
    ObjectDebugger::getGlobal()->setDebugger(debugger.get());
    const Ref<DebugState> state = startWindow();
    workspace::TabDataFileViewer* view = sourceView();
    ASSERT_TRUE(view) << "the stop showed its source";
    // The text answers the editor's commands while it has the focus; runPosted() lets the change
    // of focus arrive before the state is asked for.
    view->getEditor()->editor()->setFocus();
    runPosted();
    EXPECT_EQ(state->getCommandState("1056"), ui::STATE_ENABLED);
    view->getEditor()->setSelection(4, 0);
    command(state.get(), 1056);
    EXPECT_THAT(debugger->takeCalls(), ::testing::Contains("runToCursor p.Hello:5"));
    EXPECT_EQ(stackRows(*state), 0) << "the stack goes before the debuggee runs";
}

TEST_F(DebugWindow, TheEditorSetsBreakpointsAtTheCaret)
{
    const String path = hello()->getPath();
    ASSERT_TRUE(browser->openFileAtLine(path, 1));
    workspace::TabDataFileViewer* view = sourceView();
    ASSERT_TRUE(view);
    ui::TextFileEditor* editor = view->getEditor();
    // The commands are the text's while it has the focus.
    editor->editor()->setFocus();
    runPosted();
    EXPECT_EQ(view->getActionState("1052"), ui::STATE_ENABLED) << "a source file";
    EXPECT_EQ(view->getActionState("1056"), ui::STATE_DISABLED) << "no debugger runs";
    // The top-level class that holds the line, with the file's package; none between classes.
    EXPECT_EQ(view->getBreakpointObject(5), "p.Hello");
    EXPECT_EQ(view->getBreakpointObject(9), "p.Other");
    EXPECT_EQ(view->getBreakpointObject(8), "");

    ObjectDebugger* model = ObjectDebugger::getGlobal();
    // Lists the model's breakpoints for the file as "class:line". The model may have no entry for
    // the file, and null then gives an empty list.
    const auto breakpoints = [&] {
        std::vector<std::string> out;
        if (const Ref<FileBreakpoints> file = model->getFileBreakpoints(path))
            for (const Ref<Breakpoint>& b : file->getBreakpoints())
                out.push_back(b->m_strObject.str() + ":" + std::to_string(b->m_line));
        return out;
    };
    editor->setSelection(4, 0);
    EXPECT_TRUE(view->doCommand(1052));
    EXPECT_THAT(breakpoints(), ElementsAre("p.Hello:5"));
    EXPECT_THAT(sourceMarks(4), ElementsAre(workspace::TabDataFileViewer::breakpointMarker()));
    editor->setSelection(7, 0);
    view->doCommand(1052);
    EXPECT_THAT(breakpoints(), ElementsAre("p.Hello:5")) << "a line between classes takes none";

    // A running debugger is told of each change, and Run to Cursor goes to it.
    ObjectDebugger::getGlobal()->setDebugger(debugger.get());
    EXPECT_EQ(view->getActionState("1056"), ui::STATE_ENABLED);
    editor->setSelection(8, 0);
    view->doCommand(1052);
    editor->setSelection(4, 0);
    view->doCommand(1052);
    view->doCommand(1056);
    EXPECT_THAT(debugger->takeCalls(),
                ElementsAre("setBreakpoint p.Other:9", "clearBreakpoint p.Hello:5", "runToCursor p.Hello:5"));
    EXPECT_THAT(breakpoints(), ElementsAre("p.Other:9"));
    EXPECT_THAT(sourceMarks(4), IsEmpty());

    // The marker moves with an edit above it, and the file shows its breakpoints when opened again.
    editor->setSelection(0, 0);
    editor->editor()->insertPlainText("// a comment\n");
    EXPECT_THAT(sourceMarks(9), ElementsAre(workspace::TabDataFileViewer::breakpointMarker()));
    editor->setModified(false);
    ASSERT_TRUE(browser->openFileAtLine(path, 1));
    EXPECT_THAT(sourceMarks(8), ElementsAre(workspace::TabDataFileViewer::breakpointMarker()));
}

TEST_F(DebugWindow, TheToolbarTakesTheNorthElseTheEast)
{
    const Ref<DebugState> state = startWindow();
    ui::JToolBar* bar = state->getToolBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(docking()->getConstraint(bar), "North");
    EXPECT_EQ(bar->getOrientation(), ui::JToolBar::HORIZONTAL);
    std::vector<int> ids;
    for (int i = 0; i < bar->getItemCount(); ++i)
        ids.push_back(bar->getItemId(i));
    // The tests of the commands show what the ids do: stop and break come first, then step over,
    // into and out, and run to cursor. The -1 is an entry that carries no command.
    EXPECT_THAT(ids, ElementsAre(1051, 1057, -1, 1053, 1054, 1055, 1056));
    debugger->listener->debugEnded();
    runPosted();
    EXPECT_FALSE(docking()->isDocked(bar)) << "the toolbar goes with the session";

    // Another bar at the top: the next session's toolbar stands upright at the right.
    auto other = make<ui::JToolBar>();
    other->addItem(1, 1, "Other");
    docking()->dock(other.get(), ui::JBorderLayout::NORTH);
    // startWindow() attaches to whatever the member holds, so a new fake gives the second session
    // a debugger that has not ended.
    debugger = make<testing::FakeDebugger>();
    const Ref<DebugState> second = startWindow();
    ASSERT_TRUE(second->getToolBar());
    EXPECT_EQ(docking()->getConstraint(second->getToolBar()), "East");
    EXPECT_EQ(second->getToolBar()->getOrientation(), ui::JToolBar::VERTICAL);
    debugger->listener->debugEnded();
    runPosted();
}

TEST_F(DebugWindow, AStopShowsTheStackTheLocalsThisAndTheCurrentLine)
{
    fourFrames();
    debugger->locals = {testing::FakeDebugger::other("x", "7")};
    // "this" is answered from the table of expressions, the one the watch rows use too, and not
    // from the locals.
    debugger->values = {{"this", "instance of p.Hello(id=3)"}};
    const Ref<DebugState> state = startWindow();
    // No suspend() is needed: attaching to a debugger that is already stopped shows the stop.
    ASSERT_EQ(stackRows(*state), 4);
    ui::ITree* stack = state->getStackView()->getTree();
    // The caption is made by the action providers for the row's object, so this also checks that a
    // frame is a type they know.
    app::ActionContext top = actions->makeContext(stack->getItemObject(stack->getChild(nullptr, 0)));
    EXPECT_EQ(actions->getCaption(top), "p.Hello.f line 5");
    EXPECT_EQ(state->getLocalsView()->getTree()->getChildCount(nullptr), 1);
    EXPECT_EQ(state->getThisView()->getTree()->getChildCount(nullptr), 1);
    // The current line, row 4, in yellow in the source and on the stack's first row.
    EXPECT_EQ(colourOf(DebugState::currentLineMarker()), 0xFFFF00u);
    EXPECT_EQ(colourOf(DebugState::frameMarker()), 0x00C000u);
    EXPECT_EQ(state->getCurrentLineMark(), 4);
    EXPECT_THAT(sourceMarks(4), ElementsAre(DebugState::currentLineMarker()));
    EXPECT_EQ(state->getStackView()->getRowMarker(0), DebugState::currentLineMarker());
    EXPECT_EQ(sourceView()->getEditor()->getCaretPos().y, 4) << "the view is at the stop's line";
    ui::testing::screenshot(ui::componentOf(browser.get())->getWidget(), "debug-window-stopped");
}

TEST_F(DebugWindow, CallerFramesMoveTheDebuggerAndTakeTheGreenMark)
{
    fourFrames();
    const Ref<DebugState> state = startWindow();
    // Drops the calls made while the window opened, so that the move found next comes from the
    // click.
    debugger->takeCalls();
    clickFrame(*state, 2);
    EXPECT_THAT(debugger->takeCalls(), ::testing::Contains("moveStackFrame 2"));
    EXPECT_EQ(state->getFrameLineMark(), 2);
    EXPECT_THAT(sourceMarks(2), ElementsAre(DebugState::frameMarker()));
    EXPECT_THAT(sourceMarks(4), ElementsAre(DebugState::currentLineMarker()))
        << "the current line keeps its mark";
    EXPECT_EQ(state->getStackView()->getRowMarker(2), DebugState::frameMarker());

    // A frame without source: only its stack row is marked.
    clickFrame(*state, 3);
    // The debugger is moved by the distance from the selected frame, not to a row number: from row
    // 2 to row 3 is 1, as the click before went from row 0 to row 2.
    EXPECT_THAT(debugger->takeCalls(), ::testing::Contains("moveStackFrame 1"));
    // -1 stands for no marked row. The green mark of the frame left behind must go even though no
    // new source line replaces it.
    EXPECT_EQ(state->getFrameLineMark(), -1);
    EXPECT_THAT(sourceMarks(2), IsEmpty());
    EXPECT_FALSE(state->getStackView()->getRowMarker(2));
    EXPECT_EQ(state->getStackView()->getRowMarker(3), DebugState::frameMarker());

    // The next stop clears the green mark and marks its own first frame.
    suspend();
    // The new stop puts the selection back on row 0. Without that the next click would count its
    // distance from row 3.
    EXPECT_EQ(state->getSelectedFrame(), 0);
    EXPECT_FALSE(state->getStackView()->getRowMarker(3));
    EXPECT_EQ(state->getStackView()->getRowMarker(0), DebugState::currentLineMarker());
    EXPECT_THAT(sourceMarks(4), ElementsAre(DebugState::currentLineMarker()));
}

TEST_F(DebugWindow, CommandsReachTheDebuggerAndSteppingClearsTheStack)
{
    fourFrames();
    const Ref<DebugState> state = startWindow();
    const std::pair<int, const char*> steps[] = {
        {1053, "stepOver"}, {1054, "stepInto"}, {1055, "stepOut"}, {1050, "continueExecution"}};
    for (const auto& [id, call] : steps) {
        // Each command clears the stack, so every round needs a stop of its own before there is
        // something to step from.
        suspend();
        ASSERT_EQ(stackRows(*state), 4);
        // Reading the stack for the stop is recorded too; dropping those calls lets the check
        // below ask for the command's call alone.
        debugger->takeCalls();
        // Through the browser, as the menu and the keys send them.
        ui::ActionEvent event(nullptr, ui::ActionEvent::ACTION_PERFORMED, String::valueOf(id));
        browser->actionPerformed(event);
        runPosted();
        EXPECT_THAT(debugger->takeCalls(), ElementsAre(call)) << id;
        // No event has come from the debugger here, so the window empties the stack when it sends
        // the command and does not wait to hear that the debuggee runs.
        EXPECT_EQ(stackRows(*state), 0) << id;
        EXPECT_THAT(sourceMarks(4), IsEmpty()) << id;
    }
    // While the debuggee runs, stepping is disabled and goes nowhere; Break goes through.
    ui::ActionEvent step(nullptr, ui::ActionEvent::ACTION_PERFORMED, "1053");
    // The loop ended with 1050 and no stop was reported since. Both commands are sent before
    // runPosted(), so the exact list proves that the step was dropped and the break was not.
    browser->actionPerformed(step);
    ui::ActionEvent pause(nullptr, ui::ActionEvent::ACTION_PERFORMED, "1057");
    browser->actionPerformed(pause);
    runPosted();
    EXPECT_THAT(debugger->takeCalls(), ElementsAre("breakExecution"));
    command(state.get(), 1051);
    EXPECT_THAT(debugger->takeCalls(), ElementsAre("stopDebugging"));
    EXPECT_FALSE(state->isFinished()) << "the window waits for the debugger's end";
}

TEST_F(DebugWindow, TheInformationWindows)
{
    // 1059, 1060, 1062 and 1067 are each tied to a capability bit, so all five are set before the
    // commands are sent.
    debugger->flags = 0x1F;
    const Ref<DebugState> state = startWindow();
    command(state.get(), 1058);
    QWidget* threads = windowTitled("Threads");
    ASSERT_TRUE(threads);
    EXPECT_TRUE(showsText(threads, "main"));
    command(state.get(), 1062);
    EXPECT_TRUE(windowTitled("Modules"));
    command(state.get(), 1059);
    EXPECT_TRUE(windowTitled("Registers"));
    command(state.get(), 1060);
    QWidget* memory = windowTitled("Memory");
    ASSERT_TRUE(memory) << "the memory window stays while it is shown";
    // The window is then looked for by title among the visible ones and not through this pointer,
    // since the widget need not outlive its closing.
    memory->close();
    runPosted();
    EXPECT_FALSE(windowTitled("Memory"));
    command(state.get(), 1067);
    EXPECT_THAT(debugger->takeCalls(), ::testing::Contains("showConsole"));
}

TEST_F(DebugWindow, WatchRowsAreTypedAskedAndKept)
{
    debugger->values = {{"x * 2", "14"}, {"s", "\"hi\""}};
    const Ref<DebugState> state = startWindow();
    DebugWatchTable* watch = state->getWatchTable();
    ASSERT_EQ(watch->getRowCount(), 1) << "only the empty row";
    EXPECT_TRUE(watch->canEdit(0, DebugWatchTable::kName));
    EXPECT_FALSE(watch->canEdit(0, DebugWatchTable::kValue));
    // Row 1 does not exist yet; the answer for a row out of range is no.
    EXPECT_FALSE(watch->canEdit(1, DebugWatchTable::kName));

    // Typing in the last row adds an empty row below, through the grid as the user types.
    QTableView* grid = qobject_cast<QTableView*>(state->getWatchGrid()->getWidget());
    ASSERT_TRUE(grid);
    // Goes through the grid's model, so that the table and the grid are both seen to grow. The
    // calls of setText() below change the table directly.
    ASSERT_TRUE(
        grid->model()->setData(grid->model()->index(0, DebugWatchTable::kName), "x * 2", Qt::EditRole));
    runPosted();
    EXPECT_EQ(watch->getRowCount(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(watch->getValue(0), "14");
    EXPECT_EQ(grid->model()->index(0, DebugWatchTable::kValue).data().toString(), "14");
    // Row 1 was the empty last row, so naming it adds row 2 below, which makes three.
    watch->setText(1, DebugWatchTable::kName, "s");
    EXPECT_EQ(watch->getValue(1), "\"hi\"");
    EXPECT_EQ(watch->getRowCount(), 3);

    // Clearing a name clears its value; the empty last row cannot be deleted.
    watch->setText(1, DebugWatchTable::kName, "");
    // Clearing a name leaves its row in place; the count is still 3 afterwards, and only deletion
    // takes a row out.
    EXPECT_EQ(watch->getValue(1), "");
    EXPECT_FALSE(watch->removeRow(2));
    EXPECT_EQ(watch->getRowCount(), 3);
    // Delete in the grid takes the current row out, but not the last one.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(2, DebugWatchTable::kName));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the count can be checked without
    // runPosted().
    QApplication::sendEvent(grid, &del);
    EXPECT_EQ(watch->getRowCount(), 3);
    grid->setCurrentIndex(grid->model()->index(1, DebugWatchTable::kName));
    QApplication::sendEvent(grid, &del);
    EXPECT_EQ(watch->getRowCount(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 2);

    // A name typed while the debuggee runs waits for the next stop for its value.
    debugger->suspended = false;
    EXPECT_FALSE(watch->canEdit(1, DebugWatchTable::kName));
    // canEdit() only keeps the user from typing; setText() still takes the name, and its value
    // stays empty until a stop lets the debugger be asked.
    watch->setText(1, DebugWatchTable::kName, "s");
    EXPECT_EQ(watch->getValue(1), "");
    // The stop asks for each named row again, so the name set meanwhile gets its value and the
    // older row keeps its own.
    suspend();
    EXPECT_EQ(watch->getValue(1), "\"hi\"");
    EXPECT_EQ(watch->getValue(0), "14");
    // An object's value is its class.
    auto object = make<VarDataObject>();
    object->m_strTypeClassName = "Shape";
    watch->setValueCell(0, object.get(), true);
    EXPECT_EQ(watch->getValue(0), "Shape");

    // The rows are kept under the file's path and come back with the next session.
    debugger->listener->debugEnded();
    runPosted();
    // The pointer is borrowed from the model, so it is used before the next session ends and
    // stores its own list under the same path. The cast gives null for a missing value as well as
    // for one of another type.
    const auto* kept =
        dynamic_cast<VectorString*>(ObjectDebugger::getGlobal()->getValue(hello()->getPath()).get());
    ASSERT_TRUE(kept);
    EXPECT_THAT(std::vector<String>(kept->begin(), kept->end()), ElementsAre("x * 2", "s"));
    debugger = make<testing::FakeDebugger>();
    const Ref<DebugState> next = startWindow();
    // The two kept names and a new empty row. The empty row itself is not stored, or it would add
    // one more with each session.
    ASSERT_EQ(next->getWatchTable()->getRowCount(), 3);
    EXPECT_EQ(next->getWatchTable()->getName(0), "x * 2");
    EXPECT_EQ(next->getWatchTable()->getName(2), "");
    debugger->listener->debugEnded();
    runPosted();
}

TEST_F(DebugWindow, TheEndGivesTheBrowserBackItsLog)
{
    fourFrames();
    const Ref<DebugState> state = startWindow();
    ASSERT_EQ(browser->getDebugState(), static_cast<ui::ActionListenerEx*>(state.get()));
    // Both widgets are taken before the end, so that the checks follow the same log widget from
    // the window's panes back into the browser.
    QWidget* log = ui::componentOf(browser->getLogViewer())->getWidget();
    QWidget* panes = ui::componentOf(state->getSplitter())->getWidget();
    EXPECT_TRUE(panes->isAncestorOf(log)) << "the log stands beside the stack while debugging";
    debugger->listener->debugEnded();
    runPosted();
    EXPECT_TRUE(state->isFinished());
    EXPECT_FALSE(browser->getDebugState());
    EXPECT_FALSE(panes->isAncestorOf(log));
    EXPECT_TRUE(ui::componentOf(browser.get())->getWidget()->isAncestorOf(log));
    // Qt hides a widget when it gets a new parent, so the log must be shown again after its move.
    EXPECT_TRUE(log->isVisible());
    EXPECT_THAT(sourceMarks(4), IsEmpty()) << "the marks go";
    // A command posted before the end finds nothing to do.
    debugger->takeCalls();
    state->postCommand(1053);
    state->postCommand(DebugState::kCmdSuspended);
    runPosted();
    EXPECT_THAT(debugger->takeCalls(), IsEmpty());
    // The fake still holds its four frames, so an empty stack shows that the late kCmdSuspended
    // was not handled as a stop.
    EXPECT_EQ(stackRows(*state), 0);
}

TEST_F(DebugWindow, ClosingTheProgramEndsTheSession)
{
    debugger->values = {{"x * 2", "14"}};
    // endDebugSession() is given no debugger and finds the session through the global model.
    ObjectDebugger::getGlobal()->setDebugger(debugger.get());
    const Ref<DebugState> state = startWindow();
    state->getWatchTable()->setText(0, DebugWatchTable::kName, "x * 2");
    debugger->takeCalls();
    endDebugSession(1000);
    // No runPosted() stands in between, so the session must be over when the call returns. In the
    // test of the stepping commands, stopDebugging alone left the window unfinished.
    EXPECT_TRUE(state->isFinished());
    EXPECT_THAT(debugger->takeCalls(), ::testing::Contains("stopDebugging"));
    EXPECT_TRUE(ObjectDebugger::getGlobal()->getValue(hello()->getPath())) << "the watch rows are saved";
    EXPECT_FALSE(browser->getDebugState());
}

TEST_F(DebugWindow, SourcesAreFoundBesideTheFileAndByPackagePath)
{
    dir.write("w/p/sub/Deep.java", "package p.sub;\nclass Deep {}\n");
    dir.write("w/lib/Kept.java", "class Kept {}\n");
    const Ref<DebugState> state = startWindow();
    // Looks up a frame by class, file name and the folder the debugger may have named. The
    // function and the line are fixed, as the search for the file does not turn on them here.
    const auto at = [&](const char* cls, const char* file, const char* path = "") {
        const Ref<CallStackItem> frame = testing::FakeDebugger::frame(cls, "f", file, 1);
        frame->m_strPath = path;
        return state->findSourceFile(*frame);
    };
    EXPECT_EQ(at("p.Hello", "Hello.java"), dir.path("w/p/Hello.java"));
    // Deep.java is not beside Hello.java in w/p, so the package p.sub has to lead from w, the
    // folder above package p, to w/p/sub.
    EXPECT_EQ(at("p.sub.Deep", "Deep.java"), dir.path("w/p/sub/Deep.java")) << "by the package path";
    // Kept has no package and lies in neither place, so only the path in the frame leads to it.
    EXPECT_EQ(at("Kept", "Kept.java", dir.path("w/lib").c_str()), dir.path("w/lib/Kept.java"));
    EXPECT_EQ(at("p.Gone", "Gone.java"), "");
    // Without a file name there is nothing to look for, even though the class is the open file's
    // own.
    EXPECT_EQ(at("p.Hello", ""), "");
    EXPECT_EQ(at("x.y.Hello", "../../../etc/passwd"), "") << "a file name outside the folders";
}

} // namespace
} // namespace olv::build
