// The VB vocabulary and tokenizer: the keyword and operator tables, the form words, and how
// strings, hexadecimal numbers, comments and continuations come out as tokens.
#include "languages/tests/LanguageParse.h"
#include "parsing/TokenizerVB.h"
#include "parsing/VBDictionaries.h"

#include "testing/TokenText.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using namespace parsing;

// A token as "type:text": o operator, k keyword, n name, s string, 9 number, c comment,
// - continuation; white space and line ends are left out.
std::string shown(const TokenDictionary& d, Token t)
{
    const std::string text(d.getText(t));
    switch (t.getType()) {
    case Token::kOperator:
        // The id is printed for operators and keywords because spelling alone does not show which
        // table entry was chosen: "End" comes out as k53 and "END" as k83.
        return "o" + std::to_string(t.getId()) + ":" + text;
    case Token::kKeyword:
        return "k" + std::to_string(t.getId()) + ":" + text;
    case Token::kIdentifier:
        return "n:" + text;
    case Token::kString:
        return "s:" + text;
    case Token::kNumber:
        return "9:" + text;
    case Token::kComment:
        return "c:" + text;
    case Token::kLineContinuation:
        return "-";
    default:
        // White space, line ends and any type not named above give an empty string, which tokensOf
        // drops.
        return "";
    }
}

// Scans the text with a new tokenizer and joins the shown tokens with single blanks, so "x = &H1F"
// becomes "n:x o39:= 9:&H1F". Token texts are looked up in the dictionary of the tokenizer that
// made them, since a token carries an id and not its text.
std::string tokensOf(std::string_view text)
{
    auto tokenizer = make<TokenizerVB>();
    std::string out;
    for (const Token t : olv::testing::tokenize(*tokenizer, text)) {
        const std::string s = shown(*tokenizer->getDictionary(), t);
        // Skipping empty results before adding the separator keeps double blanks out of the joined
        // string.
        if (!s.empty())
            out += (out.empty() ? "" : " ") + s;
    }
    return out;
}

struct TokenCase {
    const char* name;
    const char* text;
    const char* tokens;
};

// The rows pin down readings that depend on context. Rem starts a comment only where a statement
// can begin, so in "a Rem b" it is a name. A quote with no partner on its row stays operator 3 and
// the rest of the row is scanned as code. "&H8000000F&" is a number followed by operator 8. "$"
// belongs to the name in "Left$" but is operator 63 when it stands alone. Keywords match here by
// exact spelling, so "end" is a name.
const TokenCase kTokenCases[] = {
    {"HexIsOneNumber", "x = &H1F", "n:x o39:= 9:&H1F"},
    {"HexThenLongSuffix", "&H8000000F&", "9:&H8000000F o8:&"},
    {"AmpersandAndBlankIsConcatenation", "a & b", "n:a o8:& n:b"},
    {"StringWithDoubledQuote", "s = \"a\"\"b\" & c", "n:s o39:= s:\"a\"\"b\" o8:& n:c"},
    {"UnclosedQuoteStaysOperator", "s = \"abc\nx", "n:s o39:= o3:\" n:abc n:x"},
    {"StringEndsOnItsRow", "s = \"a\n\"", "n:s o39:= o3:\" n:a o3:\""},
    {"ApostropheIsOperator30", "x ' it's", "n:x o30:' n:it o30:' n:s"},
    {"RemStartsAComment", "Rem it's \"open\n  rem again", "c:Rem it's \"open c:rem again"},
    {"RemAfterColon", "x = 1: REM done", "n:x o39:= 9:1 o32:: c:REM done"},
    {"RemInsideAStatementIsAName", "a Rem b\nRemove = 1", "n:a n:Rem n:b n:Remove o39:= 9:1"},
    {"ExactCaseKeywords", "End END Begin BEGIN", "k53:End k83:END k78:Begin k82:BEGIN"},
    {"OtherCaseKeptAsWritten", "end If", "n:end k7:If"},
    {"DollarInNames", "s = Left$(t, 2) + $", "n:s o39:= n:Left$ o12:( n:t o19:, 9:2 o13:) o16:+ o63:$"},
    {"TypeSuffixes", "a% b! c# d@ e&", "n:a o6:% n:b o1:! n:c o4:# n:d o64:@ n:e o8:&"},
    {"Continuation", "x = a _\n  + b", "n:x o39:= n:a - o16:+ n:b"},
    {"UnderscoreInNames", "cmdOK_Click _x", "n:cmdOK_Click n:_x"},
    {"Comparisons", "a <> b <= c >= d", "n:a o2:<> n:b o38:<= n:c o42:>= n:d"},
    {"Brackets", "{1}[x]", "o54:{ 9:1 o58:} o48:[ n:x o51:]"},
    {"DecimalIsThreeTokens", "1.5", "9:1 o25:. 9:5"},
};

class VbTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(VbTokens, ScanAsVbWritesThem)
{
    EXPECT_EQ(tokensOf(GetParam().text), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(VbTokenizer, VbTokens, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Joining the texts of all tokens must give the input again, including both kinds of line end, the
// blanks, the continuation, the doubled quotes and the unclosed string at the end. The comparison
// with pygments relies on this too, as it finds each token's position by adding up the lengths of
// the texts before it.
TEST(VbTokenizer, TokensGiveTheTextBackByteForByte)
{
    const std::string text = "VERSION 5.00\r\nBegin VB.Form f\r\n   Caption = \"a \"\"b\"\"\"  ' c\r\nEnd\n"
                             "x = &HFF& _\n  + 1.5 : Rem end\n\"open";
    auto tokenizer = make<TokenizerVB>();
    EXPECT_EQ(olv::testing::rebuild(*tokenizer->getDictionary(), olv::testing::tokenize(*tokenizer, text)),
              text);
}

TEST(VbTokenizer, KeywordTableHoldsEveryWordAtItsIdWithItsFlags)
{
    // No tokenizer or dictionary is made in this test, so the tables are set up explicitly before
    // they are read.
    initVBDictionaries();
    int count = 0;
    // The scan runs past the last id, 106, so an unexpected entry just after the end would change
    // the count.
    for (int id = 0; id <= 110; ++id)
        if (getVBKeyword(id))
            ++count;
    // Ids 1 to 106 with 89 and 90 unused leave 104 keywords.
    EXPECT_EQ(count, 104);
    // Id 0, the two gaps, ids past the end and a negative id must all give null, not a
    // neighbouring entry.
    for (const int empty : {0, 89, 90, 107, -1, 108, 1000})
        EXPECT_EQ(getVBKeyword(empty), nullptr) << empty;
    struct Row {
        int id;
        const char* text;
        std::uint32_t flags;
    };
    // Flags are compared as whole values, so an extra bit fails a row just as a missing one does.
    // For example, "For" has 0x0009, the 0x0008 of "While" together with the 0x0001 of "BEGIN".
    const Row rows[] = {{1, "For", 0x0009},         {11, "While", 0x0008}, {36, "Public", 0x0005},
                        {40, "WithEvents", 0x0005}, {49, "Type", 0x0801},  {63, "Const", 0x0020},
                        {68, "String", 0x0410},     {74, "Date", 0x0410},  {31, "True", 0x0100},
                        {61, "ReDim", 0x0201},      {94, "Input", 0x1200}, {100, "Read", 0x2000},
                        {99, "Len", 0x0400},        {82, "BEGIN", 0x0001}, {83, "END", 0x0001},
                        {106, "Close", 0x0201},     {8, "Then", 0},        {85, "Set", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const VBKeyword* k = getVBKeyword(row.id);
        // A missing keyword ends the whole test, so the rows after it go unchecked in that run.
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->getText().str(), row.text);
        EXPECT_EQ(k->getFlags(), row.flags);
        EXPECT_EQ(k->getKind(), Token::kKeyword);
    }
}

TEST(VbTokenizer, OperatorTableHoldsTheCFamilyIdsWithVbFlags)
{
    initVBDictionaries();
    int count = 0;
    for (int id = 0; id <= 70; ++id)
        if (getVBOperator(id))
            ++count;
    EXPECT_EQ(count, 33); // 34 made, the second "#" in the first one's slot
    EXPECT_EQ(getVBOperator(0), nullptr);
    // The last operator id is 65, so 66 is the first one past the table.
    EXPECT_EQ(getVBOperator(66), nullptr);
    EXPECT_EQ(getVBOperator(-5), nullptr);
    struct Row {
        int id;
        const char* text;
        std::uint16_t flags;
    };
    // "&" has 0x21: the 0x20 that "#", "$" and "@" carry and the 0x01 that "\" and "^" carry. It
    // serves both as a type suffix and as concatenation.
    const Row rows[] = {{4, "#", 0x20},  {8, "&", 0x21},   {39, "=", 0x06}, {30, "'", 0},     {62, "&H", 0},
                        {63, "$", 0x20}, {64, "@", 0x20},  {2, "<>", 0x04}, {50, "\\", 0x01}, {25, ".", 0x10},
                        {52, "^", 0x01}, {57, "||", 0x04}, {19, ",", 0x08}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const CodeOperator* op = getVBOperator(row.id);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->getText().str(), row.text);
        EXPECT_EQ(op->getFlags(), row.flags);
        EXPECT_EQ(op->getPrecedence(), 0);
    }
}

// An exact spelling wins over a match that ignores case. "END" therefore finds the header keyword,
// while "end" and "eNd" fall back to the ordinary End. The fallback does not reach every entry:
// "version" gives 0 although "VERSION" is found. 0 means no keyword, which fits the table leaving
// id 0 empty.
TEST(VbTokenizer, WordsOfAnyCaseFindTheirKeyword)
{
    EXPECT_EQ(findVBKeyword("End"), kVbEnd);
    EXPECT_EQ(findVBKeyword("end"), kVbEnd);
    EXPECT_EQ(findVBKeyword("END"), kVbHeaderEnd);
    EXPECT_EQ(findVBKeyword("eNd"), kVbEnd);
    EXPECT_EQ(findVBKeyword("begin"), kVbBegin);
    EXPECT_EQ(findVBKeyword("BEGIN"), kVbHeaderBegin);
    EXPECT_EQ(findVBKeyword("DIM"), kVbDim);
    EXPECT_EQ(findVBKeyword("version"), 0);
    EXPECT_EQ(findVBKeyword("VERSION"), kVbVersion);
    EXPECT_EQ(findVBKeyword("Rem"), 0);
    EXPECT_EQ(findVBKeyword("Ending"), 0);
    EXPECT_EQ(findVBKeyword(""), 0);
}

// Two dictionaries must point to the same keyword and operator tables, while names are added to
// each dictionary on its own. The first name gets 66, one past the last operator id. Name ids
// therefore overlap keyword ids, which run to 106, and an id identifies a token only together with
// its type.
TEST(VbTokenizer, DictionariesAreSharedAndNamesStartAt66)
{
    auto a = make<VBTokenDictionary>();
    auto b = make<VBTokenDictionary>();
    EXPECT_EQ(a->getKeywords(), b->getKeywords());
    EXPECT_EQ(a->getOperators(), b->getOperators());
    EXPECT_EQ(a->getKeywords()->getFirstId(), 1);
    EXPECT_EQ(a->getKeywords()->getLastId(), 106);
    EXPECT_EQ(a->getOperators()->getLastId(), 65);
    EXPECT_EQ(a->getOperators()->getIdentifierChars().str(), "_");
    EXPECT_EQ(a->getToken("first").getId(), 66);
}

// Words are found by index, so one inserted in the middle would move all those after it. The
// samples at the start, middle and end catch such a shift.
TEST(VbTokenizer, FormWordsKeepTheirPositions)
{
    const VectorString& words = getVBFormWords();
    ASSERT_EQ(words.size(), 35);
    EXPECT_EQ(words.get(0).str(), "init");
    EXPECT_EQ(words.get(9).str(), "PictureBox");
    EXPECT_EQ(words.get(10).str(), "Caption");
    EXPECT_EQ(words.get(23).str(), "ScaleHeight");
    EXPECT_EQ(words.get(34).str(), "BorderStyle");
    auto d = make<VBTokenDictionary>();
    const Ref<TokenArray> tokens = getVBFormWordTokens(*d);
    ASSERT_EQ(tokens->getCount(), 35);
    // The token array runs parallel to the word list, and asking the dictionary for the same word
    // again must give an equal token.
    EXPECT_EQ(tokens->get(10), d->getToken("Caption"));
    EXPECT_EQ(d->getText(tokens->get(34)), "BorderStyle");
    const Ref<TokenArray> macros = getInterfaceMacroTokens(*d);
    ASSERT_EQ(macros->getCount(), 15);
    EXPECT_EQ(d->getText(macros->get(0)), "Public_Interface");
}

// Through the runtime's registry, as the tokenize action makes it.
TEST(VbTokenizer, IsCreatedByName)
{
    // Classes have to be registered before the runtime can create one by its name.
    testing::registerLanguages();
    const Ref<Object> made = globalRuntime().createObject("TokenizerVB");
    ASSERT_TRUE(made);
    // createObject returns a plain Object reference, so the cast checks that the name led to the
    // right class. "made" keeps the object alive while the raw pointer is used.
    auto* tokenizer = asKindOf<TokenizerVB>(made.get());
    ASSERT_NE(tokenizer, nullptr);
    EXPECT_TRUE(asKindOf<VBTokenDictionary>(tokenizer->getDictionary()));
    EXPECT_TRUE(globalRuntime().findClass("VBKeyword"));
}

} // namespace
} // namespace olv::languages
