/*
 * Runs COBOL text through the tokenizer and compares compact descriptions of the resulting tokens
 * with expected lists. The fixture registers the classes, owns a tokenizer and turns its tokens
 * into strings, checking on the way that they spell the input again. One table holds free-form
 * rows and another decides whether a text starts in fixed or free form; single tests cover the
 * column rules of fixed form, the switch between forms, the keyword table and saving a keyword.
 * Expected values use numeric keyword and operator ids, so renumbering either table breaks many
 * rows.
 */
#include "parsing/ParsingClasses.h"
#include "parsing/TokenizerCobol.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TokenText.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using namespace parsing;

using olv::testing::rebuild;
using olv::testing::tokenize;

class CobolTokenizer : public ::testing::Test {
protected:
    // Runs once per suite before the first fixture is built, so the classes are registered when
    // the tokenizer member is made. The derived fixtures inherit it, so in a full run it executes
    // again for their suites and the registrations must bear repetition.
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerParsingClasses();
        registerTokenizerCobol();
    }

    // The significant tokens as "K89" (keyword), "O40" (operator), "S:text" (string), "C:text"
    // (comment), "N:text" (number) and the bare text of a name.
    std::vector<std::string> described(std::string_view text)
    {
        std::vector<std::string> out;
        // Token texts are looked up here, so this has to be the dictionary of the tokenizer that
        // produced the tokens.
        const TokenDictionary& d = *m_tokenizer->getDictionary();
        const std::vector<Token> tokens = tokenize(*m_tokenizer, text);
        // Every token reads back as written; keywords in the table's case.
        EXPECT_EQ(upper(rebuild(d, tokens)), upper(text));
        // Blanks and row ends are left out of the description; the round trip above has already
        // checked them.
        for (const Token t : tokens) {
            if (t.isWhiteSpace() || t.isNewline())
                continue;
            const std::string spelled(d.getText(t));
            // A token that fits none of the kinds asked for here is reported by its bare text,
            // which is how names appear.
            if (t.isKeyword())
                out.push_back("K" + std::to_string(t.getId()));
            else if (t.isOperator())
                out.push_back("O" + std::to_string(t.getId()));
            else if (t.isString())
                out.push_back("S:" + spelled);
            else if (t.isComment())
                out.push_back("C:" + spelled);
            else if (t.isNumber())
                out.push_back("N:" + spelled);
            else if (t.isLineContinuation())
                out.push_back("-");
            else
                out.push_back(spelled);
        }
        return out;
    }

    static std::string upper(std::string_view text)
    {
        std::string out(text);
        // The cast to unsigned char matters: toupper is undefined for negative values, which a
        // plain char can hold for bytes above 127.
        for (char& c : out)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    }

    // Built anew for each test, so names met in one test do not shift the ids given out in
    // another.
    Ref<TokenizerCobol> m_tokenizer = make<TokenizerCobol>();
};

using Tokens = std::vector<std::string>;

// One row of free-form text with the description it must give.
struct TokenCase {
    const char* name;
    const char* text;
    // The expected list leaves out the directive that the test puts in front. A period followed by
    // a digit belongs to the number, so "1.5." is N:1.5 and then O25, while "15." is N:15 and O25.
    // A minus directly before a digit joins the literal, as in -12.5, but inside A-1 it is part of
    // the name.
    Tokens tokens;
};

// Rows of free-form text.
const TokenCase kCases[] = {
    {"SectionHeader", "WORKING-STORAGE SECTION.", {"K89", "K87", "O25"}},
    {"EndIfIsOneWord", "END-IF", {"K56"}},
    {"HyphenatedName", "MOVE WS-TOTAL-COUNT TO X", {"K10", "WS-TOTAL-COUNT", "K76", "X"}},
    {"LowerCaseKeyword", "move a to b", {"K10", "a", "K76", "b"}},
    {"ApostropheInsideQuotes", "\"it's\" 'say \"hi\"'", {"S:\"it's\"", "S:'say \"hi\"'"}},
    {"DoubledQuoteInside", "\"a\"\"b\" x", {"S:\"a\"\"b\"", "x"}},
    {"UnclosedQuoteIsOperator", "DISPLAY \"abc", {"K36", "O3", "abc"}},
    {"UnclosedApostropheIsOperator", "DISPLAY 'abc", {"K36", "O11", "abc"}},
    {"PseudoTextToNextEquals", "==ABC== BY ==X\"Y==", {"S:==ABC==", "K7", "S:==X\"Y=="}},
    {"LonePseudoTextMarker", "== a", {"O40", "O40", "a"}},
    {"Comparisons", "A = B <> C >= D", {"A", "O40", "B", "O2", "C", "O42", "D"}},
    {"StarIsMultiplication", "COMPUTE X = A * B", {"K9", "X", "O40", "A", "O30", "B"}},
    {"FloatingComment", "MOVE 1 TO X *> note", {"K10", "N:1", "K76", "X", "C:*> note"}},
    {"DecimalLiteral", "VALUE 1.5.", {"K67", "N:1.5", "O25"}},
    {"NumberThenPeriod", "VALUE 15.", {"K67", "N:15", "O25"}},
    {"DecimalWithoutIntegerPart", "COMPUTE Y = .75 * X.", {"K9", "Y", "O40", "N:.75", "O30", "X", "O25"}},
    {"SignedLiterals",
     "MOVE -1 TO X -12.5 A-1 -.5 - 2",
     {"K10", "N:-1", "K76", "X", "N:-12.5", "A-1", "N:-.5", "-", "N:2"}},
    {"PeriodThenNumberIsNoDecimal", "MOVE 1 TO X.\n05 Y", {"K10", "N:1", "K76", "X", "O25", "N:05", "Y"}},
    {"ParagraphWithDigits", "0100-INIT.", {"0100-INIT", "O25"}},
    {"PictureIsOneName", "PIC ZZ,ZZ9.99.", {"K65", "ZZ,ZZ9.99", "O25"}},
    {"PictureWithRepeat",
     "PICTURE IS S9(3)V99 VALUE 0.",
     {"PICTURE", "K17", "S9(3)V99", "K67", "N:0", "O25"}},
    // The parser reads CORRESPONDING as 11 and REMINDER as 8; as tokens they keep their text.
    {"RemainderAndCorresponding",
     "REMAINDER CORRESPONDING CORR REMINDER",
     {"K8", "CORRESPONDING", "K11", "REMINDER"}},
    {"GoAndToStayTwo", "GO TO P", {"K41", "K76", "P"}},
};

// The parameter interface is mixed in because the fixture already derives from Test; TestWithParam
// would bring in a second Test base.
class CobolTokens : public CobolTokenizer, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(CobolTokens, ReadsTheCase)
{
    Tokens got = described(std::string(">>SOURCE FREE\n") + GetParam().text);
    // Guards the erase below, which is undefined on an empty vector.
    ASSERT_FALSE(got.empty());
    // Drops the directive, which is described as a comment. For END-IF the list is the directive's
    // entry and K56, and only K56 is compared.
    got.erase(got.begin());
    EXPECT_EQ(got, GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(Cases, CobolTokens, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CobolTokenizer, FixedFormAreasAndIndicators)
{
    // Columns 1 to 6 hold the sequence number, column 7 the indicator, 8 to 72 the code, and the
    // rest is the identification area. The row with HELLO has 21 characters before the padding, so
    // 51 blanks fill it exactly to column 72 and the open literal runs to the end of the code
    // area.
    const std::string text =
        std::string("000100 IDENTIFICATION DIVISION.                                         SEQ00001\n") +
        "000200*COMMENT LINE * WITH STARS\n"
        "000300/PAGE EJECT COMMENT\n"
        "000400 DISPLAY \"HELLO" +
        std::string(51, ' ') +
        "\n"
        "000500-    \"WORLD\".\n"
        "000600DDISPLAY X.\n"
        "       COMPUTE X = A * B.\n";
    const Tokens got = described(text);
    // Asked after the text was read, because the form is found from the text.
    EXPECT_FALSE(m_tokenizer->isFreeForm());
    // The sequence numbers and SEQ00001 are gone. Rows with a star, a slash or a D in column 7
    // become comments that begin with the indicator. The continued literal stays two strings with
    // "-" between them: the first keeps its 51 blanks and has no closing quote.
    const Tokens want = {"K84",
                         "K83",
                         "O25",
                         "C:*COMMENT LINE * WITH STARS",
                         "C:/PAGE EJECT COMMENT",
                         "K36",
                         "S:\"HELLO" + std::string(51, ' '),
                         "-",
                         "S:\"WORLD\"",
                         "O25",
                         "C:DDISPLAY X.",
                         "K9",
                         "X",
                         "O40",
                         "A",
                         "O30",
                         "B",
                         "O25"};
    EXPECT_EQ(got, want);
}

TEST_F(CobolTokenizer, IdentificationAreaCutsAWordAtColumn73)
{
    // The text before the padding is 17 long, so this is 55 characters.
    const std::string code = "       MOVE A TO " + std::string(55 - 17, ' ');
    // Adds 72 - 55 - 3 = 14 blanks, which makes 69. ABC then fills columns 70 to 72 and DEF starts
    // at column 73, outside the code.
    const std::string row = code + std::string(72 - code.size() - 3, ' ') + "ABCDEF";
    ASSERT_EQ(row.size(), 75u);
    EXPECT_EQ(described(row), (Tokens{"K10", "A", "K76", "ABC"}));
}

// An operator across column 72 keeps what stands in the code area: "==" there is "=", and the
// rest belongs to the identification area (a fuzzer's find).
TEST_F(CobolTokenizer, OperatorCutAtColumn73)
{
    // 18 characters and 53 blanks make 71, so the first equals sign stands in column 72 and the
    // second in column 73.
    const std::string row = "       MOVE A TO B" + std::string(71 - 18, ' ') + "==X";
    ASSERT_EQ(row.size(), 74u);
    EXPECT_EQ(described(row), (Tokens{"K10", "A", "K76", "B", "O40"}));
}

// Were the tab a single column, MOVE would stand in columns 2 to 5, inside the sequence area, and
// be lost.
TEST_F(CobolTokenizer, TabsAdvanceToTheNextEighthColumn)
{
    // A tab from column 1 reaches column 9: no indicator, all code.
    EXPECT_EQ(described("\tMOVE A TO B.\n      *comment\n"),
              (Tokens{"K10", "A", "K76", "B", "O25", "C:*comment"}));
}

struct FormCase {
    const char* name;
    const char* text;
    // Whether the text starts in free form; a directive further on does not count.
    bool free;
};

// A letter in column 1 means free form. Digits there are sequence numbers and leave the text
// fixed.
const FormCase kForms[] = {
    {"DefaultIsFixed", "       IDENTIFICATION DIVISION.\n      * note\n", false},
    {"CodeInColumnOne", "IDENTIFICATION DIVISION.\nPROGRAM-ID. X.\n", true},
    // A directive switches from its row on: what follows it does not decide the start.
    {"SourceDirective", "       >>SOURCE FORMAT IS FREE\nIDENTIFICATION DIVISION.\n", false},
    {"SetDirective", "      $SET SOURCEFORMAT\"FREE\"\nMOVE A TO B.\n", false},
    {"FixedDirectiveFirst", ">>SOURCE FIXED\nMOVE A TO B.\n", false},
    {"SequenceNumbersOnly", "000100 MOVE A TO B.\n000200*note\n", false},
};

class CobolForms : public CobolTokenizer, public ::testing::WithParamInterface<FormCase> {};

TEST_P(CobolForms, TellsFixedFromFree)
{
    EXPECT_EQ(isFreeFormCobol(GetParam().text), GetParam().free);
}

INSTANTIATE_TEST_SUITE_P(Cases, CobolForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CobolTokenizer, DirectiveSwitchesTheFormOfTheRowsAfterIt)
{
    // Each form is needed to read its own rows. In fixed form the first six columns of the MOVE
    // row, "MOVE A", would be skipped as a sequence number.
    const std::string text = "      * fixed comment\n"
                             "       >>SOURCE FORMAT IS FREE\n"
                             "*> free comment\n"
                             "MOVE A TO B. *> tail\n";
    EXPECT_EQ(described(text), (Tokens{"C:* fixed comment", "C:>>SOURCE FORMAT IS FREE", "C:*> free comment",
                                       "K10", "A", "K76", "B", "O25", "C:*> tail"}));
}

TEST_F(CobolTokenizer, KeywordTableAndFlags)
{
    const TokenDictionary& d = *m_tokenizer->getDictionary();
    // An unused id inside the range gives null, just as ids outside 1 to 89 do, so callers must
    // test the pointer before using it.
    EXPECT_EQ(getCobolKeyword(24), nullptr);
    EXPECT_EQ(getCobolKeyword(0), nullptr);
    EXPECT_EQ(getCobolKeyword(90), nullptr);
    EXPECT_EQ(getCobolKeyword(-1), nullptr);
    ASSERT_NE(getCobolKeyword(89), nullptr);
    EXPECT_EQ(getCobolKeyword(89)->getText(), "WORKING-STORAGE");
    EXPECT_TRUE(getCobolKeyword(89)->startsStatement());
    EXPECT_EQ(getCobolKeyword(8)->getText(), "REMINDER");
    // One entry with a two-word text. The tokenizer itself reads GO TO as the two keywords 41 and
    // 76.
    EXPECT_EQ(getCobolKeyword(42)->getText(), "GO TO");
    int flagged = 0;
    int words = 0;
    // Walks the whole id range and skips the gaps: 89 ids with 86 words leave three unused. Both
    // totals must be updated when a keyword is added or its flag changes.
    for (int id = 1; id <= 89; ++id)
        if (const CobolKeyword* k = getCobolKeyword(id)) {
            ++words;
            flagged += k->startsStatement() ? 1 : 0;
            // Bit 0 is the only flag an entry may carry.
            EXPECT_EQ(k->getFlags() & ~1u, 0u) << id;
        }
    EXPECT_EQ(words, 86);
    EXPECT_EQ(flagged, 33);
    EXPECT_EQ(d.getKeywords()->getFirstId(), 1);
    EXPECT_EQ(d.getKeywords()->getLastId(), 89);
    EXPECT_EQ(d.getOperators()->getLastId(), 65);
    EXPECT_EQ(d.getOperators()->getCount(), 14); // 15 operators, "==" and the quote share 3
    // Names are numbered after the operators.
    const std::vector<Token> name = tokenize(*m_tokenizer, "FIELD-A");
    // The last operator id is 65, so the first name gets 66. This holds because nothing was
    // tokenized before in this test.
    EXPECT_EQ(name[0], Token(66, Token::kIdentifier));
}

TEST_F(CobolTokenizer, KeywordEntrySavesItsFlags)
{
    Archive out("keyword");
    out.writeObject(getCobolKeyword(54));
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("keyword", bytes);
    // The reference keeps the loaded object alive while the raw pointer below is used.
    const Ref<Object> loaded = in.readObject();
    auto* keyword = dynamic_cast<CobolKeyword*>(loaded.get());
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->getText(), "IF");
    EXPECT_EQ(keyword->getId(), 54);
    // Text, id and flags must all survive the trip through the bytes; IF is an entry whose
    // statement flag is set, so a lost flag would show.
    EXPECT_EQ(keyword->getFlags(), CobolKeyword::kStatementStart);
    // Made by name, as the tokenize action makes it.
    const Ref<Object> byName = globalRuntime().createObject("TokenizerCobol");
    auto* tokenizer = dynamic_cast<TokenizerCobol*>(byName.get());
    ASSERT_NE(tokenizer, nullptr);
    // An object made by name must come with the COBOL dictionary already in place.
    EXPECT_EQ(tokenizer->getDictionary()->getClass()->getClassName(), "CobolTokenDictionary");
}

} // namespace
} // namespace olv::languages
