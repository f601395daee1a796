// Hostile and damaged COBOL: every input gives a tree or a clear error, never a crash, a hang or
// an allocation sized by a number in the text.
#include "languages/tests/LanguageParse.h"

#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::languages {
namespace {

using testing::parseCobol;

// Parses, accepting the parser's error for input beyond its bounds.
bool parsesOrFailsCleanly(std::string_view text)
{
    try {
        // A null file gives false just as an Exception does. Only Exception is caught, so a throw
        // of an unrelated type leaves this function and fails the test that called it.
        return parseCobol(text).file != nullptr;
    } catch (const Exception&) {
        // What false means is up to the caller: under EXPECT_TRUE it is a failure, so those inputs
        // must give a tree, while the truncation and random tests drop the result and accept
        // either outcome.
        return false;
    }
}

std::string repeated(std::string_view unit, int times)
{
    std::string out;
    // Reserving the full length keeps the long inputs from being copied again as they grow. A
    // negative count must not be passed: the cast would turn it into an enormous size.
    out.reserve(unit.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Fixed form: code begins in column 8, and the star in column 7 makes its row a comment. The
// literals join into one text that mixes groups, a table, nested conditions, embedded SQL and a
// tail comment, so that cuts fall inside many kinds of construct.
constexpr const char* kProgram = "       IDENTIFICATION DIVISION.\n"
                                 "       PROGRAM-ID. HOSTILE.\n"
                                 "       DATA DIVISION.\n"
                                 "       WORKING-STORAGE SECTION.\n"
                                 "       01 REC.\n"
                                 "          05 A PIC 9(5) BINARY VALUE 1.\n"
                                 "          05 B PIC X(10) OCCURS 3 TIMES.\n"
                                 "       PROCEDURE DIVISION.\n"
                                 "       MAIN.\n"
                                 "      * a comment\n"
                                 "           IF A IS NOT GREATER THAN 5 AND (B = 'x' OR A < 2)\n"
                                 "              PERFORM P UNTIL A > 5\n"
                                 "           ELSE\n"
                                 "              COMPUTE A = A * 2 + 1\n"
                                 "           END-IF.\n"
                                 "           EXEC SQL SELECT X INTO :A FROM T END-EXEC.\n"
                                 "           DISPLAY \"DONE\" *> tail\n"
                                 "           GOBACK.\n"
                                 "       P.\n"
                                 "           ADD 1 TO A.\n";

TEST(CobolParserHostile, DeepNestingEndsWithTheNestingError)
{
    // No END-IF is written, so each IF stands inside the one before it, and the only period that
    // could end them comes after the last.
    const std::string ifs = "PROCEDURE DIVISION.\nP.\n" + repeated("IF A = 1 ", 100000) + "DISPLAY A.\n";
    try {
        parseCobol(">>SOURCE FREE\n" + ifs);
        // FAIL returns from the test, so the level check below runs only when the nesting error
        // was thrown.
        FAIL() << "100000 nested IF blocks were accepted";
    } catch (const Exception& e) {
        // The message is compared so that some other Exception cannot pass for the nesting limit.
        EXPECT_NE(e.getMessage().view().find("containers nested"), std::string_view::npos)
            << e.getMessage().view();
    }
    // Levels 01 to 49 nested, ten thousand times over: each 01 closes the 48 groups before it.
    std::string levels = ">>SOURCE FREE\n";
    // Levels 1 to 48 are groups and level 49 has a picture, so a round adds 49 items but no depth
    // beyond its own. All rounds together write 490000 items, which must not add up to a nesting
    // error.
    for (int round = 0; round < 10000; ++round)
        for (int level = 1; level <= 49; ++level)
            levels +=
                std::to_string(level) + " G" + std::to_string(level) + (level == 49 ? " PIC X.\n" : ".\n");
    const auto parsed = parseCobol(levels);
    ASSERT_NE(parsed.file, nullptr);
    int groups = 0;
    // Only direct children of the file are counted. If a new 01 failed to close the previous
    // record, later records would sit deeper and the count would fall short of 10000.
    for (int i = 0; i < parsed.file->getChildCount(); ++i)
        groups += asKindOf<codemodel::ClassC>(parsed.file->getChild(i)) ? 1 : 0;
    EXPECT_EQ(groups, 10000);
}

TEST(CobolParserHostile, HugeCountsAllocateNothing)
{
    const auto parsed =
        parseCobol(">>SOURCE FREE\n01 R.\n 05 A PIC X(2147483647).\n 05 B PIC 9(99999999999999999999).\n"
                   " 05 C PIC X OCCURS 2147483647 TIMES.\n 05 D PIC X(2147483647)X(2147483647).\n");
    const auto* group =
        asKindOf<codemodel::ClassC>(parsed.file->getChild(2)); // after the pool and the directive
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getFieldList()->getFieldCount(), 4);
    // Indexes follow the order of the source: 0 is A, 1 is B, 3 is D. Field 2, the table C, is
    // only required to be there.
    const auto pic = [&](int i) {
        return dynamic_cast<const TypePIC*>(group->getFieldList()->getField(i)->getType());
    };
    EXPECT_EQ(pic(0)->getLength(), 2147483647);
    // Twenty nines do not fit an int; the length has to stop at the largest int instead of
    // wrapping.
    EXPECT_EQ(pic(1)->getLength(), 2147483647);
    // The two counts of D add up to 4294967294, which would wrap to -2 in 32 bits; the sum is held
    // at 2147483647.
    EXPECT_EQ(pic(3)->getLength(), 2147483647);
    // Constants that size pictures and tables: as large as a count goes, or none below zero.
    const auto sized = parseCobol(">>SOURCE FREE\n01 BIG CONSTANT AS 2147483647.\n78 NEG VALUE -5.\n"
                                  "78 HUGE VALUE 99999999999999999999.\n01 R.\n 05 A PIC X(BIG)X(BIG).\n"
                                  " 05 B PIC X(NEG).\n 05 C PIC X OCCURS BIG TIMES.\n 05 D PIC S9(HUGE) "
                                  "SIGN LEADING SEPARATE.\n");
    // The record is written last, after the constants, so it is taken as the last child and not by
    // a fixed index.
    const auto* record = asKindOf<codemodel::ClassC>(sized.file->getChild(sized.file->getChildCount() - 1));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->getFieldList()->getFieldCount(), 4);
    EXPECT_EQ(dynamic_cast<const TypePIC*>(record->getFieldList()->getField(0)->getType())->getLength(),
              2147483647);
    // NEG is -5, yet the picture X(NEG) is expected to have length 1, not a negative one.
    EXPECT_EQ(dynamic_cast<const TypePIC*>(record->getFieldList()->getField(1)->getType())->getLength(), 1);
    // Only the lower bound is fixed here: whatever value HUGE is given, adding the separate sign
    // must not make the length negative.
    EXPECT_GE(dynamic_cast<const TypePIC*>(record->getFieldList()->getField(3)->getType())->getLength(), 0);
    // A separate sign's position on a picture of the most positions there are: still the most.
    const auto withSign = parseCobol(">>SOURCE FREE\n01 R.\n 05 A PIC S9(2147483647) SIGN LEADING SEPARATE.\n"
                                     " 05 B PIC S9(2147483646) SIGN TRAILING SEPARATE.\n");
    const auto* signedRecord =
        asKindOf<codemodel::ClassC>(withSign.file->getChild(withSign.file->getChildCount() - 1));
    ASSERT_NE(signedRecord, nullptr);
    ASSERT_EQ(signedRecord->getFieldList()->getFieldCount(), 2);
    // A starts at the limit, so one more position for its sign must not wrap; B starts one below,
    // and 2147483646 + 1 reaches the limit exactly.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(
            dynamic_cast<const TypePIC*>(signedRecord->getFieldList()->getField(i)->getType())->getLength(),
            2147483647)
            << i;
}

TEST(CobolParserHostile, UnclosedLiteralsAndLongRows)
{
    EXPECT_TRUE(
        parsesOrFailsCleanly("       PROCEDURE DIVISION.\n       P.\n           DISPLAY \"never closed\n"));
    // Free form with two openings left open: the apostrophe, and on the next row the == that
    // begins pseudo-text.
    EXPECT_TRUE(parsesOrFailsCleanly(">>SOURCE FREE\nDISPLAY 'never closed\nMOVE == TO B.\n"));
    // A row of a million stars: in fixed form a comment, in free form a million operators.
    const std::string stars(1000000, '*');
    EXPECT_TRUE(parsesOrFailsCleanly("       " + stars + "\n"));
    EXPECT_TRUE(
        parsesOrFailsCleanly(">>SOURCE FREE\nPROCEDURE DIVISION.\nP.\nCOMPUTE X = A " + stars + " B.\n"));
    // These chains are long but flat: 20000 operands, conditions or targets side by side. A tree
    // is required, so the nesting error is no acceptable answer here.
    EXPECT_TRUE(parsesOrFailsCleanly(
        ">>SOURCE FREE\nPROCEDURE DIVISION.\nP.\nCOMPUTE X = " + repeated("A * ", 20000) + "B.\nIF " +
        repeated("A = 1 OR ", 20000) + "B = 2 DISPLAY A.\nMOVE A TO " + repeated("B ", 20000) + ".\n"));
    // The parentheses are never closed, and the NOTs pile up in front of a single condition. Both
    // must still give a tree, unlike the nested IF blocks of the first test.
    EXPECT_TRUE(parsesOrFailsCleanly(">>SOURCE FREE\nPROCEDURE DIVISION.\nP.\nIF " + repeated("(", 20000) +
                                     "A = 1 DISPLAY A.\nIF " + repeated("NOT ", 20000) +
                                     "A = 1 DISPLAY A.\n"));
    EXPECT_TRUE(parsesOrFailsCleanly(repeated(".", 1000000)));
    // Here closing words come with nothing open: 200000 of them, none of which may end a container
    // that was never begun.
    EXPECT_TRUE(
        parsesOrFailsCleanly(">>SOURCE FREE\n" + repeated("ELSE END-IF END-EXEC END-PERFORM ", 50000)));
}

TEST(CobolParserHostile, EveryTruncationOfAProgram)
{
    const std::string program = kProgram;
    // The bound is inclusive: n = 0 parses empty text and the last round parses the whole program.
    for (std::size_t n = 0; n <= program.size(); ++n) {
        SCOPED_TRACE(n);
        parsesOrFailsCleanly(std::string_view(program).substr(0, n));
    }
}

TEST(CobolParserHostile, RandomBytes)
{
    // The fixed seed gives the same texts on each run, so a failing round can be repeated.
    std::mt19937 random(130);
    // Many entries open something without closing it, such as quotes, "X(" and "==". Adding,
    // removing or moving an entry changes which texts the seed produces.
    const std::string_view words[] = {"IF ",
                                      "ELSE ",
                                      "END-IF ",
                                      "PERFORM ",
                                      "UNTIL ",
                                      ". ",
                                      "01 ",
                                      "05 ",
                                      "PIC ",
                                      "X(3) ",
                                      "\"",
                                      "'",
                                      "==",
                                      "*> ",
                                      "\n",
                                      "      *",
                                      "-",
                                      "(",
                                      ")",
                                      "NOT ",
                                      "OF ",
                                      "GO ",
                                      "TO ",
                                      "EXEC ",
                                      "78 ",
                                      "CONSTANT AS ",
                                      "SEPARATE ",
                                      "X(",
                                      "-.",
                                      ".7",
                                      "EXIT. ",
                                      "END DECLARATIVES ",
                                      "SCREEN SECTION. ",
                                      "REDEFINES ",
                                      "PROCEDURE "};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // This counts pieces, not bytes: 0 to 399 of them, where 0 leaves the text empty.
        const int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i) {
            // About one piece in three is a raw byte from 0 to 255, NUL and line ends included;
            // the others are words, which get the text past the tokenizer into the parser's
            // statements and clauses.
            if (random() % 3 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += words[random() % std::size(words)];
        }
        // The generator is not seeded again between rounds, so the text of a reported round comes
        // back only when the rounds before it are drawn too.
        SCOPED_TRACE(round);
        parsesOrFailsCleanly(text);
    }
}

} // namespace
} // namespace olv::languages
