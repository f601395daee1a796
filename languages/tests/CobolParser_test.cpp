/*
 * Feeds small COBOL sources to the parser and checks the tree it builds, mostly by comparing a
 * text outline of the whole tree with a literal. The table rows run through one parameterized
 * test; the tests after it look past the outline at picture types, constants, level nesting,
 * comments and folded tokens. Those tests reach nodes by position and kind, so adding an entry to
 * a source moves the indexes they use. No state is shared between tests: each one parses its own
 * text and keeps the result in a local while it reads nodes from it.
 */
#include "languages/tests/LanguageParse.h"

#include "codemodel/Conditionals.h"

#include "platform/runtime/SourceTypes.h"

#include <functional>

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using testing::outline;
using testing::parseCobol;

// One row of the table: a source and the tree it must give. A new grammar case needs only a new
// row.
struct ParseCase {
    const char* name;
    const char* source; // free form
    // One line per node: its kind, then its text, indented two spaces for each level of nesting.
    // The comparison is exact, so trailing blanks count, as in "VariableC FILLER : " for an entry
    // without a picture.
    const char* outline;
};

// UNTIL says when a loop ends and while says when it goes on, so the condition comes out negated.
// AND binds tighter than OR: X > 5 OR Y = 1 AND Z < 2 negates to (X <= 5) && ((Y != 1) || (Z >=
// 2)). A period closes all open IFs at once, so in PeriodEndsIf the second MOVE drops back to the
// paragraph's level. An ELSE goes to the nearest IF that has none yet, which sends the second ELSE
// of NestedElse to the outer IF.
const ParseCase kCases[] = {
    {"TwoGroups",
     "DATA DIVISION. WORKING-STORAGE SECTION.\n01 A.\n 05 X PIC X.\n 05 Y PIC 9.\n01 B.\n 05 Z PIC X(3).\n",
     "UnknownExpressionC DATA DIVISION\n"
     "UnknownExpressionC WORKING-STORAGE SECTION\n"
     "ClassC class A\n"
     "  VariableC X : PIC X\n"
     "  VariableC Y : PIC 9\n"
     "ClassC class B\n"
     "  VariableC Z : PIC X(3)\n"},
    {"BinaryPicture", "01 N PIC 9(5) BINARY.\n", "VariableC N : PIC 9(5) BINARY\n"},
    {"SubtractGiving", "PROCEDURE DIVISION.\nP.\n SUBTRACT A FROM B GIVING C.\n SUBTRACT A FROM B.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  AssignmentExpressionC C = B - A\n"
     "  AssignmentExpressionC B -= A\n"},
    {"NotGreaterThan", "PROCEDURE DIVISION.\nP.\n IF X IS NOT GREATER THAN 5 DISPLAY X END-IF.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  IfConditionalC if ( X <= 5 )\n"
     "    CallExpressionC DISPLAY(X)\n"},
    {"PerformUntil", "PROCEDURE DIVISION.\nP.\n PERFORM Q UNTIL X > 5.\n PERFORM Q UNTIL X NOT EQUAL 5.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  WhileLoopC while ( X <= 5 )\n"
     "    CallExpressionC Q()\n"
     "  WhileLoopC while ( X == 5 )\n"
     "    CallExpressionC Q()\n"},
    {"PerformUntilOr", "PROCEDURE DIVISION.\nP.\n PERFORM Q UNTIL X > 5 OR Y = 1 AND Z < 2.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  WhileLoopC while ( (X <= 5) && ((Y != 1) || (Z >= 2)) )\n"
     "    CallExpressionC Q()\n"},
    {"ElseIsSibling", "PROCEDURE DIVISION.\nP.\n IF A = 1 MOVE 1 TO B ELSE MOVE 2 TO B END-IF.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  IfConditionalC if ( A == 1 )\n"
     "    AssignmentExpressionC B = 1\n"
     "  ElseConditionalC else\n"
     "    AssignmentExpressionC B = 2\n"},
    {"ParagraphEndsParagraph", "PROCEDURE DIVISION.\nP1.\n IF A = 1\n DISPLAY A.\nP2.\n GOBACK.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P1()\n"
     "  IfConditionalC if ( A == 1 )\n"
     "    CallExpressionC DISPLAY(A)\n"
     "MethodC P2()\n"
     "  ReturnStatementC return\n"},
    {"PeriodEndsIf", "PROCEDURE DIVISION.\nP.\n IF A = 1 IF B = 2 MOVE 1 TO C. MOVE 2 TO D.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  IfConditionalC if ( A == 1 )\n"
     "    IfConditionalC if ( B == 2 )\n"
     "      AssignmentExpressionC C = 1\n"
     "  AssignmentExpressionC D = 2\n"},
    {"NestedElse",
     "PROCEDURE DIVISION.\nP.\n IF A = 1 IF B = 2 MOVE 1 TO C ELSE MOVE 2 TO C ELSE MOVE 3 TO C.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  IfConditionalC if ( A == 1 )\n"
     "    IfConditionalC if ( B == 2 )\n"
     "      AssignmentExpressionC C = 1\n"
     "    ElseConditionalC else\n"
     "      AssignmentExpressionC C = 2\n"
     "  ElseConditionalC else\n"
     "    AssignmentExpressionC C = 3\n"},
    {"ComputeKeepsStar", "PROCEDURE DIVISION.\nP.\n COMPUTE X = A * B + C / (D - E).\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  AssignmentExpressionC X = (A * B) + (C / (D - E))\n"},
    {"Verbs",
     "PROCEDURE DIVISION.\nP.\n MOVE A TO B C.\n ADD 1 2 TO X GIVING Y.\n MULTIPLY A BY B.\n DIVIDE A INTO B "
     "GIVING C.\n"
     " CALL 'SUB' USING A B.\n DISPLAY 'HI' X.\n ACCEPT D FROM DATE.\n GO TO P.\n EXEC SQL SELECT A INTO :B "
     "FROM T END-EXEC.\n"
     " GOBACK.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  AssignmentExpressionC B = C = A\n"
     "  AssignmentExpressionC Y = (1 + 2) + X\n"
     "  AssignmentExpressionC B *= A\n"
     "  AssignmentExpressionC C = B / A\n"
     "  CallExpressionC SUB(A, B)\n"
     "  CallExpressionC DISPLAY('HI', X)\n"
     "  CallExpressionC ACCEPT(D, DATE)\n"
     "  UnknownExpressionC GO TO P\n"
     "  ObjectNamedBlock SQL\n"
     "    UnknownExpressionC SELECT A INTO:B FROM T\n"
     "  ReturnStatementC return\n"},
    {"InlinePerform", "PROCEDURE DIVISION.\nP.\n PERFORM UNTIL X > 3\n ADD 1 TO X\n END-PERFORM.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  WhileLoopC while ( X <= 3 )\n"
     "    AssignmentExpressionC X += 1\n"},
    {"QualifiedName", "PROCEDURE DIVISION.\nP.\n MOVE F OF R TO G.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  AssignmentExpressionC G = R.F\n"},
    // A paragraph name is a user word standing alone as a sentence: a reserved word alone
    // ("EXIT.", "END-READ.") is a statement, and so is a word that goes on a sentence.
    {"ExitIsAStatement",
     "PROCEDURE DIVISION.\nP1.\n PERFORM P2 THRU P2-EXIT.\n STOP RUN.\nP2.\n DISPLAY 'X'.\nP2-EXIT.\n "
     "EXIT.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P1()\n"
     "  UnknownExpressionC PERFORM P2 THRU P2-EXIT\n"
     "  UnknownExpressionC STOP RUN\n"
     "MethodC P2()\n"
     "  CallExpressionC DISPLAY('X')\n"
     "MethodC P2-EXIT()\n"
     "  UnknownExpressionC EXIT\n"},
    {"ContinuedSentenceIsNoParagraph",
     "PROCEDURE DIVISION.\nP.\n ACCEPT D FROM DATE\n YYYYMMDD.\n DISPLAY D.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  CallExpressionC ACCEPT(D, DATE, YYYYMMDD)\n"
     "  CallExpressionC DISPLAY(D)\n"},
    {"DeclarativesAndScopeEnds",
     "PROCEDURE DIVISION.\nDECLARATIVES.\nE SECTION.\n USE AFTER ERROR PROCEDURE ON F.\nE1.\n DISPLAY 'E'.\n"
     "END DECLARATIVES.\nM SECTION.\nP.\n READ F AT END PERFORM Q\n END-READ.\n STOP RUN.\nQ.\n EXIT.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "UnknownExpressionC DECLARATIVES\n"
     "UnknownExpressionC E SECTION\n"
     "UnknownExpressionC USE AFTER ERROR PROCEDURE ON F\n"
     "MethodC E1()\n"
     "  CallExpressionC DISPLAY('E')\n"
     "UnknownExpressionC END DECLARATIVES\n"
     "UnknownExpressionC M SECTION\n"
     "MethodC P()\n"
     "  UnknownExpressionC READ F AT END\n"
     "  CallExpressionC Q()\n"
     "  UnknownExpressionC END-READ\n"
     "  UnknownExpressionC STOP RUN\n"
     "MethodC Q()\n"
     "  UnknownExpressionC EXIT\n"},
    // A number is a level only where a data entry starts.
    {"DecimalIsNoLevel", "PROCEDURE DIVISION.\nP.\n COMPUTE Y = .75 * X.\n DISPLAY Y.\n",
     "UnknownExpressionC PROCEDURE DIVISION\n"
     "MethodC P()\n"
     "  AssignmentExpressionC Y = .75 * X\n"
     "  CallExpressionC DISPLAY(Y)\n"},
    // An entry whose level a clause follows is a FILLER; in a screen section the screen's
    // clauses too.
    {"EntriesWithoutNames",
     "DATA DIVISION. WORKING-STORAGE SECTION.\n01 R.\n 05 A PIC 9(4).\n 05 REDEFINES A PIC X(4).\n"
     " 05 PIC X(2).\nSCREEN SECTION.\n01 S.\n 05 BLANK SCREEN.\n 05 LINE 1 COLUMN 1 VALUE 'HI'.\n"
     " 05 HIGHLIGHT LINE 2 COL 1 VALUE 'A'.\n 05 S-NAME LINE 2 COL 5 PIC X(10) USING N.\n",
     "UnknownExpressionC DATA DIVISION\n"
     "UnknownExpressionC WORKING-STORAGE SECTION\n"
     "ClassC class R\n"
     "  VariableC A : PIC 9(4)\n"
     "  VariableC FILLER : PIC X(4)\n"
     "  VariableC FILLER : PIC X(2)\n"
     "UnknownExpressionC SCREEN SECTION\n"
     "ClassC class S\n"
     "  VariableC FILLER : \n"
     "  VariableC FILLER : \n"
     "  VariableC FILLER : \n"
     "  VariableC S-NAME : PIC X(10)\n"
     "  VariableInitializerC FILLER = 'HI'\n"
     "  VariableInitializerC FILLER = 'A'\n"},
    // Constants are no data items, and size the pictures that name them.
    {"Constants",
     "DATA DIVISION. WORKING-STORAGE SECTION.\n01 MAX-LEN CONSTANT AS 20.\n78 MIN-LEN VALUE 5.\n01 R.\n"
     " 05 A PIC X(MAX-LEN).\n 05 B PIC X(MIN-LEN).\n",
     "UnknownExpressionC DATA DIVISION\n"
     "UnknownExpressionC WORKING-STORAGE SECTION\n"
     "VariableInitializerC int MAX-LEN = 20\n"
     "VariableInitializerC int MIN-LEN = 5\n"
     "ClassC class R\n"
     "  VariableC A : PIC X(MAX-LEN)\n"
     "  VariableC B : PIC X(MIN-LEN)\n"},
};

// Adds nothing to the parameter base. The plain TESTs below use the same suite name, which works
// because the instantiated suite gets the prefix "Cases/"; their test names must still differ from
// BuildsTheTree, since the macro builds a class name from suite and test name.
class CobolParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CobolParser, BuildsTheTree)
{
    // The directive needs a row of its own, as it switches the form only for the rows after it.
    // Without it a sample could be taken as fixed form, where the first six columns are no code.
    const std::string source = std::string(">>SOURCE FREE\n") + GetParam().source;
    EXPECT_EQ(outline(parseCobol(source)), GetParam().outline);
}

// The row's name ends up in the test's name, so it must be unique in the table and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, CobolParser, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture's type: the whole picture string, its character positions, binary storage.
TEST(CobolParser, PictureTypes)
{
    // Eleven fields, A to K, each with another mix of picture and usage. The clauses vary in order
    // too: H has its usage before the picture, and C spells out PICTURE IS.
    const auto parsed =
        parseCobol(">>SOURCE FREE\n01 R.\n 05 A PIC 9(5) BINARY.\n 05 B PIC S9(3)V99 COMP-3.\n"
                   " 05 C PICTURE IS ZZ,ZZ9.99.\n 05 D PIC X(10) OCCURS 3 TIMES.\n 05 E PIC 99 COMP.\n"
                   " 05 F PIC S9(2) SIGN LEADING SEPARATE.\n 05 G PIC S9(3)V99 TRAILING SEPARATE CHARACTER.\n"
                   " 05 H COMP-5 PIC X(02).\n 05 I PIC X(3) COMP-5.\n 05 J PIC X(5) COMP-5.\n"
                   " 05 K PIC X(MAX) COMP-X.\n");
    // The record is the only level 01 entry but stands at index 2, so the file block holds two
    // children ahead of it.
    const auto* group = asKindOf<codemodel::ClassC>(parsed.file->getChild(2));
    ASSERT_NE(group, nullptr);
    // Stops the test here if a field is lost or added, because the loop below reads fields 0 to 10
    // without a check.
    ASSERT_EQ(group->getFieldList()->getFieldCount(), 11);
    struct Want {
        const char* picture;
        // Character positions. S and V take none, so S9(3)V99 has 3 + 2 = 5, while the editing
        // characters of ZZ,ZZ9.99 do count and give 9.
        int length;
        bool binary;
        // Storage size. It equals the length unless the item is binary; then it is a binary width:
        // 1 for 99, 4 for 9(5).
        int size;
    };
    // Rows follow the order of the fields, A first. The COMP-3 item in the second row is not
    // expected to be binary, so its size stays at its 5 positions. OCCURS does not multiply: X(10)
    // repeated 3 times still has size 10, not 30. For the separate signs, S9(2) gives 2 + 1 = 3
    // and S9(3)V99 gives 5 + 1 = 6.
    const Want want[] = {{"9(5)", 5, true, 4},
                         {"S9(3)V99", 5, false, 5},
                         {"ZZ,ZZ9.99", 9, false, 9},
                         {"X(10)", 10, false, 10},
                         {"99", 2, true, 1},
                         // A separate sign takes a position of its own.
                         {"S9(2)", 3, false, 3},
                         {"S9(3)V99", 6, false, 6},
                         // An alphanumeric picture of a binary item: the binary size of its bytes.
                         {"X(02)", 2, true, 2},
                         {"X(3)", 3, true, 4},
                         {"X(5)", 5, true, 8},
                         // A count the file does not declare: a position.
                         {"X(MAX)", 1, false, 1}};
    for (int i = 0; i < 11; ++i) {
        // Puts the field's index into each failure message of this pass; the checks alone would
        // not tell which row failed.
        SCOPED_TRACE(i);
        // The picture details live in TypePIC, so the cast also checks that the field got a
        // picture type at all.
        const auto* type = dynamic_cast<const TypePIC*>(group->getFieldList()->getField(i)->getType());
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getPicture(), want[i].picture);
        EXPECT_EQ(type->getLength(), want[i].length);
        EXPECT_EQ(type->isBinary(), want[i].binary);
        EXPECT_EQ(type->getSize(), want[i].size);
    }
    // The clauses stay with the field: level, OCCURS and its count among them.
    const auto* d = parsed.doc->getDictionary();
    // Index 3 is field D, the one with the OCCURS clause.
    const auto* field = dynamic_cast<const codemodel::VariableC*>(group->getFieldList()->getField(3));
    // The field holds a single token for its clauses; the dictionary expands that token into the
    // ones it groups.
    const auto clauses = d->getGroupTokens(field->getOther());
    // The six are 05, PIC, X(10), OCCURS, 3 and TIMES. The name D is not among them. The indexes
    // below rely on this count.
    ASSERT_EQ(clauses.size(), 6u);
    EXPECT_EQ(d->getText(clauses[0]), "05");
    // Compared by keyword id and kind rather than by text.
    EXPECT_EQ(clauses[3], Token(parsing::kCobolOccurs, Token::kKeyword));
    EXPECT_EQ(d->getText(clauses[4]), "3");
}

// A picture's repeat count may name a constant: the constant's value counts.
TEST(CobolParser, ConstantsSizePictures)
{
    // Covers three ways a count can name a constant: one declared with CONSTANT AS, one at level
    // 78 written in another letter case, and one whose value is a string.
    const auto parsed = parseCobol(">>SOURCE FREE\n01 MAX-LEN CONSTANT AS 20.\n78 MIN-LEN VALUE 5.\n"
                                   "78 TITLE-TEXT VALUE 'T'.\n01 R.\n 05 A PIC X(MAX-LEN).\n"
                                   " 05 B PIC 9(min-len).\n 05 C PIC X(TITLE-TEXT).\n");
    // Takes the first initializer among the file's children, which is MAX-LEN because it is
    // declared first. Searching by kind keeps the test independent of what stands before it.
    const codemodel::VariableInitializerC* maxLen = nullptr;
    for (int i = 0; i < parsed.file->getChildCount() && !maxLen; ++i)
        maxLen = asKindOf<codemodel::VariableInitializerC>(parsed.file->getChild(i));
    ASSERT_NE(maxLen, nullptr);
    EXPECT_TRUE(maxLen->getVariable()->isConst());
    // The record is the last entry of the source, hence the last child.
    const auto* group = asKindOf<codemodel::ClassC>(parsed.file->getChild(parsed.file->getChildCount() - 1));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getFieldList()->getFieldCount(), 3);
    // MAX-LEN gives 20, and min-len finds MIN-LEN and gives 5, so the lookup ignores case.
    // TITLE-TEXT holds a string, which is no count, so that picture falls back to one position.
    const int lengths[] = {20, 5, 1};
    for (int i = 0; i < 3; ++i) {
        const auto* type = dynamic_cast<const TypePIC*>(group->getFieldList()->getField(i)->getType());
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->getLength(), lengths[i]) << i;
    }
}

// A group ends at the first entry whose level is not deeper than its own: D at 05 closes B at 05,
// but not A at 01. Level 77 stands alone and closes A.
TEST(CobolParser, LevelsCloseTheirGroups)
{
    const auto parsed =
        parseCobol(">>SOURCE FREE\n01 A.\n 05 B.\n  10 C PIC X.\n 05 D PIC X.\n   88 D-ON VALUE 'Y'.\n"
                   "77 E PIC 9.\n01 F OCCURS 2 TIMES.\n 05 G PIC X.\n");
    // The outline does not keep source order within a class: fields come first, then nested
    // classes, then initializers, so D precedes B. The level 88 entry shows up twice, as a field
    // without a picture and as an initializer with its value.
    EXPECT_EQ(outline(parsed), "ClassC class A\n"
                               "  VariableC D : PIC X\n"
                               "  VariableC D-ON : \n"
                               "  ClassC class B\n"
                               "    VariableC C : PIC X\n"
                               "  VariableInitializerC D-ON = 'Y'\n"
                               "VariableC E : PIC 9\n"
                               "ClassC class F\n"
                               "  VariableC G : PIC X\n");
    // F repeats but has no picture of its own; the entry under it still makes it a class.
    const auto* f = asKindOf<codemodel::ClassC>(parsed.file->getChild(parsed.file->getChildCount() - 1));
    ASSERT_NE(f, nullptr);
    // A class keeps its clauses as a field does, with the level in front and the name left out.
    EXPECT_EQ(parsed.doc->getDictionary()->toString(f->getOther()), "01 OCCURS 2 TIMES");
}

// Comment lines between two statements form one comment; a later line starts another.
TEST(CobolParser, LinesBetweenStatementsFormOneComment)
{
    // Fixed form, with no directive: the stars stand in column 7, the indicator column. The last
    // comment sits inside a sentence, since the period comes only on the next row.
    const auto parsed = parseCobol("       PROCEDURE DIVISION.\n"
                                   "      * first\n"
                                   "      * second\n"
                                   "       P.\n"
                                   "           DISPLAY 'A' *> after\n"
                                   "           .\n");
    std::vector<std::string> comments;
    // Collects comments at any depth, in tree order. The lambda calls itself, so it needs a named
    // std::function captured by reference. Each entry is the comment's line count followed by its
    // text.
    const std::function<void(const codemodel::ObjectBlock*)> walk = [&](const codemodel::ObjectBlock* block) {
        for (int i = 0; i < block->getChildCount(); ++i) {
            if (const auto* c = asKindOf<codemodel::ObjectComment>(block->getChild(i)))
                comments.push_back(std::to_string(c->getCommentCount()) + " " +
                                   std::string(c->toString().view()));
            else if (const auto* b = asKindOf<codemodel::ObjectBlock>(block->getChild(i)))
                walk(b);
        }
    };
    walk(parsed.file.get());
    // The list is printed on failure, as the count alone would not show which comments were merged
    // or split.
    ASSERT_EQ(comments.size(), 2u) << ::testing::PrintToString(comments);
    // Two lines were joined, yet the text gives only the first of them; the count is what proves
    // the second is there.
    EXPECT_EQ(comments[0], "2 * first");
    EXPECT_EQ(comments[1], "1 *> after");
}

// The folded tokens the statements see.
TEST(CobolParser, PhrasesBecomeOneToken)
{
    // In the folded text "k:" marks a keyword, "o:" an operator, and brackets a group made of
    // several tokens; names and numbers stand bare.
    struct Case {
        const char* text;
        const char* folded;
    };
    // GO TO folds into one keyword, otherwise TO would carry its own "k:". IS NOT LESS THAN
    // becomes the opposite operator, >=. LESS OR B keeps its OR, because no EQUAL follows to
    // complete the phrase. Qualification turns around and nests from the outermost name: F OF R OF
    // S reads as S, then R, then F. With a number after OF nothing is folded.
    const Case cases[] = {
        {"GO TO P", "k:GO TO P"},
        {"GO P", "k:GO P"},
        {"X IS NUMERIC Y", "X k:IS NUMERIC Y"},
        {"X IS NOT NUMERIC", "X k:IS k:NOT NUMERIC"},
        {"A IS NOT LESS THAN B", "A o:>= B"},
        {"A GREATER THAN OR EQUAL TO B", "A o:>= B"},
        {"A LESS OR B", "A o:< k:OR B"},
        {"A NOT = B", "A o:!= B"},
        {"A EQUAL TO B", "A o:== B"},
        {"F OF R OF S", "[S o:. [R o:. F]]"},
        {"F OF 1", "F k:OF 1"},
        {"DIVIDE A INTO B REMINDER C", "k:DIVIDE A k:INTO B k:REMAINDER C"},
        {"MOVE CORRESPONDING A TO B", "k:MOVE k:CORR A k:TO B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(testing::foldedCobol(std::string(">>SOURCE FREE\n") + c.text), c.folded);
    }
}

} // namespace
} // namespace olv::languages
