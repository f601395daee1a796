// Executable statements: If in its block and single-line forms, Select Case, the loops, the
// jumps, With, Call, Set and Let, and the file statements.
#include "languages/tests/LanguageParse.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using testing::outline;
using testing::parseVB;

// Parses short VB snippets and checks the tree each one builds. A row of the table holds a snippet
// and the outline expected for it; the parameterized test runs parseVB on the snippet, turns the
// tree into text with outline and compares the two as a whole. One further test walks the tree by
// hand, because it checks the state of a block that never gets its end.
struct StatementCase {
    const char* name;
    const char* source;
    const char* outline;
};

// Indentation in the expected text is nesting, so Else and ElseIf stand beside their If and not
// inside it. "Case 1, 2" becomes two case nodes, with the body and the added break under the last
// one only. An Until condition is negated: "x > 1" turns into "x <= 1", while a bare "x" gets "!".
// A For prints start, limit and step, with 1 when no Step is written. A leading dot takes the
// object of the innermost open With, so ".y" after the inner End With belongs to "a" again.
const StatementCase kStatementCases[] = {
    {"IfElseIfElseAreSiblings", "If a Then\n  x = 1\nElseIf b Then\n  x = 2\nElse\n  x = 3\nEnd If\n",
     "IfConditionalC: if ( a )\n  AssignmentExpressionC: x = 1\nElseIfConditionalC: else if ( b )\n"
     "  AssignmentExpressionC: x = 2\nElseConditionalC: else\n  AssignmentExpressionC: x = 3\n"},
    {"SingleLineIf", "If x Then y = 1\nz = 2\n",
     "IfConditionalC: if ( x )\n  AssignmentExpressionC: y = 1\nAssignmentExpressionC: z = 2\n"},
    {"SingleLineIfRunsTheWholeLine", "If x Then y = 1: z = 2 Else w = 3\nv = 4\n",
     "IfConditionalC: if ( x )\n  AssignmentExpressionC: y = 1\n  AssignmentExpressionC: z = "
     "2\nElseConditionalC: else\n"
     "  AssignmentExpressionC: w = 3\nAssignmentExpressionC: v = 4\n"},
    {"CommentAfterThenMakesABlock", "If x Then ' why\n  y = 1\nEnd If\n",
     "IfConditionalC: if ( x )\n  ObjectComment:  why\n  AssignmentExpressionC: y = 1\n"},
    {"SelectShape", "Select Case n\nCase 1, 2\n  x = 1\nCase Else\n  x = 2\nEnd Select\n",
     "SwitchC: switch ( n )\n  SwitchCaseC: case 1 :\n  SwitchCaseC: case 2 :\n    AssignmentExpressionC: x "
     "= 1\n"
     "    BreakStatementC: break\n  DefaultCaseC: default:\n    AssignmentExpressionC: x = 2\n    "
     "BreakStatementC: break\n"},
    {"SelectTakesTheWholeExpression", "Select Case a + b\nEnd Select\n", "SwitchC: switch ( a + b )\n"},
    {"CaseRangeAndIsKeepTheirTokens", "Select Case n\nCase 1 To 5, Is > 3\nEnd Select\n",
     "SwitchC: switch ( n )\n  SwitchCaseC: case 1 To 5 :\n  SwitchCaseC: case Is>3 :\n    BreakStatementC: "
     "break\n"},
    {"DoWhile", "Do While x\nLoop\n", "WhileLoopC: while ( x )\n"},
    {"DoUntilNegates", "Do Until x > 1\nLoop\n", "WhileLoopC: while ( x <= 1 )\n"},
    {"LoopUntilNegates", "Do\nLoop Until x\n", "DoLoopC: do ( !x )\n"},
    {"LoopWhile", "Do\nLoop While x < 3\n", "DoLoopC: do ( x < 3 )\n"},
    {"DoLoop", "Do\n  x = 1\nLoop\n", "DoLoopC: do\n  AssignmentExpressionC: x = 1\n"},
    {"WhileWend", "While x\nWend\n", "WhileLoopC: while ( x )\n"},
    {"ForStep", "For i = 1 To n Step 2\nNext i\n", "ForLoopC: for (i = 1;n;2)\n"},
    {"ForWithoutStepCountsOne", "For i = a To b\nNext\n", "ForLoopC: for (i = a;b;1)\n"},
    {"ForEach", "For Each v In items\nNext v\n", "ForLoopC: for (items;v;)\n"},
    {"ExitSubReturns", "Sub S()\nExit Sub\nEnd Sub\n", "MethodC: S()\n  ReturnStatementC: return\n"},
    {"ExitForBreaks", "For i = 1 To 2\nExit For\nNext\n",
     "ForLoopC: for (i = 1;2;1)\n  BreakStatementC: break\n"},
    {"ExitDoBreaks", "Do\nExit Do\nLoop\n", "DoLoopC: do\n  BreakStatementC: break\n"},
    {"GoTo", "GoTo Done\n", "GotoStatementC: goto Done\n"},
    {"OnErrorResumeNext", "On Error Resume Next\n", "UnknownExpressionC: On Error Resume Next\n"},
    {"OnErrorGoToZero", "On Local Error GoTo 0\n",
     "UnknownExpressionC: On Local Error\nGotoStatementC: goto 0\n"},
    {"ResumeLabel", "Resume Again\n", "GotoStatementC: goto Again\n"},
    {"ResumeAlone", "Resume\n", "ScopeStatementC: Resume \n"},
    {"NestedWith", "With a\n  With b\n    .x = 1\n  End With\n  .y = 2\nEnd With\n",
     "WithBlockVB: a\n  WithBlockVB: b\n    AssignmentExpressionC: b.x = 1\n  AssignmentExpressionC: a.y = "
     "2\n"},
    {"CallStatement", "Call Foo(1, 2)\nCall Bar\n", "CallExpressionC: Foo(1, 2)\nCallExpressionC: Bar()\n"},
    {"SetNew", "Set c = New Collection\nSet a(1) = Nothing\n",
     "AssignmentExpressionC: c = new Object\nAssignmentExpressionC: a[1] = null\n"},
    {"OpenKeepsNumberAndLength", "Open f For Binary Access Read As #1 Len = 128\n",
     "CallExpressionC: Open(f, Binary, Read, 1, 128)\n"},
    {"OpenWithLock", "Open f For Random Access Read Write Lock Write As #n\n",
     "CallExpressionC: Open(f, Random, Read Write, Lock Write, n)\n"},
    {"LineInput", "Line Input #1, s\n", "CallExpressionC: Line(1, s)\n"},
    {"PrintToAFile", "Print #1, \"a\"; b\n", "CallExpressionC: Print(1, \"a\", b)\n"},
    {"CloseOne", "Close #1\n", "CallExpressionC: Close(1)\n"},
    {"CloseAll", "Close\n", "CallExpressionC: Close()\n"},
    {"EndInCode", "Sub S()\n  End\nEnd Sub\n", "MethodC: S()\n  UnknownExpressionC: End\n"},
};

class VbStatementTable : public ::testing::TestWithParam<StatementCase> {};

TEST_P(VbStatementTable, BuildsItsStatement)
{
    EXPECT_EQ(outline(parseVB(GetParam().source)), GetParam().outline);
}

// The row's name becomes the last part of the test name. googletest accepts only letters, digits
// and underscores there and needs each name to be unique within the suite, so a new row must keep
// to that.
INSTANTIATE_TEST_SUITE_P(VbStatements, VbStatementTable, ::testing::ValuesIn(kStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The source stops with both the If and the Sub still open. The parser must still hand back a
// usable tree, with the statements read so far in their places.
TEST(VbStatements, AnIfWithoutEndIfEndsWithTheFile)
{
    // The result stays in a local because the pointers taken below lead into its tree.
    const auto parsed = parseVB("Sub S()\n  If a Then\n    x = 1\n");
    // The Sub is child 1 of the file although it opens the source, so the index must not be taken
    // for the statement's position in the text.
    const auto* sub = asKindOf<codemodel::ObjectBlock>(parsed.file->getChild(1));
    ASSERT_NE(sub, nullptr);
    const auto* block = asKindOf<codemodel::ObjectBlock>(sub->getChild(0));
    // A failed cast gives null, and ASSERT ends the test here before the pointer is used.
    ASSERT_NE(block, nullptr);
    // The block keeps this state because no End If was met to close it.
    EXPECT_EQ(block->getState(), codemodel::ObjectBlock::kStateNotClosed);
    // The assignment is still attached to the open block, and nothing else has been added for the
    // missing end.
    EXPECT_EQ(block->getChildCount(), 1);
}

} // namespace
} // namespace olv::languages
