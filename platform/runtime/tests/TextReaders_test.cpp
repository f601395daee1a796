/*
 * Checks how text is cut into lines and into words. The line cases run through linesOf, which
 * drains a reader over either a memory stream or OneByOne, a stream that gives a single byte per
 * read. The tokenizer cases cover a fixed delimiter set and one replaced for a single call.
 */
#include "platform/runtime/TextReaders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv {
namespace {

using ::testing::ElementsAre;

// Gives one byte per read, so line ends fall across reads.
class OneByOne : public Extends<OneByOne, InputStreamBase> {
public:
    static constexpr const char* s_className = "OneByOne";
    explicit OneByOne(std::string text) : m_text(std::move(text)) {}
    int read(void* buffer, int len) override
    {
        // The order matters: a request for no bytes gives 0 even at the end of the text, and -1 is
        // kept for the end itself.
        if (len == 0)
            return 0;
        if (m_pos >= m_text.size())
            return -1;
        *static_cast<char*>(buffer) = m_text[m_pos++];
        return 1;
    }
    using InputStreamBase::read;

private:
    std::string m_text;
    std::size_t m_pos = 0;
};

std::vector<std::string> linesOf(Ref<InputStream> in)
{
    LineNumberReader reader(std::move(in));
    std::vector<std::string> lines;
    // The end has to be asked for separately, because readLine() gives an empty string both for a
    // blank line and past the end.
    while (!reader.isEndOfFile())
        lines.push_back(reader.readLine().str());
    // Runs before the extra readLine() below, so the count covers just the lines collected.
    EXPECT_EQ(reader.getLineNumber(), static_cast<int>(lines.size()));
    EXPECT_EQ(reader.readLine(), ""); // past the end
    EXPECT_TRUE(reader.isEndOfFile());
    return lines;
}

Ref<InputStream> memory(const std::string& text)
{
    return make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(LineNumberReader, ReadsEveryKindOfLineEnd)
{
    // Mixes \n and \r\n, has a blank line, and ends without a line end. The lone \r is covered by
    // "a\rb\r" below.
    const std::string text = "unix\nwindows\r\nmac\r\n\nlast";
    EXPECT_THAT(linesOf(memory(text)), ElementsAre("unix", "windows", "mac", "", "last"));
    // The \r and \n of a pair now arrive in different reads and must still count as one line end,
    // or an extra empty line would appear.
    EXPECT_THAT(linesOf(make<OneByOne>(text)), ElementsAre("unix", "windows", "mac", "", "last"));
    EXPECT_THAT(linesOf(memory("a\rb\r")), ElementsAre("a", "b"));
    // A line end closes a line and does not open another: two of them give two empty lines, not
    // three.
    EXPECT_THAT(linesOf(memory("\n\n")), ElementsAre("", ""));
    EXPECT_THAT(linesOf(memory("")), ElementsAre());
    // The length is given because the text holds a NUL, at which a plain C string would stop. The
    // 11 bytes lose their line end and leave 10.
    EXPECT_THAT(linesOf(memory(std::string("nul\0inside\n", 11))),
                ElementsAre(std::string("nul\0inside", 10)));
}

TEST(LineNumberReader, CountsLines)
{
    LineNumberReader reader(memory("Foo.java:12: error: ';' expected\n  int x\n1 error\n"));
    EXPECT_EQ(reader.getLineNumber(), 0);
    EXPECT_EQ(reader.readLine(), "Foo.java:12: error: ';' expected");
    EXPECT_EQ(reader.readLine(), "  int x");
    EXPECT_EQ(reader.getLineNumber(), 2);
    EXPECT_FALSE(reader.isEndOfFile());
    EXPECT_EQ(reader.readLine(), "1 error");
    // True right after the third line, since nothing follows its line end.
    EXPECT_TRUE(reader.isEndOfFile());
}

TEST(StringTokenizer, CutsAtDelimiterSets)
{
    StringTokenizer words("  one two\tthree\n");
    // Counting does not use up tokens: the next call still gives "one".
    EXPECT_EQ(words.countTokens(), 3);
    EXPECT_EQ(words.nextToken(), "one");
    EXPECT_TRUE(words.hasMoreTokens());
    EXPECT_EQ(words.nextToken(), "two");
    EXPECT_EQ(words.nextToken(), "three");
    EXPECT_FALSE(words.hasMoreTokens());
    EXPECT_EQ(words.nextToken(), "");

    // A run of delimiters cuts once and a trailing one adds nothing, so no empty tokens come out.
    StringTokenizer list("c:/bin;;d:/tools;", ";");
    EXPECT_EQ(list.nextToken(), "c:/bin");
    EXPECT_EQ(list.nextToken(), "d:/tools");
    EXPECT_FALSE(list.hasMoreTokens());
}

// The debugger's replies are read with changing delimiter sets; these are real jdb 17 lines.
TEST(StringTokenizer, AChangedDelimiterSetHoldsForOneReadOnly)
{
    StringTokenizer frame("  [1] Hello.square (Hello.java:3)", " []");
    EXPECT_EQ(frame.nextToken(), "1");
    EXPECT_EQ(frame.nextToken(), "Hello.square");
    EXPECT_EQ(frame.nextToken(), "(Hello.java:3)");

    StringTokenizer thread("  (java.lang.Thread)1                           main                running",
                           " ");
    // With just "(" as delimiter the leading blanks are a token. The "(" that ended it is used up,
    // so the next token starts at "java" and not at the bracket.
    EXPECT_EQ(thread.nextToken("("), "  ");
    EXPECT_EQ(thread.nextToken(")"), "java.lang.Thread");
    // Without an argument the constructor's set, a blank, is in force again.
    EXPECT_EQ(thread.nextToken(), "1");
    // No comma follows, so this takes the rest of the text, and trim() removes the padding.
    EXPECT_EQ(thread.nextToken(",").trim(), "main                running");

    StringTokenizer object("args = instance of java.lang.String[0] (id=414)", " ");
    EXPECT_EQ(object.nextToken("=:").trim(), "args");
    EXPECT_TRUE(object.hasMoreTokens());
    EXPECT_EQ(object.nextToken(), "instance");
    EXPECT_EQ(object.nextToken(), "of");
    // The token runs up to the "(" and includes the blank before it, hence the trim().
    EXPECT_EQ(object.nextToken("(").trim(), "java.lang.String[0]");
    EXPECT_EQ(object.nextToken("="), "id");
    EXPECT_EQ(object.nextToken(")"), "414");
    EXPECT_FALSE(object.hasMoreTokens());

    StringTokenizer value("x = 7", " ");
    EXPECT_EQ(value.nextToken("=:").trim(), "x");
    // Had the "=" been left in place, it would come back here as a token in front of "7".
    EXPECT_EQ(value.nextToken(), "7");
}

} // namespace
} // namespace olv
