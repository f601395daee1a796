// Expressions no source should hold: nesting far past the bound by parentheses, prefix
// operators, assignment and "?:" chains, initializer braces and Java's lambdas and type
// arguments; numbers of thousands of digits;
// every truncation of a long expression; random operator soup. Each gives a tree or the
// runtime's exception naming the bound, never a crash, an exhausted stack or a hang.
#include "ExpressionTree.h"

#include "cparser/CParserClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/RepeatedText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::cparser {
namespace {

using namespace testing;
using olv::testing::repeated;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class ExpressionParserHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

const Lang kLanguages[] = {Lang::C, Lang::Cpp, Lang::Java, Lang::CSharp};

// Read alone and as a statement of a file: a tree, or the exception at the bound. Both read the
// one tokenized text.
void readsOrStopsAtTheBound(const std::string& text, Lang lang)
{
    const Ref<TokenizeObject> doc = tokenize(text, lang);
    try {
        ExpressionReader reader(doc);
        while (reader.parser->hasMoreTokens()) {
            const int start = reader.parser->getTokenBuffer()->getReadPosition();
            (void)reader.read();
            // An expression never starts at a brace: the caller passes over it.
            if (reader.parser->getTokenBuffer()->getReadPosition() == start)
                reader.parser->nextToken();
        }
    } catch (const Exception& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr("more than 500"));
    }
    try {
        EXPECT_TRUE(parseFile(doc.get()));
    } catch (const Exception& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr("more than 500"));
    }
}

TEST_F(ExpressionParserHostile, NestingPastTheBoundStopsWithAClearError)
{
    const std::string deep[] = {
        repeated("(", 100000) + "a",    repeated("-", 100000) + "x",        repeated("! ~", 50000) + "x",
        repeated("a = ", 100000) + "a", repeated("a ? b : ", 100000) + "c", repeated("a ? ", 100000) + "b",
        repeated("a + ", 100000) + "a", repeated("(int) ", 100000) + "x",   repeated("f(", 100000),
        repeated("a[", 100000),         repeated("new int[", 100000),
    };
    for (const Lang lang : kLanguages)
        for (const std::string& text : deep) {
            SCOPED_TRACE(std::string(langName(lang)) + " " + text.substr(0, 12));
            ExpressionReader reader(text, lang);
            EXPECT_THAT([&] { (void)reader.read(); }, ThrowsMessage<Exception>(HasSubstr("more than 500")));
            EXPECT_THAT([&] { parseFile(reader.doc.get()); },
                        ThrowsMessage<Exception>(HasSubstr("more than 500")));
        }
    // In Java and C# sizeof is a plain word: words in a row read as far as the bound allows.
    for (const Lang lang : kLanguages)
        readsOrStopsAtTheBound(repeated("sizeof ", 100000) + "x", lang);
}

// Java's lambdas, type arguments and generic calls nested or left open far past the bound:
// each reads or stops at the bound, and an unclosed list is given up in bounded time.
TEST_F(ExpressionParserHostile, JavaConstructsPastTheBoundReadOrStop)
{
    const std::string texts[] = {
        repeated("x -> ", 100000) + "x",
        repeated("(a, b) -> ", 100000) + "a",
        repeated("() -> { return ", 50000) + "1",
        repeated("(String s) -> ", 100000) + "s",
        "(" + repeated("a, ", 100000) + "b",
        "new A" + repeated("<B", 100000),
        "x = (" + repeated("List<", 100000) + "T) y",
        "a." + repeated("<", 100000) + "T",
        "f(" + repeated("a.<T>f(", 100000),
        repeated("o instanceof T t && ", 100000) + "t",
        repeated("long[]", 100000) + ".class",
        repeated("switch (k) { case 1, 2 -> ", 50000) + "1",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 16));
        readsOrStopsAtTheBound(text, Lang::Java);
    }
}

TEST_F(ExpressionParserHostile, InitializerBracesPastTheBoundStopWithAClearError)
{
    for (const Lang lang : kLanguages) {
        SCOPED_TRACE(langName(lang));
        const Ref<TokenizeObject> doc = tokenize("int x = " + repeated("{", 100000), lang);
        EXPECT_THAT([&] { parseFile(doc.get()); }, ThrowsMessage<Exception>(HasSubstr("more than 500")));
        ExpressionReader reader(repeated("{1, ", 100000), lang);
        reader.parser->nextToken();
        EXPECT_THAT([&] { reader.parser->parseInitStruct(); },
                    ThrowsMessage<Exception>(HasSubstr("more than 500")));
    }
}

TEST_F(ExpressionParserHostile, NestingUnderTheBoundReads)
{
    for (const Lang lang : kLanguages) {
        SCOPED_TRACE(langName(lang));
        ExpressionReader parentheses(repeated("(", 400) + "a + b" + repeated(")", 400) + " * c", lang);
        // The parentheses read are kept.
        EXPECT_EQ(tree(parentheses.read().get()),
                  "(" + repeated("(", 400) + "a + b" + repeated(")", 400) + " * c)");
        ExpressionReader prefixes(repeated("- ", 400) + "x", lang);
        EXPECT_TRUE(prefixes.read());
        ExpressionReader assignments(repeated("a = ", 400) + "b", lang);
        EXPECT_TRUE(assignments.read());
        ExpressionReader braces("{" + repeated("{", 400) + repeated("}", 401), lang);
        braces.parser->nextToken();
        EXPECT_TRUE(braces.parser->parseInitStruct());
    }
}

// Words side by side nest no deeper than the bound: the file is read whole.
TEST_F(ExpressionParserHostile, LongRunsOfWordsRead)
{
    for (const Lang lang : kLanguages) {
        SCOPED_TRACE(langName(lang));
        const Ref<TokenizeObject> doc = tokenize(repeated("a ", 100000), lang);
        const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
        ASSERT_TRUE(file);
        EXPECT_GE(file->getChildCount(), 2);
    }
}

TEST_F(ExpressionParserHostile, NumbersOfThousandsOfDigitsStayAsWritten)
{
    const std::string digits = repeated("9", 10000);
    for (const Lang lang : kLanguages) {
        SCOPED_TRACE(langName(lang));
        ExpressionReader number(digits, lang);
        const Ref<codemodel::ExpressionC> constant = number.read();
        ASSERT_TRUE(constant);
        EXPECT_EQ(constant->toString().str(), digits);
        ExpressionReader negated("x = -" + digits + "." + digits, lang);
        EXPECT_TRUE(negated.read());
        ExpressionReader shifted("1 << " + digits + " - -" + digits, lang);
        EXPECT_TRUE(shifted.read());
    }
}

TEST_F(ExpressionParserHostile, EveryTruncationOfALongExpressionReads)
{
    const std::string full = "x = a->b[i + 1].c(f(1, , 2), (int) -y, new int[3]) ? (p ? q : r) : "
                             "s.t++ * -.5 + sizeof(z) << 2 >= (char*) &w, k = {1, {2}, 3}, m instanceof "
                             "String, ::g(), MACRO v, -2147483648";
    for (const Lang lang : kLanguages)
        for (std::size_t length = 0; length <= full.size(); ++length) {
            SCOPED_TRACE(std::string(langName(lang)) + " " + std::to_string(length));
            readsOrStopsAtTheBound(full.substr(0, length), lang);
        }
}

TEST_F(ExpressionParserHostile, RandomOperatorSoupReads)
{
    const char* pieces[] = {"a",   "b",   "1",     ".5", "(",     ")",          "[",  "]", "{",  "}",
                            ",",   ";",   "?",     ":",  "+",     "-",          "*",  "&", "++", "--",
                            "=",   "+=",  "->",    ".",  "::",    "!",          "~",  "<", ">>", "sizeof",
                            "new", "int", "(int)", "f(", "\"s\"", "instanceof", "'c'"};
    for (const Lang lang : kLanguages)
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::string(langName(lang)) + " seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
            std::string text;
            for (int i = 0; i < 3000; ++i)
                text += std::string(pieces[pick(random)]) + " ";
            readsOrStopsAtTheBound(text, lang);
        }
}

} // namespace
} // namespace olv::cparser
