// Real jdb 17 on programs compiled with javac -g (the tools notes' Hello; p.Shapes with a package,
// an object with fields, a String holding a TAB and a second thread; a loop that ends in an
// uncaught exception), one session each: stops at breakpoints and steps to the right class,
// method and line, also a step onto a breakpoint and an uncaught exception; frames, locals,
// dumps, threads and Run to Cursor as jdb answers them; a jdb killed mid-session ends it cleanly.
#include "build/debugger/JdbReplies.h"
#include "build/debugger/tests/JdbDriverSupport.h"

#include "testing/JdkToolRuns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::build {
namespace {

using testing::kHello;

using ::testing::Contains;
using ::testing::ElementsAre;

const char* const kShapes =
    "package p;\n\npublic class Shapes {\n    static class Point {\n        int x = 3;\n"
    "        String name = \"a\\tb c\";\n        Point next;\n        int[] values = {1, 2};\n    }\n\n"
    "    static int area(Point p) {\n        int r = p.x * 2;\n        return r;\n    }\n\n"
    "    public static void main(String[] args) throws Exception {\n        Point p = new Point();\n"
    "        p.next = new Point();\n"
    "        Thread t = new Thread(() -> { try { Thread.sleep(60000); } catch (InterruptedException e) { } "
    "}, "
    "\"worker one\");\n"
    "        t.setDaemon(true);\n        t.start();\n        int a = area(p);\n"
    "        System.out.println(\"area \" + a);\n    }\n}\n";

// Runs the driver against the JDK's own jdb instead of the fake one, and turns stops, frames and
// variables into short texts that can be compared.
class JdbPeer : public testing::JdbFixture {
protected:
    // Set in the constructor, so the tools folder is known before a test starts a session.
    JdbPeer() { compile->m_strRootDir = defaultJavaToolFolder(EnvironmentBlock::current()); }

    // Where the last stop was: "class.method:line".
    std::string stop()
    {
        // The listener hands over the stop as text, so it is read back with the driver's own
        // parser. The bci is dropped, which leaves only the place in the source to compare, and a
        // line that does not parse is returned with its text so a failure shows what came.
        const std::string event = listener->event();
        const Ref<SuspendedState> state = parseStopLine(String(event));
        return state ? state->m_strClassName.str() + "." + state->m_strMethodName.str() + ":" +
                           std::to_string(state->m_line)
                     : "not a stop: " + event;
    }
    // Unlike stop(), this adds the source file's name, as in "Hello.main Hello.java:9". The object
    // must be a CallStackItem.
    static std::string frame(Object* o)
    {
        auto* f = dynamic_cast<CallStackItem*>(o);
        return f->m_strClassName.str() + "." + f->m_strMethodName.str() + " " + f->m_strFileName.str() + ":" +
               std::to_string(f->m_line);
    }
    // The index must lie inside the list, which is why the tests assert the size before they call
    // this. Objects print as "name (object)", other values as "name = value".
    static std::string value(const Ref<VectorObject>& list, int index)
    {
        auto* v = dynamic_cast<VarDataBase*>(list->get(index));
        auto* other = dynamic_cast<VarDataOther*>(v);
        return v->m_varName->m_strName.str() + (other ? " = " + other->m_strValue.str() : " (object)");
    }
};

TEST_F(JdbPeer, StepsAndRunsToTheCursorInHello)
{
    workspace::DataFile* hello = add("Hello.java", kHello);
    // Without -g the class files carry no local variables and jdb could not list them. With no -d,
    // javac puts Hello.class beside its source in ws.
    ASSERT_EQ(olv::testing::runJdkTools({{"javac", "-g", path("ws/Hello.java").str()}})[0].exitCode, 0);
    ObjectDebugger::getGlobal()->toggleBreakpoint(hello->getPath(), "Hello", 4);
    ASSERT_TRUE(startOn(hello));
    ASSERT_TRUE(waitSuspended(1)) << ::testing::PrintToString(lines());
    EXPECT_EQ(stop(), "Hello.square:4");
    const Ref<ObjectGroup> stack = debugger->getCallStack();
    ASSERT_TRUE(stack);
    // An ASSERT, as the two get() calls below need both frames to be there.
    ASSERT_EQ(stack->size(), 2);
    EXPECT_EQ(frame(stack->get(0)), "Hello.square Hello.java:4");
    EXPECT_EQ(frame(stack->get(1)), "Hello.main Hello.java:9");
    const Ref<ObjectGroup> locals = debugger->getLocals();
    ASSERT_TRUE(locals);
    ASSERT_EQ(locals->size(), 2);
    EXPECT_EQ(value(locals, 0), "x = 7");
    EXPECT_EQ(value(locals, 1), "r = 49");

    debugger->stepOver();
    ASSERT_TRUE(waitSuspended(2));
    EXPECT_EQ(stop(), "Hello.main:9");
    debugger->runToCursor("Hello:10");
    ASSERT_TRUE(waitSuspended(3));
    EXPECT_EQ(stop(), "Hello.main:10");
    EXPECT_THAT(lines(), Contains("clear breakpoint")) << "the cursor's breakpoint is gone";
    // Where the step into and the step out end is not checked, only that each brings one more
    // stop, since that place depends on the library code being called.
    debugger->stepInto();
    ASSERT_TRUE(waitSuspended(4));
    debugger->stepOut();
    ASSERT_TRUE(waitSuspended(5));
    debugger->stopDebugging();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(listener->ended, 1);
    EXPECT_FALSE(debugger->getProcess()->isAlive());
}

TEST_F(JdbPeer, ObjectsThreadsAndAKilledJdbInAPackage)
{
    workspace::DataFile* shapes = add("p/Shapes.java", kShapes);
    // With -d the class goes to ws/p, the folder of its package, so that p.Shapes is found from
    // ws.
    ASSERT_EQ(olv::testing::runJdkTools(
                  {{"javac", "-g", "-d", path("ws").str(), path("ws/p/Shapes.java").str()}})[0]
                  .exitCode,
              0);
    ObjectDebugger::getGlobal()->toggleBreakpoint(shapes->getPath(), shapes->getPath(), 13);
    ASSERT_TRUE(startOn(shapes));
    ASSERT_TRUE(waitSuspended(1)) << ::testing::PrintToString(lines());
    EXPECT_EQ(stop(), "p.Shapes.area:13");
    const Ref<ObjectGroup> stack = debugger->getCallStack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(frame(stack->get(0)), "p.Shapes.area Shapes.java:13");
    const Ref<VarDataObject> p = ref_cast<VarDataObject>(debugger->dump("p"));
    ASSERT_TRUE(p);
    // Guards the fixed indexes below: name is field 1 and next is field 2, in the order Point
    // declares them.
    ASSERT_EQ(p->m_fields->size(), 4);
    EXPECT_EQ(value(p->m_fields, 1), "name = \"a\tb c\"") << "the TAB comes through";
    auto* next = dynamic_cast<VarDataObject*>(p->m_fields->get(2));
    ASSERT_TRUE(next);
    // The package is kept apart, so only the class part is here, with a dollar sign between the
    // outer and the nested class.
    EXPECT_EQ(next->m_strTypeClassName, "Shapes$Point");
    // Until this call the record has no fields of its own; they are fetched from jdb and put into
    // the same object.
    debugger->expand(next);
    ASSERT_EQ(next->m_fields->size(), 4);
    // main gives a value to p.next but not to the next of that second Point, so the chain ends
    // here.
    EXPECT_EQ(value(next->m_fields, 2), "next = null");
    const Ref<ObjectGroup> threads = debugger->getThreads();
    ASSERT_TRUE(threads);
    std::vector<std::string> names;
    for (const Ref<Object>& t : *threads)
        names.push_back(dynamic_cast<JavaThreadData*>(t.get())->m_strName.str());
    EXPECT_THAT(names, Contains("main"));

    // jdb gets no chance to answer or to quit, so the session has to notice the end by itself, and
    // report it once.
    debugger->getProcess()->destroy(); // SIGKILL
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(listener->ended, 1);
    EXPECT_FALSE(JavaDebugger::getCurrent());
    // No session, so no reply: null and not an empty list.
    EXPECT_FALSE(debugger->getLocals());
}

// A step onto a breakpoint's line ("Step completed: " alone, the breakpoint's stop on the next
// line), a breakpoint cleared by its source's path, and an uncaught exception, where jdb waits:
// each a stop at its line.
TEST_F(JdbPeer, StepsOntoABreakpointAndStopsAtAnUncaughtException)
{
    // The stops below depend on these lines: 4 is the loop's head, 5 its body and 8 the throw.
    workspace::DataFile* loop = add("Loop.java", "public class Loop {\n"
                                                 "    public static void main(String[] args) {\n"
                                                 "        int total = 0;\n"
                                                 "        for (int i = 0; i < 3; i++) {\n"
                                                 "            total += i;\n"
                                                 "        }\n"
                                                 "        System.out.println(\"total \" + total);\n"
                                                 "        throw new IllegalStateException(\"done\");\n"
                                                 "    }\n"
                                                 "}\n");
    ASSERT_EQ(olv::testing::runJdkTools({{"javac", "-g", path("ws/Loop.java").str()}})[0].exitCode, 0);
    // The breakpoint is set by path, while jdb knows it as Loop:5, as the "Removed" line shows.
    ObjectDebugger::getGlobal()->toggleBreakpoint(loop->getPath(), loop->getPath(), 5);
    ASSERT_TRUE(startOn(loop));
    ASSERT_TRUE(waitSuspended(1)) << ::testing::PrintToString(lines());
    EXPECT_EQ(stop(), "Loop.main:5");
    debugger->stepOver();
    ASSERT_TRUE(waitSuspended(2));
    // i is still 0 here; the next step raises it to 1 and enters the body again.
    EXPECT_EQ(stop(), "Loop.main:4");
    debugger->stepOver();
    ASSERT_TRUE(waitSuspended(3));
    EXPECT_EQ(stop(), "Loop.main:5") << "the step ends on the breakpoint";
    EXPECT_THAT(lines(), Contains("Step completed: Breakpoint hit:"));

    debugger->clearBreakpoint(loop->getPath(), 5);
    // Looked up without waiting, so clearBreakpoint() must not return before jdb's reply is in the
    // log.
    EXPECT_THAT(lines(), Contains("  Removed: breakpoint Loop:5")) << ::testing::PrintToString(lines());
    debugger->continueExecution();
    ASSERT_TRUE(waitSuspended(4)) << ::testing::PrintToString(lines());
    EXPECT_EQ(stop(), "Loop.main:8") << "jdb waits at the uncaught exception";
    EXPECT_THAT(lines(), Contains("Exception occurred: java.lang.IllegalStateException (uncaught)"));
    // The sum is 0 + 1 + 2 = 3. The program's own output may reach the log later than the stop, so
    // this waits for the line.
    EXPECT_TRUE(waitForLine("total 3")) << ::testing::PrintToString(lines());
    debugger->stopDebugging();
    ASSERT_TRUE(waitEnded());
}

} // namespace
} // namespace olv::build
