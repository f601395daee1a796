/*
 * Tests how a command line is split into arguments, how one argument is quoted so that splitting
 * gives it back, and how a set of environment variables is kept. Splitting is checked against a
 * table of written-out results, and quoting is then checked through splitting, so a fault in the
 * splitter can show up in both tests.
 */
#include "platform/runtime/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv {
namespace {

using ::testing::ElementsAre;

struct SplitCase {
    const char* name;
    const char* line;
    std::vector<const char*> args;
};

// Rows from the Windows rules for command lines, with the cases naive splitting gets wrong.
TEST(CommandLine, SplitsByTheWindowsRules)
{
    // Backslashes matter only before a quote. An even number gives half as many and the quote
    // opens or closes; an odd number gives half, rounded down, and a plain quote. So three and a
    // quote become one backslash and a quote. The first word, the program, is different: its
    // backslashes are all kept, and quotes only switch quoting on and off.
    const SplitCase cases[] = {
        {"Blanks", "  prog   a\tb  ", {"prog", "a", "b"}},
        {"QuotedBlanks", R"(prog "a b" c)", {"prog", "a b", "c"}},
        {"QuoteInsideWord", R"(prog a"b c"d)", {"prog", "ab cd"}},
        {"EscapedQuote", R"(prog a\"b)", {"prog", "a\"b"}},
        {"EvenBackslashesBeforeQuote", R"(prog "a\\" b)", {"prog", "a\\", "b"}},
        {"OddBackslashesBeforeQuote", R"(prog "a\\\"b")", {"prog", "a\\\"b"}},
        {"PlainBackslashes",
         R"(prog C:\dir\file.c \\server\share)",
         {"prog", R"(C:\dir\file.c)", R"(\\server\share)"}},
        {"DoubledQuoteInsideQuotes", R"(prog "a""b" c)", {"prog", "a\"b", "c"}},
        {"DoubledQuoteKeepsQuoting", R"(prog a"b"" c d)", {"prog", "ab\" c d"}},
        {"EmptyArgument", R"(prog "" x)", {"prog", "", "x"}},
        {"UnclosedQuote", R"(prog "a b)", {"prog", "a b"}},
        {"ProgramKeepsBackslashes",
         R"("C:\Program Files\tool.exe" \"x\")",
         {R"(C:\Program Files\tool.exe)", "\"x\""}},
        {"ProgramBackslashBeforeQuote", R"(c:\dir\"x y" z)", {R"(c:\dir\x y)", "z"}},
        {"ShellCharactersArePlain",
         "prog ; | & $(x) `y` > < *",
         {"prog", ";", "|", "&", "$(x)", "`y`", ">", "<", "*"}},
        {"Empty", "", {}},
        {"OnlyBlanks", " \t ", {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<String> expected(c.args.begin(), c.args.end());
        EXPECT_EQ(splitCommandLine(c.line), expected);
    }
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged)
{
    std::vector<String> hostile = {"",
                                   "plain",
                                   "two words",
                                   "tab\there",
                                   "\"",
                                   "a\\",
                                   "a\\\\",
                                   "\\\"",
                                   "x\"\"y",
                                   "end with space ",
                                   "$(rm -rf)",
                                   "a;b|c&d>e<f",
                                   "\\\\server\\share\\"};
    // The fixed seed makes a failure repeatable, as the standard defines this generator's output
    // exactly.
    std::mt19937 random(7);
    // Mostly characters that splitting or a shell treats specially, so short strings already mix
    // blanks, quotes and runs of backslashes. Lengths go from 0 to 11, so empty arguments occur
    // too.
    const std::string alphabet = " \t\"\\ab;$";
    for (int i = 0; i < 500; ++i) {
        std::string s;
        const int n = static_cast<int>(random() % 12);
        for (int k = 0; k < n; ++k)
            s += alphabet[random() % alphabet.size()];
        hostile.emplace_back(s);
    }
    // A program name has to come first, because the first word follows other rules than the
    // arguments being tested.
    String line = "prog";
    for (const String& arg : hostile)
        line += " " + quoteArgument(arg);
    std::vector<String> expected{"prog"};
    expected.insert(expected.end(), hostile.begin(), hostile.end());
    // All arguments share one line, so a quote left open by one of them would also spoil those
    // after it.
    EXPECT_EQ(splitCommandLine(line), expected);
    EXPECT_EQ(quoteArgument("simple"), "simple");
    // The last backslash is doubled; left single, it would turn the closing quote into part of the
    // argument.
    EXPECT_EQ(quoteArgument("a b\\"), "\"a b\\\\\"");
}

TEST(EnvironmentBlock, HoldsItsOwnVariables)
{
    EnvironmentBlock env;
    env.set("PATH", "/a");
    env.set("LIB", "x");
    env.set("PATH", "/b");
    env.set("EMPTY", "");
    // Setting PATH again replaces its value in place, so it keeps its position ahead of LIB.
    EXPECT_THAT(env.entries(), ElementsAre("PATH=/b", "LIB=x", "EMPTY="));
    // A variable set to nothing is still present, unlike one that was never set, for which get
    // gives a result that tests false.
    EXPECT_EQ(env.get("EMPTY"), String());
    EXPECT_FALSE(env.get("path")); // names are case-sensitive here
    env.unset("LIB");
    EXPECT_FALSE(env.get("LIB"));
    EXPECT_THROW(env.set("", "x"), IllegalArgumentException);
    // Entries are written as name=value, so a name containing the sign could not be told from a
    // shorter name with a longer value.
    EXPECT_THROW(env.set("A=B", "x"), IllegalArgumentException);
    // The length is passed because a plain C string would end at the zero byte and the value would
    // be just "x".
    EXPECT_THROW(env.set("A", String("x\0y", 3)), IllegalArgumentException);
    EXPECT_TRUE(EnvironmentBlock::current().get("PATH"));
}

} // namespace
} // namespace olv
