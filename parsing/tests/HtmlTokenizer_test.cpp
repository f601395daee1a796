/*
 * Checks how HTML and CSS text is split into tokens, which ids the tokens carry, and how the word
 * and operator tables behind them are shared and saved. The main fixture registers the runtime and
 * parsing classes, then its tests run text through their own tokenizer and mostly compare id and
 * type with blanks dropped. Word, operator and name ids overlap, so an id identifies a token only
 * together with its type. The last tests use a small quoting tokenizer and a group of threads on
 * the same HTML dictionary class.
 */
#include "parsing/HtmlTokenizer.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TokenText.h"

#include <gtest/gtest.h>

#include <thread>

namespace olv::parsing {
namespace {

using olv::testing::rebuild;
using olv::testing::tokenize;

class HtmlTokenizer : public ::testing::Test {
protected:
    // Googletest calls this once per test suite. HtmlMarkup inherits it, so the registration can
    // run a second time in the same process and has to tolerate that.
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerParsingClasses();
        registerTokenizeHTML();
    }

    // The tokens of a text, white space and line ends left out.
    std::vector<Token> significant(std::string_view text,
                                   workspace::FileKind kind = workspace::FileKind::Html)
    {
        // Set on every call, so a CSS call does not affect a later HTML call in the same test.
        m_tokenizer->setFileKind(kind);
        std::vector<Token> out;
        for (const Token t : tokenize(*m_tokenizer, text))
            if (!t.isWhiteSpace() && !t.isNewline())
                out.push_back(t);
        return out;
    }
    // Names are numbered per dictionary, so the token must come from m_tokenizer; another
    // tokenizer's id could mean a different name here.
    std::string text(Token t) const { return std::string(m_tokenizer->getDictionary()->getText(t)); }

    static Token op(int id) { return Token(id, Token::kOperator); }
    static Token word(int id) { return Token(id, Token::kKeyword); }

    // Googletest builds a new fixture object for each test, so name numbering does not depend on
    // what earlier tests read.
    Ref<TokenizeHTML> m_tokenizer = make<TokenizeHTML>();
};

struct MarkupCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    // The second number is the type: Token(70, 1) is the operator "<!" and Token(187, 2) the
    // keyword DOCTYPE.
    std::vector<Token> tokens; // identifiers as Token(0, kIdentifier): compared by type alone
};

constexpr Token kName(0, Token::kIdentifier);

// The markers the parser assembles its constructs from, each one operator token.
const MarkupCase kMarkupCases[] = {
    {"CommentIsFourTokens", "<!-- note -->", {Token(29, 1), kName, Token(60, 1), Token(41, 1)}},
    {"EndTagOfATable", "</TABLE>", {Token(66, 1), Token(40, 2), Token(41, 1)}},
    {"XmlDeclaration", "<?xml ?>", {Token(68, 1), kName, Token(69, 1)}},
    {"CdataSection", "<![CDATA[x]]>", {Token(71, 1), Token(194, 2), Token(48, 1), kName, Token(72, 1)}},
    {"LoneBracketIsNoOperator", "a]b", {kName, Token(0, Token::kSymbol), kName}},
    {"DocumentType", "<!DOCTYPE", {Token(70, 1), Token(187, 2)}},
    {"EmptyElementCloser", "<br/>", {Token(35, 1), kName, Token(28, 1), Token(41, 1)}},
    {"EntityReference", "&amp;", {Token(8, 1), kName, Token(34, 1)}},
    {"ParameterEntity", "%HTML.Version;", {Token(6, 1), Token(1, 2), Token(25, 1), kName, Token(34, 1)}},
};

class HtmlMarkup : public HtmlTokenizer, public ::testing::WithParamInterface<MarkupCase> {};

// Runs once per table row. In "<!-- note -->" the closing marker arrives as two operators, "--"
// (60) and ">" (41), while "?>" and "]]>" are one operator each.
TEST_P(HtmlMarkup, GivesTheMarkersAsOperators)
{
    const std::vector<Token> got = significant(GetParam().text);
    // Stops the test on a length mismatch, since the loop indexes the expected tokens by the
    // position in the result.
    ASSERT_EQ(got.size(), GetParam().tokens.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        const Token want = GetParam().tokens[i];
        // Names and symbols stand in the table with id 0, so only their type is compared. Every
        // other token must match in both id and type.
        if (want == kName || want.isOfType(Token::kSymbol))
            EXPECT_EQ(got[i].getType(), want.getType());
        else
            EXPECT_EQ(got[i], want);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HtmlMarkup, ::testing::ValuesIn(kMarkupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HtmlTokenizer, NumbersEveryWordAndOperatorAtItsId)
{
    const TokenDictionary& d = *m_tokenizer->getDictionary();
    const KeywordDictionary& words = *d.getKeywords();
    EXPECT_EQ(words.getFirstId(), 1);
    EXPECT_EQ(words.getLastId(), 213);
    // A count equal to the last id, with the first id 1, means the word numbering has no gaps.
    EXPECT_EQ(words.getCount(), 213);
    const std::pair<int, const char*> some[] = {
        {1, "HTML"},      {12, "SCRIPT"},           {33, "P"},           {85, "STYLE"},
        {187, "DOCTYPE"}, {199, "NMTOKEN"},         {200, "NMTOKENS"},   {201, "IMPLIED"},
        {209, "PCDATA"},  {211, "TEXT-DECORATION"}, {213, "PADDING-TOP"}};
    for (const auto& [id, spelling] : some) {
        // Asserted so that a missing entry ends the test with its id instead of being dereferenced
        // on the next line.
        ASSERT_NE(words.getKeyword(id), nullptr) << id;
        EXPECT_EQ(words.getKeyword(id)->getText(), spelling);
        // Compares pointers: the free function must return the dictionary's own entry, not an
        // equal copy.
        EXPECT_EQ(getHtmlKeyword(id), words.getKeyword(id));
    }
    const OperatorDictionary& ops = *d.getOperators();
    EXPECT_EQ(ops.getLastId(), 72);
    // Only 29 operators have ids up to 72, so the numbering has gaps, unlike that of the words.
    EXPECT_EQ(ops.getCount(), 29);
    const std::pair<const char*, int> markers[] = {{"</", 66}, {"<?", 68},  {"?>", 69},  {"<!--", 29},
                                                   {"<!", 70}, {"<![", 71}, {"]]>", 72}, {"--", 60}};
    for (const auto& [spelling, id] : markers)
        EXPECT_EQ(ops.getKeyword(id)->getText(), spelling);
    // Only the whole "]]>" is in the table, which is why the "]" in "a]b" comes out as a symbol.
    EXPECT_EQ(ops.find("]"), nullptr);
}

TEST_F(HtmlTokenizer, NamesStartAtSeventyThreeAndKeepTheirSpelling)
{
    const std::vector<Token> tokens = significant("<html><HTML><Body>");
    // Keywords match by exact case, so "html" is a name while "HTML" two tags later is keyword 1.
    // The first name gets 73, one past the last operator id.
    EXPECT_EQ(tokens[1], Token(73, Token::kIdentifier));
    EXPECT_EQ(text(tokens[1]), "html");
    EXPECT_EQ(tokens[4], word(1));
    EXPECT_EQ(text(tokens[7]), "Body");
    // What the editor shows is the file as it was.
    const std::string source = "<p class=\"x\">Text &amp; more</p>\n";
    // Uses the unfiltered tokens, because without the blanks and the line end the source could not
    // be put together again.
    EXPECT_EQ(rebuild(*m_tokenizer->getDictionary(), tokenize(*m_tokenizer, source)), source);
}

// Which words make elements without content or end tag: HTML's void elements, not the
// other flagged words nor the ones the parser closes at their next sibling.
TEST_F(HtmlTokenizer, OnlyVoidElementsHaveNoEndTag)
{
    // Ids 25 to 28 expect false although they carry the stored flag checked below, so the answer
    // cannot rest on that flag alone.
    const std::pair<int, bool> cases[] = {{17, true},  {24, true},  {3, true},   {9, true},   {23, true},
                                          {39, true},  {83, true},  {100, true}, {25, false}, {26, false},
                                          {27, false}, {28, false}, {13, false}, {33, false}, {56, false},
                                          {57, false}, {58, false}, {59, false}, {60, false}, {61, false},
                                          {40, false}, {20, false}};
    for (const auto& [id, none] : cases) {
        SCOPED_TRACE(getHtmlKeyword(id)->getText().str());
        EXPECT_EQ(getHtmlKeyword(id)->hasNoEndTag(), none);
    }
    // The stored flag stays as the dictionary has always had it.
    for (const int flagged : {25, 26, 27, 28, 17})
        EXPECT_EQ(getHtmlKeyword(flagged)->getFlags(), HtmlKeyword::kNoEndTagFlag);
    EXPECT_EQ(getHtmlKeyword(33)->getFlags(), 0);
    // 0 and 214 lie just outside the valid range 1 to 213 and give null.
    EXPECT_EQ(getHtmlKeyword(0), nullptr);
    EXPECT_EQ(getHtmlKeyword(214), nullptr);
}

TEST_F(HtmlTokenizer, HyphenatedWordsAreOneWordInCssOnly)
{
    EXPECT_EQ(significant("PADDING-TOP", workspace::FileKind::Css), (std::vector<Token>{word(213)}));
    EXPECT_EQ(significant("p { TEXT-DECORATION: none }", workspace::FileKind::Css)[2], word(211));
    const std::vector<Token> html = significant("PADDING-TOP", workspace::FileKind::Html);
    // The HTML reading splits at the hyphen into "PADDING", "-" and "TOP", so the operator is at
    // index 1.
    ASSERT_EQ(html.size(), 3u);
    EXPECT_EQ(html[1], op(20));
    // A lone "-" still starts no name in CSS.
    EXPECT_EQ(significant("- -x", workspace::FileKind::Css)[0], op(20));
}

TEST_F(HtmlTokenizer, TokenizersShareTheDictionariesOfTheirKind)
{
    auto second = make<TokenizeHTML>();
    // Each tokenizer has its own dictionary, while the word and operator tables inside are the
    // same objects.
    EXPECT_NE(second->getDictionary(), m_tokenizer->getDictionary());
    EXPECT_EQ(second->getDictionary()->getKeywords(), m_tokenizer->getDictionary()->getKeywords());
    EXPECT_EQ(second->getDictionary()->getOperators(), m_tokenizer->getDictionary()->getOperators());
    // Made by name, as the tokenize action makes it.
    const Ref<Object> byName = globalRuntime().createObject("TokenizeHTML");
    auto* tokenizer = dynamic_cast<TokenizeHTML*>(byName.get());
    ASSERT_NE(tokenizer, nullptr);
    EXPECT_EQ(tokenizer->getDictionary()->getClass()->getClassName(), "HTMLTokenDictionary");
    EXPECT_EQ(tokenizer->getClass()->getBaseClass()->getClassName(), "Tokenizer");
    EXPECT_EQ(tokenizer->getDictionary()->getClass()->getBaseClass()->getClassName(), "TokenDictionary");
}

TEST_F(HtmlTokenizer, KeywordEntrySavesItsEmptySubTagsAndItsFlag)
{
    Archive out("keyword");
    // Entry 17 has its flag set, so a flag lost on the way through the archive would show.
    out.writeObject(getHtmlKeyword(17));
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("keyword", bytes);
    const Ref<Object> loaded = in.readObject();
    auto* keyword = dynamic_cast<HtmlKeyword*>(loaded.get());
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->getFlags(), HtmlKeyword::kNoEndTagFlag);
    EXPECT_TRUE(keyword->getSubTags().empty());
    EXPECT_EQ(keyword->getText(), "BR");
    EXPECT_EQ(keyword->getId(), 17);
}

// A small kind on the pattern: the quoted-string rule with double quotes and apostrophes.
class QuotingTokenizer : public TextKindTokenizer<QuotingTokenizer, HTMLTokenDictionary> {
public:
    static constexpr const char* s_className = "QuotingTokenizer";
    // A string ends only at the character that opened it, so the apostrophe in "it's" does not end
    // the double-quoted string.
    QuotingTokenizer() { setQuotes({{kHtmlQuote, '"'}, {kHtmlApostrophe, '\''}}); }
};

TEST(TextKindTokenizer, QuotedStringsEndOnTheirRow)
{
    auto tokenizer = make<QuotingTokenizer>();
    const TokenDictionary& d = *tokenizer->getDictionary();
    // Marks strings with "S:" and operators with "O:". Line ends are kept, so "\n" appears in the
    // expected lists.
    auto texts = [&](std::string_view text) {
        std::vector<std::string> out;
        for (const Token t : tokenize(*tokenizer, text))
            if (!t.isWhiteSpace())
                out.push_back((t.isString() ? "S:" : t.isOperator() ? "O:" : "") + std::string(d.getText(t)));
        return out;
    };
    // Two strings on a row, an apostrophe inside the first.
    EXPECT_EQ(texts("\"it's\" x 'a'"), (std::vector<std::string>{"S:\"it's\"", "x", "S:'a'"}));
    // A quote without its partner on the row stays an operator; the rest reads as usual.
    EXPECT_EQ(texts("a \"b c\nd\""), (std::vector<std::string>{"a", "O:\"", "b", "c", "\n", "d", "O:\""}));
    // No escape character: a backslash ends nothing and hides nothing.
    EXPECT_EQ(texts("\"a\\\" b"), (std::vector<std::string>{"S:\"a\\\"", "b"}));
}

TEST(TextKindTokenizer, SharedTablesAreBuiltOnceAcrossThreads)
{
    // Sized before the threads start, so each one writes its own slot without a lock and the
    // vector never reallocates under them.
    std::vector<const KeywordDictionary*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = make<HTMLTokenDictionary>()->getKeywords(); });
    // Joining must come before the comparison: it makes the threads' writes visible here, and
    // destroying a joinable thread would terminate the program.
    for (std::thread& t : threads)
        t.join();
    // The dictionaries made in the threads were temporary, so the pointers are only compared, not
    // followed.
    for (const KeywordDictionary* keywords : seen)
        EXPECT_EQ(keywords, seen[0]);
}

} // namespace
} // namespace olv::parsing
