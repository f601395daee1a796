// The debug window on real jdb 17, one session on Hello compiled with javac -g: a breakpoint
// set in the source view (1052), Go (1050) from the workspace, the stop with its stack, locals
// and a kept watch row, the threads window, the caller's frame, the console sending "print a",
// a step, and the end, after which the watch row is kept. It prints jdb's own reply time for
// the requests of a stop beside the window's whole refresh.
#include "build/debugger/JavaDebugger.h"
#include "build/debugger/tests/DebugWindowSupport.h"
#include "build/debugger/tests/JdbDriverSupport.h"
#include "build/java/JavaSettings.h"

#include "workspace/ui/FileSetTreeViewer.h"

#include "app/actions/ProjectLog.h"

#include "platform/runtime/Values.h"
#include "testing/JdkToolRuns.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>

namespace olv::build {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class DebugSessionPeer : public testing::DebugWindowFixture {
protected:
    void SetUp() override
    {
        // The program is there, compiled, before the workspace opens.
        hello = dir.write("w/Hello.java", testing::kHello);
        ASSERT_EQ(olv::testing::runJdkTools({{"javac", "-g", hello.str()}})[0].exitCode, 0);
        DebugWindowFixture::SetUp();
        registerJavaSettingsClasses();
        auto compile = make<SettingsJavaCompile>();
        compile->m_strRootDir = defaultJavaToolFolder(EnvironmentBlock::current());
        globalModuleRegistry().addRecord(compile);
        globalModuleRegistry().addRecord(make<SettingsJavaRun>());
    }
    void TearDown() override
    {
        if (const Ref<IDebugger> running = ObjectDebugger::getGlobal()->getDebugger())
            endDebugSession(30000);
        DebugWindowFixture::TearDown();
    }

    DebugState* window() const { return dynamic_cast<DebugState*>(browser->getDebugState()); }
    // Runs the message loop until the condition holds (at most a minute).
    static bool pumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            runPosted();
        }
        return true;
    }
    std::vector<std::string> logLines() const
    {
        return actions->getLog() ? app::testing::logLines(*actions->getLog()) : std::vector<std::string>{};
    }
    // The log lines that hold the text.
    int logCount(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : logLines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    bool logHas(const std::string& text) const { return logCount(text) > 0; }
    std::vector<std::string> captions(app::ObjectTreeViewer* view)
    {
        std::vector<std::string> out;
        ui::ITree* tree = view->getTree();
        for (int i = 0; i < tree->getChildCount(nullptr); ++i) {
            app::ActionContext context =
                actions->makeContext(tree->getItemObject(tree->getChild(nullptr, i)));
            out.push_back(actions->getCaption(context).str());
        }
        return out;
    }
    String hello;

    static double msSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(DebugSessionPeer, HelloInTheDebugWindow)
{
    auto watch = make<VectorString>();
    watch->add("x * 2");
    ObjectDebugger::getGlobal()->setValue(hello, watch);

    // F9 at line 4 of the source view, then Go from the workspace.
    ASSERT_TRUE(browser->openFileAtLine(hello, 4));
    workspace::TabDataFileViewer* source = sourceView();
    ASSERT_TRUE(source);
    source->getEditor()->setSelection(3, 0);
    ASSERT_TRUE(source->doCommand(1052));
    EXPECT_THAT(sourceMarks(3), Contains(workspace::TabDataFileViewer::breakpointMarker()));
    // The file selected in the workspace's tree, as a click on it does.
    workspace::DataFile* file = root->findDataFileByFullPath(hello, true);
    workspace::FileSetTreeViewer* tree = browser->getTreeViewer();
    ui::ITreeControl* control = tree->getTreeControl();
    const ui::TreeItem folder = control->getSelectedItem();
    control->expandItem(folder);
    for (int i = 0; i < tree->getTree()->getChildCount(folder); ++i)
        if (const ui::TreeItem item = tree->getTree()->getChild(folder, i);
            tree->getTree()->getItemObject(item) == file)
            control->selectItem(item);
    ASSERT_EQ(tree->getSelectedObject(), file);
    command(browser.get(), 1050);
    ASSERT_TRUE(window()) << "the window stands while jdb runs";
    const Ref<DebugState> state(window());
    ASSERT_TRUE(pumpUntil([&] { return state->getCallStack()->size() > 0; }))
        << ::testing::PrintToString(logLines());

    EXPECT_THAT(captions(state->getStackView()),
                ::testing::ElementsAre("Hello.square line 4", "Hello.main line 9"));
    EXPECT_THAT(captions(state->getLocalsView()), ::testing::ElementsAre("x = 7", "r = 49"));
    EXPECT_EQ(state->getWatchTable()->getName(0), "x * 2");
    EXPECT_EQ(state->getWatchTable()->getValue(0), "14");
    EXPECT_EQ(state->getCurrentLineMark(), 3);
    EXPECT_THAT(sourceMarks(3), Contains(DebugState::currentLineMarker()));
    ui::testing::screenshot(ui::componentOf(browser.get())->getWidget(), "debug-session-stopped");

    // jdb's own time for the requests of a stop, beside the window's whole refresh.
    IDebugger* jdb = state->getDebugger();
    auto start = std::chrono::steady_clock::now();
    jdb->getCallStack();
    jdb->getLocals();
    jdb->dump("this");
    jdb->dump("x * 2");
    const double replies = msSince(start);
    start = std::chrono::steady_clock::now();
    state->refreshAfterSuspend();
    std::printf("jdb replies to where, locals and two dumps: %.1f ms; the window's refresh: %.1f ms\n",
                replies, msSince(start));

    // Threads... lists main.
    command(state.get(), 1058);
    QWidget* threads = windowTitled("Threads");
    ASSERT_TRUE(threads);
    EXPECT_TRUE(showsText(threads, "main"));
    threads->close();

    // The caller's frame, then the console asks jdb for its local a.
    clickFrame(*state, 1);
    EXPECT_EQ(state->getFrameLineMark(), 8);
    EXPECT_THAT(captions(state->getLocalsView()), Contains("a = 7"));
    command(state.get(), 1067);
    QWidget* console = windowTitled("Console");
    ASSERT_TRUE(console);
    QLineEdit* field = console->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setText("print a");
    const int before = logCount("a = 7");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(logCount("a = 7"), before + 1) << "jdb's answer, read before the window's next command";
    console->close();

    // A step, then Stop: the window goes and keeps its watch row.
    command(state.get(), 1053);
    ASSERT_TRUE(pumpUntil([&] { return state->getCallStack()->size() > 0; }));
    EXPECT_TRUE(logHas("Step completed:"));
    command(state.get(), 1051);
    ASSERT_TRUE(pumpUntil([&] { return state->isFinished(); }));
    EXPECT_FALSE(browser->getDebugState());
    EXPECT_FALSE(ObjectDebugger::getGlobal()->getDebugger());
    const auto* kept = dynamic_cast<VectorString*>(ObjectDebugger::getGlobal()->getValue(hello).get());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->get(0), "x * 2");
}

} // namespace
} // namespace olv::build
