#include "parsing/MailLogTokenizers.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/TokenText.h"

#include <gtest/gtest.h>

namespace olv::parsing {
namespace {

using olv::testing::rebuild;
using olv::testing::tokenize;

constexpr Token kName(0, Token::kIdentifier);
constexpr Token kString(0, Token::kString);
constexpr Token op(int id)
{
    return Token(id, Token::kOperator);
}
constexpr Token word(int id)
{
    return Token(id, Token::kKeyword);
}

// The tokens of a text, blanks and line ends left out; names and strings compared by type.
void expectTokens(Tokenizer& tokenizer, std::string_view text, const std::vector<Token>& want)
{
    std::vector<Token> got;
    const std::vector<Token> all = tokenize(tokenizer, text);
    for (const Token t : all)
        if (!t.isWhiteSpace() && !t.isNewline())
            got.push_back(t);
    ASSERT_EQ(got.size(), want.size()) << text;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        if (want[i] == kName || want[i] == kString)
            EXPECT_EQ(got[i].getType(), want[i].getType());
        else
            EXPECT_EQ(got[i], want[i]);
    }
    // Nothing is lost: the tokens read back as the text.
    EXPECT_EQ(rebuild(*tokenizer.getDictionary(), all), text);
}

class MailLogTokenizers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerParsingClasses();
        registerTokenizerEmail();
        registerTokenizerLog();
    }
};

TEST_F(MailLogTokenizers, MailHeaderNamesAreOneWord)
{
    TokenizerEmail mail;
    expectTokens(mail, "content-type: text/plain\n", {word(15), op(32), kName, op(28), kName});
    // Words keep the file's spelling; the parser finds known names ignoring case.
    expectTokens(mail, "Content-Type: a\n", {kName, op(32), kName});
    // Mail has no string rule: a quote is a character like any other.
    for (const Token t : tokenize(mail, "x-mailer: \"Mail 5.0\" <a@b>\n"))
        EXPECT_FALSE(t.isString());
    EXPECT_EQ(emailHeaderId("Content-Type"), 15);
    EXPECT_EQ(emailHeaderId("SENT"), 19);
    EXPECT_EQ(emailHeaderId("vmcode"), 35);
    EXPECT_EQ(emailHeaderId("X-Spam-Score"), 0);
    const TokenDictionary& d = *mail.getDictionary();
    EXPECT_EQ(d.getKeywords()->getCount(), 35);
    EXPECT_EQ(d.getKeywords()->getKeyword(20)->getText(), "sent");
    EXPECT_EQ(d.getOperators()->getCount(), 15);
}

TEST_F(MailLogTokenizers, LogDirectivesAndQuotedFields)
{
    TokenizerLog log;
    expectTokens(log, "#Fields: date c-ip\n", {op(30), word(5), op(32), kName, kName, op(20), kName});
    expectTokens(log, "GET \"Mozilla 5.0 (X11; it's)\" 200\n", {kName, kString, Token(0, Token::kNumber)});
    // A quote without its partner on the row is the operator; the rest reads as usual.
    expectTokens(log, "a \"b c\nd\"\n", {kName, op(3), kName, kName, kName, op(3)});
    expectTokens(log, "\"a\" \"b\"", {kString, kString});
    expectTokens(log, "#Software: x", {op(30), word(2), op(32), kName});
    const TokenDictionary& d = *log.getDictionary();
    EXPECT_EQ(d.getKeywords()->getKeyword(1), nullptr);
    EXPECT_EQ(d.getOperators()->getCount(), 27);
}

TEST_F(MailLogTokenizers, KindsShareTheirTablesAndNumberNamesFromSixtySix)
{
    TokenizerEmail first;
    TokenizerEmail second;
    EXPECT_NE(first.getDictionary(), second.getDictionary());
    EXPECT_EQ(first.getDictionary()->getKeywords(), second.getDictionary()->getKeywords());
    EXPECT_EQ(first.getDictionary()->getOperators(), second.getDictionary()->getOperators());
    TokenizerLog log;
    EXPECT_NE(log.getDictionary()->getKeywords(), first.getDictionary()->getKeywords());
    for (Tokenizer* t : std::initializer_list<Tokenizer*>{&first, &log}) {
        const std::vector<Token> tokens = tokenize(*t, "zzname");
        ASSERT_EQ(tokens.size(), 1U);
        EXPECT_EQ(tokens[0], Token(kMailLogFirstNameId, Token::kIdentifier));
    }
    // Created by name, as the tokenize action does.
    EXPECT_TRUE(asKindOf<TokenizerLog>(globalRuntime().createObject("TokenizerLog").get()));
    EXPECT_TRUE(asKindOf<TokenizerEmail>(globalRuntime().createObject("TokenizerEmail").get()));
}

} // namespace
} // namespace olv::parsing
