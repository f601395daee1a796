// A jdb that prints what no jdb prints: random bytes, a line without end, a prompt every two
// bytes, a stop cut off by its death, and one that stops reading its input. The session reads
// it all, the window's commands return, and the end is reported once; run under the sanitizers.
#include "build/debugger/tests/JdbDriverSupport.h"

#include <gtest/gtest.h>

namespace olv::build {
namespace {

constexpr const char* kStart = "out Initializing jdb ...\\n> \nexpect run\nout > \\n\n";

class JdbHostile : public testing::JdbFixture {
protected:
    // Runs the script to its end while the window's commands keep coming (unless told not to).
    void survive(const std::string& script, bool commands = true)
    {
        useFakeJdb(std::string(kStart) + script);
        ASSERT_TRUE(startOn(add("A.java", "class A {}\n")));
        EXPECT_TRUE(listener->waitFor(listener->started, 1));
        for (int i = 0; commands && i < 20 && !debugger->isFinished(); ++i) {
            debugger->getCallStack();
            debugger->dump("x");
            debugger->moveStackFrame(1);
        }
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(listener->ended, 1);
        EXPECT_TRUE(debugger->isFinished());
        EXPECT_FALSE(JavaDebugger::getCurrent());
        debugger->stopDebugging();
        EXPECT_FALSE(debugger->getLocals());
    }
};

TEST_F(JdbHostile, RandomBytes)
{
    survive("random 1000000 7\nexit 0\n");
}

TEST_F(JdbHostile, ALineThatNeverEnds)
{
    survive("flood 100000 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\nexit 0\n");
    std::size_t longest = 0;
    for (const std::string& line : lines())
        longest = std::max(longest, line.size() - line.find_first_not_of(' ')); // not the log's indent
    EXPECT_LE(longest, PromptLineReader::kMaxLine) << "a long line comes in pieces";
}

TEST_F(JdbHostile, APromptEveryTwoBytes)
{
    survive("flood 200000 > \nexit 0\n");
}

TEST_F(JdbHostile, DeathInTheMiddleOfAStop)
{
    survive("out Breakpoint hit: \"thread=main\", A.f(), line=2 bci=0\\n2    int x\ndie\n", false);
    EXPECT_EQ(listener->suspended, 1);
}

TEST_F(JdbHostile, AJdbThatClosesItsInputEarly)
{
    survive("closein\nsleep 300\nout Breakpoint hit: \"thread=main\", A.f(), line=2 bci=0\\nmain[1] \nsleep "
            "1000\nexit 0\n");
}

} // namespace
} // namespace olv::build
