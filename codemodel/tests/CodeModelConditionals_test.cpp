/*
 * Checks how the conditional blocks of the code model write their header line, name their keyword,
 * negate their condition and pass a dictionary down to what they hold. The tests build small trees
 * through a builder and a helper that attaches the condition, then compare toString() or the links
 * between nodes. Negation has two paths: a comparison gets its opposite operator in place, while
 * other expressions are wrapped in a not. The last test sets a second dictionary at the top of a
 * tree and looks for it on the nodes below.
 */
#include "codemodel/Conditionals.h"
#include "codemodel/tests/CodeModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::codemodel {
namespace {

using namespace parsing;
using testing::ModelBuilder;

class CodeModelConditionals : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // A null condition goes through setCondition as well, so blocks without a condition take the
    // same path as blocks with one.
    template <class T>
    Ref<T> block(Ref<ExpressionC> condition = nullptr) const
    {
        auto b = m.made<T>();
        b->setCondition(condition.get());
        return b;
    }
    // Both operands become name expressions, even digits: compare("n", kOpGreater, "0") holds a
    // name whose text is 0, not an integer constant.
    Ref<ExpressionC> compare(const char* a, int opId, const char* b) const
    {
        return m.binary<LogicalExpressionC>(m.name(a), opId, m.name(b));
    }

    // Constructed with the fixture object, so before SetUp registers the types; gtest makes a new
    // fixture for each test.
    ModelBuilder m = testing::cppModel();
};

TEST_F(CodeModelConditionals, HeadLines)
{
    struct Case {
        const char* name;
        // Deferred so that a tree is built inside the loop, under the trace that names its row.
        std::function<Ref<ConditionalC>()> build;
        const char* text;
    };
    // Any of the three parts may be null, and the separators stay: with all three null the header
    // is "for (;;)".
    const auto forLoop = [&](Ref<Object> init, Ref<ExpressionC> condition, Ref<ExpressionC> step) {
        auto loop = block<ForLoopC>(condition);
        loop->setInitStatement(init.get());
        loop->setEndExpression(step.get());
        return loop;
    };
    const auto localInit = [&] {
        auto init = m.made<VariableInitializerC>();
        init->setVariable(m.variable("i", m.type("int")).get());
        // No value is set on the constant, and the Counting row expects it to be written as 0.
        auto zero = make<ConstantIntegerC>();
        init->setExpression(zero.get());
        return init;
    };
    // The spacing is part of the contract. A missing case label leaves the spaces on both its
    // sides, giving "case  :", while a missing if or do condition drops the parentheses too. A
    // postfix step is written "i ++" but a prefix one "++i".
    const Case cases[] = {
        {"If", [&] { return block<IfConditionalC>(compare("a", kOpEqual, "b")); }, "if ( a == b )"},
        {"IfAlone", [&] { return block<IfConditionalC>(); }, "if"},
        {"Else", [&] { return block<ElseConditionalC>(); }, "else"},
        {"ElseIf", [&] { return block<ElseIfConditionalC>(m.name("x")); }, "else if ( x )"},
        {"While", [&] { return block<WhileLoopC>(compare("n", kOpGreater, "0")); }, "while ( n > 0 )"},
        {"Do", [&] { return block<DoLoopC>(m.name("flag")); }, "do ( flag )"},
        {"DoAlone", [&] { return block<DoLoopC>(); }, "do"},
        {"Switch", [&] { return block<SwitchC>(m.name("c")); }, "switch ( c )"},
        {"Case", [&] { return block<SwitchCaseC>(m.name("1")); }, "case 1 :"},
        {"CaseNoLabel", [&] { return block<SwitchCaseC>(); }, "case  :"},
        {"Default", [&] { return block<DefaultCaseC>(); }, "default:"},
        {"DefaultIgnoresLabel", [&] { return block<DefaultCaseC>(m.name("x")); }, "default:"},
        {"Try", [&] { return block<TryC>(); }, "try"},
        {"Finally", [&] { return block<FinallyC>(); }, "finally"},
        {"Catch",
         [&] {
             // The caught variable has its own setter and is not a condition; without it the
             // parentheses remain, as in "catch ()".
             auto c = block<CatchC>();
             c->setVariable(m.variable("e", m.type("Exception")).get());
             return c;
         },
         "catch (Exception e)"},
        {"CatchNoVariable", [&] { return block<CatchC>(); }, "catch ()"},
        {"Unknown", [&] { return block<ConditionalC>(); }, "unknown conditional"},
        {"UnknownWithCondition", [&] { return block<ConditionalC>(m.name("x")); },
         "unknown conditional ( x )"},
        {"Endless", [&] { return forLoop(nullptr, nullptr, nullptr); }, "for (;;)"},
        {"Counting",
         [&] {
             return forLoop(localInit(), compare("i", kOpLess, "n"),
                            m.unary<PostUnaryExpressionC>(kOpIncrement, m.name("i")));
         },
         "for (int i = 0;i < n;i ++)"},
        {"VariableHeader",
         [&] { return forLoop(m.variable("i", m.type("int")), nullptr, m.unary(kOpIncrement, m.name("i"))); },
         "for (int i;;++i)"},
        {"ExpressionHeader",
         [&] {
             return forLoop(m.binary<AssignmentExpressionC>(m.name("i"), kOpAssign, m.name("0")), nullptr,
                            nullptr);
         },
         "for (i = 0;;)"},
        {"ForEach",
         [&] {
             // The loop variable takes the init slot that a counting loop uses for its start, and
             // the collection is set apart through setValues.
             auto loop = m.made<ForEachLoopC>();
             auto element = m.made<VariableStatementC>();
             element->setVariable(m.variable("s", m.type("String")).get());
             loop->setInitStatement(element.get());
             loop->setValues(m.name("names").get());
             return loop;
         },
         "for (String s : names)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<ConditionalC> built = c.build();
        EXPECT_EQ(built->toString(), c.text);
        // A child must not change the text, since toString() gives the header alone. The same
        // expected string is therefore compared before and after the break is added.
        built->addChild(m.made<BreakStatementC>().get());
        EXPECT_EQ(built->toString(), c.text);
    }
}

TEST_F(CodeModelConditionals, KeywordsOfEachKind)
{
    // These blocks have no condition or children, so the keyword has to come from the class alone.
    // The plain base class answers with its placeholder text.
    const std::pair<Ref<ConditionalC>, const char*> rows[] = {
        {m.made<ConditionalC>(), "unknown conditional"},
        {m.made<IfConditionalC>(), "if"},
        {m.made<ElseConditionalC>(), "else"},
        {m.made<ElseIfConditionalC>(), "else if"},
        {m.made<ForLoopC>(), "for"},
        {m.made<WhileLoopC>(), "while"},
        {m.made<DoLoopC>(), "do"},
        {m.made<SwitchC>(), "switch"},
        {m.made<SwitchCaseC>(), "case"},
        {m.made<DefaultCaseC>(), "default"},
        {m.made<TryC>(), "try"},
        {m.made<FinallyC>(), "finally"},
        {m.made<CatchC>(), "catch"},
    };
    for (const auto& [conditional, keyword] : rows)
        EXPECT_EQ(conditional->getKeyword(), keyword);
}

TEST_F(CodeModelConditionals, NegatedComparisonsSwapTheirOperator)
{
    const std::pair<int, int> swaps[] = {
        {kOpEqual, kOpNotEqual}, {kOpLess, kOpGreaterEqual}, {kOpLessEqual, kOpGreater}};
    // Each pair is tried in both directions, so three pairs cover six operators. For example, a <
    // b must become a >= b, and a >= b must become a < b.
    for (const auto& [one, other] : swaps)
        for (const auto& [from, to] : {std::pair{one, other}, std::pair{other, one}}) {
            SCOPED_TRACE(getOperatorText(from).str());
            auto condition = compare("a", from, "b");
            auto b = block<IfConditionalC>(condition);
            b->negateCondition();
            // Same object as before: the operator was changed in place and no wrapper was put
            // around the comparison.
            EXPECT_EQ(b->getCondition(), condition.get());
            EXPECT_EQ(b->toString(), "if ( a " + getOperatorText(to) + " b )");
            // A second negation must restore the first text, so the swap has to be symmetric.
            b->negateCondition();
            EXPECT_EQ(b->toString(), "if ( a " + getOperatorText(from) + " b )");
        }
}

TEST_F(CodeModelConditionals, OtherConditionsAreNegatedUnderNot)
{
    auto call = m.made<CallExpressionC>();
    call->setNameToken(m.word("ready"));
    // And and or are wrapped whole, not rewritten as negated operands. An existing not is wrapped
    // again, giving "!(!x)", rather than removed. Binary and unary operands get parentheses, while
    // a plain name or a call does not. Operator 0 leaves no operator text, hence "(a b)".
    const std::pair<Ref<ExpressionC>, const char*> cases[] = {
        {compare("a", kOpLogicalAnd, "b"), "!(a && b)"},
        {compare("a", kOpLogicalOr, "b"), "!(a || b)"},
        {m.binary(m.name("a"), kOpPlus, m.name("b")), "!(a + b)"},
        {call, "!ready()"},
        {m.name("x"), "!x"},
        {m.unary(kOpNot, m.name("x")), "!(!x)"},
        {m.binary<LogicalExpressionC>(m.name("a"), 0, m.name("b")), "!(a b)"},
    };
    for (const auto& [condition, text] : cases) {
        SCOPED_TRACE(text);
        auto b = block<WhileLoopC>(condition);
        b->negateCondition();
        auto* negation = asKindOf<PreUnaryExpressionC>(b->getCondition());
        // Must stop the test here on failure, because the lines below dereference the pointer.
        ASSERT_NE(negation, nullptr);
        EXPECT_EQ(negation->getOperator(), m.op(kOpNot));
        EXPECT_EQ(negation->getExpression(), condition.get());
        EXPECT_EQ(negation->getParent(), b.get());
        // The wrapped expression ends up with no parent, although the negation holds it; the block
        // is the parent of the negation alone.
        EXPECT_EQ(condition->getParent(), nullptr);
        EXPECT_EQ(negation->getDictionary(), m.d.get());
        EXPECT_EQ(b->toString(), "while ( " + String(text) + " )");
        // No empty operator token is ever stored.
        if (auto* logical = asKindOf<LogicalExpressionC>(condition.get())) {
            // Matters for the row built with operator 0: what it stores must differ from the token
            // that m.op(0) yields.
            EXPECT_NE(logical->getOperator(), m.op(0));
        }
    }
    // With no condition there is nothing to wrap, so the call leaves it null instead of making a
    // not without an operand.
    auto none = block<IfConditionalC>();
    none->negateCondition();
    EXPECT_EQ(none->getCondition(), nullptr);
}

TEST_F(CodeModelConditionals, SetParentReachesConditionChildrenAndHeader)
{
    // A separate dictionary object, so a pointer comparison shows which nodes the call reached.
    auto other = make<parsing::TokenDictionaryJava>();
    auto condition = compare("a", kOpLess, "b");
    auto ifBlock = block<IfConditionalC>(condition);
    EXPECT_EQ(condition->getParent(), ifBlock.get());
    auto child = m.made<BreakStatementC>();
    ifBlock->addChild(child.get());
    auto code = m.made<StatementsBlockC>();
    ifBlock->setCode(code.get());
    // Condition and child are treated differently: both take the new dictionary, but the condition
    // is left without a parent while the child still points to the block.
    ifBlock->setParent(nullptr, other.get());
    EXPECT_EQ(condition->getParent(), nullptr);
    EXPECT_EQ(condition->getDictionary(), other.get());
    EXPECT_EQ(child->getParent(), ifBlock.get());
    EXPECT_EQ(child->getDictionary(), other.get());
    EXPECT_EQ(code->getDictionary(), m.d.get()); // held, never reached

    // Kept in its own Ref so the test can look at it later; the dictionary has to travel from loop
    // to variable to type to get there.
    auto variableType = m.type("int");
    auto loop = block<ForLoopC>();
    loop->setInitStatement(m.variable("i", variableType).get());
    auto step = m.unary(kOpIncrement, m.name("i"));
    loop->setEndExpression(step.get());
    EXPECT_EQ(step->getParent(), loop.get());
    loop->setParent(nullptr, other.get());
    EXPECT_EQ(variableType->getDictionary(), other.get());
    EXPECT_EQ(step->getParent(), nullptr);
    EXPECT_EQ(step->getDictionary(), other.get());

    // Same check with an expression in the init slot, which gets the loop as its parent when set
    // and loses it in the setParent call.
    auto statementLoop = block<ForLoopC>();
    auto init = m.binary<AssignmentExpressionC>(m.name("i"), kOpAssign, m.name("0"));
    statementLoop->setInitStatement(init.get());
    EXPECT_EQ(init->getParent(), statementLoop.get());
    statementLoop->setParent(nullptr, other.get());
    EXPECT_EQ(init->getParent(), nullptr);
    EXPECT_EQ(init->getDictionary(), other.get());

    // For a catch block the dictionary must pass through the caught variable to its type.
    auto exceptionType = m.type("Exception");
    auto catchBlock = block<CatchC>();
    auto e = m.variable("e", exceptionType);
    catchBlock->setVariable(e.get());
    catchBlock->setParent(nullptr, other.get());
    EXPECT_EQ(exceptionType->getDictionary(), other.get());
}

} // namespace
} // namespace olv::codemodel
