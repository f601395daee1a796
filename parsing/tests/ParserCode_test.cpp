/*
 * Exercises ParserCode's helper operations directly, without running a parse. A fixture tokenizes
 * one line of source before each test and builds a fresh parser on the resulting dictionary and
 * tokens. The tests then draw words, groups and comments from that parser's own dictionary, so a
 * token passed in can be compared with the one that comes back. They cover the stack of context
 * names, the sorting of tokens into names, binary operators and literals, creation by class name,
 * and the gathering of comments into the current container.
 */
#include "BraceBlockParser.h"

#include "parsing/CodeDictionaries.h"
#include "parsing/CodeKeywordTables.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/ParserCode.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::parsing {
namespace {

class CodeParserBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before every test, so with several tests in one process these registrations
        // are repeated and have to tolerate that. The last one is what lets createObject find
        // "ParserCode" by name.
        registerRuntimeClasses();
        registerParsingClasses();
        registerClass<ParserCode>();
        const Ref<TokenizeObject> doc =
            testing::tokenizeText("a b.c 12 1.5 \"s\" 'c' this zero true false null int * & ! = + a.b",
                                  make<LineTokenizerOlvani>());
        m_parser = make<ParserCode>(doc->getDictionary(), doc->getTokens());
    }
    // Valid only after SetUp has assigned m_parser. The tokenized document is a local of SetUp, so
    // tests reach its dictionary through the parser.
    TokenDictionary& dictionary() const { return *m_parser->getDictionary(); }
    Token word(std::string_view text) const { return dictionary().getToken(text); }
    Token op(int id) const { return Token(id, Token::kOperator); }
    Token group(std::initializer_list<Token> tokens, int type) const
    {
        return dictionary().addTokenGroup(std::vector<Token>(tokens), type);
    }

    Ref<ParserCode> m_parser;
};

TEST_F(CodeParserBase, ContextStackKeepsTheEnclosingNamesInnermostLast)
{
    ParserCode& p = *m_parser;
    EXPECT_TRUE(p.getContextToken().isEmpty());
    p.pushContextToken(word("Outer"));
    p.pushContextToken(word("Inner"));
    EXPECT_EQ(p.getContextToken(), word("Inner"));
    // The current name is held apart from the stack: after pushing Outer and Inner the stack holds
    // one entry, Outer, while Inner is the context token. The assertion stops the test before
    // get(0) could read an empty stack.
    ASSERT_EQ(p.getContextStack().getCount(), 1);
    EXPECT_EQ(p.getContextStack().get(0), word("Outer"));
    p.popContextToken();
    EXPECT_EQ(p.getContextToken(), word("Outer"));
    EXPECT_EQ(p.getContextStack().getCount(), 0);
    // Pop on an empty stack empties the context token; an empty context token is not stacked.
    p.popContextToken();
    EXPECT_TRUE(p.getContextToken().isEmpty());
    p.popContextToken();
    EXPECT_TRUE(p.getContextToken().isEmpty());
    p.pushContextToken(word("Name"));
    EXPECT_EQ(p.getContextToken(), word("Name"));
    EXPECT_EQ(p.getContextStack().getCount(), 0);
}

TEST_F(CodeParserBase, AddingToTheContextTokenMakesItAGroup)
{
    ParserCode& p = *m_parser;
    p.pushContextToken(word("A"));
    // Each call extends the current context token instead of stacking it: A, then ::, then B end
    // as one group that prints without spaces.
    p.addToContextToken(op(kOpScope));
    p.addToContextToken(word("B"));
    EXPECT_TRUE(p.getContextToken().isGroup());
    EXPECT_EQ(dictionary().toString(p.getContextToken()), "A::B");
}

struct TokenTestCase {
    const char* name;
    // Selects which of the next three fields is read. Any other value, such as the 6 of the Empty
    // row, leaves the token default-constructed.
    int kind; // 0 identifier text, 1 keyword id, 2 operator id, 3 number text, 4 string text, 5 group
    // Must be non-null for kinds 0, 3 and 4, which turn it into text; the other rows pass nullptr
    // because it is not read.
    const char* text;
    int id;
    // Every group row wraps the same tokens, a.b, so only this number can change the answer: 25
    // counts as a name, 29 as a literal and 26 as neither.
    int groupType;
    bool nameToken;
    bool binaryOperator;
    bool literal;
};

const TokenTestCase kTokenCases[] = {
    {"Identifier", 0, "a", 0, 0, true, false, false},
    {"QualifiedNameGroup", 5, nullptr, 0, 25, true, false, false},
    {"OtherGroup", 5, nullptr, 0, 26, false, false, false},
    {"Number", 3, "12", 0, 0, false, false, true},
    {"NumberGroup", 5, nullptr, 0, 29, false, false, true},
    {"String", 4, "\"s\"", 0, 0, false, false, true},
    {"Zero", 1, nullptr, kKwZero, 0, false, false, true},
    {"True", 1, nullptr, kKwTrue, 0, false, false, true},
    {"False", 1, nullptr, kKwFalse, 0, false, false, true},
    {"Null", 1, nullptr, kKwNull, 0, false, false, true},
    {"ThisIsNoLiteral", 1, nullptr, kKwThis, 0, false, false, false},
    {"TypeKeyword", 1, nullptr, kKwInt, 0, false, false, false},
    {"StarIsBinary", 2, nullptr, kOpMultiply, 0, false, true, false},
    {"AmpersandIsBinary", 2, nullptr, kOpAnd, 0, false, true, false},
    {"PlusIsBinary", 2, nullptr, kOpPlus, 0, false, true, false},
    {"NotIsUnaryOnly", 2, nullptr, kOpNot, 0, false, false, false},
    {"AssignIsNoBinaryOperator", 2, nullptr, kOpAssign, 0, false, false, false},
    {"ComparisonIsNotArithmetic", 2, nullptr, kOpEqual, 0, false, false, false},
    {"Empty", 6, nullptr, 0, 0, false, false, false},
};

// The base fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CodeParserBaseTokens : public CodeParserBase, public ::testing::WithParamInterface<TokenTestCase> {};

TEST_P(CodeParserBaseTokens, TellsNamesOperatorsAndLiterals)
{
    const TokenTestCase& c = GetParam();
    Token t;
    switch (c.kind) {
    case 0:
        t = word(c.text);
        break;
    case 1:
        t = Token(c.id, Token::kKeyword);
        break;
    case 2:
        t = op(c.id);
        break;
    case 3:
        t = dictionary().getNumberToken(c.text);
        break;
    case 4:
        t = dictionary().getStringToken(c.text);
        break;
    case 5:
        t = group({word("a"), op(kOpDot), word("b")}, c.groupType);
        break;
    default:
        break;
    }
    EXPECT_EQ(m_parser->isNameToken(t), c.nameToken);
    EXPECT_EQ(m_parser->isBinaryOperatorToken(t), c.binaryOperator);
    EXPECT_EQ(m_parser->isLiteralToken(t), c.literal);
}

INSTANTIATE_TEST_SUITE_P(CodeParserBase, CodeParserBaseTokens, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodeParserBase, IsRegisteredUnderTheBufferedParser)
{
    const Ref<Object> made = globalRuntime().createObject("ParserCode");
    // Guards the cast and the calls below. This parser is created without a dictionary or tokens,
    // so the getters must also work in that state.
    ASSERT_TRUE(asKindOf<ParserCode>(made.get()));
    EXPECT_EQ(made->getClass()->getBaseClass()->getClassName(), "BufferedTextParser");
    // The token tables are there for the tests without a further call.
    auto parser = ref_cast<ParserCode>(made);
    EXPECT_TRUE(parser->getContextToken().isEmpty());
    EXPECT_EQ(parser->getRoot(), nullptr);
    EXPECT_EQ(parser->getCommentCollection(), nullptr);
    EXPECT_EQ(parser->getCommentLine(), 0);
}

// Comments on one parser line gather into one comment object; a later line starts another.
TEST_F(CodeParserBase, CommentsGatherByLine)
{
    ParserCode& p = *m_parser;
    auto block = make<codemodel::ObjectBlock>();
    p.pushContainer(block.get());
    const Token first = dictionary().getCommentToken("/* a */");
    const Token second = dictionary().getCommentToken("/* b */");
    const Token third = dictionary().getCommentToken("/* c */");
    p.setCurrentLine(3);
    p.gatherComment(first);
    p.gatherComment(second);
    p.setCurrentLine(4);
    p.gatherComment(third);
    ASSERT_EQ(block->getChildCount(), 2);
    auto* both = dynamic_cast<codemodel::ObjectComment*>(block->getChild(0));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->getCommentCount(), 2);
    EXPECT_TRUE(both->hasChildren());
    EXPECT_EQ(both->getDictionary(), &dictionary());
    auto* alone = dynamic_cast<codemodel::ObjectComment*>(block->getChild(1));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getCommentCount(), 1);
    EXPECT_EQ(p.getCommentLine(), 4);
    // Cleared, the next comment starts a new object even on the same line.
    p.clearCommentCollection();
    p.gatherComment(first);
    EXPECT_EQ(block->getChildCount(), 3);
}

} // namespace
} // namespace olv::parsing
