/*
 * Checks how call expressions print and how they are tied to their arguments, their parent block
 * and the method they resolve to. The fixture builds small calls from a C++ and a Java sample
 * model, since the same node prints "this->f()" in one and "this.f()" in the other. A table then
 * compares the printed text of each kind of call. The remaining tests follow the links: a parent
 * set on a block reaches the call's arguments, and a resolved method is only referred to, so it
 * may disappear while the call lives on.
 */
#include "codemodel/Calls.h"
#include "codemodel/Identifiers.h"
#include "codemodel/tests/CodeModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::codemodel {
namespace {

using testing::ModelBuilder;

class CodeModelCalls : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // Builds a call of kind T whose name is a plain token and whose arguments are identifiers in
    // the order given. T and the model's language decide what is printed before the name.
    template <class T = CallExpressionC>
    Ref<T> call(const ModelBuilder& m, const char* name, std::initializer_list<const char*> args) const
    {
        auto c = m.made<T>();
        c->setNameToken(m.word(name));
        for (const char* a : args)
            c->addParam(m.identifier(a).get());
        return c;
    }

    ModelBuilder cpp = testing::cppModel();
    ModelBuilder java = testing::javaModel();
};

TEST_F(CodeModelCalls, RenderTheirSourceText)
{
    // The method has to outlive the lambdas: a call does not hold its target, so one made inside
    // build would be gone before the text is taken, which would then read "other(a)".
    auto method = cpp.made<MethodC>();
    method->setName("resolved");
    auto fp = cpp.variable("fp");
    struct Case {
        const char* name;
        std::function<Ref<ExpressionC>()> build;
        const char* text;
    };
    const Case cases[] = {
        {"NoArguments", [&] { return Ref<ExpressionC>(call(cpp, "f", {})); }, "f()"},
        {"Arguments",
         [&] {
             return Ref<ExpressionC>(call(cpp, "f", {"a", "b"}));
         },
         "f(a, b)"},
        {"Resolved",
         [&] {
             // "other" is the name as written; once a method is set, that method's name is printed
             // in its place.
             auto c = call(cpp, "other", {"a"});
             c->setMethod(method.get());
             return Ref<ExpressionC>(c);
         },
         "resolved(a)"},
        {"Macro",
         [&] {
             return Ref<ExpressionC>(call<MacroC>(cpp, "MAX", {"a", "b"}));
         },
         "MAX(a, b)"},
        {"ThisCpp", [&] { return Ref<ExpressionC>(call<ThisCallC>(cpp, "f", {})); }, "this->f()"},
        {"ThisJava", [&] { return Ref<ExpressionC>(call<ThisCallC>(java, "f", {})); }, "this.f()"},
        {"SuperJava", [&] { return Ref<ExpressionC>(call<SuperCallC>(java, "f", {})); }, "super.f()"},
        {"SuperCpp", [&] { return Ref<ExpressionC>(call<SuperCallC>(cpp, "f", {"x"})); }, "super->f(x)"},
        {"Global", [&] { return Ref<ExpressionC>(call<GlobalCallC>(cpp, "f", {"x"})); }, "::f(x)"},
        {"Namespace",
         [&] {
             auto c = call<NamespaceCallC>(cpp, "f", {"x"});
             // The expected text has a blank between the namespace and "::". With no namespace
             // token, as in the case after this one, the call prints like a global one, "::f(x)".
             c->setNamespaceToken(cpp.word("Util"));
             return Ref<ExpressionC>(c);
         },
         "Util ::f(x)"},
        {"NamespaceEmpty", [&] { return Ref<ExpressionC>(call<NamespaceCallC>(cpp, "f", {"x"})); }, "::f(x)"},
        {"Indirect",
         [&] {
             auto c = cpp.made<IndirectCallC>();
             c->setVariable(fp.get());
             // An argument may be a constant node as well as an identifier; this one prints its
             // value, 1.
             auto one = make<ConstantIntegerC>();
             one->setValue(1);
             c->addParam(one.get());
             return Ref<ExpressionC>(c);
         },
         "(*fp)(1)"},
        {"IndirectNoVariable",
         [&] {
             // Without a variable the star stands alone and the call still prints.
             auto c = cpp.made<IndirectCallC>();
             c->addParam(cpp.identifier("1").get());
             return Ref<ExpressionC>(c);
         },
         "(*)(1)"},
        {"AbsentArgument",
         [&] {
             auto c = call(cpp, "f", {"a"});
             // An absent argument keeps its place: the comma is written and nothing follows it.
             c->addParam(nullptr);
             return Ref<ExpressionC>(c);
         },
         "f(a, )"},
        {"Nested",
         [&] {
             auto c = call(cpp, "f", {});
             c->addParam(call(cpp, "g", {"x", "y"}).get());
             return Ref<ExpressionC>(c);
         },
         "f(g(x, y))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build()->toString(), c.text);
        // The name token shows in toString only; getName stays empty for every kind of call. Each
        // build() makes a new node, so this one has not been rendered before.
        EXPECT_EQ(c.build()->getName(), "");
    }
}

TEST_F(CodeModelCalls, ArgumentsGetTheCallsParent)
{
    auto block = make<StatementsBlockC>();
    auto c = call(cpp, "f", {"a"});
    auto one = make<ConstantIntegerC>();
    c->addParam(one.get());
    block->addChild(c.get());
    // The block has no parent of its own here; what matters is what its call and the call's
    // arguments get.
    block->setParent(nullptr, cpp.d.get());
    const auto* arg = asKindOf<ObjectTokenized>(c->getParams()->get(0));
    EXPECT_EQ(c->getParent(), block.get());
    // The argument's parent is the block that holds the call, not the call itself.
    EXPECT_EQ(arg->getParent(), block.get());
    EXPECT_EQ(arg->getDictionary(), cpp.d.get());
    // A constant integer takes no parent even as an argument. Its value was never set, so it
    // prints as 0 below.
    EXPECT_EQ(one->getParent(), nullptr);
    EXPECT_EQ(c->toString(), "f(a, 0)");
}

TEST_F(CodeModelCalls, ResolvedTargetIsNotHeld)
{
    auto c = call(cpp, "f", {});
    {
        auto method = cpp.made<MethodC>();
        method->setName("g");
        c->setMethod(method.get());
        EXPECT_EQ(c->toString(), "g()");
    }
    // The inner scope held the only reference to the method. Once it is gone, getMethod gives null
    // instead of a stale pointer and the text falls back to the written name.
    EXPECT_EQ(c->getMethod(), nullptr);
    EXPECT_EQ(c->toString(), "f()");
}

} // namespace
} // namespace olv::codemodel
