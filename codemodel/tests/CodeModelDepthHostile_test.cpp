// Trees nested as deep as a generated or hostile source makes them: a left-nested chain of
// 100,000 binary expressions and 100,000 nested conditionals render, take a dictionary, compact
// and are freed without deep recursion; saving them stops at the archive's nesting bound with
// its error. One operand shared down a long chain renders to a bounded text.
#include "codemodel/Conditionals.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/tests/SampleModel.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

using namespace parsing;

constexpr int kDepth = 100'000;

class CodeModelDepth : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // The file holds a return statement of the expression.
    Ref<ObjectFileBlock> fileReturning(const Ref<ExpressionC>& e) const
    {
        auto file = make<ObjectFileBlock>();
        auto block = make<StatementsBlockC>();
        file->addChild(block.get());
        block->addChild(testing::keywordStatement<ReturnStatementC>(m, e).get());
        return file;
    }

    static void expectSaveRefused(ObjectFileBlock* file)
    {
        Archive out("deep.prs");
        EXPECT_THROW(out.writeObject(file), ArchiveException);
    }

    testing::ModelBuilder m = testing::cppModel();
};

TEST_F(CodeModelDepth, LeftNestedBinaryChain)
{
    Ref<ExpressionC> first = m.name("a");
    Ref<ExpressionC> deepest = m.name("b");
    Ref<ExpressionC> chain = m.binary(first, kOpPlus, deepest);
    for (int i = 1; i < kDepth; ++i)
        chain = m.binary(chain, kOpPlus, m.name("b"));
    const String text = chain->toString();
    // "a + b", then each level "(" in front and ") + b" behind.
    EXPECT_EQ(text.length(), 5 + 6 * (kDepth - 1));
    EXPECT_EQ(text.indexOf("a + b) + b) + b)"), kDepth - 1);
    EXPECT_TRUE(text.endsWith(") + b) + b"));

    Ref<ObjectFileBlock> file = fileReturning(chain);
    const auto other = make<parsing::TokenDictionaryJava>();
    file->setParent(nullptr, other.get());
    EXPECT_EQ(first->getDictionary(), other.get());
    EXPECT_EQ(deepest->getDictionary(), other.get());
    EXPECT_EQ(first->getParent(), nullptr);
    file->setParent(nullptr, m.d.get());
    chain->compact();
    file->compact();
    expectSaveRefused(file.get());

    const Weak<ExpressionC> gone(first);
    first = nullptr;
    deepest = nullptr;
    chain = nullptr;
    EXPECT_NE(gone.get(), nullptr);
    file = nullptr;
    EXPECT_EQ(gone.get(), nullptr);
}

TEST_F(CodeModelDepth, NestedUnaryQuestionAndCallChains)
{
    Ref<ExpressionC> unary = m.name("x");
    Ref<ExpressionC> question = m.name("x");
    Ref<ExpressionC> call = m.name("x");
    Ref<ExpressionC> member = m.name("x");
    // The dictionary gives each text one token: read once, not tokenized at every level.
    const Token dot = m.word(".");
    const Token f = m.word("f");
    const Token arrow = m.word("->");
    for (int i = 0; i < kDepth; ++i) {
        unary = m.unary(kOpMinus, unary);
        auto q = m.made<QuestionExpressionC>();
        q->setCondition(m.name("c").get());
        q->setValueTrue(question.get());
        q->setValueFalse(m.name("y").get());
        question = q;
        auto c = m.made<ObjectCallC>();
        c->setObject(call.get());
        c->setOperator(dot);
        c->setNameToken(f);
        c->addParam(m.name("a").get());
        call = c;
        auto r = m.identifier<ObjectIdentifierC>("n");
        r->setNamespace(member.get());
        r->setOperator(arrow);
        member = r;
    }
    EXPECT_EQ(unary->toString().length(), 2 + 3 * (kDepth - 1));
    EXPECT_TRUE(question->toString().endsWith(" ) : ( y ) "));
    EXPECT_TRUE(call->toString().startsWith("x . f(a) . f(a)"));
    EXPECT_EQ(member->toString().length(), 1 + 3 * kDepth);
    for (const Ref<ExpressionC>& e : {unary, question, call, member}) {
        const Ref<ObjectFileBlock> file = fileReturning(e);
        file->setParent(nullptr, m.d.get());
        expectSaveRefused(file.get());
    }
}

TEST_F(CodeModelDepth, NestedConditionals)
{
    auto file = make<ObjectFileBlock>();
    // Built from the top down, as a parser adds each block before filling it.
    Ref<ConditionalC> innermost;
    ObjectBlock* holder = file.get();
    for (int i = 0; i < kDepth; ++i) {
        Ref<ConditionalC> next =
            i % 2 ? Ref<ConditionalC>(m.made<WhileLoopC>()) : Ref<ConditionalC>(m.made<IfConditionalC>());
        next->setCondition(m.binary<LogicalExpressionC>(m.name("a"), kOpLess, m.name("b")).get());
        holder->addChild(next.get());
        holder = next.get();
        innermost = next;
    }
    auto leaf = testing::keywordStatement<ReturnStatementC>(m, m.name("x"));
    innermost->addChild(leaf.get());
    const auto other = make<parsing::TokenDictionaryJava>();
    file->setParent(nullptr, other.get());
    EXPECT_EQ(leaf->getDictionary(), other.get());
    EXPECT_EQ(leaf->getParent(), innermost.get());
    EXPECT_EQ(innermost->getCondition()->getDictionary(), other.get());
    file->setParent(nullptr, m.d.get());
    EXPECT_EQ(innermost->toString(), (kDepth - 1) % 2 ? "while ( a < b )" : "if ( a < b )");
    EXPECT_EQ(testing::renderTree(file.get()).size(),
              std::string("\n").size() + (kDepth / 2) * (13 + 16) + 9);
    file->compact();
    expectSaveRefused(file.get());

    const Weak<ReturnStatementC> gone(leaf);
    leaf = nullptr;
    innermost = nullptr;
    file = nullptr;
    EXPECT_EQ(gone.get(), nullptr);
}

TEST_F(CodeModelDepth, SharedOperandRendersToABoundedText)
{
    // Each level holds the one below twice: 2^60 paths, as a damaged file can make them.
    Ref<ExpressionC> e = m.name("a");
    for (int i = 0; i < 60; ++i)
        e = m.binary(e, kOpPlus, e);
    const String text = e->toString();
    EXPECT_GE(text.length(), kMaxRenderedLength);
    EXPECT_LE(text.length(), kMaxRenderedLength + 64);
    EXPECT_TRUE(text.endsWith("..."));
    // Each shared operand takes its parent and dictionary once.
    const auto other = make<parsing::TokenDictionaryJava>();
    e->setParent(nullptr, other.get());
    EXPECT_EQ(asKindOf<BinaryExpressionC>(e.get())->getLeft()->getDictionary(), other.get());
    // The archive writes each shared object once.
    auto file = fileReturning(e);
    file->setParent(nullptr, m.d.get());
    Archive out("shared.prs");
    out.writeObject(file.get());
    EXPECT_LT(out.takeBytes().size(), 64u * 1024);
}

} // namespace
} // namespace olv::codemodel
