// The Java printer on models as deep or as large as a generated or hostile source makes them:
// chains of 100,000 binary or conditional expressions and 100,000 nested conditionals print
// without deep recursion, a tree sharing one part 2^60 times stops at the walk's bound, and a
// 1 MB identifier prints whole on its line.
#include "codemodel/FormaterJava.h"
#include "codemodel/tests/SampleModel.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::codemodel {
namespace {

using namespace parsing;

constexpr int kDepth = 100'000;

// Counts what is written and keeps nothing.
class CountingStream : public Extends<CountingStream, OutputStreamBase> {
public:
    static constexpr const char* s_className = "CountingStream";
    void write(const void* buffer, int len) override
    {
        bytes += len;
        const std::string_view text(static_cast<const char*>(buffer), static_cast<std::size_t>(len));
        if (text == "\r\n")
            ++lines;
        tail = (tail + std::string(text.substr(text.size() > 8 ? text.size() - 8 : 0))).substr(0);
        if (tail.size() > 5)
            tail.erase(0, tail.size() - 5);
    }
    using OutputStreamBase::write;
    long long bytes = 0;
    long long lines = 0;
    std::string tail; // the last five bytes
};

class FormaterJavaHostile : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    static std::string print(Object* object)
    {
        const auto out = newByteArrayStream();
        make<FormaterJava>()->format(object, out.get());
        return std::string(out->bytes().begin(), out->bytes().end());
    }
    std::string printReturn(const Ref<ExpressionC>& e) const
    {
        auto block = m.made<StatementsBlockC>();
        block->addChild(testing::keywordStatement<ReturnStatementC>(m, e).get());
        return print(block.get());
    }

    testing::ModelBuilder m = testing::javaModel();
};

TEST_F(FormaterJavaHostile, LeftNestedBinaryChain)
{
    Ref<ExpressionC> chain = m.binary(m.name("a"), kOpPlus, m.name("b"));
    for (int i = 1; i < kDepth; ++i)
        chain = m.binary(chain, kOpPlus, m.name("b"));
    const std::string text = printReturn(chain);
    // Every operand in its parentheses, however the lines were cut.
    EXPECT_EQ(std::count(text.begin(), text.end(), '('), kDepth - 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '+'), kDepth);
    EXPECT_EQ(text.rfind("b;\r\n"), text.size() - 4);
}

TEST_F(FormaterJavaHostile, NestedQuestionsAndCalls)
{
    Ref<ExpressionC> question = m.name("x");
    Ref<ExpressionC> call = m.name("x");
    // The dictionary gives each text one token: read once, not tokenized at every level.
    const Token dot = m.word(".");
    const Token f = m.word("f");
    for (int i = 0; i < kDepth; ++i) {
        auto q = m.made<QuestionExpressionC>();
        q->setCondition(m.name("c").get());
        q->setValueTrue(question.get());
        q->setValueFalse(m.name("y").get());
        question = q;
        auto c = m.made<ObjectCallC>();
        c->setObject(call.get());
        c->setOperator(dot);
        c->setNameToken(f);
        call = c;
    }
    const std::string questions = printReturn(question);
    EXPECT_EQ(std::count(questions.begin(), questions.end(), '?'), kDepth);
    const std::string calls = printReturn(call);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 'f'), kDepth);
}

TEST_F(FormaterJavaHostile, NestedConditionals)
{
    auto file = make<ObjectFileBlock>();
    ObjectBlock* holder = file.get();
    for (int i = 0; i < kDepth; ++i) {
        Ref<ConditionalC> next =
            i % 2 ? Ref<ConditionalC>(m.made<WhileLoopC>()) : Ref<ConditionalC>(m.made<IfConditionalC>());
        next->setCondition(m.binary<LogicalExpressionC>(m.name("a"), kOpLess, m.name("b")).get());
        holder->addChild(next.get());
        holder = next.get();
    }
    holder->addChild(testing::keywordStatement<ReturnStatementC>(m, m.name("x")).get());
    // Each level is one TAB deeper, so the text grows with the square of the depth: it is
    // counted, not kept. Past the margin every wrappable token starts a line of its own.
    const auto out = make<CountingStream>();
    const auto formatter = make<FormaterJava>();
    formatter->setLimit(std::int64_t(1) << 40);
    EXPECT_TRUE(formatter->format(file.get(), out.get()));
    const long long n = kDepth;
    EXPECT_GT(out->lines, n);
    EXPECT_GT(out->bytes, n * (n - 1) / 2);
    EXPECT_EQ(out->tail, "\tx;\r\n");
}

// A damaged archive can make one block the child of another many times over: 2^60 lines to
// write. The walk stops at its bound and answers false.
TEST_F(FormaterJavaHostile, SharedSubtreesStopAtTheBound)
{
    Ref<ObjectBlock> block = m.made<StatementsBlockC>();
    block->addChild(testing::keywordStatement<ReturnStatementC>(m, m.name("x")).get());
    for (int i = 0; i < 60; ++i) {
        auto twice = make<ObjectBlock>();
        twice->initObjects(*make<VectorObject>(std::vector<Ref<Object>>{block, block}));
        block = twice;
    }
    const auto out = make<CountingStream>();
    const auto formatter = make<FormaterJava>();
    formatter->setLimit(1 << 20);
    EXPECT_FALSE(formatter->format(block.get(), out.get()));
    EXPECT_LE(out->bytes, 1 << 20);
    EXPECT_GT(out->bytes, 1 << 19);
    // A second walk starts with the whole bound again.
    EXPECT_TRUE(formatter->format(m.name("y").get(), out.get()));
}

TEST_F(FormaterJavaHostile, MegabyteIdentifierStaysOnItsLine)
{
    const std::string name(1 << 20, 'n');
    const std::string text = printReturn(m.binary(m.name("a"), kOpPlus, m.name(name)));
    EXPECT_EQ(text, "return a + \r\n" + name + ";\r\n");
}

} // namespace
} // namespace olv::codemodel
