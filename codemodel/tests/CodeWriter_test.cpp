// The source writer's contract: tokens gathered on a line, moved to a continuation line only
// when they would end more than the slack past the margin (each level counting 4 columns),
// TAB indentation, CR LF, the line suffix, and the escaper's literal bodies.
#include "codemodel/CodeWriter.h"

#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace olv::codemodel {
namespace {

// Runs a CodeWriter against a stream in memory. text() shows only lines already ended, because the
// writer holds back the line it is gathering.
class Writer {
public:
    Writer() : m_out(newByteArrayStream()) { w.setOutput(m_out.get()); }
    std::string text() const { return std::string(m_out->bytes().begin(), m_out->bytes().end()); }

    CodeWriter w;

private:
    Ref<ByteArrayStream> m_out;
};

std::string chars(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

struct WrapCase {
    const char* name;
    std::function<void(CodeWriter&)> run;
    std::string expected;
};

// The cases place the limit at 90 columns, margin 80 plus a slack of 10. 70 + 20 = 90 still stays,
// 70 + 30 = 100 moves, and the separating blank is not counted.
TEST(CodeWriter, WrapsOnlyPastTheMarginAndSlack)
{
    const std::string a70 = chars('a', 70);
    const std::vector<WrapCase> cases = {
        {"120 characters on an empty line stay", [](CodeWriter& w) { w.writeLine(String(chars('x', 120))); },
         chars('x', 120) + "\r\n"},
        {"70 + 30 passes by 20 and moves, without its separator",
         [&](CodeWriter& w) {
             w.write(String(a70));
             w.writeSpaced(String(chars('b', 30)));
             w.newLine();
         },
         a70 + "\r\n" + chars('b', 30) + "\r\n"},
        {"70 + 20 passes by 10 and stays, with its separator",
         [&](CodeWriter& w) {
             w.write(String(a70));
             w.writeSpaced(String(chars('b', 20)));
             w.newLine();
         },
         a70 + " " + chars('b', 20) + "\r\n"},
        {"a level takes 4 columns of the room",
         [&](CodeWriter& w) {
             // 4 for the level + 70 + 17 = 91, one column too many, so the token moves; its new
             // line starts with the same TAB.
             w.indent();
             w.write(String(a70));
             w.writeSpaced(String(chars('b', 17)));
             w.newLine();
         },
         "\t" + a70 + "\r\n\t" + chars('b', 17) + "\r\n"},
        {"a trailing blank stays on the line the token left",
         [&](CodeWriter& w) {
             w.write(String(a70 + " "));
             // Only the separator passed along is dropped on a move; a blank that is already part
             // of the line stays.
             w.write(String(chars('b', 30)), ',');
             w.newLine();
         },
         a70 + " \r\n" + chars('b', 30) + "\r\n"},
        {"appends never wrap",
         [&](CodeWriter& w) {
             // append, writeQuoted, writeChar and writeComma skip the width check, so this line
             // runs far past 90 columns.
             w.write(String(a70));
             w.append(String(chars('b', 40)));
             w.append(String(chars('c', 40)), true);
             w.writeQuoted(String(chars('d', 30)));
             w.writeChar('e');
             w.writeComma();
             w.newLine();
         },
         a70 + chars('b', 40) + " " + chars('c', 40) + "\"" + chars('d', 30) + "\"'e', \r\n"},
        {"a separator is not doubled",
         [](CodeWriter& w) {
             w.write("int ");
             w.writeSpaced("x");
             w.write("a", true);
             w.newLine();
         },
         "int x a\r\n"},
        {"empty text writes nothing, not even its separator",
         [](CodeWriter& w) {
             w.write("x");
             w.writeSpaced("");
             w.write("", ',');
             w.newLine();
         },
         "x\r\n"},
        {"ensureSpace adds one blank, never on an empty line",
         [](CodeWriter& w) {
             w.ensureSpace();
             w.write("a");
             w.ensureSpace();
             w.ensureSpace();
             w.write("b");
             w.newLine();
         },
         "a b\r\n"},
        {"a continuation line takes the aligned levels",
         [&](CodeWriter& w) {
             w.write("call12345");
             // The width gathered so far decides the levels for continuation lines: 9 columns give
             // 4 TABs here, and the 4 columns of "abcd" in the next case give 2. The 60 characters
             // still fit after call12345 (69); the next 30 would reach 99 and move.
             w.alignContinuation();
             w.write(String(chars('a', 60)));
             w.write(String(chars('b', 30)), ' ');
             w.write(String(chars('c', 5)), ' ');
             w.newLine();
         },
         "call12345" + chars('a', 60) + "\r\n\t\t\t\t" + chars('b', 30) + " ccccc\r\n"},
        {"newLine resets the aligned levels, flushLine keeps them",
         [&](CodeWriter& w) {
             w.write("abcd");
             w.alignContinuation();
             // flushLine ends the line but keeps the alignment; the following line starts without
             // it, and only its wrapped part takes the two TABs. After newLine the same wrap gets
             // none.
             w.flushLine();
             w.write(String(a70));
             w.write(String(chars('b', 30)));
             w.newLine();
             w.write(String(a70));
             w.write(String(chars('c', 30)));
             w.newLine();
         },
         "abcd\r\n" + a70 + "\r\n\t\t" + chars('b', 30) + "\r\n" + a70 + "\r\n" + chars('c', 30) + "\r\n"},
    };
    for (const WrapCase& c : cases) {
        Writer out;
        c.run(out.w);
        EXPECT_EQ(out.text(), c.expected) << c.name;
    }
}

TEST(CodeWriter, LevelsSuffixAndCompositeWrites)
{
    Writer out;
    // outdent returns the new level and stops at 0; setIndent returns the level it replaces, which
    // lets a caller put it back.
    EXPECT_EQ(out.w.outdent(), 0);
    EXPECT_EQ(out.w.getIndent(), 0);
    EXPECT_EQ(out.w.setIndent(2), 0);
    EXPECT_EQ(out.w.setIndent(1), 2);
    out.w.writeLine("a");
    out.w.newLine(); // a blank line carries the indentation
    // The suffix goes before the line end on each line finished while it is set, as for b and c.
    out.w.setLineSuffix(" \\");
    out.w.writeLine("b");
    out.w.writeLine("c");
    out.w.setLineSuffix("");
    out.w.writeLine("d");
    EXPECT_EQ(out.w.outdent(), 0);
    out.w.writeDeclaration("int", "n");
    // Leaves the line open for the value, whereas writeDeclaration ends its own; endCall writes
    // ");" and ends the line.
    out.w.writeAssignment("x");
    out.w.writeInt(-42);
    out.w.writeComma();
    out.w.writeBoolean(true);
    out.w.endCall();
    out.w.writeComment("note");
    // The last argument closes the call at once; with false the parenthesis stays open for the
    // arguments that follow.
    out.w.writeMethodCall("frame", "pack", true);
    out.w.writeMethodCall("frame", "setSize", false);
    out.w.writeDimension({640, 480});
    out.w.writeComma();
    out.w.writeRectangle({1, 2, 3, 4});
    out.w.writeComma();
    // The size is written negated: 10 becomes -10.
    out.w.writeFont("Courier New", 1, 10);
    out.w.endCall();
    out.w.writeLine("x", ',');
    out.w.writeLineSpaced("y");
    EXPECT_EQ(out.text(), "\ta\r\n\t\r\n\tb \\\r\n\tc \\\r\n\td\r\n"
                          "int n;\r\nx = -42, true);\r\n// note\r\nframe.pack();\r\n"
                          "frame.setSize(640, 480, 1, 2, 3, 4, \"Courier New\", 1, -10);\r\nx\r\ny\r\n");
    EXPECT_EQ(out.w.getLineCount(), 12);
}

struct CountingStream : Extends<CountingStream, ByteArrayStream> {
    static constexpr const char* s_className = "CountingStream";
    void flush() override { ++flushes; }
    int flushes = 0;
};

TEST(CodeWriter, DestructionFlushesButKeepsTheUnfinishedLine)
{
    using Counting = CountingStream;
    const auto stream = make<Counting>();
    {
        // The writer lives in this scope so that its destructor runs before the checks, while the
        // stream outlives it.
        CodeWriter w;
        w.setOutput(stream.get());
        w.writeLine("kept");
        w.write("never ended");
    }
    // Destroying the writer flushes the stream once, but text without a line end is never written
    // out.
    EXPECT_EQ(stream->flushes, 1);
    EXPECT_EQ(std::string(stream->bytes().begin(), stream->bytes().end()), "kept\r\n");
}

TEST(CodeWriter, EscaperWritesLiteralBodies)
{
    StringEscaper escaper;
    // Newline and TAB each become two characters and the quote stays one, so 5 characters give 7.
    const char five[] = {'a', '\n', 'b', '\t', '"'};
    const String escaped = escaper.escape(five, 5);
    EXPECT_EQ(escaped.length(), 7);
    EXPECT_EQ(escaped, "a\\nb\\t\"");
    // The NUL is dropped, CR becomes a backslash and an r, and the backslash passes through
    // unchanged.
    const char raw[] = {'x', '\0', '\r', '\\', 'y'};
    EXPECT_EQ(escaper.escapeBytes(raw, 5), "x\\r\\y");
    // 0xE9 fits in one byte and is kept, 0 is dropped, and 0x20AC does not fit and becomes a
    // question mark.
    const char16_t wide[] = {u'h', 0x00E9, 0x0000, 0x20AC, u'\n'};
    EXPECT_EQ(escaper.escape(wide, 5), "h\xE9?\\n");
    EXPECT_EQ(escaper.quote("a\tb"), "\"a\\tb\"");
    EXPECT_EQ(escaper.escape("", 0), "");
}

} // namespace
} // namespace olv::codemodel
