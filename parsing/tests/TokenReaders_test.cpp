#include "parsing/ParsingClasses.h"
#include "parsing/TokenReaders.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::parsing {
namespace {

const Token kA(66, Token::kIdentifier);
const Token kB(67, Token::kIdentifier);
const Token kC(68, Token::kIdentifier);
const Token kSpace(0, Token::kWhiteSpace);
const Token kNl(Token::kNewlineLF, Token::kNewline);
const Token kCont(1, Token::kLineContinuation);
const Token kComment(0, Token::kComment);

Ref<TokenArray> array(std::vector<Token> tokens)
{
    return make<TokenArray>(std::move(tokens));
}

TEST(TokenParser, ReadsInOrderAndCountsLines)
{
    TokenParser p(array({kA, kNl, kB, kNl, kNl}));
    EXPECT_EQ(p.peekAt(1), kNl);
    EXPECT_EQ(p.peekAt(4), kNl);
    EXPECT_TRUE(p.peekAt(5).isEmpty());
    EXPECT_TRUE(p.peekAt(-1).isEmpty());
    EXPECT_EQ(p.nextToken(), kA);
    EXPECT_EQ(p.nextToken(), kNl);
    EXPECT_EQ(p.getLineCount(), 1);
    EXPECT_EQ(p.peekToken(), kB);
    while (p.hasMoreTokens())
        p.nextToken();
    // Trailing line ends count.
    EXPECT_EQ(p.getLineCount(), 3);
    EXPECT_TRUE(p.nextToken().isEmpty());
    EXPECT_TRUE(p.peekToken().isEmpty());
    EXPECT_EQ(p.ungetTokens(3), 3);
    EXPECT_EQ(p.getLineCount(), 1);
    EXPECT_EQ(p.nextToken(), kB);
    EXPECT_TRUE(p.ungetToken());
    EXPECT_EQ(p.getReadIndex(), 2);
    // Stepping back further than was read stops at the first token.
    p.ungetTokens(100);
    EXPECT_EQ(p.getReadIndex(), 0);
    EXPECT_EQ(p.getLineCount(), 0);
}

// A C string whose rows a backslash joins is one token; with the dictionary the reader counts
// those rows' line ends too (a CR LF and a lone CR one each), so that lines after it keep their
// numbers. An escaped backslash joins nothing.
TEST(TokenParser, CountsTheLinesALiteralJoins)
{
    const auto d = make<TokenDictionary>();
    const Token joined = d->getStringToken("\"a\\\nb\\\r\nc\\\rd\\\\\"");
    TokenParser p(array({joined, kNl, kA}));
    p.nextToken();
    EXPECT_EQ(p.getLineCount(), 0);
    p.ungetTokens(1);
    p.setDictionary(d);
    p.nextToken();
    EXPECT_EQ(p.getLineCount(), 3);
    p.nextToken();
    EXPECT_EQ(p.getLineCount(), 4);
    p.ungetTokens(2);
    EXPECT_EQ(p.getLineCount(), 0);
}

TEST(TokenParser, EmptyArray)
{
    auto plain = make<TokenParser>(array({}));
    SkipWhiteSpaceTokenParser skip(plain);
    BufferedTokenParser buffer;
    EXPECT_FALSE(plain->hasMoreTokens());
    EXPECT_FALSE(skip.hasMoreTokens());
    EXPECT_FALSE(buffer.hasMoreTokens());
    EXPECT_TRUE(plain->nextToken().isEmpty());
    EXPECT_TRUE(skip.nextToken().isEmpty());
    EXPECT_TRUE(skip.peekToken().isEmpty());
    EXPECT_TRUE(buffer.nextToken().isEmpty());
    EXPECT_TRUE(buffer.peekToken().isEmpty());
    EXPECT_EQ(plain->getLineCount(), 0);
    EXPECT_TRUE(skip.isAtLineEnd());
    EXPECT_FALSE(skip.hasMoreOnLine());
}

struct GapCase {
    const char* name;
    std::vector<Token> tokens; // kA, a gap, then kB
    std::uint8_t flags;
    bool atLineEnd;
    bool moreOnLine;
};

// What lies between two tokens, and what the skipping reader makes of it.
const GapCase kGapCases[] = {
    {"Nothing", {kA, kB}, 0, false, true},
    {"Blank", {kA, kSpace, kB}, 2, false, true},
    {"OneNewline", {kA, kNl, kB}, 1, true, false},
    {"EmptyLine", {kA, kNl, kSpace, kNl, kB}, 1 | 2 | 8, true, false},
    {"ThreeNewlines", {kA, kNl, kNl, kNl, kB}, 1 | 8, true, false},
    {"Continuation", {kA, kSpace, kCont, kNl, kSpace, kB}, 1 | 2 | 4, false, false},
    {"CommentStops", {kA, kSpace, kComment}, 2, false, true},
};

class SkipWhiteSpaceGaps : public testing::TestWithParam<GapCase> {};

TEST_P(SkipWhiteSpaceGaps, RecordsWhatWasSkipped)
{
    const GapCase& c = GetParam();
    SkipWhiteSpaceTokenParser skip(make<TokenParser>(array(c.tokens)));
    EXPECT_EQ(skip.nextToken(), kA);
    EXPECT_EQ(skip.isAtLineEnd(), c.atLineEnd);
    EXPECT_EQ(skip.hasMoreOnLine(), c.moreOnLine);
    EXPECT_EQ(skip.getGapFlags(), c.flags);
    EXPECT_EQ(skip.nextToken(), c.tokens.back());
    // The plain reader has already counted the line ends in front of the token handed out.
    int lines = 0;
    for (const Token t : c.tokens)
        lines += t.isNewline();
    EXPECT_EQ(skip.getSource()->getLineCount(), lines);
    EXPECT_TRUE(skip.isAtLineEnd());
}

INSTANTIATE_TEST_SUITE_P(TokenReaders, SkipWhiteSpaceGaps, testing::ValuesIn(kGapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkipWhiteSpaceTokenParser, PeekUngetAndTheEnd)
{
    SkipWhiteSpaceTokenParser skip(make<TokenParser>(array({kSpace, kA, kNl, kB, kNl, kNl})));
    // Nothing to put back right after construction.
    EXPECT_FALSE(skip.ungetToken());
    EXPECT_EQ(skip.peekToken(), kA);
    EXPECT_EQ(skip.peekToken(), kA);
    EXPECT_EQ(skip.nextToken(), kA);
    EXPECT_EQ(skip.nextToken(), kB);
    EXPECT_TRUE(skip.ungetToken());
    EXPECT_TRUE(skip.ungetToken()); // the same token again: one step back only
    EXPECT_EQ(skip.nextToken(), kB);
    EXPECT_FALSE(skip.hasMoreTokens());
    EXPECT_TRUE(skip.nextToken().isEmpty());
    EXPECT_EQ(skip.getSource()->getLineCount(), 3);
    // The last token handed out was the empty one.
    EXPECT_FALSE(skip.ungetToken());
}

TEST(BufferedTokenParser, AddReadAndStepBack)
{
    BufferedTokenParser b;
    EXPECT_EQ(b.getSizeLimit(), 100);
    b.add(kA, true);
    b.add(Token(), true); // ignored
    b.add(kB, false);
    EXPECT_EQ(b.getCount(), 2);
    EXPECT_EQ(b.getReadPosition(), 2);
    EXPECT_EQ(b.getLineStartIndex(), 0);
    EXPECT_EQ(b.previousToken(), kB);
    EXPECT_TRUE(b.nextToken().isEmpty()); // it never reads on its own
    EXPECT_EQ(b.ungetTokens(5), 5);
    EXPECT_EQ(b.getReadPosition(), 0);
    EXPECT_TRUE(b.previousToken().isEmpty());
    EXPECT_EQ(b.peekToken(), kA);
    EXPECT_EQ(b.nextToken(), kA);
    // Added inside the buffer: placed at the read position, the unread token stays unread behind it.
    b.add(kC, true);
    EXPECT_EQ(b.getLineStartIndex(), 1);
    EXPECT_EQ(b.getReadPosition(), 2);
    EXPECT_EQ(b.get(1), kC);
    EXPECT_EQ(b.nextToken(), kB);
    EXPECT_TRUE(b.ungetToken());
    EXPECT_EQ(b.peekToken(), kB);
}

TEST(BufferedTokenParser, MarkAndReset)
{
    BufferedTokenParser b;
    // Reset without a mark changes nothing.
    b.add(kA, false);
    b.reset();
    EXPECT_EQ(b.getReadPosition(), 1);
    // Everything handed out: the mark clears the buffer.
    b.mark();
    EXPECT_EQ(b.getCount(), 0);
    EXPECT_EQ(b.getMark(), 0);
    b.add(kA, true);
    b.add(kB, false);
    b.ungetTokens(1);
    b.mark();
    EXPECT_EQ(b.getMark(), 1);
    EXPECT_EQ(b.getCount(), 2);
    EXPECT_EQ(b.getLineStartIndex(), -1);
    b.nextToken();
    b.reset();
    EXPECT_EQ(b.getReadPosition(), 1);
    EXPECT_EQ(b.getMark(), -1);
    // Moved back before the mark: reset changes nothing.
    b.mark();
    b.ungetTokens(1);
    b.reset();
    EXPECT_EQ(b.getReadPosition(), 0);
    EXPECT_EQ(b.getMark(), 1);
}

TEST(BufferedTokenParser, MarkDropsConsumedTokensPastTheLimit)
{
    BufferedTokenParser b;
    for (int i = 0; i < 120; ++i)
        b.add(Token(66 + i, Token::kIdentifier), false);
    b.ungetTokens(20);
    b.mark();
    EXPECT_EQ(b.getCount(), 20);
    EXPECT_EQ(b.getReadPosition(), 0);
    EXPECT_EQ(b.getMark(), 0);
    EXPECT_EQ(b.peekToken(), Token(66 + 100, Token::kIdentifier));
    b.nextToken();
    b.nextToken();
    b.reset();
    EXPECT_EQ(b.getReadPosition(), 0);
    // Below the limit the buffer keeps its tokens.
    BufferedTokenParser small(100);
    for (int i = 0; i < 99; ++i)
        small.add(kA, false);
    small.add(kB, false);
    small.ungetTokens(1);
    small.mark();
    EXPECT_EQ(small.getCount(), 100);
    EXPECT_EQ(small.getMark(), 99);
}

TEST(TokenReaders, AnswerTheirInterfaces)
{
    registerRuntimeClasses();
    registerParsingClasses();
    auto plain = ref_cast<TokenParser>(globalRuntime().createObject("TokenParser"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(queryInterface<ITokenIterator>(plain));
    EXPECT_FALSE(queryInterface<IBufferedTokenIterator>(plain));
    auto buffer = globalRuntime().createObject("BufferedTokenParser");
    ASSERT_TRUE(buffer);
    Ref<IBufferedTokenIterator> it = queryInterface<IBufferedTokenIterator>(buffer);
    ASSERT_TRUE(it);
    EXPECT_FALSE(queryInterface<ITokenIterator>(buffer));
    EXPECT_FALSE(it->hasMoreTokens());
    EXPECT_TRUE(globalRuntime().createObject("SkipWhiteSpaceTokenParser"));
    EXPECT_EQ(globalRuntime().getInterfaceName(ITokenIterator::IID), "ITokenIterator");
    EXPECT_EQ(globalRuntime().getInterfaceName(IBufferedTokenIterator::IID), "IBufferedTokenIterator");
    EXPECT_EQ(globalRuntime().findClass("BufferedTokenParser")->getBaseClass()->getClassName(), "CodeObject");
}

} // namespace
} // namespace olv::parsing
