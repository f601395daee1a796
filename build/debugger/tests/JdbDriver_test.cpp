// The jdb driver against the fake jdb replaying recorded jdb 17 transcripts: the commands it
// writes, the records it makes of the replies, stops and the window's listener, Run to Cursor,
// and the ends of a session (quit, death mid-reply, no start).
#include "build/debugger/JdbReplies.h"
#include "build/debugger/tests/DebuggerTestSupport.h"
#include "build/debugger/tests/JdbDriverSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using testing::kHello;

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Renders each frame as "class.method:line" in the group's order, so one ElementsAre checks the
// whole stack. A null group gives an empty vector, so a missing reply and a stack without frames
// look the same here; a test that must tell them apart has to look at the Ref itself.
std::vector<std::string> frames(const Ref<ObjectGroup>& stack)
{
    std::vector<std::string> out;
    if (stack)
        for (const Ref<Object>& o : *stack) {
            // The group may hold only CallStackItem objects, because the result of the cast is
            // used without a test.
            auto* f = dynamic_cast<CallStackItem*>(o.get());
            out.push_back(f->m_strClassName.str() + "." + f->m_strMethodName.str() + ":" +
                          std::to_string(f->m_line));
        }
    return out;
}

// Wraps the single record of a dump in a group so that names() can print it like a list of locals.
// A null record gives an empty group, so a dump without a result shows up as a mismatch in
// ElementsAre instead of a crash.
Ref<ObjectGroup> ObjectGroupOf(const Ref<VarDataBase>& record)
{
    auto group = make<ObjectGroup>();
    if (record)
        group->add(record);
    return group;
}

// Prints "name = value" for a VarDataOther and "name (object)" for other records, so the value x
// of 7 becomes "x = 7" and an array becomes "args (object)". It takes the simple name, not the
// qualified one: a dump of p.name prints as "name = ...".
std::vector<std::string> names(const Ref<VectorObject>& variables)
{
    std::vector<std::string> out;
    if (variables)
        for (const Ref<Object>& o : *variables) {
            auto* v = dynamic_cast<VarDataBase*>(o.get());
            // Null for an object or array, and that alone picks the "(object)" form below.
            auto* other = dynamic_cast<VarDataOther*>(o.get());
            out.push_back(v->m_varName->m_strName.str() +
                          (other ? " = " + other->m_strValue.str() : " (object)"));
        }
    return out;
}

class JdbDriver : public testing::JdbFixture {};

TEST_F(JdbDriver, ASessionOnTheHelloTranscript)
{
    useFakeJdb(transcript("hello.jdb"));
    workspace::DataFile* hello = add("Hello.java", kHello);
    // The breakpoint is set before the session exists, so jdb gets it before Hello is loaded and
    // answers with the "Deferring breakpoint" line checked below.
    ObjectDebugger::getGlobal()->toggleBreakpoint(hello->getPath(), "Hello", 4);
    ASSERT_TRUE(startOn(hello));
    EXPECT_EQ(debugger->getMainClass(), "Hello");
    EXPECT_EQ(JavaDebugger::getCurrent(), debugger);
    EXPECT_EQ(ObjectDebugger::getGlobal()->getDebugger().get(), static_cast<IDebugger*>(debugger.get()));
    // The number counts the stops since the start, not since the last command. Each command that
    // resumes the program is therefore followed by a wait for the next number, and only then may
    // frames and locals be asked for.
    ASSERT_TRUE(waitSuspended(1)) << ::testing::PrintToString(lines());
    EXPECT_EQ(listener->started, 1);
    EXPECT_EQ(listener->event(), "thread=main, Hello.square(), line=4 bci=4");
    EXPECT_TRUE(debugger->isSuspended());
    EXPECT_THAT(frames(debugger->getCallStack()), ElementsAre("Hello.square:4", "Hello.main:9"));
    EXPECT_THAT(names(debugger->getLocals()), ElementsAre("x = 7", "r = 49"));
    EXPECT_THAT(names(ObjectGroupOf(debugger->dump("r"))), ElementsAre("r = 49"));

    debugger->stepOver();
    ASSERT_TRUE(waitSuspended(2));
    // Stepping over the return leaves square, so its frame is gone and the locals below are those
    // of main.
    EXPECT_THAT(frames(debugger->getCallStack()), ElementsAre("Hello.main:9"));
    EXPECT_THAT(names(debugger->getLocals()), ElementsAre("args (object)", "a = 7", "s = \"hi\""));
    EXPECT_THAT(names(ObjectGroupOf(debugger->dump("s"))), ElementsAre("s = \"hi\""));
    // Up one frame and down again, so the step that follows starts with the innermost frame
    // selected.
    debugger->moveStackFrame(1);
    debugger->moveStackFrame(-1);
    debugger->stepInto();
    ASSERT_TRUE(waitSuspended(3));
    debugger->continueExecution();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(listener->ended, 1);
    EXPECT_TRUE(debugger->isFinished());
    // The end of the session clears both places that hold the running debugger, the static current
    // one and the one in ObjectDebugger; a leftover in either would make the window believe a
    // session is still open.
    EXPECT_FALSE(JavaDebugger::getCurrent());
    EXPECT_FALSE(ObjectDebugger::getGlobal()->getDebugger());
    // Three stops and one end make the 4. It is a lower bound, since other events may refresh too.
    EXPECT_GE(refreshes.load(), 4) << "each stop and the end refresh the window's commands";
    const auto log = lines();
    EXPECT_THAT(log, Contains("init"));
    EXPECT_THAT(log, Contains("set breakpoint"));
    // Contains compares whole lines, so the two leading spaces are part of what is expected: they
    // are the log's indent before jdb's own text.
    EXPECT_THAT(log, Contains("  Deferring breakpoint Hello:4."));
    EXPECT_THAT(log, Contains("Breakpoint hit:"));
    EXPECT_THAT(log, Contains("  4            return r;"));
    EXPECT_THAT(log, Contains("Step completed:"));
    EXPECT_THAT(log, Contains("move stack frame"));
    EXPECT_THAT(log, Contains("result 49 hi"));
    EXPECT_THAT(log, Contains("The application exited"));
    EXPECT_FALSE(debugger->getProcess()->isAlive()) << "jdb is reaped";
}

// A step that ends on a breakpoint's line, and an uncaught exception: each one stop at its line.
TEST_F(JdbDriver, AStepOntoABreakpointAndAnUncaughtExceptionAreStops)
{
    useFakeJdb(transcript("loop.jdb"));
    workspace::DataFile* loop = add("Loop.java", "public class Loop {}\n");
    ObjectDebugger::getGlobal()->toggleBreakpoint(loop->getPath(), loop->getPath(), 5);
    ASSERT_TRUE(startOn(loop));
    ASSERT_TRUE(waitSuspended(1)) << ::testing::PrintToString(lines());
    debugger->stepOver();
    ASSERT_TRUE(waitSuspended(2));
    EXPECT_EQ(listener->event(), "thread=main, Loop.main(), line=4 bci=13");
    debugger->stepOver();
    ASSERT_TRUE(waitSuspended(3));
    // The step's end and the breakpoint are one stop: the count goes from 2 to 3, and the event
    // has the same form as for a plain step.
    EXPECT_EQ(listener->event(), "thread=main, Loop.main(), line=5 bci=9");
    EXPECT_TRUE(debugger->isSuspended());
    // By its class, as it was set: jdb refuses a path.
    debugger->clearBreakpoint(loop->getPath(), 5);
    debugger->continueExecution();
    ASSERT_TRUE(waitSuspended(4)) << ::testing::PrintToString(lines());
    EXPECT_EQ(listener->event(), "thread=main, Loop.main(), line=8 bci=40");
    EXPECT_TRUE(debugger->isSuspended());
    debugger->stopDebugging();
    ASSERT_TRUE(waitEnded());
    const auto log = lines();
    EXPECT_THAT(log, Contains("Step completed: Breakpoint hit:"));
    EXPECT_THAT(log, Contains("Exception occurred: java.lang.IllegalStateException (uncaught)"));
    EXPECT_THAT(log, Contains("  8            throw new IllegalStateException(\"done\");"));
    EXPECT_THAT(log, Contains("  Removed: breakpoint Loop:5"));
    EXPECT_THAT(log, ::testing::Not(Contains(HasSubstr("Breakpoint hit: \"thread"))))
        << "the breakpoint's line is the stop, not text";
}

TEST_F(JdbDriver, PackagesObjectsThreadsAndRunToCursorOnTheShapesTranscript)
{
    useFakeJdb(transcript("shapes.jdb"));
    workspace::DataFile* shapes = add("p/Shapes.java", "package p;\npublic class Shapes {}\n");
    ObjectDebugger::getGlobal()->toggleBreakpoint(shapes->getPath(), shapes->getPath(), 13);
    ASSERT_TRUE(startOn(shapes));
    // The main class carries its package, as jdb needs the full name to run it.
    EXPECT_EQ(debugger->getMainClass(), "p.Shapes");
    ASSERT_TRUE(waitSuspended(1)) << ::testing::PrintToString(lines());
    EXPECT_THAT(frames(debugger->getCallStack()), ElementsAre("p.Shapes.area:13", "p.Shapes.main:22"));
    const Ref<ObjectGroup> locals = debugger->getLocals();
    // area computes r as twice p.x, and x is 3, hence 6.
    EXPECT_THAT(names(locals), ElementsAre("p (object)", "r = 6"));
    const Ref<VarDataObject> p = ref_cast<VarDataObject>(debugger->dump("p"));
    ASSERT_TRUE(p);
    EXPECT_THAT(names(p->m_fields),
                ElementsAre("x = 3", "name = \"a\tb c\"", "next (object)", "values (object)"));
    // Field 2 is next, in the order checked above. The dump gives it as an object record that is
    // not filled in yet.
    auto* next = dynamic_cast<VarDataObject*>(p->m_fields->get(2));
    // expand() fills the record it is given, so the same pointer shows the four fields afterwards.
    debugger->expand(next);
    EXPECT_THAT(names(next->m_fields),
                ElementsAre("x = 3", "name = \"a\tb c\"", "next = null", "values (object)"));
    // The full name is built from the parents, so a nested record still says where it hangs, while
    // m_strName alone would be "next".
    EXPECT_EQ(next->m_varName->getFullName(), "p.next");
    EXPECT_THAT(names(ObjectGroupOf(debugger->dump("p.name"))), ElementsAre("name = \"a\tb c\""));
    EXPECT_FALSE(debugger->dump("nosuch"));
    // area is static, so there is no "this" and the answer is no record, as for an unknown name.
    EXPECT_FALSE(debugger->dump("this"));
    const Ref<ObjectGroup> threads = debugger->getThreads();
    ASSERT_TRUE(threads);
    std::vector<std::string> threadNames;
    for (const Ref<Object>& t : *threads)
        threadNames.push_back(dynamic_cast<JavaThreadData*>(t.get())->m_strName.str());
    EXPECT_THAT(threadNames, Contains("main"));
    EXPECT_THAT(threadNames, Contains("worker one"));
    debugger->moveStackFrame(1);
    // Locals follow the selected frame: one up from area are the variables of main.
    EXPECT_THAT(names(debugger->getLocals()), ElementsAre("args (object)", "p (object)", "t (object)"));
    debugger->moveStackFrame(-1);
    // The one-shot breakpoint at the cursor goes away when it is hit.
    debugger->runToCursor(shapes->getPath() + ":23");
    ASSERT_TRUE(waitSuspended(2));
    EXPECT_EQ(listener->event(), "thread=main, p.Shapes.main(), line=23 bci=48");
    EXPECT_THAT(lines(), Contains("clear breakpoint"));
    debugger->stopDebugging();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(listener->ended, 1);
}

// The edge cases of the commands' texts, on an engine writing into memory.
TEST_F(JdbDriver, CommandTexts)
{
    add("p/Hello.java", "package p;\nclass Hello {}\n");
    auto jdb = make<JavaDebugger>();
    auto output = make<testing::ScriptedOutput>();
    // Two breakpoints set and two cleared make four replies, each ending in a prompt. stepOver()
    // and breakExecution() get none scripted.
    for (int i = 0; i < 4; ++i) // the replies to the breakpoint commands
        output->at(0, "main[1] ");
    // The output stays open after the scripted text, so the engine does not take its end for the
    // death of jdb.
    output->endAt(testing::ScriptedOutput::kNever);
    auto input = newByteArrayStream();
    jdb->setStreams(output, input);
    // The scripted output is the clock too, so the engine's waits follow the script's time.
    jdb->setClock(output.get());
    jdb->setLog(app::LogWriter(log.get()));
    jdb->acceptCommandsNow();

    jdb->moveStackFrame(3); // not suspended: nothing
    jdb->setBreakpoint(path("ws/p/Hello.java"), 4);
    jdb->setBreakpoint("Hello", 5);
    // A breakpoint is cleared by its class, as it was set.
    jdb->clearBreakpoint(path("ws/p/Hello.java"), 4);
    // No source with this path was added, so the class is the bare file name, Y, while
    // ws/p/Hello.java became p.Hello with its package.
    jdb->clearBreakpoint("x/Y.java", 6);
    jdb->stepOver();
    jdb->breakExecution();
    // The whole text is compared, which also proves that the moveStackFrame(3) before the first
    // stop wrote nothing.
    EXPECT_EQ(testing::written(*input),
              "stop at p.Hello:4\nstop at Hello:5\nclear p.Hello:4\nclear Y:6\nnext\nsuspend\n");
    // Emptied so that the second comparison sees only what is written after the stop.
    input->reset();
    // The number in the prompt is the selected frame: 1 at the stop, 4 after going up 3, and 2
    // after going down 2.
    output->at(0, "main[1] main[4] main[2] "); // the stop's prompt, then the replies to up and down
    // Handing in the stop line directly is what makes the engine suspended, and only then does
    // moveStackFrame() write.
    jdb->handleLine(app::LogWriter(log.get()), "Breakpoint hit: \"thread=main\", Hello.f(), line=3 bci=0");
    EXPECT_TRUE(jdb->isSuspended());
    // A move by 0 writes nothing. Otherwise the sign picks "up" or "down" and the number is
    // written without it.
    jdb->moveStackFrame(0);
    jdb->moveStackFrame(3);
    jdb->moveStackFrame(-2);
    jdb->stopDebugging();
    jdb->stopDebugging();
    EXPECT_EQ(testing::written(*input), "up 3\ndown 2\nquit\n") << "quit is written once";
}

TEST_F(JdbDriver, AStopLineItCannotReadIsLoggedAndReported)
{
    // In the scripts a doubled backslash before n reaches the fake jdb as an escape for a line
    // break in its output, while a plain one ends the script's own command. This stop line has
    // only two commas and no quotes, so it does not parse, yet it must still count as a stop.
    useFakeJdb("out Initializing jdb ...\\n> \nexpect run\nout > \\nBreakpoint hit: thread=main, Hello.main, "
               "line=9\\nmain[1] \n"
               "drain\n");
    ASSERT_TRUE(startOn(add("Hello.java", kHello)));
    ASSERT_TRUE(waitSuspended(1));
    EXPECT_EQ(listener->event(), "thread=main, Hello.main, line=9") << "the text item goes to the window";
}

TEST_F(JdbDriver, AStopWithoutSourceEndsAtItsPrompt)
{
    // No source line after the stop: its prompt comes in its place and ends the stop.
    useFakeJdb("out Initializing jdb ...\\n> \nexpect run\nout > \\nBreakpoint hit: \"thread=main\", A.f(), "
               "line=2 bci=0\\n"
               "main[1] \nexpect where\nout   [1] A.f (A.java:2)\\nmain[1] \ndrain\n");
    ASSERT_TRUE(startOn(add("A.java", "class A {}\n")));
    ASSERT_TRUE(waitSuspended(1));
    // The stack must come from the reply to "where". Had the stop's prompt been left unread, it
    // would have been taken for the end of that reply.
    EXPECT_THAT(frames(debugger->getCallStack()), ElementsAre("A.f:2"));
}

TEST_F(JdbDriver, DeathMidReplyEndsTheSessionAtOnce)
{
    // The output breaks off inside the second frame, after "A.ma", with no line end and no prompt,
    // while getCallStack() is waiting for the reply.
    useFakeJdb("out Initializing jdb ...\\n> \nexpect run\nout > \\nBreakpoint hit: \"thread=main\", A.f(), "
               "line=2 bci=0\\n"
               "2 x\\n\\nmain[1] \nexpect where\nout   [1] A.f (A.java:2)\\n  [2] A.ma\ndie\n");
    ASSERT_TRUE(startOn(add("A.java", "class A {}\n")));
    ASSERT_TRUE(waitSuspended(1));
    const auto cut = frames(debugger->getCallStack());
    // Asserted because front() on an empty vector is undefined. How the half-printed second frame
    // turns out is left open.
    ASSERT_FALSE(cut.empty()) << "the frames that came";
    EXPECT_EQ(cut.front(), "A.f:2");
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(listener->ended, 1);
    EXPECT_FALSE(debugger->getLocals()) << "later commands return without waiting, with no reply";
    debugger->stepOver();
    debugger->stopDebugging();
    EXPECT_FALSE(debugger->getProcess()->isAlive());
}

TEST_F(JdbDriver, AJdbWithoutPromptIsEndedAfterTheStartTime)
{
    useFakeJdb("out Initializing jdb ...\\n\nsleep 600000\n");
    workspace::DataFile* file = add("A.java", "class A {}\n");
    // Made by hand instead of through startOn(), because the timeout has to be set before start().
    debugger = make<JavaDebugger>(file);
    debugger->setStartTimeout(300);
    debugger->setListener(listener.get());
    // start() succeeds as soon as the process runs; the missing prompt ends the session only
    // later, through the listener.
    ASSERT_TRUE(debugger->start(app::LogWriter(log.get())));
    ASSERT_TRUE(waitEnded());
    // The message speaks in whole seconds, and the timeout of 300 reads as 1 s, not 0 s.
    EXPECT_THAT(lines(), Contains("jdb did not start: no prompt within 1 s"));
    EXPECT_FALSE(debugger->getProcess()->isAlive());
    EXPECT_FALSE(JavaDebugger::getCurrent());
}

TEST_F(JdbDriver, AJdbThatCannotStartSaysWhyAndIsFinished)
{
    // The program to run comes from these settings, so a name that does not exist makes start()
    // itself fail.
    compile->m_strDebugger = "no-such-jdb";
    auto jdb = make<JavaDebugger>(add("A.java", "class A {}\n"));
    EXPECT_FALSE(jdb->start(app::LogWriter(log.get())));
    // Finished at once, with no listener set and nothing to wait for.
    EXPECT_TRUE(jdb->isFinished());
    EXPECT_FALSE(JavaDebugger::getCurrent());
    ASSERT_FALSE(lines().empty());
    EXPECT_THAT(lines().back(), HasSubstr("no-such-jdb"));
}

} // namespace
} // namespace olv::build
