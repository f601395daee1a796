// The C++ printer on models as deep as a hostile source makes them: classes nested 5,000 deep
// and a chain of 100,000 operators (also one holding a preprocessor line) print without deep
// recursion, each nested method defined once after the outermost class under its whole class
// chain.
#include "codemodel/Classes.h"
#include "codemodel/Expressions.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/tests/SampleModel.h"

#include <gtest/gtest.h>

#include <string>

namespace olv::codemodel {
namespace {

using namespace parsing;

std::string printCpp(Object* object)
{
    const auto out = newByteArrayStream();
    const auto formatter = make<FormaterCpp>();
    formatter->setWriteInterfaceMacros(true);
    EXPECT_TRUE(formatter->format(object, out.get()));
    return std::string(out->bytes().begin(), out->bytes().end());
}

TEST(FormaterCppHostile, DeeplyNestedClassesAndConditionals)
{
    testing::registerAll();
    const testing::ModelBuilder m = testing::cppModel();
    constexpr int kClasses = 5'000; // each level indents its lines once more
    auto outer = m.made<ClassC>();
    outer->setName("C");
    outer->setDeclarationOnly(false);
    ClassC* current = outer.get();
    for (int i = 0; i < kClasses; ++i) {
        auto nested = m.made<ClassC>();
        nested->setName("C");
        nested->setDeclarationOnly(false);
        current->addChild(nested.get());
        current = nested.get();
    }
    auto method = m.made<MethodC>();
    method->setName("f");
    method->setReturnType(m.type("int").get());
    method->setDeclarationOnly(false);
    current->addChild(method.get());
    const std::string text = printCpp(outer.get());
    const std::size_t definition = text.find("C::C::C::f()");
    ASSERT_NE(definition, std::string::npos);
    EXPECT_EQ(text.find("::f()", definition + 10), std::string::npos);
    EXPECT_GT(definition, text.rfind("};"));

    // A chain of 100,000 operators under a return statement.
    constexpr int kDepth = 100'000;
    Ref<ExpressionC> chain = m.binary(m.name("a"), kOpPlus, m.name("b"));
    for (int i = 1; i < kDepth; ++i)
        chain = m.binary(chain, kOpPlus, m.name("b"));
    auto block = m.made<StatementsBlockC>();
    block->addChild(testing::keywordStatement<ReturnStatementC>(m, chain).get());
    const std::string sum = printCpp(block.get());
    EXPECT_EQ(static_cast<int>(std::count(sum.begin(), sum.end(), '+')), kDepth);

    // The same chain with a preprocessor line after its first operand, all of it an operand of
    // "*": the printer looks for lines inside it without recursion.
    auto first = m.made<ExpressionLinesC>();
    first->setExpression(m.name("a").get());
    first->addLineAfter(m.made<EndifPre>().get());
    Ref<ExpressionC> lined = first;
    for (int i = 0; i < kDepth; ++i)
        lined = m.binary(lined, kOpPlus, m.name("b"));
    auto outerLines = m.made<ExpressionLinesC>();
    outerLines->setExpression(lined.get());
    outerLines->addLineAfter(m.made<EndifPre>().get());
    auto product = m.made<StatementsBlockC>();
    product->addChild(
        testing::keywordStatement<ReturnStatementC>(m, m.binary(m.name("x"), kOpMultiply, outerLines)).get());
    const std::string printed = printCpp(product.get());
    EXPECT_EQ(static_cast<int>(std::count(printed.begin(), printed.end(), '+')), kDepth);
}

} // namespace
} // namespace olv::codemodel
