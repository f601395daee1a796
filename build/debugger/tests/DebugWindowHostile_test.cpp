// The debug window when jdb dies under it (while stopped, while the window waits for the
// locals, while the window is being laid out) and with a watch list of 10,000 rows: the window
// goes, the browser gets its log back, and nothing is left running. Run under the sanitizers.
#include "build/debugger/tests/DebugWindowSupport.h"

#include "build/debugger/JavaDebugger.h"
#include "build/java/JavaSettings.h"

#include "app/actions/ProjectLog.h"

#include "platform/runtime/Path.h"
#include "platform/runtime/Values.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>

namespace olv::build {
namespace {

constexpr const char* kStart = "out Initializing jdb ...\\n> \nexpect run\nout > \\n\n";
// The doubled backslash leaves "\n" as two characters inside the script line, while a real line
// break ends it. The blank after "main[1]" must stay: PromptLineReader tests for a prompt only
// when it meets a blank.
constexpr const char* kStop =
    "out Breakpoint hit: \"thread=main\", p.Hello.f(), line=5 bci=0\\n5        return x;\\n\\nmain[1] \n";
constexpr const char* kWhere =
    "expect where\nout   [1] p.Hello.f (Hello.java:5)\\n  [2] p.Hello.main (Hello.java:3)\\nmain[1] \n";

// Runs the window on a scripted jdb process, except in the watch list test, which uses the base
// fixture's debugger and leaves jdb null.
class DebugWindowHostile : public testing::DebugWindowFixture {
protected:
    void SetUp() override
    {
        DebugWindowFixture::SetUp();
        registerJavaSettingsClasses();
        auto compile = make<SettingsJavaCompile>();
        const String program(OLV_FAKE_JDB);
        // The settings take folder and program name apart, so the fake's path is split to make
        // JavaDebugger start it in jdb's place.
        compile->m_strRootDir = Path::getPath(program);
        compile->m_strDebugger = Path::getFileName(program);
        globalModuleRegistry().addRecord(compile);
        globalModuleRegistry().addRecord(make<SettingsJavaRun>());
    }
    void TearDown() override
    {
        if (jdb) {
            // The listener goes first, so that the stop below is not reported to a window that is
            // being torn down.
            jdb->removeListener();
            jdb->stopDebugging();
            EXPECT_TRUE(jdb->join(30000));
        }
        ::unsetenv("FAKE_JDB_SCRIPT");
        DebugWindowFixture::TearDown();
    }

    // Starts jdb (the fake, on the script) as the "debug" action does and opens the window on
    // it; then runs the message loop until the window has gone.
    void sessionEndsWithTheWindow(const std::string& script)
    {
        // The script's path travels in the environment, so it must be set before start() creates
        // the process.
        const String file = dir.write("script.jdb", String(kStart + script));
        ::setenv("FAKE_JDB_SCRIPT", file.c_str(), 1);
        jdb = make<JavaDebugger>(hello());
        ASSERT_TRUE(jdb->start(app::LogWriter(log.get())));
        auto state = make<DebugState>();
        // begin() may return false when jdb dies early; the loop is then skipped, and the checks
        // after it still demand that the browser is back in order.
        const bool shown = state->begin(*browser, hello());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown && !state->isFinished() && std::chrono::steady_clock::now() < end)
            runPosted();
        EXPECT_TRUE(!shown || state->isFinished()) << "the window goes with jdb";
        EXPECT_TRUE(jdb->join(30000));
        // What was posted while jdb was ending has to run before the browser is checked.
        runPosted();
        EXPECT_FALSE(browser->getDebugState());
        EXPECT_TRUE(ui::componentOf(browser.get())
                        ->getWidget()
                        ->isAncestorOf(ui::componentOf(browser->getLogViewer())->getWidget()));
        EXPECT_FALSE(docking()->isOccupied(ui::JBorderLayout::NORTH)) << "the toolbar went";
        EXPECT_FALSE(ObjectDebugger::getGlobal()->getDebugger());
    }

    // Declared before jdb and so destroyed after it, as the log writer is built on the bare
    // pointer.
    Ref<app::ProjectLog> log = make<app::ProjectLog>();
    Ref<JavaDebugger> jdb;
};

TEST_F(DebugWindowHostile, JdbKilledWhileStopped)
{
    // Every request of the stop is answered before the end, so jdb dies under a window that is
    // waiting for nothing.
    sessionEndsWithTheWindow(std::string(kStop) + kWhere +
                             "expect locals\nout Method arguments:\\nx = 7\\nLocal variables:\\nmain[1] \n"
                             "expect dump this\nout  this = null\\nmain[1] \nsleep 300\ndie\n");
}

TEST_F(DebugWindowHostile, JdbKilledWhileTheLocalsAreAwaited)
{
    // The where reply is complete, but the locals reply breaks off inside "x = " with neither line
    // end nor prompt, so only the stream's end can release the waiting request.
    sessionEndsWithTheWindow(std::string(kStop) + kWhere +
                             "expect locals\nout Method arguments:\\nx = \ndie\n");
}

TEST_F(DebugWindowHostile, JdbKilledWhileTheWindowIsLaidOut)
{
    sessionEndsWithTheWindow(std::string(kStop) + "die\n");
}

TEST_F(DebugWindowHostile, JdbThatAnswersEveryRequestWithGarbage)
{
    // Each block of garbage is closed by a line break and a prompt. The break matters, because
    // isPrompt() looks at the whole line so far and leftover garbage before "main[1]" could spoil
    // the match.
    sessionEndsWithTheWindow(
        std::string(kStop) +
        "random 200000 11\nout \\nmain[1] \nrandom 200000 12\nout \\nmain[1] \nsleep 300\nexit 0\n");
}

TEST_F(DebugWindowHostile, TenThousandWatchRows)
{
    auto names = make<VectorString>();
    // Odd rows repeat one expression and even rows have names of their own, "v0", "v2" and so on,
    // so the list holds 5,000 duplicates.
    for (int i = 0; i < 10000; ++i)
        names->add(i % 2 ? String("x * 2") : "v" + String::valueOf(i));
    ObjectDebugger::getGlobal()->setValue(hello()->getPath(), names);
    debugger->values = {{"x * 2", "14"}};
    const Ref<DebugState> state = startWindow();
    DebugWatchTable* watch = state->getWatchTable();
    // One row more than the names: the last is the blank one where a new name is typed.
    ASSERT_EQ(watch->getRowCount(), 10001);
    // Row 9999 is odd and holds "x * 2", which has a value; row 9998 is "v9998", for which the
    // debugger has none.
    EXPECT_EQ(watch->getValue(9999), "14");
    EXPECT_EQ(watch->getValue(9998), "");
    EXPECT_EQ(state->getWatchGrid()->getRowCount(), 10002) << "the header row and the rows";
    // Naming the blank row 10000 makes it a watch and adds a new blank row below.
    watch->setText(10000, DebugWatchTable::kName, "x * 2");
    EXPECT_EQ(watch->getRowCount(), 10002);
    debugger->listener->debugEnded();
    runPosted();
    const auto* kept =
        dynamic_cast<VectorString*>(ObjectDebugger::getGlobal()->getValue(hello()->getPath()).get());
    ASSERT_TRUE(kept);
    // The 10,000 names and the one typed in; the blank row is not kept.
    EXPECT_EQ(kept->size(), 10001);
}

} // namespace
} // namespace olv::build
