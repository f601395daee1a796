/*
 * Checks which words the dictionaries of C, C++, Java, C# and Olvani know, and how their
 * tokenizers split text. Most expectations are lists of "type:text" strings, with white space left
 * out; where the layout matters, the token texts are also joined and compared with the input. A
 * tokenizer remembers an open comment or literal between rows, so the tests that feed rows one by
 * one keep one object and depend on the order of their calls. The last tests feed truncated,
 * random and very long text and ask only that no byte is lost and that tokens are well formed.
 */
#include "parsing/CodeDictionaries.h"
#include "parsing/CodeKeywordTables.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"

#include "testing/TokenText.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace olv::parsing {
namespace {

using olv::testing::rebuild;
using olv::testing::tokenize;

// The tokens as "type:text" without white space and line ends, for compact expectations.
std::vector<std::string> significant(const TokenDictionary& d, const std::vector<Token>& tokens)
{
    // White space and line ends are dropped here, so a lost blank does not show in these lists.
    // Tests that care compare the result of rebuild as well.
    std::vector<std::string> out;
    for (const Token t : tokens)
        if (!t.isWhiteSpace() && !t.isNewline())
            out.push_back(std::to_string(t.getType()) + ":" + std::string(d.getText(t)));
    return out;
}

// Builds an expected entry in the form significant() produces: the number of the token type, a
// colon and the text. A wrong type therefore shows as plainly as a wrong text. The helpers below
// do the same for other types.
std::string k(const char* text)
{
    return std::to_string(Token::kKeyword) + ":" + text;
}
std::string o(const char* text)
{
    return std::to_string(Token::kOperator) + ":" + text;
}
std::string i(const char* text)
{
    return std::to_string(Token::kIdentifier) + ":" + text;
}
std::string s(const char* text)
{
    return std::to_string(Token::kString) + ":" + text;
}
std::string n(const char* text)
{
    return std::to_string(Token::kNumber) + ":" + text;
}
std::string c(int kind, const char* text)
{
    return std::to_string(kind) + ":" + text;
}

using Ids = std::set<int>;

// Ids that the Java and C# sets both include. They are indices into the shared keyword table that
// getCodeKeyword reads, so renumbering that table means changing these sets too.
const Ids kControlAndPrimitive = {15, 17, 22, 23, 25, 27, 35, 37, 38, 56, 64,
                                  79, 19, 26, 34, 43, 45, 57, 58, 60, 75, 77};

// An id found in several parts is kept once. That matters because the size of the result is
// compared with the dictionary's own count.
Ids join(std::initializer_list<Ids> parts)
{
    Ids all;
    for (const Ids& p : parts)
        all.insert(p.begin(), p.end());
    return all;
}

// One row of expectations per language; the CodeDictionary tests run once for each.
struct LanguageCase {
    // Also decides the "volatile" and "base" checks and becomes part of the test's name, so it
    // cannot be changed freely.
    const char* name;
    // A function rather than an object, so that a test can make two separate dictionaries and see
    // what they share.
    Ref<TokenDictionary> (*make)();
    // The end of the id range, not the number of words: the ids have gaps, so a dictionary holds
    // fewer entries than its range would allow.
    int lastKeywordId;
    Ids keywords;
    // True where the operator table is expected to report a backslash as its continuation text.
    // Only the C++ row sets it.
    bool continuationText;
};

// Gives every dictionary class a function of the same signature, as the pointer in LanguageCase
// needs; the result converts to a reference to the base class.
template <class D>
Ref<TokenDictionary> makeDictionary()
{
    return make<D>();
}

// Which words each language knows, by id.
std::vector<LanguageCase> languageCases()
{
    // These ids go into the C and C++ sets alone.
    const Ids pre = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Ids c = join({pre, {12, 13, 15, 17, 19, 21, 22, 23, 25, 26, 27, 28, 30, 34, 35, 37, 38,
                              41, 43, 45, 55, 56, 57, 58, 59, 60, 62, 64, 73, 74, 75, 77, 78, 79}});
    // Built on the C set, so an id added there is expected of C++ too.
    const Ids cpp = join({c, {18, 20, 24, 36, 46, 48, 50, 52, 53, 54, 66, 67, 68, 69, 72, 76}});
    const Ids object = {18, 20, 48, 52, 53, 54, 67, 68, 69, 72};
    const Ids java = join({kControlAndPrimitive, object, {11, 14, 16, 29, 31, 32, 39, 40, 42, 44,
                                                          47, 49, 51, 61, 63, 65, 70, 71, 28, 33}});
    const Ids csharp = join({kControlAndPrimitive, object, {11, 16, 31, 44, 46, 49, 71, 76, 80, 81,
                                                            82, 83, 84, 85, 86, 87, 88, 33, 28, 62}});
    // Written out in full because Olvani takes only some of kControlAndPrimitive: 23 and 26, for
    // instance, but not 15 or 17.
    const Ids olvani = {31, 49,  70,  71,  99,  21,  23,  46, 20, 44,  28,  62,  74, 19,
                        26, 34,  43,  45,  57,  77,  14,  16, 89, 90,  91,  88,  92, 95,
                        96, 100, 101, 102, 103, 104, 105, 97, 98, 107, 108, 109, 106};
    return {
        {"C", makeDictionary<TokenDictionaryC>, 79, c, false},
        {"Cpp", makeDictionary<TokenDictionaryCpp>, 79, cpp, true},
        {"Java", makeDictionary<TokenDictionaryJava>, 79, java, false},
        {"CSharp", makeDictionary<TokenDictionaryCSharp>, 88, csharp, false},
        {"Olvani", makeDictionary<TokenDictionaryOlvani>, 109, olvani, false},
    };
}

// googletest finds this by the type's namespace and prints the name for a failing case; otherwise
// it would print the struct's raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CodeDictionary : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(CodeDictionary, KnowsItsLanguagesWordsAsTheSharedEntries)
{
    const LanguageCase& lc = GetParam();
    // A fresh dictionary, so the names looked up below are added to no other test's table.
    auto d = lc.make();
    const KeywordDictionary& keywords = *d->getKeywords();
    EXPECT_TRUE(keywords.isShared());
    EXPECT_EQ(keywords.getFirstId(), 0);
    EXPECT_EQ(keywords.getLastId(), lc.lastKeywordId);
    EXPECT_EQ(keywords.getCount(), static_cast<int>(lc.keywords.size()));
    // Runs over the whole shared table, not just up to the language's last id. For C, whose range
    // ends at 79, ids 80 and up must give no entry, and their words must read as plain names.
    for (int id = 0; id <= kLastCodeKeywordId; ++id) {
        const CodeKeyword* entry = getCodeKeyword(id);
        SCOPED_TRACE(entry->getText().c_str());
        if (lc.keywords.count(id)) {
            // Compares pointers: the dictionary has to hold the shared entry itself, not an equal
            // copy.
            EXPECT_EQ(keywords.getKeyword(id), entry);
            EXPECT_EQ(d->getNameToken(entry->getText().view()), Token(id, Token::kKeyword));
        } else {
            EXPECT_EQ(keywords.getKeyword(id), nullptr);
            EXPECT_TRUE(d->getNameToken(entry->getText().view()).isIdentifier());
        }
    }
    // How a document's language is told: "volatile" only in C and C++, "base" only in C#.
    const std::string name = lc.name;
    EXPECT_EQ(keywords.getKeyword(kKwVolatile) != nullptr, name == "C" || name == "Cpp");
    EXPECT_EQ(keywords.getKeyword(kKwBase) != nullptr, name == "CSharp");
}

TEST_P(CodeDictionary, SharesOneOperatorTableOfAllSixtyTwoOperators)
{
    const LanguageCase& lc = GetParam();
    // Two dictionaries of one language must point to the same keyword and operator tables, while
    // each has its own table of names. Were the names shared, the ids of one document would depend
    // on another.
    auto a = lc.make();
    auto b = lc.make();
    EXPECT_EQ(a->getKeywords(), b->getKeywords());
    EXPECT_EQ(a->getOperators(), b->getOperators());
    EXPECT_NE(a->getIdentifierTable(), b->getIdentifierTable());
    const OperatorDictionary& ops = *a->getOperators();
    EXPECT_TRUE(ops.isShared());
    EXPECT_EQ(ops.getFirstId(), 1);
    // The range ends at 65 although there are 62 operators, which fill ids 1 to 62. Names start
    // above the whole range, so the first one gets 66 and not 63.
    EXPECT_EQ(ops.getLastId(), 65);
    EXPECT_EQ(ops.getCount(), 62);
    for (int id = 1; id <= 62; ++id)
        EXPECT_EQ(ops.getKeyword(id), getCodeOperator(id)) << id;
    EXPECT_EQ(ops.getContinuationText(), lc.continuationText ? "\\" : "");
    // Names are numbered from one above the operator range.
    EXPECT_EQ(a->getFirstNameId(), 66);
    // The order of these two lookups matters: the first new name takes 66 and the second 67.
    EXPECT_EQ(a->getNameToken("someName"), Token(66, Token::kIdentifier));
    EXPECT_EQ(a->getNameToken("other"), Token(67, Token::kIdentifier));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores: "Cpp" rather than "C++".
INSTANTIATE_TEST_SUITE_P(Languages, CodeDictionary, ::testing::ValuesIn(languageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodeTokenizers, EveryClassIsCreatedByNameWithItsDictionary)
{
    // Both registrations have to come before the lookups by name below.
    registerRuntimeClasses();
    registerParsingClasses();
    const std::pair<const char*, const char*> cases[] = {
        {"LineTokenizerC", "TokenDictionaryC"},
        {"LineTokenizerCpp", "TokenDictionaryCpp"},
        {"LineTokenizerJava", "TokenDictionaryJava"},
        {"LineTokenizerCSharp", "TokenDictionaryCSharp"},
        {"LineTokenizerOlvani", "TokenDictionaryOlvani"},
        {"TokenizerCpp", "TokenDictionaryCpp"},
        {"TokenizerCode", "TokenDictionary"},
        {"LineTokenizerCode", "TokenDictionary"},
    };
    for (const auto& [tokenizerClass, dictionaryClass] : cases) {
        SCOPED_TRACE(tokenizerClass);
        // createObject knows only the name, so the result has to be cast; the assertion stops the
        // test before a null reference is used.
        Ref<Tokenizer> t = ref_cast<Tokenizer>(globalRuntime().createObject(tokenizerClass));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getDictionary()->getClass()->getClassName(), dictionaryClass);
        EXPECT_EQ(t->getEscapeChar(), '\\');
        EXPECT_EQ(t->getContinuationChar(), '\\');
        EXPECT_TRUE(globalRuntime().createObject(dictionaryClass));
    }
    // Each pair checks one step of the hierarchy. Together they give the chain LineTokenizerJava,
    // LineTokenizerCode, TokenizerCode, Tokenizer.
    const char* bases[][2] = {{"LineTokenizerCode", "TokenizerCode"},
                              {"TokenizerCode", "Tokenizer"},
                              {"LineTokenizerJava", "LineTokenizerCode"},
                              {"TokenizerCpp", "TokenizerCode"},
                              {"TokenDictionaryOlvani", "TokenDictionary"},
                              {"PreKeyword", "CodeKeyword"},
                              {"CodeOperator", "Keyword"}};
    for (const auto& [cls, base] : bases)
        EXPECT_EQ(globalRuntime().findClass(cls)->getBaseClass()->getClassName(), base) << cls;
}

TEST(CodeTokenizers, StringsCharactersAndPreprocessorWords)
{
    auto t = make<LineTokenizerCpp>();
    const TokenDictionary& d = *t->getDictionary();
    // A "#" joined to its word is one token: "#include" is a keyword, and the unknown "#x" a
    // kPreString. With blanks between, the "#" stands alone and the word is looked up without it,
    // so "define" is a plain name while "if" is the ordinary keyword.
    EXPECT_EQ(significant(d, tokenize(*t, "#include <a.h>\n#  define X 'a'\n# if \"s\\\"t\" #x")),
              (std::vector<std::string>{k("#include"), o("<"), i("a"), o("."), i("h"), o(">"),
                                        c(Token::kPreString, "#"), i("define"), i("X"), s("'a'"),
                                        c(Token::kPreString, "#"), k("if"), s("\"s\\\"t\""),
                                        c(Token::kPreString, "#x")}));
    // No closing quote on its row: the quote is operator 3 and the rest reads as code.
    const auto open = tokenize(*t, "x = \"never closed;\ny;");
    EXPECT_EQ(significant(d, open), (std::vector<std::string>{i("x"), o("="), o("\""), i("never"),
                                                              i("closed"), o(";"), i("y"), o(";")}));
    // White space counts in the raw list: x, blank, =, blank come first, which puts the quote at
    // index 4.
    EXPECT_EQ(open[4], Token(kOpDoubleQuote, Token::kOperator));
    // A character literal is a string token in every language.
    for (Ref<Tokenizer> any : std::initializer_list<Ref<Tokenizer>>{
             make<LineTokenizerC>(), make<LineTokenizerJava>(), make<LineTokenizerCSharp>(),
             make<LineTokenizerOlvani>(), make<TokenizerCpp>()}) {
        // The text is the four characters '\''. The backslash keeps the second quote from closing
        // the literal, so one token must cover all four.
        const auto tokens = tokenize(*any, "'\\''");
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_TRUE(tokens[0].isString());
    }
}

TEST(CodeTokenizers, WordsOfEachLanguage)
{
    struct Case {
        Ref<Tokenizer> tokenizer;
        const char* text;
        std::vector<std::string> expected;
    };
    // The same word can change its type with the language: "sealed" and "using" are keywords in C#
    // and names in Java, and even "if" is a plain name in Olvani.
    const Case cases[] = {
        {make<LineTokenizerCSharp>(), "sealed using base", {k("sealed"), k("using"), k("base")}},
        {make<LineTokenizerJava>(), "sealed using finally", {i("sealed"), i("using"), k("finally")}},
        {make<LineTokenizerC>(), "class asm volatile", {i("class"), k("asm"), k("volatile")}},
        {make<LineTokenizerOlvani>(),
         "primary padding if #define",
         {k("primary"), k("padding"), i("if"), c(Token::kPreString, "#define")}},
        // Names may hold "$" except in C#, where it starts an interpolated string.
        {make<LineTokenizerJava>(), "a$b $c", {i("a$b"), i("$c")}},
        {make<LineTokenizerCSharp>(), "$\"x\"", {c(Token::kSymbol, "$"), s("\"x\"")}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.text);
        EXPECT_EQ(significant(*cs.tokenizer->getDictionary(), tokenize(*cs.tokenizer, cs.text)), cs.expected);
    }
    auto java = make<LineTokenizerJava>();
    // As a plain name, "sealed" must get an id from the range of names, which starts at 66.
    const auto tokens = tokenize(*java, "sealed x");
    EXPECT_GE(tokens[0].getId(), 66);
}

// A Java text block is one string across its rows, up to the first """ that no odd run of
// backslashes escapes; its rows' line ends and the tokens after it keep their places.
TEST(CodeTokenizers, JavaTextBlocks)
{
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // In the second case the row \""" does not close the block: the backslash takes the first
    // quote and only two are left, so the block runs on to the next row's three. In the last case
    // each "" has no third quote and is therefore an ordinary empty string.
    const Case cases[] = {
        {"s = \"\"\"\n  a \"b\" // c\n  \"\"\"; x",
         {i("s"), o("="), s("\"\"\"\n  a \"b\" // c\n  \"\"\""), o(";"), i("x")}},
        {"\"\"\"\n\\\"\"\"\n\"\"\" y", {s("\"\"\"\n\\\"\"\"\n\"\"\""), i("y")}},
        // An escaped quote and then three: the last three close the block.
        {"\"\"\"\n\\\"\"\"\" y", {s("\"\"\"\n\\\"\"\"\""), i("y")}},
        // An escaped backslash does not escape the quotes after it.
        {"\"\"\"\na\\\\\"\"\" y", {s("\"\"\"\na\\\\\"\"\""), i("y")}},
        // Never closed: the block runs to the end of the text.
        {"\"\"\"\nopen \\\"\"\"", {s("\"\"\"\nopen \\\"\"\"")}},
        {"\"\" + \"\"", {s("\"\""), o("+"), s("\"\"")}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.text);
        // A new tokenizer per case, so that the block left open in one of them cannot reach into
        // the next.
        auto java = make<LineTokenizerJava>();
        const auto tokens = tokenize(*java, cs.text);
        EXPECT_EQ(significant(*java->getDictionary(), tokens), cs.expected);
        // Covers the white space and line ends that significant() leaves out, including those
        // inside the block.
        EXPECT_EQ(rebuild(*java->getDictionary(), tokens), cs.text);
    }
}

TEST(CodeTokenizers, BlockCommentKinds)
{
    const char* text = "a /* one\n\n   two\n three */ b /* c */\n/* x */ // y /* z\nd";
    auto line = make<LineTokenizerJava>();
    const auto tokens = tokenize(*line, text);
    const TokenDictionary& d = *line->getDictionary();
    EXPECT_EQ(significant(d, tokens),
              (std::vector<std::string>{i("a"), c(12, "/* one"), c(13, "   two"), c(14, " three */"), i("b"),
                                        c(10, "/* c */"), c(10, "/* x */"), o("//"), i("y"), o("/*"), i("z"),
                                        i("d")}));
    EXPECT_EQ(rebuild(d, tokens), text);
    // The comment state must be cleared by the closing row; otherwise a following row would be
    // read as comment.
    EXPECT_FALSE(line->isInsideComment());
    // No token is empty: a blank row inside a comment is only its line end.
    for (const Token t : tokens)
        EXPECT_FALSE(d.getText(t).empty());

    // TokenizerCpp does not split by rows: the same comment is a single token of type 10 with its
    // line ends inside, so types 12 to 14 do not appear.
    auto whole = make<TokenizerCpp>();
    const auto wholeTokens = tokenize(*whole, text);
    EXPECT_EQ(
        significant(*whole->getDictionary(), wholeTokens),
        (std::vector<std::string>{i("a"), c(10, "/* one\n\n   two\n three */"), i("b"), c(10, "/* c */"),
                                  c(10, "/* x */"), o("//"), i("y"), o("/*"), i("z"), i("d")}));
    EXPECT_EQ(rebuild(*whole->getDictionary(), wholeTokens), text);
}

// A "/*" behind "//" is part of the line comment: it must not swallow the rows that follow,
// as in a commented-out comment opener ("//    /**").
TEST(CodeTokenizers, BlockCommentOpenerInsideLineComment)
{
    const char* text = "//    /** old\nint x; /* real */\n";
    for (Ref<Tokenizer> t :
         std::initializer_list<Ref<Tokenizer>>{make<LineTokenizerC>(), make<TokenizerCpp>()}) {
        const auto tokens = tokenize(*t, text);
        EXPECT_EQ(significant(*t->getDictionary(), tokens),
                  (std::vector<std::string>{o("//"), o("/*"), o("*"), i("old"), k("int"), i("x"), o(";"),
                                            c(10, "/* real */")}));
    }
}

TEST(CodeTokenizers, CommentCarriesOverRowsGivenOneByOne)
{
    auto t = make<LineTokenizerCpp>();
    const TokenDictionary& d = *t->getDictionary();
    // Hands over one row without a line end and returns its tokens. The captured tokenizer carries
    // its state from call to call, so the rows below cannot be reordered.
    const auto row = [&](std::string_view text) {
        t->setNextRowString(text);
        TokenArray out;
        t->tokenize(out);
        return significant(d, {out.begin(), out.end()});
    };
    EXPECT_EQ(row("int a; /* open"), (std::vector<std::string>{k("int"), i("a"), o(";"), c(12, "/* open")}));
    EXPECT_TRUE(t->isInsideComment());
    EXPECT_EQ(row("still"), (std::vector<std::string>{c(13, "still")}));
    // An empty row gives no token but leaves the comment open, as the type 14 of the next row
    // shows.
    EXPECT_EQ(row(""), std::vector<std::string>{});
    EXPECT_EQ(row("end */ b"), (std::vector<std::string>{c(14, "end */"), i("b")}));
    EXPECT_EQ(row("/* again"), (std::vector<std::string>{c(12, "/* again")}));
    // Drops the comment opened by the row before. Without this call "c" would be read as a comment
    // row of type 13.
    t->clearComment();
    EXPECT_EQ(row("c"), (std::vector<std::string>{i("c")}));
}

// In C and C++ a backslash at a row's end joins the next row to a string or character literal:
// the literal is one token holding the rows as written. Other languages, and a row ending in an
// escaped backslash, keep the quote an operator.
TEST(CodeTokenizers, CLiteralsJoinedOverRows)
{
    struct Case {
        Ref<Tokenizer> tokenizer;
        const char* text;
        std::vector<std::string> expected;
    };
    // What follows decides about the first quote. A later row that closes the literal makes one
    // string of all the rows, and so does the end of the text. A row with neither a closing quote
    // nor a final backslash, like "b" before "c", undoes it: the quote is an operator and the rows
    // read as code. Two backslashes at the row's end are an escaped one, so nothing is joined,
    // though the last still counts as a line continuation.
    const Case cases[] = {
        {make<LineTokenizerC>(),
         "f(\"a\\\n%s b\", x);",
         {i("f"), o("("), s("\"a\\\n%s b\""), o(","), i("x"), o(")"), o(";")}},
        {make<LineTokenizerCpp>(), "\"a\\\r\n\\\nb\" y", {s("\"a\\\r\n\\\nb\""), i("y")}},
        {make<TokenizerCpp>(), "c = '\\\n'; d", {i("c"), o("="), s("'\\\n'"), o(";"), i("d")}},
        // The text ends inside the literal: it runs to the end.
        {make<LineTokenizerC>(), "\"open\\\nrow", {s("\"open\\\nrow")}},
        {make<LineTokenizerC>(),
         "\"a\\\\\nb\"",
         {o("\""), i("a"), o("\\"), c(Token::kLineContinuation, "\\"), i("b"), o("\"")}},
        {make<LineTokenizerC>(),
         "\"a\\\nb\nc\"",
         {o("\""), i("a"), c(Token::kLineContinuation, "\\"), i("b"), i("c"), o("\"")}},
        {make<LineTokenizerJava>(),
         "\"a\\\nb\"",
         {o("\""), i("a"), c(Token::kLineContinuation, "\\"), i("b"), o("\"")}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.text);
        const auto tokens = tokenize(*cs.tokenizer, cs.text);
        EXPECT_EQ(significant(*cs.tokenizer->getDictionary(), tokens), cs.expected);
        EXPECT_EQ(rebuild(*cs.tokenizer->getDictionary(), tokens), cs.text);
    }
    // Rows given one by one go on with the literal.
    auto t = make<LineTokenizerCpp>();
    const TokenDictionary& d = *t->getDictionary();
    // One row per call on the same tokenizer, whose open literal must carry over from one row to
    // the next.
    const auto row = [&](std::string_view text) {
        t->setNextRowString(text);
        TokenArray out;
        t->tokenize(out);
        return significant(d, {out.begin(), out.end()});
    };
    // Row by row, each part of the literal is a string token of its own; the whole text given at
    // once has a single token instead.
    EXPECT_EQ(row("x = \"a\\"), (std::vector<std::string>{i("x"), o("="), s("\"a\\")}));
    EXPECT_TRUE(t->isInsideLiteral());
    EXPECT_EQ(row("b c\\"), (std::vector<std::string>{s("b c\\")}));
    EXPECT_EQ(row("d\" + y;"), (std::vector<std::string>{s("d\""), o("+"), i("y"), o(";")}));
    EXPECT_FALSE(t->isInsideLiteral());
    // The first row has already been given out as a string when the next turns out not to continue
    // it. That row is then read as code and the literal ends, whereas in a text given at once the
    // quote falls back to an operator.
    EXPECT_EQ(row("\"e\\"), (std::vector<std::string>{s("\"e\\")}));
    EXPECT_EQ(row("f g"), (std::vector<std::string>{i("f"), i("g")}));
    EXPECT_FALSE(t->isInsideLiteral());
}

// A line comment ends with its row, also when the next row comes as a new input that starts
// over from row 0.
TEST(CodeTokenizers, LineCommentEndsWithItsRowAcrossInputs)
{
    auto t = make<LineTokenizerC>();
    const TokenDictionary& d = *t->getDictionary();
    // Gives the text either as the next row or as a fresh input; both ways must forget a line
    // comment.
    const auto tokens = [&](std::string_view text, bool nextRow) {
        if (nextRow)
            t->setNextRowString(text);
        else
            t->setInput(text);
        TokenArray out;
        t->tokenize(out);
        return significant(d, {out.begin(), out.end()});
    };
    for (const bool nextRow : {true, false}) {
        EXPECT_EQ(tokens("// note /* x", nextRow),
                  (std::vector<std::string>{o("//"), i("note"), o("/*"), i("x")}));
        EXPECT_EQ(tokens("/* y */ z", nextRow), (std::vector<std::string>{c(10, "/* y */"), i("z")}));
    }
}

TEST(CodeTokenizers, ContinuationsAndNumbers)
{
    auto t = make<LineTokenizerCpp>();
    const TokenDictionary& d = *t->getDictionary();
    // The backslash at the row's end is a kLineContinuation, not an operator. 1.5e3 becomes three
    // tokens because the point splits it, and the quote before "a" has no partner on its row, so
    // it is an operator.
    const auto tokens = tokenize(*t, "#define A(x) \\\n  x\n0x1F 1.5e3 'a");
    EXPECT_EQ(significant(d, tokens),
              (std::vector<std::string>{k("#define"), i("A"), o("("), i("x"), o(")"),
                                        c(Token::kLineContinuation, "\\"), i("x"), n("0x1F"), n("1"), o("."),
                                        n("5e3"), o("'"), i("a")}));
}

// Numbers run on over the sign and digits of an exponent, as C reads them, whether the loop of
// plain tokens (tokenize) or nextToken takes them; a hexadecimal number's exponent is "p", and
// its fraction after the point is a number of its own.
TEST(CodeTokenizers, NumbersWithSignedExponents)
{
    // In 0x1e+5 the "e" is a hexadecimal digit, so the number ends before the sign and three
    // tokens result. A sign joins the number only when a digit follows it on the same row: "1e+_"
    // and "1e-" stop after the "e", and so does "1e-" with its 3 on the next row.
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"1e-3", {n("1e-3")}},
        {"x=1E+5f;", {i("x"), o("="), n("1E+5f"), o(";")}},
        {"0x1p+4", {n("0x1p+4")}},
        {"0x1.0p-24", {n("0x1"), o("."), n("0p-24")}},
        {"0x1e+5", {n("0x1e"), o("+"), n("5")}},
        {"a.5e-3", {i("a"), o("."), n("5e-3")}},
        {"1e+_", {n("1e"), o("+"), i("_")}},
        {"1e-", {n("1e"), o("-")}},
        {"1e-\n3", {n("1e"), o("-"), n("3")}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        auto whole = make<LineTokenizerC>();
        EXPECT_EQ(significant(*whole->getDictionary(), tokenize(*whole, row.text)), row.tokens);
        // Reads the same text token by token with a second tokenizer, so that both paths are held
        // to one expectation.
        auto stepped = make<LineTokenizerC>();
        stepped->setInput(row.text);
        std::vector<Token> read;
        // The loop ends at the first token that converts to false, which nextToken gives at the
        // end of the text.
        for (Token token = stepped->nextToken(); token; token = stepped->nextToken())
            read.push_back(token);
        EXPECT_EQ(significant(*stepped->getDictionary(), read), row.tokens);
    }
}

TEST(CodeTokenizers, TokenizedDocumentsComeBackWithTheSharedTables)
{
    registerRuntimeClasses();
    registerParsingClasses();
    auto doc = make<TokenizeObject>();
    const std::string text = "class A { int b = \"c\"; /* d */ }";
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_GT(doc->tokenizeFile(in.get(), make<LineTokenizerJava>().get()), 0);
    // Writes the document to bytes and reads it from a second archive, so nothing can come from
    // the first object in memory.
    Archive out("doc");
    out.writeObject(doc.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive back("doc", bytes);
    Ref<TokenizeObject> read = ref_cast<TokenizeObject>(back.readObject("TokenizeObject"));
    ASSERT_TRUE(read);
    TokenDictionary* d = read->getDictionary();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getClass()->getClassName(), "TokenDictionaryJava");
    // A pointer comparison: the dictionary that was read must be tied to the shared Java keywords
    // again and not bring a copy of its own.
    EXPECT_EQ(d->getKeywords(), make<TokenDictionaryJava>()->getKeywords());
    EXPECT_EQ(d->tokensToString(*read->getTokens(), false), text);
}

// Hostile input: each case ends, keeps every byte and makes no empty token.
void expectSound(Tokenizer& t, std::string_view text)
{
    // The ASSERT macros below leave only this function, which is why it returns void. A calling
    // loop goes on, so one run can report several bad lengths.
    const auto tokens = tokenize(t, text);
    for (const Token token : tokens)
        ASSERT_TRUE(token.isSingle());
    ASSERT_EQ(rebuild(*t.getDictionary(), tokens), text);
}

// Holds comments over several rows, a macro continued by a backslash, unpaired quotes behind "//",
// escaped quotes and a signed exponent. Cutting it at every length ends the text once inside each
// of them.
const char* kSample = "/* header\n * of a file */\n#include <stdio.h>\n"
                      "#define S(x) #x \\\n   \"tail\"\n"
                      "// a line comment with 'quotes\" and /* opener\n"
                      "int main(int argc, char** argv) {\n"
                      "    const char* s = \"esc \\\"q\\\" \\\\\"; char c = '\\'';\n"
                      "    return argc > 1 ? 0x1F >>= 2 : 1.5e-3; /* inline */ }\n";

TEST(CodeTokenizers, EveryTruncationTokenizesBack)
{
    const std::string sample = kSample;
    // Runs from the empty text to the full sample, both included. New tokenizers each time keep a
    // comment or literal left open by one cut out of the next.
    for (std::size_t len = 0; len <= sample.size(); ++len) {
        SCOPED_TRACE(len);
        auto line = make<LineTokenizerCpp>();
        expectSound(*line, std::string_view(sample).substr(0, len));
        auto whole = make<TokenizerCpp>();
        expectSound(*whole, std::string_view(sample).substr(0, len));
    }
}

// A real header cut short at many places, read as C and, mismatched on purpose, as Java.
TEST(CodeTokenizers, TruncatedRealHeaderTokenizesBack)
{
    const std::vector<std::uint8_t> bytes = readFileBytes("/usr/include/stdio.h");
    // With more than 10,000 bytes, steps of 61 give at least 164 cuts; a much shorter file would
    // test little.
    ASSERT_GT(bytes.size(), 10000u);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The text is a view, so taking a prefix copies nothing; bytes has to stay alive for the whole
    // loop.
    for (std::size_t len = 0; len <= text.size(); len += 61) {
        SCOPED_TRACE(len);
        auto c = make<LineTokenizerC>();
        expectSound(*c, text.substr(0, len));
        auto java = make<LineTokenizerJava>();
        expectSound(*java, text.substr(0, len));
    }
}

TEST(CodeTokenizers, RandomBytesTokenizeBack)
{
    // The fixed seed, together with the standard's fixed sequence for mt19937, gives the same
    // bytes on every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::string bytes(1 << 20, '\0');
    for (char& b : bytes)
        b = static_cast<char>(rng());
    // Also bytes drawn from the characters that matter most to the code tokenizers.
    const char interesting[] = "/*\"'\\#\n\r \t$x0.";
    std::string dense(1 << 20, '\0');
    // Picks one of 14 characters; the subtraction leaves out the array's closing zero byte.
    // Quotes, backslashes and comment signs meet far more often here than among evenly spread
    // bytes.
    for (char& b : dense)
        b = interesting[rng() % (sizeof interesting - 1)];
    for (const std::string* text : {&bytes, &dense}) {
        auto line = make<LineTokenizerJava>();
        expectSound(*line, *text);
        auto whole = make<TokenizerCpp>();
        expectSound(*whole, *text);
    }
}

TEST(CodeTokenizers, FiftyMegabyteSingleLine)
{
    // The quote before "open" finds its partner in the next copy, so "//" falls inside a string
    // there. Only in the last copy does it stay unpaired.
    const std::string piece = "x = \"a\\\"b\" + 'c' /* d */ + 0x1F; #if \"open // ";
    std::string text;
    // The loop may go past 50 MiB by less than one piece, and the extra room covers that without
    // another allocation.
    text.reserve((50u << 20) + piece.size());
    while (text.size() < (50u << 20))
        text += piece;
    auto line = make<LineTokenizerCpp>();
    line->setInput(text);
    TokenArray out;
    const int count = line->tokenize(out);
    // The piece is 46 bytes long, so the text holds about 1.14 million copies; the limit asks for
    // less than one token per copy.
    EXPECT_GT(count, 1000000);
    // Adds up the lengths instead of rebuilding the text, which avoids a second string of 50 MiB.
    // It would notice lost or doubled bytes, though not exchanged ones.
    std::size_t total = 0;
    for (const Token t : out)
        total += line->getDictionary()->getText(t).size();
    EXPECT_EQ(total, text.size());
}

} // namespace
} // namespace olv::parsing
