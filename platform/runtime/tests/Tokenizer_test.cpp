#include "SampleTokenizer.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"

#include "testing/Peer.h"
#include "testing/TokenText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace olv {
namespace {

using sample::SampleTokenizer;

struct Expected {
    int type;
    const char* text;
    int id = -1; // checked when not -1
};

constexpr int K = Token::kKeyword;
constexpr int O = Token::kOperator;
constexpr int I = Token::kIdentifier;
constexpr int S = Token::kString;
constexpr int N = Token::kNumber;
constexpr int W = Token::kWhiteSpace;
constexpr int L = Token::kNewline;
constexpr int C = Token::kLineContinuation;
constexpr int M = Token::kComment;
constexpr int P = Token::kPreString;

using olv::testing::rebuild;
using olv::testing::tokenize;

void expectTokens(const TokenDictionary& d, const std::vector<Token>& actual,
                  const std::vector<Expected>& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << "tokens: " << rebuild(d, actual);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "token " << i << " \"" << expected[i].text << "\"");
        EXPECT_TRUE(actual[i].isSingle());
        EXPECT_EQ(actual[i].getType(), expected[i].type);
        EXPECT_EQ(d.getText(actual[i]), expected[i].text);
        if (expected[i].id >= 0) {
            EXPECT_EQ(actual[i].getId(), expected[i].id);
        }
    }
}

TEST(Tokenizer, TokenizesCLikeSampleIntoExpectedWords)
{
    const char* text = "#define MAX(a, b) \\\n"
                       "    ((a) >>= (b))\n"
                       "/* block\n"
                       "   comment */ int main(void) {\n"
                       "    char* s = \"say \\\"hi\\\"\\\\\"; // trailing\n"
                       "    if (x >>>= 2 && c != 'q') return s->n;\n"
                       "}\n";
    auto tokenizer = make<SampleTokenizer>();
    const std::vector<Token> tokens = tokenize(*tokenizer, text);
    const TokenDictionary& d = *tokenizer->getDictionary();
    expectTokens(d, tokens,
                 {
                     {K, "#define", 0},
                     {W, " "},
                     {I, "MAX", 66},
                     {O, "(", 12},
                     {I, "a", 67},
                     {O, ",", 19},
                     {W, " "},
                     {I, "b", 68},
                     {O, ")", 13},
                     {W, " "},
                     {C, "\\"},
                     {L, "\n", Token::kNewlineLF},
                     // continued row
                     {W, "    "},
                     {O, "(", 12},
                     {O, "(", 12},
                     {I, "a", 67},
                     {O, ")", 13},
                     {W, " "},
                     {O, ">>=", 44},
                     {W, " "},
                     {O, "(", 12},
                     {I, "b", 68},
                     {O, ")", 13},
                     {O, ")", 13},
                     {L, "\n"},
                     // a block comment over two rows is one token
                     {M, "/* block\n   comment */"},
                     {W, " "},
                     {K, "int", 43},
                     {W, " "},
                     {I, "main", 69},
                     {O, "(", 12},
                     {K, "void", 77},
                     {O, ")", 13},
                     {W, " "},
                     {O, "{", 54},
                     {L, "\n"},
                     // escapes inside a string; a line comment stops before its line end
                     {W, "    "},
                     {K, "char", 19},
                     {O, "*", 14},
                     {W, " "},
                     {I, "s", 70},
                     {W, " "},
                     {O, "=", 39},
                     {W, " "},
                     {S, "\"say \\\"hi\\\"\\\\\""},
                     {O, ";", 34},
                     {W, " "},
                     {M, "// trailing"},
                     {L, "\n"},
                     // longest operators: ">>>=" over ">>>", ">>=", ">>" and ">"
                     {W, "    "},
                     {K, "if", 38},
                     {W, " "},
                     {O, "(", 12},
                     {I, "x", 71},
                     {W, " "},
                     {O, ">>>=", 46},
                     {W, " "},
                     {N, "2"},
                     {W, " "},
                     {O, "&&", 9},
                     {W, " "},
                     {I, "c", 72},
                     {W, " "},
                     {O, "!=", 2},
                     {W, " "},
                     {S, "'q'"},
                     {O, ")", 13},
                     {W, " "},
                     {K, "return", 56},
                     {W, " "},
                     {I, "s", 70},
                     {O, "->", 23},
                     {I, "n", 73},
                     {O, ";", 34},
                     {L, "\n"},
                     {O, "}", 58},
                     {L, "\n"},
                 });
    EXPECT_EQ(rebuild(d, tokens), text);
    // Equal texts give equal words.
    EXPECT_EQ(tokens[1], tokens[6]);
    EXPECT_EQ(d.getCommentList()->size(), 2);
}

TEST(Tokenizer, StringRulesAndPreprocessorWords)
{
    auto tokenizer = make<SampleTokenizer>();
    const TokenDictionary& d = *tokenizer->getDictionary();
    // No closing quote on the row: the quote is an operator and the rest reads as code;
    // a quote on the next row does not close it.
    expectTokens(d, tokenize(*tokenizer, "x = \"open;\n\"shut\""),
                 {{I, "x"},
                  {W, " "},
                  {O, "=", 39},
                  {W, " "},
                  {O, "\"", 3},
                  {I, "open"},
                  {O, ";", 34},
                  {L, "\n"},
                  {S, "\"shut\""}});
    // An escaped backslash ends the escape; an apostrophe inside a string does not end it.
    expectTokens(d, tokenize(*tokenizer, "\"a\\\\\" \"it's\""),
                 {{S, "\"a\\\\\""}, {W, " "}, {S, "\"it's\""}});
    // A blank after "#" leaves "#" alone, which is no known word; unknown words keep their text.
    expectTokens(d, tokenize(*tokenizer, "# include #pragma #define"),
                 {{P, "#"}, {W, " "}, {I, "include"}, {W, " "}, {P, "#pragma"}, {W, " "}, {K, "#define", 0}});
}

TEST(Tokenizer, LineEndsAndContinuations)
{
    auto tokenizer = make<SampleTokenizer>();
    const TokenDictionary& d = *tokenizer->getDictionary();
    expectTokens(d, tokenize(*tokenizer, "a\r\nb\rc\n\\  \r\nd \\ e"),
                 {{I, "a"},
                  {L, "\r\n", Token::kNewlineCRLF},
                  {I, "b"},
                  {L, "\r", Token::kNewlineCR},
                  {I, "c"},
                  {L, "\n", Token::kNewlineLF},
                  {C, "\\"},
                  {W, "  "},
                  {L, "\r\n"},
                  {I, "d"},
                  {W, " "},
                  {O, "\\", 50}, // not at the end of its row: the operator
                  {W, " "},
                  {I, "e"}});
    EXPECT_TRUE(tokenize(*tokenizer, "").empty());
    EXPECT_EQ(tokenize(*tokenizer, "\n\n").size(), 2u);
}

TEST(Tokenizer, ContinuationTextOfTheOperatorDictionary)
{
    // A dictionary of its own that continues lines with "_" (as a VB project file does).
    auto d = make<TokenDictionary>();
    d->getOperators()->add("=", 39);
    d->getOperators()->setContinuationText("_");
    auto tokenizer = make<Tokenizer>(d);
    expectTokens(*d, tokenize(*tokenizer, "a = b _\nc_d _x"),
                 {{I, "a"},
                  {W, " "},
                  {O, "=", 39},
                  {W, " "},
                  {I, "b"},
                  {W, " "},
                  {C, "_"},
                  {L, "\n"},
                  {I, "c_d"},
                  {W, " "},
                  {I, "_x"}});
}

TEST(Tokenizer, ExtraIdentifierCharacters)
{
    auto d = make<TokenDictionary>();
    d->getOperators()->add("-", 20);
    d->getOperators()->add(":", 32);
    d->getKeywords()->add("END-IF", 56);
    d->setMatchOptions(TokenDictionary::kMatchIgnoreCase);
    auto tokenizer = make<Tokenizer>(d);
    // By default "-" is an operator between names.
    expectTokens(*d, tokenize(*tokenizer, "end-if"), {{I, "end"}, {O, "-", 20}, {I, "if"}});
    tokenizer->setIdentifierChars("_-");
    // A name can hold "-" now, and the keyword matches whatever its case; a lone "-" that
    // starts a token is still the operator.
    auto tokens = tokenize(*tokenizer, "end-if content-type: -x");
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[0], Token(56, Token::kKeyword));
    EXPECT_EQ(d->getText(tokens[2]), "content-type");
    EXPECT_EQ(tokens[3], Token(32, Token::kOperator));
    EXPECT_EQ(tokens[5], Token(20, Token::kOperator));
    EXPECT_EQ(d->getText(tokens[6]), "x");
}

TEST(Tokenizer, NumbersRunOverLettersButStopAtDots)
{
    auto tokenizer = make<SampleTokenizer>();
    const TokenDictionary& d = *tokenizer->getDictionary();
    expectTokens(d, tokenize(*tokenizer, "0x1F 10L 1.5e3"),
                 {{N, "0x1F"}, {W, " "}, {N, "10L"}, {W, " "}, {N, "1"}, {O, ".", 25}, {N, "5e3"}});
}

TEST(Tokenizer, RowReaderSearchesAndMultiLineText)
{
    auto tokenizer = make<SampleTokenizer>();
    // The first token of a search text, as find in files reads it.
    tokenizer->setNextRowString("a+b");
    EXPECT_EQ(tokenizer->parseToken(), Tokenizer::kScanIdentifier);
    EXPECT_EQ(tokenizer->getTokenLength(), 1);
    tokenizer->setNextRowString("foo bar");
    tokenizer->parseToken();
    EXPECT_EQ(tokenizer->getTokenLength(), 3);
    EXPECT_EQ(tokenizer->getRow(), 1);

    tokenizer->setInput("x <!-- one\ntwo --> y\nz");
    Tokenizer& t = *tokenizer;
    t.getRowReader().setPosition(2);
    t.getRowReader().startToken();
    t.getRowReader().findText("<!--");
    EXPECT_EQ(t.parseMultiLineText("-->"), "<!-- one\ntwo -->");
    EXPECT_EQ(t.getRow(), 1);
    EXPECT_EQ(t.getColumn(), 7);
    // Without its end marker the text runs to the end of the input.
    t.setInput("/* open\nstill\nopen");
    t.parseToken();
    EXPECT_EQ(t.parseMultiLineText("*/"), "/* open\nstill\nopen");
    EXPECT_TRUE(t.isAtEnd());

    // A doubled quote stands for itself when the escape character is the quote.
    RowStringTokenizer& row = t.getRowReader();
    t.setInput("\"a\"\"b\" c");
    row.setToken(0, 1);
    EXPECT_EQ(row.findCharacter('"'), 2);
    t.setEscapeChar('"');
    row.setToken(0, 1);
    EXPECT_EQ(row.findCharacter('"'), 5);
    EXPECT_EQ(row.getToken(), "\"a\"\"b\"");
}

// Malformed and hostile text: every case must end, keep every byte, and make no empty token.
// A case holds how to make its text, which is made when the case runs: ctest starts this
// executable once for every test, and the large texts would be built at every start.
struct BadInput {
    const char* name;
    std::string head;
    std::string piece = {}; // repeated `count` times after the head
    int count = 0;
    std::string tail = {};

    std::string text() const
    {
        std::string text = head;
        text.reserve(head.size() + piece.size() * static_cast<std::size_t>(count) + tail.size());
        for (int i = 0; i < count; ++i)
            text += piece;
        return text + tail;
    }
};

std::vector<BadInput> badInputs()
{
    return {
        {"UnterminatedString", "s = \"never closed"},
        {"UnterminatedComment", "a /* never\nclosed\n"},
        {"UnterminatedCharacter", "c = 'x"},
        {"EscapeAtRowEnd", "\"abc\\\n\""},
        {"NulBytes", std::string("a\0b\0\"\0\"\0/*\0", 12)},
        {"InvalidUtf8", "\xff\xfe \xc3( \xe2\x82 \xf0\x9f\x98 ok\x80"},
        {"LoneCarriageReturns", "\r\r\ra\rb"},
        {"ControlCharacters", "\x01\x02\x1b[0m\x7f"},
        {"ContinuationOnly", "\\"},
        {"HugeLine", "", "a", 4 << 20, " b"},
        {"HugeRowOfQuotes", "", "\"", 1 << 20, "x"},
        // Every quote here is escaped for a search that starts after another one.
        {"RowOfEscapedQuotes", "'\"", "\\\"\\'", 1 << 18},
        {"ManyShortRows", "", "\n", 1 << 20},
        {"DeepOperators", "", ">", 1 << 20},
    };
}

void PrintTo(const BadInput& input, std::ostream* os)
{
    *os << input.name;
}

class TokenizerBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(TokenizerBadInput, EndsAndKeepsEveryByte)
{
    auto tokenizer = make<SampleTokenizer>();
    const std::string text = GetParam().text();
    const std::vector<Token> tokens = tokenize(*tokenizer, text);
    for (const Token t : tokens)
        ASSERT_TRUE(t.isSingle());
    EXPECT_EQ(rebuild(*tokenizer->getDictionary(), tokens), text);
}

INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenizerBadInput, ::testing::ValuesIn(badInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// Subclasses that never move on cannot hold the tokenizer in place.
class StuckMaker : public Extends<StuckMaker, Tokenizer> {
public:
    static constexpr const char* s_className = "StuckMaker";
    Token makeToken(int) override { return Token(); }
};

class StuckNext : public Extends<StuckNext, Tokenizer> {
public:
    static constexpr const char* s_className = "StuckNext";
    Token nextToken() override { return Token(1, Token::kSymbol); }
};

TEST(Tokenizer, FaultySubclassesDoNotHang)
{
    auto maker = make<StuckMaker>();
    EXPECT_TRUE(tokenize(*maker, "abc def\nghi").empty());
    auto next = make<StuckNext>();
    const auto tokens = tokenize(*next, "ab\nc");
    // Its own token each time, then the scanner's ("ab", the line end, "c"), and its own once
    // more at the end.
    EXPECT_EQ(tokens.size(), 7u);
}

// Real files nobody here wrote: every header of the C library's top folder tokenizes back into
// its own bytes.
TEST(Tokenizer, SystemHeadersRebuildExactly)
{
    int files = 0;
    for (const std::string& path : olv::testing::packageFiles({"libc6-dev"}, "/usr/include/")) {
        const std::filesystem::path file(path);
        if (file.extension() != ".h" || file.parent_path() != "/usr/include")
            continue;
        std::ifstream in(file, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        auto tokenizer = make<SampleTokenizer>();
        const std::vector<Token> tokens = tokenize(*tokenizer, content.str());
        ASSERT_EQ(rebuild(*tokenizer->getDictionary(), tokens), content.str()) << path;
        ++files;
    }
    EXPECT_GT(files, 50);
}

class FailingStream : public Extends<FailingStream, InputStreamBase> {
public:
    static constexpr const char* s_className = "FailingStream";
    int read(void*, int) override { throw IOException("disk gone"); }
    using InputStreamBase::read;
};

TEST(TokenizeObject, TokenizesAStreamOrAnswersMinusOne)
{
    registerRuntimeClasses();
    auto doc = make<TokenizeObject>();
    auto tokenizer = make<SampleTokenizer>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>{'i', 'n', 't', ' ', 'x', ';'});
    EXPECT_EQ(doc->tokenizeFile(in.get(), tokenizer.get()), 4);
    EXPECT_EQ(doc->getDictionary(), tokenizer->getDictionary());
    EXPECT_EQ(doc->getTokens()->get(0), Token(43, Token::kKeyword));
    EXPECT_EQ(doc->getTokenizer(), tokenizer.get());

    auto failed = make<TokenizeObject>();
    EXPECT_EQ(failed->tokenizeFile(make<FailingStream>().get(), make<SampleTokenizer>().get()), -1);
    EXPECT_EQ(failed->getTokens(), nullptr);
    EXPECT_EQ(failed->tokenizeFile(nullptr, tokenizer.get()), -1);
    EXPECT_EQ(failed->tokenizeFile(in.get(), nullptr), -1);
}

} // namespace
} // namespace olv
