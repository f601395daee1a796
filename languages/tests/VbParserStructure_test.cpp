// The parser's structure: the statement each keyword starts, the modifier path, labels and
// unknown first tokens, comments, and the token folding.
#include "languages/tests/LanguageParse.h"

#include "codemodel/Conditionals.h"
#include "parsing/VBDictionaries.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using parsing::kVbIs;
using testing::outline;
using testing::ParsedVB;
using testing::parseVB;

// A source and the complete outline of its tree. The outline leaves out the file's object pool and
// ends each line with a line end, so the expected text must do the same.
struct StructureCase {
    const char* name;
    const char* source;
    // Children are indented by two blanks for each level. Several rows hold objects the source
    // does not spell out, such as the break that closes each case of a Select Case.
    const char* outline;
};

// One row for every statement handler, every word after a modifier, labels, unknown first
// tokens, and closers that stand at file level: these close nothing and stay in the tree.
const StructureCase kStructureCases[] = {
    {"BlockIf", "If a Then\nEnd If\n", "IfConditionalC: if ( a )\n"},
    {"Else", "If a Then\nElse\nEnd If\n", "IfConditionalC: if ( a )\nElseConditionalC: else\n"},
    {"ElseIf", "If a Then\nElseIf b Then\nEnd If\n",
     "IfConditionalC: if ( a )\nElseIfConditionalC: else if ( b )\n"},
    {"For", "For i = 1 To 2\nNext i\n", "ForLoopC: for (i = 1;2;1)\n"},
    {"SelectCase", "Select Case n\nCase 1\nCase Else\nEnd Select\n",
     "SwitchC: switch ( n )\n  SwitchCaseC: case 1 :\n    BreakStatementC: break\n  DefaultCaseC: default:\n "
     "   BreakStatementC: break\n"},
    {"DoWhile", "Do While x\nLoop\n", "WhileLoopC: while ( x )\n"},
    {"LoopUntil", "Do\nLoop Until x\n", "DoLoopC: do ( !x )\n"},
    {"WhileWend", "While x\nWend\n", "WhileLoopC: while ( x )\n"},
    {"Resume", "Sub S()\nResume Next\nEnd Sub\n", "MethodC: S()\n  ContinueLabelStatementC: continue Next\n"},
    {"BareEndInCode", "Sub S()\nEnd\nEnd Sub\n", "MethodC: S()\n  UnknownExpressionC: End\n"},
    {"Exit", "Sub S()\nExit Sub\nEnd Sub\n", "MethodC: S()\n  ReturnStatementC: return\n"},
    {"GoTo", "Sub S()\nGoTo L1\nEnd Sub\n", "MethodC: S()\n  GotoStatementC: goto L1\n"},
    {"With", "With a\n.b = 1\nEnd With\n", "WithBlockVB: a\n  AssignmentExpressionC: a.b = 1\n"},
    {"On", "On Error Resume Next\n", "UnknownExpressionC: On Error Resume Next\n"},
    {"Call", "Call Foo(1)\n", "CallExpressionC: Foo(1)\n"},
    {"Set", "Set x = Nothing\n", "AssignmentExpressionC: x = null\n"},
    {"Let", "Let y = 2\n", "AssignmentExpressionC: y = 2\n"},
    {"Open", "Open \"f\" For Input As #1\n", "CallExpressionC: Open(\"f\", Input, Shared, 1)\n"},
    {"Line", "Line Input #1, s\n", "CallExpressionC: Line(1, s)\n"},
    {"Print", "Print #1, \"a\"\n", "CallExpressionC: Print(1, \"a\")\n"},
    {"Close", "Close #1\n", "CallExpressionC: Close(1)\n"},
    {"Dim", "Dim a As Long\n", "VariableC: int a\n"},
    {"ReDim", "ReDim a(5)\n", "ObjectCallC: a . ReDim(0, 5)\n"},
    {"Const", "Const N = 5\n", "VariableInitializerC: int N = 5\n"},
    {"WithEvents", "WithEvents w As Widget\n", "VariableC: Object w\n"},
    {"Sub", "Sub S()\nEnd Sub\n", "MethodC: S()\n"},
    {"Function", "Function F() As Long\nEnd Function\n", "MethodC: F()\n"},
    {"Event", "Event Changed()\n", "MethodC: Changed()\n"},
    {"Type", "Type T\nx As Long\nEnd Type\n", "ClassC: class T\n"},
    {"Enum", "Enum E\nA = 1\nEnd Enum\n", "EnumC: enum E\n"},
    {"Declare", "Declare Function F Lib \"k\" ()\n", "MethodC: F()\n  UnknownExpressionC: Lib\"k\"\n"},
    {"Property", "Property Get P() As Long\nEnd Property\n", "MethodC: P()\n"},
    {"Implements", "Implements IShape\n", "UnknownExpressionC: Implements IShape\n"},
    {"Option", "Option Explicit\n", "UnknownExpressionC: Option Explicit\n"},
    {"Attribute", "Attribute VB_Name = \"M\"\n", "UnknownExpressionC: Attribute VB_Name=\"M\"\n"},
    {"Begin", "Begin VB.Form F\nCaption = \"x\"\nEnd\n",
     "FormVB: class F : VB.Form\n  MethodC: init()\n    AssignmentExpressionC: Caption = \"x\"\nMethodC: "
     "init()\n  AssignmentExpressionC: Caption = \"x\"\n"},
    {"BeginProperty", "Begin VB.Form F\nBeginProperty Font\nName = \"Arial\"\nEndProperty\nEnd\n",
     "FormVB: class F : VB.Form\n  MethodC: init()\n    MethodC: Font::init()\n      AssignmentExpressionC: "
     "Name = \"Arial\"\nMethodC: init()\n  MethodC: Font::init()\n    AssignmentExpressionC: Name = "
     "\"Arial\"\n"},
    {"ClassHeader", "BEGIN\nMultiUse = -1\nEND\n",
     "ClassVB: class \n  MethodC: ::init_static()\n  AssignmentExpressionC: MultiUse = -1\n"},
    {"ModifierSub", "Public Sub S()\nEnd Sub\n", "MethodC: S()\n"},
    {"ModifierFunction", "Private Function F()\nEnd Function\n", "MethodC: F()\n"},
    {"ModifierProperty", "Friend Property Let P(v)\nEnd Property\n", "MethodC: P(Variant v)\n"},
    {"ModifierEvent", "Private Event E()\n", "MethodC: E()\n"},
    {"ModifierType", "Public Type T\nEnd Type\n", "ClassC: class T\n"},
    {"ModifierEnum", "Private Enum E\nEnd Enum\n", "EnumC: enum E\n"},
    {"ModifierDeclare", "Public Declare Sub S Lib \"k\" ()\n",
     "MethodC: S()\n  UnknownExpressionC: Lib\"k\"\n"},
    {"ModifierName", "Public x As Long\n", "VariableC: int x\n"},
    {"ModifierWithEvents", "Private WithEvents w As W\n", "VariableC: Object w\n"},
    {"ModifierConst", "Public Const C = 1\n", "VariableInitializerC: int C = 1\n"},
    {"ModifierOther", "Public 5\n", "UnknownExpressionC: Public 5\n"},
    {"Label", "Retry:\nx = 1\n", "LabelStatementC: Retry :\nAssignmentExpressionC: x = 1\n"},
    {"LineNumber", "10 x = 1\n", "UnknownExpressionC: 10 x=1\n"},
    {"OperatorFirst", "+x\n", "UnknownExpressionC: +x\n"},
    {"StrayNext", "Next\n", "UnknownExpressionC: Next\n"},
    {"StrayLoop", "Loop\n", "UnknownExpressionC: Loop\n"},
    {"StrayWend", "Wend\n", "UnknownExpressionC: Wend\n"},
    {"StrayElse", "Else\n", "UnknownExpressionC: Else\n"},
    {"StrayEndIf", "End If\n", "UnknownExpressionC: End If\n"},
    {"StrayHeaderEnd", "END\n", "UnknownExpressionC: END\n"},
    {"StrayEndProperty", "EndProperty\n", "UnknownExpressionC: EndProperty\n"},
};

// Adds no state; it only ties the row type to the suite's name.
class VbStatementDispatch : public ::testing::TestWithParam<StructureCase> {};

TEST_P(VbStatementDispatch, BuildsItsStatement)
{
    // The whole outline is compared, so an extra object fails a row just as a missing one does. In
    // the Begin rows init() is expected twice, once below the form and once at file level, since
    // the tree lists it in both places.
    EXPECT_EQ(outline(parseVB(GetParam().source)), GetParam().outline);
}

// The row's name ends the test's name, so a new row needs a unique one made of letters and digits.
INSTANTIATE_TEST_SUITE_P(VbParserStructure, VbStatementDispatch, ::testing::ValuesIn(kStructureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A source and the tokens the parser sees after folding, before any statement is built.
struct FoldCase {
    const char* name;
    const char* source;
    // Square brackets enclose a group, "k:" marks a keyword and "o:" an operator. A bracket that
    // belongs to the VB text is itself a token and shows as "o:[" or "o:]".
    const char* tokens;
};

// The same sign can fold in different ways, and the rows pin down which. In "&H1F& + 1" the last
// "&" joins the number as its type suffix, while in "a & b & -1" and "a &b" it stays an operator.
// "Is Not" folds into one "<>", a plain "Is" into "==", but "Is > 3" keeps the keyword because a
// comparison follows. "1.5" is one group, while the blank in "1 .y" keeps number and dot apart. An
// And that ends its line is left as a keyword.
const FoldCase kFoldCases[] = {
    {"MemberChainNests", "a.b.c = 1\n", "[[a o:. b] o:. c] o:= 1"},
    {"BangMember", "x = rs!Name\n", "x o:= [rs o:! Name]"},
    {"MeMember", "Me.Caption = 1\n", "[k:Me o:. Caption] o:= 1"},
    {"KeywordMember", "rs.Close x\n", "[rs o:. k:Close] x"},
    {"BracketName", "x = a.[my field]\n", "x o:= [a o:. [o:[ my   field o:]]]"},
    {"BracketEndsAtLineEnd", "x = a.[open\ny = 2\n", "x o:= [a o:. [o:[ open]] y o:= 2"},
    {"BraceGroup", "x = {1-2}\n", "x o:= [o:{ 1 o:- 2 o:}]"},
    {"BraceEndsAtLineEnd", "x = {1-2\ny = 2\n", "x o:= [o:{ 1 o:- 2] y o:= 2"},
    {"AndOrAndModStays", "x = a And b Or c Mod d\n", "x o:= a o:&& b o:|| c k:Mod d"},
    {"Not", "x = Not a\n", "x o:= o:! a"},
    {"IsNotIsNotEqual", "x = a Is Not Nothing\n", "x o:= a o:<> k:Nothing"},
    {"IsIsEqual", "x = a Is Nothing\n", "x o:= a o:== k:Nothing"},
    {"IsBeforeComparisonStays", "x = Is > 3\n", "x o:= k:Is o:> 3"},
    {"XorEqvImpLikeStay", "x = a Xor b Eqv c Imp d Like e\n", "x o:= a k:Xor b k:Eqv c k:Imp d k:Like e"},
    {"Decimal", "x = 1.5\n", "x o:= [1 o:. 5]"},
    {"NumberThenMember", "x = 1 .y\n", "x o:= 1 o:. y"},
    {"KeywordsInAnyCase", "x = a AND b or NOT c\n", "x o:= a o:&& b o:|| o:! c"},
    {"LastOnLineNotFolded", "x = a And\n", "x o:= a k:And"},
    {"TypeSuffixJoinsItsOperand", "x = &H1F& + 1\ny = a & b & -1\nz = 5#\nw = a &b\n",
     "x o:= [&H1F o:&] o:+ 1 y o:= a o:& b o:& o:- 1 z o:= [5 o:#] w o:= a o:& b"},
    {"TypeSuffixOfAName", "x! = 1\n", "[x o:!] o:= 1"},
};

// Adds no state; it only ties the row type to the suite's name.
class VbTokenFolding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(VbTokenFolding, FoldsAsVbReadsIt)
{
    // Compares the token stream itself, so a folding mistake is seen here directly and not through
    // the statement it would spoil.
    EXPECT_EQ(testing::foldedVB(GetParam().source), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(VbParserStructure, VbTokenFolding, ::testing::ValuesIn(kFoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers a leading dot at the start of a statement, after "=", after a closing bracket and after
// the block has ended.
TEST(VbParserStructure, LeadingDotInsideWithIsAMemberOfTheWithObject)
{
    // In ".Left + a.Top" the first dot has nothing before it and takes frm, while Top already has
    // its object a and must keep it.
    EXPECT_EQ(outline(parseVB(
                  "With frm\n  .Caption = 1\n  x = .Left + a.Top\n  y = f(1).z\nEnd With\n.Caption = 2\n")),
              "WithBlockVB: frm\n  AssignmentExpressionC: frm.Caption = 1\n"
              "  AssignmentExpressionC: x = frm.Left + a.Top\n"
              // After ")" the dot is a member of what stands before it.
              "  AssignmentExpressionC: y = f[1].z\n"
              // Outside the block the dot stays as written.
              "UnknownExpressionC: .Caption=2\n");
}

// The With object has to be restored, not just cleared, when a nested block ends.
TEST(VbParserStructure, InnerWithGivesTheOuterWithObjectBack)
{
    // ".x" belongs to b and ".y", read after the inner End With, to a. If the inner block left its
    // object behind, the last line would read b.y; if it cleared it, the dot would stand without
    // an object.
    EXPECT_EQ(outline(parseVB("With a\n  With b\n    .x = 1\n  End With\n  .y = 2\nEnd With\n")),
              "WithBlockVB: a\n  WithBlockVB: b\n    AssignmentExpressionC: b.x = 1\n"
              "  AssignmentExpressionC: a.y = 2\n");
}

// Checks which comments are joined and where a comment at the end of a line goes in the tree.
TEST(VbParserStructure, ConsecutiveCommentsAreOneCommentAndATrailingOneStandsBeforeItsStatement)
{
    // The three comment lines at the top form one run. The comment "four" shares a line with x = 1
    // and is placed before it, so it does not join "five" on the next line: the assignment stands
    // between them.
    const auto parsed = parseVB("' one\n' two\nRem three\nx = 1 ' four\n' five\ny = 2\n");
    EXPECT_EQ(outline(parsed), "ObjectComment:  one\nObjectComment:  four\nAssignmentExpressionC: x = 1\n"
                               "ObjectComment:  five\nAssignmentExpressionC: y = 2\n");
    // Child 0 is the file's object pool, so the first comment is child 1.
    const auto* first = asKindOf<codemodel::ObjectComment>(parsed.file->getChild(1));
    ASSERT_NE(first, nullptr);
    // The outline prints just the first line of a comment, " one", so the count is what shows that
    // the other two lines were joined to it.
    EXPECT_EQ(first->getCommentCount(), 3);
    // Index 2 is the third line. Its token keeps the word Rem, so the comment can be given back as
    // it was written.
    EXPECT_EQ(parsed.dictionary().toString(first->getComment(2)).str(), "Rem three");
}

TEST(VbParserStructure, ColonSeparatesStatementsButNotANamedArgument)
{
    // The first source line must split at its colon into two assignments, while the colon in ":="
    // must leave the call and its argument in one piece.
    EXPECT_EQ(outline(parseVB("a = 1: b = 2\nMsgBox Prompt:=\"x\"\n")),
              "AssignmentExpressionC: a = 1\nAssignmentExpressionC: b = 2\n"
              "CallExpressionC: MsgBox(Prompt:=\"x\")\n");
}

// VB reads keywords in any case; only the capital BEGIN and END are the class header's words.
TEST(VbParserStructure, KeywordsMatchInAnyCase)
{
    // END SUB closes the lower-case sub: capital END is a word of the class header only when it
    // does not start a closer such as this one.
    EXPECT_EQ(outline(parseVB("sub s()\n  if a then\n  end if\nEND SUB\n")),
              "MethodC: s()\n  IfConditionalC: if ( a )\n");
    // Both readings in one source. The lower-case pair opens and closes a form, whose init() is
    // listed again at file level; the capital pair makes a class. That class has no VB_Name line,
    // so its name is empty and the expected text keeps the blank after "class".
    EXPECT_EQ(outline(parseVB("begin VB.Form f\nend\nBEGIN\nEND\n")),
              "FormVB: class f : VB.Form\n  MethodC: init()\nMethodC: init()\nClassVB: class \n"
              "  MethodC: ::init_static()\n");
}

// Other code can map a block back to its source lines, so both ends are checked for nested blocks
// as well as for the outer one.
TEST(VbParserStructure, BlocksEndOnTheLinesOfTheirClosers)
{
    // Lines count from 0: Sub is 0, For 1, If 2, Else 3, End If 4, Next 5 and End Sub 6.
    const auto parsed =
        parseVB("Sub S()\n  For i = 1 To 2\n    If a Then\n    Else\n    End If\n  Next\nEnd Sub\n");
    const auto* sub = asKindOf<codemodel::ObjectBlock>(parsed.file->getChild(1));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getLineFirst(), 0);
    // The last line is that of the closer itself, not of the last statement inside the block.
    EXPECT_EQ(sub->getLineLast(), 6);
    // State 0 is what a block has once its closer was found; the unclosed block below must differ.
    EXPECT_EQ(sub->getState(), 0);
    // The object pool belongs to the file, so the children of a block count from 0.
    const auto* loop = asKindOf<codemodel::ObjectBlock>(sub->getChild(0));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getLineFirst(), 1);
    EXPECT_EQ(loop->getLineLast(), 5);
    // Else is a sibling of If, not its child, so the loop holds two blocks in the order of the
    // source.
    const auto* ifBlock = asKindOf<codemodel::ObjectBlock>(loop->getChild(0));
    const auto* elseBlock = asKindOf<codemodel::ObjectBlock>(loop->getChild(1));
    ASSERT_NE(ifBlock, nullptr);
    ASSERT_NE(elseBlock, nullptr);
    EXPECT_EQ(ifBlock->getLineLast(), 3);
    EXPECT_EQ(elseBlock->getLineFirst(), 3);
    EXPECT_EQ(elseBlock->getLineLast(), 4);
    // A block the file leaves open ends with it, marked as never closed.
    const auto open = parseVB("Sub S()\n  x = 1\n");
    // The Sub must still be in the tree although End Sub is missing.
    const auto* unclosed = asKindOf<codemodel::ObjectBlock>(open.file->getChild(1));
    ASSERT_NE(unclosed, nullptr);
    EXPECT_EQ(unclosed->getState(), codemodel::ObjectBlock::kStateNotClosed);
    EXPECT_EQ(unclosed->getLineLast(), 1);
}

// A closer without an open block must not end the file or swallow what follows it.
TEST(VbParserStructure, AStrayCloserLeavesTheRestOfTheFileRead)
{
    // Four different closers stand in a row at file level, with a statement before them and a
    // procedure after them.
    const auto parsed = parseVB("x = 1\nNext\nWend\nEND\nElse\nSub S()\nEnd Sub\n");
    // Each closer stays in its place as an unknown expression, and the Sub after the last one is
    // still read as a method, which shows that parsing went on normally.
    EXPECT_EQ(outline(parsed),
              "AssignmentExpressionC: x = 1\nUnknownExpressionC: Next\nUnknownExpressionC: Wend\n"
              "UnknownExpressionC: END\nUnknownExpressionC: Else\nMethodC: S()\n");
}

} // namespace
} // namespace olv::languages
