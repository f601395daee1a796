// Hostile VB input: deep nesting, floods of closers, endless member chains, unclosed groups,
// continuations everywhere, random bytes and every cut of a form file. Each gives a tree or the
// parser's clear error, never a crash or a hang (run under the sanitizers as label hostile).
#include "languages/tests/VbCorpus.h"
#include "languages/tests/VbForms.h"

#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::languages {
namespace {

using namespace testing;

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A tree, or the parser's own exception that names the bound it met.
void parsesOrRefuses(const std::string& text, const char* bound)
{
    try {
        const ParsedVB parsed = parseVB(text);
        EXPECT_TRUE(parsed.file);
    } catch (const Exception& e) {
        EXPECT_NE(e.getMessage().str().find(bound), std::string::npos) << e.getMessage().str();
    }
}

TEST(VbParserHostile, HundredThousandNestedBlocksStopAtTheNestingBound)
{
    for (const char* opener : {"If a Then\n", "With a\n", "Do\n", "Sub S()\n"}) {
        SCOPED_TRACE(opener);
        try {
            parseVB(repeated(opener, 100000));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.getMessage().str().find("containers nested"), std::string::npos)
                << e.getMessage().str();
        }
    }
}

TEST(VbParserHostile, HundredThousandClosersAtFileLevelAreKept)
{
    const ParsedVB parsed = parseVB(repeated("End If\n", 100000) + "x = 1\n");
    // The pool, each closer as a statement, and the assignment after them.
    EXPECT_EQ(parsed.file->getChildCount(), 100002);
    const ParsedVB mixed = parseVB(repeated("Next\nLoop\nWend\nElse\nEND\nEndProperty\nCase 1\n", 10000));
    EXPECT_GE(mixed.file->getChildCount(), 60001);
}

TEST(VbParserHostile, AMillionMembersOnOneLine)
{
    const ParsedVB parsed = parseVB("x = " + repeated("a.", 1000000) + "b\ny = 2\n");
    ASSERT_EQ(parsed.file->getChildCount(), 3);
    EXPECT_EQ(outline(parsed).substr(outline(parsed).rfind('\n', outline(parsed).size() - 2) + 1),
              "AssignmentExpressionC: y = 2\n");
}

TEST(VbParserHostile, UnclosedGroupsEndWithTheirLine)
{
    const ParsedVB parsed =
        parseVB("Begin {C62A69F0-16DC x\nx = a.[b c\ny = 2\nz = {" + repeated("1,", 100000) + "\n");
    // The control of the Begin line, and its "init" method, which holds the rest.
    EXPECT_EQ(parsed.file->getChildCount(), 3) << outline(parsed);
    parsesOrRefuses(repeated("{", 100000) + "\n" + repeated("[", 100000) + "\n" + repeated("a.[", 50000), "");
}

TEST(VbParserHostile, ContinuationOnEveryLine)
{
    const ParsedVB parsed = parseVB(repeated("x = a _\n", 100000) + "b\n");
    EXPECT_EQ(parsed.file->getChildCount(), 2);
    parsesOrRefuses(repeated("_\n", 100000), "");
    parsesOrRefuses(repeated("If a Then _\n", 50000), "");
}

TEST(VbParserHostile, RandomBytes)
{
    std::mt19937 random(126);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<std::size_t>(random() % 4000), '\0');
        for (char& c : text)
            c = static_cast<char>(random() % 256);
        parsesOrRefuses(text, "");
    }
    // Random VB words make statements, blocks and closers in any order.
    const char* words[] = {"If",   "Then", "Else", "End",   "Sub", "With", ".", "a",   "(",  ")",
                           "\n",   ":",    "'",    "Begin", "END", "Case", "=", "Not", "Is", "{",
                           "Loop", "Do",   "For",  "Next",  "Rem", "_\n",  "1", ".5",  "[",  "\""};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += std::string(words[random() % std::size(words)]) + " ";
        parsesOrRefuses(text, "");
    }
}

TEST(VbParserHostile, DeepAndLongExpressions)
{
    // Nesting past the bound keeps the expression as its tokens; a long chain is one tree.
    const ParsedVB deep = parseVB("x = " + repeated("(", 100000) + "1\ny = 2\n");
    EXPECT_EQ(deep.file->getChildCount(), 3);
    const ParsedVB signs = parseVB("x = " + repeated("Not -", 50000) + "1\n");
    EXPECT_EQ(signs.file->getChildCount(), 2);
    const ParsedVB chain = parseVB("x = 1" + repeated(" + 1", 100000) + "\n");
    ASSERT_EQ(chain.file->getChildCount(), 2);
    EXPECT_EQ(chain.file->getChild(1)->getClass()->getClassName().str(), "AssignmentExpressionC");
    parsesOrRefuses("x = " + repeated("1 ^ ", 100000) + "1\n", "");
    parsesOrRefuses("Call f(" + repeated("g(", 100000) + "\n", "");
}

TEST(VbParserHostile, HugeDeclarations)
{
    std::string declarators = "Dim a0 As Long";
    for (int i = 1; i < 100000; ++i)
        declarators += ", a" + std::to_string(i);
    const ParsedVB many = parseVB(declarators + "\n");
    EXPECT_EQ(many.file->getChildCount(), 100001);
    std::string dims = "Dim a(";
    for (int i = 0; i < 60; ++i)
        dims += (i ? ", " : "") + std::string("1 To 2");
    parsesOrRefuses(dims + ") As Long\n", "");
    // No allocation follows a bound: the length of this one is beyond any array.
    const ParsedVB wide = parseVB("Dim a(-2147483648 To 2147483647) As Byte\nDim b(99999999999) As Long\n");
    EXPECT_EQ(outline(wide),
              "VariableConstructorC: Byte[-2147483648 To 2147483647] a(-2147483648, 2147483647)\n"
              "VariableC: Long[99999999999] b\n");
    std::string members = "Enum E\n";
    for (int i = 0; i < 100000; ++i)
        members += "M" + std::to_string(i) + "\n";
    const ParsedVB enumeration = parseVB(members + "End Enum\n");
    const auto* e = asKindOf<codemodel::EnumC>(enumeration.file->getChild(1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getValueCount(), 100000);
}

// A procedure name of a million characters, half of them underscores: each "_" could split an
// object's name from its event, and no object has a name that long.
TEST(VbParserHostile, ProcedureNamesOfManyUnderscores)
{
    const ParsedVB parsed =
        parseVB("Private WithEvents a As Object\nSub " + repeated("a_", 500000) + "Click()\nEnd Sub\n");
    EXPECT_TRUE(parsed.file);
}

TEST(VbParserHostile, EveryCutOfEachDeclaration)
{
    for (const std::string& line : physicalLines(readVBFile("Declarations.cls"))) {
        for (std::size_t n = 0; n <= line.size(); ++n) {
            SCOPED_TRACE(line.substr(0, n));
            ASSERT_TRUE(parseVB(line.substr(0, n)).file);
        }
    }
}

TEST(VbParserHostile, FormsAndStatementsAtTheirBounds)
{
    try {
        parseVB("VERSION 5.00\n" + repeated("Begin VB.Frame f\n", 10000));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.getMessage().str().find("containers nested"), std::string::npos);
    }
    // The array's length is a number the model keeps: nothing is made per element.
    const ParsedVB array = parseVB("Begin VB.Form F\n Begin VB.Label l\n  Index = 2000000000\n End\n"
                                   " Begin VB.Label l\n  Index = 99999999999\n End\nEnd\n");
    EXPECT_EQ(formOutline(array).back(), "  field l array(object(l),2000000001)");
    std::string cases = "Select Case n\n";
    for (int i = 0; i < 100000; ++i)
        cases += "Case " + std::to_string(i) + "\n x = 1\n";
    const ParsedVB select = parseVB(cases + "End Select\n");
    const auto* block = asKindOf<codemodel::ObjectBlock>(select.file->getChild(1));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getChildCount(), 100000);
    EXPECT_EQ(block->getState(), 0);
    const ParsedVB open = parseVB("Sub S()\nIf a Then\n");
    EXPECT_EQ(open.file->getChildCount(), 2);
}

// A small form with what a designer file holds: nested controls, a control array, a property
// group with a class id, attributes and code.
constexpr const char* kSmallForm =
    "VERSION 5.00\r\nObject = \"{831FDD16-0C5C}#2.0#0\"; \"MSCOMCTL.OCX\"\r\nBegin VB.Form f\r\n"
    " Caption = \"Hi\" 'c\r\n BeginProperty Font {0BE35203-8F91}\r\n  Size = 8.25\r\n EndProperty\r\n"
    " Begin VB.Frame fr\r\n  Begin VB.OptionButton o\r\n   Index = 0\r\n  End\r\n"
    "  Begin VB.OptionButton o\r\n   Index = 1\r\n  End\r\n End\r\n Begin VB.CommandButton b\r\n"
    "  BackColor = &H8000000F&\r\n End\r\nEnd\r\nAttribute VB_Name = \"f\"\r\nOption Explicit\r\n"
    "Private Sub b_Click()\r\n If o(1).Value Then Me.Caption = \"a\" & _\r\n  \"b\" Else End\r\n"
    " With fr: .Caption = Not .Enabled: End With\r\nEnd Sub\r\n";

TEST(VbParserHostile, EveryCutOfAFormFile)
{
    const std::string form = kSmallForm;
    for (std::size_t n = 0; n <= form.size(); ++n) {
        SCOPED_TRACE(n);
        const ParsedVB parsed = parseVB(form.substr(0, n));
        ASSERT_TRUE(parsed.file);
    }
}

} // namespace
} // namespace olv::languages
