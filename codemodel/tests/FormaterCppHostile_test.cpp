// The C++ printer on models as deep as a hostile source makes them: classes nested 20,000 deep
// and 100,000 nested conditionals print without deep recursion, each nested method defined
// once after the outermost class under its whole class chain.
#include "codemodel/Classes.h"
#include "codemodel/FormaterCpp.h"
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
    constexpr int kClasses = 20'000;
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
    const std::size_t definition = text.find("int C::C::C::");
    ASSERT_NE(definition, std::string::npos);
    EXPECT_EQ(text.find("int C::C::C::", definition + 1), std::string::npos);
    EXPECT_GT(definition, text.rfind("};"));

    constexpr int kDepth = 100'000;
    auto top = m.made<IfConditionalC>();
    top->setCondition(m.name("x").get());
    IfConditionalC* inner = top.get();
    for (int i = 0; i < kDepth; ++i) {
        auto next = m.made<IfConditionalC>();
        next->setCondition(m.name("x").get());
        inner->addChild(next.get());
        inner = next.get();
    }
    const std::string nestedIfs = printCpp(top.get());
    EXPECT_EQ(static_cast<int>(std::count(nestedIfs.begin(), nestedIfs.end(), 'i')), kDepth + 1);
}

} // namespace
} // namespace olv::codemodel
