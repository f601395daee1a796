// The SQL, plain-text, project-file and resource-script tokenizers: their words and operators
// by id, names numbered from the kind's first name id, the string, comment and directive rules,
// and the dictionaries every tokenizer of a kind shares.
#include "parsing/CodeKeywordTables.h"
#include "parsing/ResourceScriptTokenizer.h"
#include "parsing/TextTokenizers.h"

#include "platform/runtime/TokenizeObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace olv::parsing {
namespace {

// The significant tokens of a text, each as its kind and id ("kw4", "op42", "name66",
// "num", "ws" left out) or its kind and text ("str'a b'", "sym,", "rem// x", "pre#foo").
std::string describe(Tokenizer& tokenizer, std::string_view text)
{
    // Names are numbered by first appearance in the tokenizer's dictionary, so the expected ids
    // hold only for a newly made tokenizer. In "the cat saw the dog" the second "the" gets 66
    // again and "dog" gets 69.
    tokenizer.setInput(text);
    TokenArray tokens;
    tokenizer.tokenize(tokens);
    const TokenDictionary& d = *tokenizer.getDictionary();
    std::string out;
    for (const Token t : tokens) {
        std::string one;
        // Only plain blanks and line ends are dropped. A line continuation is a token of its own
        // and shows up as "cont", so "A=1 _\nB=2" keeps a mark between num1 and name67.
        if (t.isWhiteSpace() || t.isNewline())
            continue;
        // The prefix is needed because keyword and operator ids can coincide: for SQL both kw1
        // (CREATE) and op1 (!) occur. Kinds that carry free text print the text instead of an id.
        if (t.isKeyword())
            one = "kw" + std::to_string(t.getId());
        else if (t.isOperator())
            one = "op" + std::to_string(t.getId());
        else if (t.isIdentifier())
            one = "name" + std::to_string(t.getId());
        else if (t.isNumber())
            one = "num" + std::string(d.getText(t));
        else if (t.isString())
            one = "str" + std::string(d.getText(t));
        else if (t.isSymbol())
            one = "sym" + std::string(d.getText(t));
        else if (t.isComment())
            one = "rem" + std::string(d.getText(t));
        else if (t.isPreString())
            one = "pre" + std::string(d.getText(t));
        else if (t.isLineContinuation())
            one = "cont";
        else
            one = "type" + std::to_string(t.getType());
        // Strings and comments may themselves contain blanks, so the result is meant to be
        // compared whole, not split again at the spaces.
        out += out.empty() ? one : " " + one;
    }
    return out;
}

// The maker is stored rather than a tokenizer, so nothing is tokenized or registered while the
// static table is built, and each test gets a tokenizer with an empty history.
struct TokenCase {
    const char* name;
    std::function<Ref<Tokenizer>()> make;
    const char* text;
    const char* tokens;
};

// The four makers return the base type so that they share one signature; the loop over {sql, text,
// vbp, rc} further down needs that to deduce a single element type.
Ref<Tokenizer> sql()
{
    return make<TokenizerSQL>();
}
Ref<Tokenizer> text()
{
    return make<TokenizerText>();
}
Ref<Tokenizer> vbp()
{
    return make<TokenizerVbp>();
}
Ref<Tokenizer> rc()
{
    return make<NestedTokenizerRC>();
}

// Operators are matched longest first. Plain text has no ">>>", so "a >>> b" gives op43 (>>) and
// op41 (>), and ">>>=" gives op43 and op42 (>=). SQL, text and project files use the same id for
// the same operator, for example op39 for "=", and number names from 66; resource scripts have
// their own numbering. In project files a hyphen may even start a name: "831F-0C5C" reads as the
// number 831F followed by the name "-0C5C".
const TokenCase kCases[] = {
    // SQL: ten words, twenty operators; "," ";" and quotes are the scanner's stray characters.
    {"SqlCreateTable", sql, "CREATE TABLE t (a VARCHAR(10) PRIMARY KEY)",
     "kw1 kw4 name66 op12 name67 kw6 op12 num10 op13 kw8 kw9 op13"},
    {"SqlCommaSemicolonAreNoOperators", sql, "SELECT a, b FROM t WHERE a >= 2;",
     "kw3 name66 sym, name67 kw2 name68 kw5 name66 op42 num2 sym;"},
    {"SqlWordsMatchAsSpelled", sql, "select Create", "name66 name67"},
    {"SqlQuotesAreStray", sql, "x = 'a'", "name66 op39 sym' name67 sym'"},
    {"SqlLongestOperator", sql, "a<=b!=c==d||e&&!f",
     "name66 op38 name67 op2 name68 op40 name69 op57 name70 op9 op1 name71"},
    {"SqlReferencesDotted", sql, "REFERENCES s.t[1]", "kw10 name66 op25 name67 op48 num1 op51"},
    // Plain text: no words, the C-family operators but ">>>", ">>>=", "()" and "0x".
    {"TextEveryWordIsAName", text, "the cat saw the dog", "name66 name67 name68 name66 name69"},
    {"TextCommentMarkersAreOperators", text, "/* x */ // y", "op29 name66 op60 op30 name67"},
    {"TextEllipsisIsOne", text, "wait...", "name66 op27"},
    {"TextNoTripleShift", text, "a >>> b >>>= c", "name66 op43 op41 name67 op43 op42 name68"},
    {"TextNoCallOperator", text, "f() g[]", "name66 op12 op13 name67 op49"},
    {"TextQuotesAndBackslash", text, "\"a\" 'b' \\", "op3 name66 op3 op11 name67 op11 op50"},
    {"TextPunctuation", text, "a::b->*c .* ?", "name66 op33 name67 op24 name68 op26 op47"},
    {"TextAssignments", text, "a |= b <<= c ^= d", "name66 op56 name67 op37 name68 op53 name69"},
    {"TextHexIsANumber", text, "0x1F", "num0x1F"},
    // Project files: five keys, eleven operators, "-" in names, double-quoted strings.
    {"VbpKeysAreKeywords", vbp, "Object=x\nForm=f\nClass=c\nModule=m\nReference=r",
     "kw0 op39 name66 kw1 op39 name67 kw2 op39 name68 kw3 op39 name69 kw4 op39 name70"},
    {"VbpKeysMatchAsSpelled", vbp, "reference=x", "name66 op39 name67"},
    {"VbpQuotedValueIsOneString", vbp, "Name=\"Project 1\"", "name66 op39 str\"Project 1\""},
    {"VbpTwoStringsApostropheInside", vbp, "T=\"it's\" \"b\"", "name66 op39 str\"it's\" str\"b\""},
    {"VbpUnpairedQuoteStaysStray", vbp, "T=\"open end", "name66 op39 sym\" name67 name68"},
    {"VbpHyphenInNames", vbp, "Major-Ver=1", "name66 op39 num1"},
    {"VbpObjectLine", vbp, "Object={831F-0C5C}#2.0#0; MSCOMCTL.OCX",
     "kw0 op39 op54 num831F name66 op58 sym# num2 op25 num0 sym# num0 op34 name67 op25 name68"},
    {"VbpUnderscoreContinues", vbp, "A=1 _\nB=2", "name66 op39 num1 cont name67 op39 num2"},
    // Resource scripts: strings, comments and directives whole; names from 59.
    {"RcDirectiveIsKeyword", rc, "#include \"res.h\"", "kw8 str\"res.h\""},
    {"RcUnknownDirective", rc, "#pragma code_page(65001)\n#foo", "kw9 name59 op53 num65001 op54 pre#foo"},
    {"RcWordsAndOperators", rc, "IDD_X DIALOGEX 0, 0 STYLE WS_POPUP | 0x80",
     "name59 name60 num0 op55 num0 kw45 name61 op58 num0x80"},
    {"RcBeginEnd", rc, "BEGIN\nEND", "kw11 kw24"},
    {"RcLineComment", rc, "LTEXT \"a\", 1 // the label, \"x\"\nEND",
     "kw34 str\"a\" op55 num1 rem// the label, \"x\" kw24"},
    {"RcBlockCommentOverRows", rc, "/* one\ntwo\nthree */ X", "rem/* one\ntwo\nthree */ name59"},
    {"RcUnclosedBlockCommentRunsToTheEnd", rc, "A /* open\nB C", "name59 rem/* open\nB C"},
    {"RcUnpairedQuoteStaysOperator", rc, "CAPTION \"open", "kw15 op50 name59"},
    {"RcApostropheString", rc, "'a b' 'c", "str'a b' op52 name59"},
    {"RcBackslashContinues", rc, "#define X \\\n  1", "kw0 name59 cont num1"},
};

class TextKindTokenizers : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TextKindTokenizers, TokensById)
{
    // The temporary Ref returned by make() lives until the end of the full expression, which keeps
    // the dereferenced tokenizer alive while describe runs.
    EXPECT_EQ(describe(*GetParam().make(), GetParam().text), GetParam().tokens);
}

// The row names become the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, TextKindTokenizers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second tokenizer of a kind has a dictionary of its own on the very same tables.
TEST(TextKindTokenizersShared, SecondTokenizerSharesTheTables)
{
    for (auto maker : {sql, text, vbp, rc}) {
        // Both tokenizers are held at once; if the first were released before the second was made,
        // a new dictionary could reuse its address and the inequality would prove nothing.
        const Ref<Tokenizer> a = maker();
        const Ref<Tokenizer> b = maker();
        EXPECT_NE(a->getDictionary(), b->getDictionary());
        EXPECT_EQ(a->getDictionary()->getKeywords(), b->getDictionary()->getKeywords());
        EXPECT_EQ(a->getDictionary()->getOperators(), b->getDictionary()->getOperators());
        // Plain text has no keywords, yet its dictionary must still return a table object here,
        // one with a count of 0.
        EXPECT_TRUE(a->getDictionary()->getKeywords()->isShared());
    }
}

TEST(TextKindTokenizersShared, TableSizesAndRanges)
{
    const Ref<Tokenizer> plain = text();
    EXPECT_EQ(plain->getDictionary()->getKeywords()->getCount(), 0);
    EXPECT_EQ(plain->getDictionary()->getOperators()->getCount(), 58);
    const Ref<Tokenizer> script = rc();
    EXPECT_EQ(script->getDictionary()->getKeywords()->getCount(), 50);
    EXPECT_EQ(script->getDictionary()->getOperators()->getCount(), 9);
    EXPECT_EQ(script->getDictionary()->getOperators()->getFirstId(), 50);
    // The ranges of the resource script follow on from each other: 50 keywords take ids 0 to 49, 9
    // operators take 50 to 58, and names begin at 59. Adding a word or an operator shifts the ids
    // expected in the table above.
    EXPECT_EQ(script->getDictionary()->getFirstNameId(), 59);
    const Ref<Tokenizer> project = vbp();
    EXPECT_EQ(project->getDictionary()->getOperators()->getCount(), 11);
    EXPECT_EQ(project->getDictionary()->getOperators()->getContinuationText(), "_");
    // Stops the test before the next line would dereference a missing keyword.
    ASSERT_TRUE(getVbpKeyword(kVbpReference));
    EXPECT_EQ(getVbpKeyword(kVbpReference)->getText(), "Reference");
    EXPECT_EQ(getVbpOperator(kOpAssign)->getKind(), Keyword::kOperatorKind);
    EXPECT_EQ(sql()->getDictionary()->getKeywords()->getCount(), 10);
    EXPECT_EQ(sql()->getDictionary()->getOperators()->getCount(), 20);
}

// Created by class name, as the tokenize action does.
TEST(TextKindTokenizersShared, RegisteredByName)
{
    // Both calls must come before the loop, since createObject looks classes up by their
    // registered names.
    registerTextTokenizers();
    registerResourceScriptTokenizers();
    for (const char* name :
         {"TokenizerSQL", "TokenizerText", "TokenizerVbp", "NestedTokenizerRC", "TokenizerRC",
          "SQLTokenDictionary", "EnglishTokenDictionary", "VbpTokenDictionary"})
        EXPECT_TRUE(globalRuntime().createObject(name)) << name;
}

} // namespace
} // namespace olv::parsing
