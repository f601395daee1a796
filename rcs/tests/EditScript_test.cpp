/*
 * Checks how edit scripts of "a" and "d" commands are applied to a base text. Each table case runs
 * through two routes, one over line streams and one over lists of lines, and both must give the
 * same text or the same error code. Single tests then cover how one command line is parsed, how
 * inserted and deleted lines are counted, and how the line streams treat CR, NUL and a missing
 * final line end.
 */
#include "rcs/EditScript.h"

#include "rcs/ERcs.h"
#include "rcs/RcsExpand.h"
#include "rcs/tests/RcsTestSupport.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using namespace std::string_literals;

// Holds the outcome of either route in one form, so that the two can be compared. After an error
// the text is empty and any partial output is dropped.
struct Applied {
    std::string text;
    int code = 0; // the ERcsEdit code, 0 when the script applied
};

// Only ERcsEdit becomes a code; an exception of another type escapes and fails the test.
Applied throughStreams(const std::string& base, const std::string& script)
{
    auto out = newByteArrayStream();
    try {
        auto baseLines = make<InputLineReader>(testing::streamOf(base).get());
        auto scriptLines = make<InputLineReader>(testing::streamOf(script).get());
        auto writer = make<OutputLineWriter>(out.get());
        EditScriptApplier(scriptLines.get()).apply(baseLines.get(), writer.get());
    } catch (const ERcsEdit& e) {
        return {"", e.getErrorCode()};
    }
    return {std::string(out->bytes().begin(), out->bytes().end()), 0};
}

Applied throughLines(const std::string& base, const std::string& script)
{
    TextLines baseLines, scriptLines, out;
    splitLines(base, baseLines);
    splitLines(script, scriptLines);
    try {
        applyEditScript(baseLines, scriptLines, out);
    } catch (const ERcsEdit& e) {
        return {"", e.getErrorCode()};
    }
    std::string text;
    // Lines carry their own line ends, so joining them without a separator rebuilds the text
    // exactly, including a last line that has none.
    for (std::string_view line : out)
        text.append(line);
    return {text, 0};
}

// The result is compared only when the code is 0, so the empty result in the error rows says
// nothing about the output.
struct ScriptCase {
    const char* name;
    std::string base, script, result;
    int code;
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

const ScriptCase kScripts[] = {
    {"InsertBeforeTheFirstLine", "x\n", "a0 2\na\nb\n", "a\nb\nx\n", 0},
    {"InsertAtTheEnd", "x\n", "a1 1\ny\n", "x\ny\n", 0},
    {"DeleteTheOnlyLine", "x\n", "d1 1\n", "", 0},
    {"DeleteAndInsertInOnePlace", "a\nb\nc\n", "d2 1\na2 2\nB\nB2\n", "a\nB\nB2\nc\n", 0},
    {"OtherLettersDelete", "x\ny\n", "x1 1\n", "y\n", 0},
    {"EmptyScriptCopiesTheBase", "x\ny", "", "x\ny", 0},
    {"MissingFinalLineEndStays", "a\nb", "d1 1\na1 1\nA\n", "A\nb", 0},
    {"LastInsertedLineWithoutLineEnd", "a\n", "a1 1\nb", "a\nb", 0},
    {"LastLineLosesItsLineEnd", "a\nb\n", "d2 1\na2 1\nb", "a\nb", 0},
    {"IntoAnEmptyBase", "", "a0 1\nx", "x", 0},
    {"CrLfCommandLinesAndCrData", "x\ny\n", "d1 1\r\na2 1\r\nz\r\n", "y\nz\r\n", 0},
    {"NulAndCrAreData", "a\0b\r\nc\n"s, "a1 1\n\0\r\r\n"s, "a\0b\r\n\0\r\r\nc\n"s, 0},
    {"EmptyCommandLine", "x\n", "\n", "", 3},
    {"ZeroCount", "x\n", "d1 0\n", "", 3},
    {"MissingCount", "x\n", "d1\n", "", 3},
    {"TextAfterTheCount", "x\n", "d1 1x\n", "", 3},
    {"LineNumberTooLarge", "x\n", "d2147483648 1\n", "", 4},
    {"SumTooLarge", "x\n", "d2147483647 1\n", "", 4},
    {"DeleteBeforeTheCurrentLine", "1\n2\n3\n4\n5\n6\n", "d5 1\nd2 1\n", "", 5},
    {"InsertBeforeTheCurrentLine", "1\n2\n3\n4\n5\n6\n", "d5 1\na3 1\nx\n", "", 6},
    {"DeletePastTheEnd", "x\n", "d1 3\n", "", 7},
    {"TheEmptyLineAfterTheLastIsNoLine", "x\n", "d1 2\n", "", 7},
    {"InsertPastTheEnd", "x\n", "a2 1\nz\n", "", 7},
    {"ScriptEndsInsideAnInsert", "x\n", "a1 2\nz\n", "", 7},
    // Counts are checked against the lines that exist, not looped or allocated.
    {"HugeDeleteCount", "x\n", "d1 2147483646\n", "", 7},
    {"HugeInsertCount", "x\n", "a0 2147483647\nz\n", "", 7},
};

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, ApplyAlikeOverStreamsAndLines)
{
    const ScriptCase& c = GetParam();
    const Applied streams = throughStreams(c.base, c.script);
    const Applied lines = throughLines(c.base, c.script);
    // The codes are compared for successful cases too, so an unexpected error shows up here and
    // not just as a wrong text.
    EXPECT_EQ(streams.code, c.code);
    EXPECT_EQ(lines.code, c.code);
    if (c.code == 0) {
        EXPECT_EQ(streams.text, c.result);
        EXPECT_EQ(lines.text, c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(EditScript, Scripts, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditScript, CommandLinesAndTheirMessages)
{
    EditCommand c;
    // parse returns true for an insertion and false for a deletion, so false doesn't mean failure;
    // bad lines throw. Repeated spaces are accepted.
    EXPECT_TRUE(c.parse("a  12   3"));
    EXPECT_EQ(c.getFirstLine(), 12);
    EXPECT_EQ(c.getCount(), 3);
    // A final CR is ignored. The sum here is 2147483647, the largest that is accepted.
    EXPECT_FALSE(c.parse("d2147483646 1\r"));
    EXPECT_EQ(c.getFirstLine(), 2147483646);
    EXPECT_EQ(testing::thrown<ERcsEdit>([&] { c.parse("d1 2x"); }).getMessage(), "bad diff output line: x");
    // A number that doesn't fit is reported as 0, so the message doesn't repeat the one from the
    // script.
    EXPECT_EQ(testing::thrown<ERcsEdit>([&] { c.parse("d3000000000 1"); }).getMessage(),
              "diff line number too large: 0 1");
    EXPECT_EQ(testing::thrown<ERcsEdit>([&] {
                  auto script = make<InputLineReader>(testing::streamOf("d5 1\na3 1\nx\n").get());
                  auto base = make<InputLineReader>(testing::streamOf("1\n2\n3\n4\n5\n").get());
                  EditScriptApplier(script.get()).apply(base.get(), nullptr);
              }).getMessage(),
              "backward insertion in diff output: a3 1");
}

// Exposes the counting operations for the test.
struct Counter : RcsExpand {
    using RcsExpand::applyDiff;
    using RcsExpand::readTextMetrics;
};

TEST(EditScript, CountsInsertedAndDeletedLines)
{
    auto delta = make<Delta>(String("1.1"));
    auto script = make<InputLineReader>(testing::streamOf("d1 2\na5 3\nx\ny\nz\n").get());
    // Only the script is read, no base. The three lines after "a5 3" must be skipped as data, or
    // "x" would be parsed as a command.
    Counter::readTextMetrics(script.get(), delta.get());
    int inserted = 0, deleted = 0;
    EXPECT_TRUE(delta->getTextMetrics(inserted, deleted));
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(deleted, 2);

    auto out = newByteArrayStream();
    auto writer = make<OutputLineWriter>(out.get());
    auto base = make<InputLineReader>(testing::streamOf("1\n2\n3\n").get());
    auto again = make<InputLineReader>(testing::streamOf("d2 1\n").get());
    Counter::applyDiff(again.get(), base.get(), writer.get(), delta.get());
    EXPECT_EQ(out->toString(), "1\n3\n");
    // The counts are filled in even though the call returns false. The 1 replaces the earlier 2
    // for the same delta and isn't added to it.
    EXPECT_FALSE(delta->getTextMetrics(inserted, deleted));
    EXPECT_EQ(deleted, 1);
}

TEST(EditScript, LineStreamsKeepEveryByte)
{
    // A final line end gives a last empty line; CR and NUL stay in their lines.
    auto reader = make<InputLineReader>(testing::streamOf("a\r\n\0b\n"s).get());
    String line;
    EXPECT_EQ(reader->readLine(line), "a\r");
    EXPECT_EQ(reader->readLine(line).str(), "\0b"s);
    // Two lines have been read, but the empty one after the final line end is still to come.
    EXPECT_FALSE(reader->isEOF());
    EXPECT_EQ(reader->readLine(line), "");
    EXPECT_TRUE(reader->isEOF());

    auto rest = make<InputLineReader>(testing::streamOf("one\ntwo\0three"s).get());
    rest->readLine(line);
    auto out = newByteArrayStream();
    RcsExpand::copyStream(testing::streamOf("x\0y"s).get(), out.get());
    // One line has already been read, so only "two\0three" is left to copy; it lands behind the
    // bytes written by copyStream.
    rest->copyRest(out.get());
    EXPECT_EQ(out->toString().str(), "x\0ytwo\0three"s);

    auto copy = newByteArrayStream();
    auto writer = make<OutputLineWriter>(copy.get());
    // Copying line by line must not add a line end after "q", which had none.
    RcsExpand::copyStream(make<InputLineReader>(testing::streamOf("p\r\nq").get()).get(), writer.get());
    EXPECT_EQ(copy->toString(), "p\r\nq");
    // "p\n" counts as one line here, although the reader would hand out an empty second one, so
    // asking for two runs past the end.
    EXPECT_EQ(testing::thrown<ERcsEdit>([] {
                  auto in = make<InputLineReader>(testing::streamOf("p\n").get());
                  RcsExpand::copyLines(in.get(), nullptr, 2);
              }).getErrorCode(),
              7);
}

} // namespace
} // namespace olv::rcs
