/*
 * Checks what identifier and constant expressions write as source text, and how they behave when
 * they are put into a tree. The fixture offers one C++ and one Java builder, because the same node
 * can render differently under each dictionary. A table of small build functions covers the texts,
 * including nodes whose declaration, name or dictionary was left out. The other tests look at bare
 * names, at how parents and dictionaries are passed on or refused, and at the class information
 * that describes the link fields.
 */
#include "codemodel/Identifiers.h"
#include "codemodel/tests/CodeModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::codemodel {
namespace {

using testing::ModelBuilder;

// The two builders are member initialisers, so gtest constructs them, and their dictionaries,
// before SetUp registers the classes. Making a dictionary therefore must not depend on registerAll
// having run.
class CodeModelIdentifiers : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }
    ModelBuilder cpp = testing::cppModel();
    ModelBuilder java = testing::javaModel();
};

TEST_F(CodeModelIdentifiers, RenderTheirSourceText)
{
    auto util = cpp.made<NamespaceC>();
    util->setName("Util");
    auto count = cpp.variable("count", cpp.type("int"));
    auto member = cpp.variable("size", cpp.type("int"));
    // A namespace alone does not qualify the name: this variable renders as "size", while the
    // static one below renders as "Util::count".
    member->setNamespace(util.get());
    auto shared = cpp.variable("count", cpp.type("int"));
    shared->setNamespace(util.get());
    shared->setStatic(true);
    auto method = cpp.made<MethodC>();
    method->setName("run");

    // Each case holds a function rather than a finished object, so building happens inside the
    // loop, under the trace that names the case.
    struct Case {
        const char* name;
        std::function<Ref<ExpressionC>()> build;
        const char* text;
    };
    // A null variable is a valid argument and gives the placeholder text "unknown_var".
    const auto field = [&](VariableC* v) {
        auto f = cpp.made<FieldIdentifierC>();
        f->setVariable(v);
        return Ref<ExpressionC>(f);
    };
    const auto array = [&](std::initializer_list<const char*> indexes) {
        auto a = cpp.identifier<ArrayIdentifierC>("m");
        // The Ref of an index ends with this statement, so the array has to hold its own reference
        // for "m[i][j]" to render later.
        for (const char* i : indexes)
            a->addIndex(cpp.identifier(i).get());
        return Ref<ExpressionC>(a);
    };
    const auto keyword = [&](Token t) {
        // Made without a dictionary on purpose: the text has to be found from the token alone, as
        // the case built from kKwNull shows.
        auto k = make<ConstantKeywordC>();
        k->setNameToken(t);
        return Ref<ExpressionC>(k);
    };
    const Case cases[] = {
        {"FieldNone", [&] { return field(nullptr); }, "unknown_var"},
        {"FieldLocal", [&] { return field(count.get()); }, "count"},
        {"FieldMember", [&] { return field(member.get()); }, "size"},
        {"FieldStatic", [&] { return field(shared.get()); }, "Util::count"},
        {"MethodNone", [&] { return Ref<ExpressionC>(cpp.made<MethodIdentifierC>()); }, "unknown_method"},
        {"Method",
         [&] {
             auto m = cpp.made<MethodIdentifierC>();
             m->setMethod(method.get());
             return Ref<ExpressionC>(m);
         },
         "run"},
        {"NamespaceNone", [&] { return Ref<ExpressionC>(cpp.made<NamespaceIdentifierC>()); }, ""},
        {"Namespace",
         [&] {
             auto n = cpp.made<NamespaceIdentifierC>();
             n->setNamespace(util.get());
             return Ref<ExpressionC>(n);
         },
         "Util"},
        {"Name", [&] { return Ref<ExpressionC>(cpp.identifier("x")); }, "x"},
        {"ArrayTwo",
         [&] {
             return array({"i", "j"});
         },
         "m[i][j]"},
        {"ArrayNone", [&] { return array({}); }, "m"},
        {"Global", [&] { return Ref<ExpressionC>(cpp.identifier<GlobalIdentifierC>("g")); }, "::g"},
        {"Pointer", [&] { return Ref<ExpressionC>(cpp.identifier<PointerIdentifierC>("p")); }, "&p"},
        {"ThisCpp", [&] { return Ref<ExpressionC>(cpp.identifier<ThisIdentifierC>("x")); }, "this->x"},
        {"ThisJava", [&] { return Ref<ExpressionC>(java.identifier<ThisIdentifierC>("x")); }, "this.x"},
        {"SuperCpp", [&] { return Ref<ExpressionC>(cpp.identifier<SuperIdentifierC>("x")); }, "super->x"},
        {"SuperJava", [&] { return Ref<ExpressionC>(java.identifier<SuperIdentifierC>("x")); }, "super.x"},
        {"ThisNoDictionary",
         [&] {
             // Neither name nor dictionary is set. The separator falls back to the dot, which C++
             // would write as an arrow, and nothing follows it.
             auto t = make<ThisIdentifierC>();
             return Ref<ExpressionC>(t);
         },
         "this."},
        {"Constant", [&] { return Ref<ExpressionC>(cpp.made<ConstantC>()); }, ""},
        {"Integer",
         [&] {
             auto i = make<ConstantIntegerC>();
             i->setValue(-5);
             return Ref<ExpressionC>(i);
         },
         "-5"},
        {"Double",
         [&] {
             auto c = make<ConstantDoubleC>();
             // 1e7 is the value from which Java's Double.toString changes to exponent form, so the
             // expected text is "1.0E7" and not "10000000.0".
             c->setValue(1e7);
             return Ref<ExpressionC>(c);
         },
         "1.0E7"},
        {"String", [&] { return Ref<ExpressionC>(cpp.identifier<ConstantIdentifierC>("\"hi\"")); }, "\"hi\""},
        {"KeywordTrue", [&] { return keyword(java.word("true")); }, "true"},
        // C++ has no keyword true: such a token is no keyword constant's.
        {"KeywordNotAKeyword", [&] { return keyword(cpp.word("true")); }, ""},
        {"KeywordById", [&] { return keyword(Token(parsing::kKwNull, Token::kKeyword)); }, "null"},
        {"KeywordEmpty", [&] { return keyword(Token()); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build()->toString(), c.text);
    }
}

// getName leaves out what toString adds around the name: the this identifier gives "x" here but
// "this->x" as text. A field without a variable has an empty name, although its text is
// "unknown_var".
TEST_F(CodeModelIdentifiers, NamesAreTheTokensText)
{
    EXPECT_EQ(cpp.identifier<ThisIdentifierC>("x")->getName(), "x");
    EXPECT_EQ(cpp.identifier<ConstantIdentifierC>("MAX")->getName(), "MAX");
    EXPECT_EQ(cpp.made<FieldIdentifierC>()->getName(), "");
    auto k = make<ConstantKeywordC>();
    k->setNameToken(java.word("false"));
    EXPECT_EQ(k->getName(), "false");
}

TEST_F(CodeModelIdentifiers, PooledConstantsTakeNoParentOrDictionary)
{
    auto block = cpp.made<StatementsBlockC>();
    auto i = make<ConstantIntegerC>();
    auto d = make<ConstantDoubleC>();
    auto k = make<ConstantKeywordC>();
    k->setNameToken(java.word("true"));
    auto named = make<ConstantIdentifierC>();
    // Each constant is offered a dictionary directly and then once more together with a parent, so
    // both ways of receiving one are covered. The identifier constant goes through the same calls
    // as the counterexample that accepts them.
    for (ConstantC* c : std::initializer_list<ConstantC*>{i.get(), d.get(), k.get(), named.get()}) {
        c->setDictionary(cpp.d.get());
        c->setParent(block.get(), cpp.d.get());
    }
    for (ConstantC* c : std::initializer_list<ConstantC*>{i.get(), d.get(), k.get()}) {
        EXPECT_EQ(c->getParent(), nullptr) << c->getClass()->getClassName().str();
        EXPECT_EQ(c->getDictionary(), nullptr) << c->getClass()->getClassName().str();
    }
    EXPECT_EQ(named->getParent(), block.get());
    EXPECT_EQ(named->getDictionary(), cpp.d.get());
}

TEST_F(CodeModelIdentifiers, IndexesTakeTheDictionaryAndNoParent)
{
    auto a = make<ArrayIdentifierC>();
    auto i = make<IdentifierExpressionC>();
    // Adding the index first makes the array its parent. That link does not last: once the block
    // has passed its dictionary down, the index has no parent but does have the Java dictionary.
    a->addIndex(i.get());
    EXPECT_EQ(i->getParent(), a.get());
    auto block = cpp.made<StatementsBlockC>();
    block->addChild(a.get());
    // The block itself gets no parent, yet the call still walks down. The array stays a child of
    // the block and the index below it receives the new dictionary.
    block->setParent(nullptr, java.d.get());
    EXPECT_EQ(a->getParent(), block.get());
    EXPECT_EQ(i->getParent(), nullptr);
    EXPECT_EQ(i->getDictionary(), java.d.get());
    // A null index is kept and counted, so the count goes from 1 to 2.
    a->addIndex(nullptr);
    EXPECT_EQ(a->getIndexCount(), 2);
}

TEST_F(CodeModelIdentifiers, KeywordConstantIsNoKindOfConstantIdentifier)
{
    const ClassHelper& k = ConstantKeywordC::staticClass();
    EXPECT_TRUE(k.isKindOf("ConstantC"));
    // Code that asks for ConstantIdentifierC by class must not receive keyword constants, even
    // though both kinds are ConstantC.
    EXPECT_FALSE(k.isKindOf("ConstantIdentifierC"));
    // Referring identifiers name their declaration as a weak, unique primary key.
    for (const auto& [cls, field] : {std::pair{&FieldIdentifierC::staticClass(), "m_var"},
                                     std::pair{&MethodIdentifierC::staticClass(), "m_method"},
                                     std::pair{&NamespaceIdentifierC::staticClass(), "m_ns"}}) {
        const ClassFieldInfo* f = cls->findField(field);
        ASSERT_NE(f, nullptr);
        // The mask keeps the three flags of interest, so further flags on the field do not make
        // the test fail.
        EXPECT_EQ(f->getFlags() & (kFieldWeak | kFieldPrimary | kFieldUnique),
                  kFieldWeak | kFieldPrimary | kFieldUnique);
    }
}

} // namespace
} // namespace olv::codemodel
