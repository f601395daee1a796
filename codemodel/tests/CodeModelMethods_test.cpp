/*
 * Exercises methods, template and operator methods, and enums: the texts they render, the packed
 * flag word, signature comparison, and the merging of a definition into its declaration. The
 * fixture's helpers build small methods from names, and tables of build functions vary one
 * property at a time. The later tests save whole trees and load them again, then compare texts,
 * flags and links with the originals. They also keep a weak reference to the loaded file, which
 * must be empty once the last strong one has gone, so that a reference cycle in the loaded tree
 * would be noticed.
 */
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Methods.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SavedTree.h"

#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::codemodel {
namespace {

using namespace parsing;
using testing::ModelBuilder;

class CodeModelMethods : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // Each parameter pair is type first, then name, so {"int", "x"} gives "int x". Without
    // returnType the method has no return type at all, which the signature comparison treats
    // differently from having one. The result is still marked as declared only; a test that wants
    // a definition has to clear that mark.
    Ref<MethodC> method(const char* name,
                        std::initializer_list<std::pair<const char*, const char*>> params = {},
                        const char* returnType = nullptr) const
    {
        auto method = m.made<MethodC>();
        method->setNameToken(m.word(name));
        for (const auto& [type, param] : params)
            method->addParam(m.variable(param, m.type(type)).get());
        if (returnType)
            method->setReturnType(m.type(returnType).get());
        return method;
    }
    // The namespace is not linked to anything. Tests choose separately whether a method refers to
    // it through setNamespace, sits in it through addChild, or both.
    Ref<NamespaceC> ns(const char* name) const
    {
        auto n = m.made<NamespaceC>();
        n->setName(name);
        return n;
    }

    ModelBuilder m = testing::cppModel();
};

TEST_F(CodeModelMethods, NewMethodIsOnlyDeclared)
{
    auto run = method("run");
    // The word is exactly bit 12, the declared-only mark. The static bit, 0x8, is not set, so
    // isStatic below must reach its answer by another way than that bit.
    EXPECT_EQ(run->getFlags(), 0x1000u);
    EXPECT_TRUE(run->isDeclarationOnly());
    EXPECT_EQ(run->toString(), "run()");
    EXPECT_EQ(run->getParamCount(), 0);
    EXPECT_TRUE(run->isStatic()); // a free function
}

// toString gives the qualified name with its parameters, while the written name has neither
// qualifier nor parameters. The return type shows up in conversions alone: "run" with return type
// void still renders as "run(int x, char c)".
TEST_F(CodeModelMethods, SignatureTexts)
{
    struct Case {
        const char* name;
        std::function<Ref<MethodC>()> build;
        const char* text;
        const char* writtenName;
    };
    const auto a = ns("A");
    const Case cases[] = {
        {"Plain", [&] { return method("run"); }, "run()", "run"},
        {"Params",
         [&] {
             return method("run", {{"int", "x"}, {"char", "c"}}, "void");
         },
         "run(int x, char c)", "run"},
        {"Destructor",
         [&] {
             // The name token stays "A"; the tilde comes from the destructor flag.
             auto d = method("A");
             d->setDestructor(true);
             return d;
         },
         "~A()", "~A"},
        {"Conversion",
         [&] {
             auto c = m.made<MethodC>();
             // A conversion is recognised by the call operator as its name together with the
             // operator flag. Its return type then takes the place of the operator's sign, giving
             // "operator int".
             c->setNameToken(m.op(kOpCall));
             c->setOperator(true);
             c->setReturnType(m.type("int").get());
             return c;
         },
         "operator int()", "operator int"},
        {"ConversionNoType",
         [&] {
             auto c = m.made<MethodC>();
             // With no return type to write, the name ends after "operator " with its space, and
             // the empty parameter list follows directly.
             c->setNameToken(m.op(kOpCall));
             c->setOperator(true);
             return c;
         },
         "operator ()", "operator "},
        {"Operator",
         [&] {
             auto o = method("+", {{"A", "a"}});
             o->setOperator(true);
             return o;
         },
         "operator +(A a)", "operator +"},
        {"QualifiedOutside",
         [&] {
             auto r = method("run", {{"int", "x"}});
             // The method refers to the namespace without being its child, and that is enough for
             // the "A::" prefix.
             r->setNamespace(a.get());
             return r;
         },
         "A::run(int x)", "run"},
        {"QualifiedDestructor",
         [&] {
             auto d = method("A");
             d->setDestructor(true);
             d->setNamespace(a.get());
             return d;
         },
         "A::~A()", "~A"},
        {"OperatorMethodClass",
         [&] {
             auto o = m.made<OperatorMethodC>();
             o->setNameToken(m.word("=="));
             o->setOperator(true);
             o->addParam(m.variable("b", m.type("B")).get());
             return Ref<MethodC>(o);
         },
         "operator ==(B b)", "operator =="},
        {"Template",
         [&] {
             auto t = m.made<TemplateMethodC>();
             t->setNameToken(m.word("max"));
             // A template argument is an array of tokens, so it could hold more than one word. The
             // arguments are written after the name with a space on either side, hence "max T (T
             // a, T b)".
             TokenArray arg;
             arg.add(m.word("T"));
             t->getTemplateArguments()->add(arg);
             t->addParam(m.variable("a", m.type("T")).get());
             t->addParam(m.variable("b", m.type("T")).get());
             return Ref<MethodC>(t);
         },
         "max T (T a, T b)", "max"},
        {"TemplateNoArguments",
         [&] {
             auto t = m.made<TemplateMethodC>();
             // With no template arguments the space before the parenthesis still stays, but the
             // written name is plain "f".
             t->setNameToken(m.word("f"));
             return Ref<MethodC>(t);
         },
         "f ()", "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<MethodC> built = c.build();
        EXPECT_EQ(built->toString(), c.text);
        EXPECT_EQ(built->getName(), c.writtenName);
        StringBuffer appended;
        // getName and appendName are two ways to the same text, so both are checked against one
        // expected value.
        built->appendName(appended);
        EXPECT_EQ(appended.toString(), c.writtenName);
    }
}

TEST_F(CodeModelMethods, StaticMethodRendersQualifiedInsideItsNamespace)
{
    auto a = ns("A");
    auto run = method("run");
    run->setNamespace(a.get());
    // The method is now a child of the namespace as well as linked to it. Being inside it does not
    // remove the qualifier, whether or not the static flag is set.
    a->addChild(run.get());
    EXPECT_EQ(run->toString(), "A::run()"); // a namespace is no class
    run->setStatic(true);
    EXPECT_EQ(run->toString(), "A::run()");
}

// The words come out in a fixed order, whatever order the flags were combined in. Where "static"
// is absent the first word keeps its leading space, so a lone virtual flag gives " virtual" and
// not "virtual".
TEST_F(CodeModelMethods, ModifierTexts)
{
    struct Case {
        std::uint32_t flags;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {MethodC::kStatic, "static"},
        {MethodC::kVirtual, " virtual"},
        {MethodC::kStatic | MethodC::kInline, "static inline"},
        {MethodC::kConst | MethodC::kAbstract, " const abstract"},
        {MethodC::kFinal | MethodC::kNative | MethodC::kSynchronized | MethodC::kStrict,
         " final native synchronized strictfp"},
        {MethodC::kStatic | MethodC::kInline | MethodC::kVirtual | MethodC::kConst | MethodC::kAbstract |
             MethodC::kFinal | MethodC::kNative | MethodC::kSynchronized | MethodC::kStrict,
         "static inline virtual const abstract final native synchronized strictfp"},
        // Scope, kind and calling convention are no modifiers.
        {3 | MethodC::kDeclarationOnly | MethodC::kOperator | MethodC::kConstructor | (2u << 16), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto f = method("f");
        // This replaces the whole word, including the declared-only mark that a new method starts
        // with.
        f->setFlags(c.flags);
        EXPECT_EQ(f->getModifiers(), c.text);
    }
}

TEST_F(CodeModelMethods, FlagFieldsSitWhereTheFieldListSays)
{
    auto f = method("f");
    // Clearing the word first removes the declared-only bit, so the sum checked below contains
    // just what the four setters wrote.
    f->setFlags(0);
    f->setScope(m.word("private"));
    f->setStatic(true);
    f->setDestructor(true);
    f->setCallType(MethodC::kCallOther);
    // Private scope is 3 in the lowest bits, static is 0x8, destructor is 0x8000, and the call
    // type is 4 shifted to bit 16. Together that is 0x4800B.
    EXPECT_EQ(f->getFlags(), 3u | 0x8u | 0x8000u | (4u << 16));
    EXPECT_EQ(f->getScope(), kScopePrivate);
    EXPECT_EQ(f->getCallType(), MethodC::kCallOther);
    // A word that names no scope resets the scope to none instead of leaving the old one in place.
    // The call type is read back further down, still as 4.
    f->setScope(m.word("run"));
    EXPECT_EQ(f->getScope(), kScopeNone);

    // The declared bit fields, by name, in the order of the flag word.
    const ObjectFields& fields = MethodC::staticClass().getFields();
    const char* names[] = {"m_namespace",    "m_returnType", "m_params", "m_exceptions",
                           "m_initializers", "m_other",      "m_flags"};
    // Count and order are fixed here because the code below reaches the flag word by its index, 6.
    // A field inserted before it would shift that index.
    ASSERT_EQ(fields.getFieldCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(fields.getFieldName(i), names[i]);
    // The cast must succeed for the bit field list to be readable; it confirms that the flag word
    // is described as a set of bit fields and not as a plain number.
    const auto* bits = dynamic_cast<const TypeFlags*>(fields.getField(6)->getType());
    ASSERT_NE(bits, nullptr);
    const std::vector<TypeFlags::Bitfield>& b = bits->getBitfields();
    ASSERT_EQ(b.size(), 25u);
    EXPECT_EQ(b[0].name, "m_scope");
    EXPECT_EQ(b[10].name, "m_declarationOnly");
    EXPECT_EQ(b[10].shift, 12);
    EXPECT_EQ(b[11].name, "m_operator");
    EXPECT_EQ(b[14].name, "m_callType");
    EXPECT_EQ(b[14].shift, 16);
    EXPECT_EQ(b[14].width, 3);
    // The second argument is the index into the bit field list, not a shift: entry 14 is the call
    // type, three bits wide from bit 16, and yields the 4 set above.
    EXPECT_EQ(bits->getBits(f->getFlags(), 14), 4u);
    // The C++ words after the calling convention.
    EXPECT_EQ(b[15].name, "m_explicit");
    EXPECT_EQ(b[15].shift, 19);
    EXPECT_EQ(b[24].name, "m_trailingReturn");
    EXPECT_EQ(b[24].shift, 28);
    // Index 18 is the entry three places after m_explicit, which is index 15. Setting the flag by
    // its mask and reading it by index shows that mask and list agree.
    f->setFlag(MethodC::kNoexcept, true);
    EXPECT_EQ(bits->getBits(f->getFlags(), 18), 1u);
}

TEST_F(CodeModelMethods, AddedParameterTakesTheParameterScope)
{
    auto f = method("f");
    auto x = m.variable("x", m.type("int"));
    // The scope is set to something else beforehand, so that the change made by addParam can be
    // seen. The static and const marks have to survive it.
    x->setScope(kScopePublic);
    x->setStatic(true);
    x->setConst(true);
    f->addParam(x.get());
    EXPECT_EQ(x->getScope(), kScopeParameter);
    EXPECT_TRUE(x->hasStaticFlag());
    EXPECT_TRUE(x->isConst());
    EXPECT_EQ(f->getParamCount(), 1);
    // A null parameter is ignored and the count stays at 1.
    f->addParam(nullptr);
    EXPECT_EQ(f->getParamCount(), 1);
}

// Method names and parameter names play no part: "f" matches "g", and "int a" matches "int b".
// What counts is the number and types of the parameters, the return type, and the destructor and
// operator marks. A difference in const matters when there is a return type and is ignored in the
// case without one.
TEST_F(CodeModelMethods, SignaturesCompareKindParametersAndReturnType)
{
    struct Case {
        const char* name;
        std::function<Ref<MethodC>()> a;
        std::function<Ref<MethodC>()> b;
        bool same;
    };
    // Takes the Ref by value, sets the one flag on that same method and hands it back, so a case
    // can stay a single expression.
    const auto withFlag = [&](Ref<MethodC> f, std::uint32_t flag) {
        f->setFlag(flag, true);
        return f;
    };
    const Case cases[] = {
        {"NoneNone", [&] { return method("f"); }, [&] { return method("g"); }, true},
        {"SameParams",
         [&] {
             return method("f", {{"int", "a"}});
         },
         [&] {
             return method("f", {{"int", "b"}});
         },
         true},
        {"OtherParamType",
         [&] {
             return method("f", {{"int", "a"}});
         },
         [&] {
             return method("f", {{"long", "a"}});
         },
         false},
        {"OtherParamCount",
         [&] {
             return method("f", {{"int", "a"}});
         },
         [&] { return method("f"); }, false},
        {"ReturnOnOther", [&] { return method("f"); }, [&] { return method("f", {}, "int"); }, false},
        {"SameReturn", [&] { return method("f", {}, "int"); }, [&] { return method("f", {}, "int"); }, true},
        {"OtherReturn", [&] { return method("f", {}, "int"); }, [&] { return method("f", {}, "long"); },
         false},
        {"ReturnOnThisOnly", [&] { return method("f", {}, "int"); }, [&] { return method("f"); }, false},
        {"ConstDiffers", [&] { return withFlag(method("f", {}, "int"), MethodC::kConst); },
         [&] { return method("f", {}, "int"); }, false},
        {"ConstIgnoredWithoutReturn", [&] { return withFlag(method("A"), MethodC::kConst); },
         [&] { return method("A"); }, true},
        {"DestructorDiffers", [&] { return withFlag(method("A"), MethodC::kDestructor); },
         [&] { return method("A"); }, false},
        {"OperatorDiffers", [&] { return withFlag(method("f"), MethodC::kOperator); },
         [&] { return method("f"); }, false},
        {"StaticIgnored", [&] { return withFlag(method("f"), MethodC::kStatic); },
         [&] { return method("f"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is asked in one direction, so a return type present on one side alone
        // needs two cases, one for each side.
        EXPECT_EQ(c.a()->isSameSignature(c.b().get()), c.same);
    }
    EXPECT_FALSE(method("f")->isSameSignature(nullptr));
}

TEST_F(CodeModelMethods, DeclarationTakesItsDefinition)
{
    auto declaration = method("f", {{"int", "a"}});
    auto definition = method("f", {{"int", "value"}});
    // A new method counts as declared only, and takeDefinition refuses such a method, so the mark
    // has to be cleared before the merge.
    definition->setDeclarationOnly(false);
    auto body = m.made<ReturnStatementC>();
    body->setExpression(m.name("value").get());
    definition->addChild(body.get());
    definition->addInitializer(m.word("base"));
    declaration->takeDefinition(definition.get());
    EXPECT_EQ(declaration->getChildCount(), 1);
    // The body statement itself moves over; it is the same object with a new parent, not a copy.
    EXPECT_EQ(declaration->getChild(0), body.get());
    EXPECT_EQ(body->getParent(), declaration.get());
    // The parameters have to come along with the body, because the body names them as the
    // definition does. The declaration said "a", the return statement says "value", and the merged
    // method therefore reads "f(int value)".
    EXPECT_EQ(declaration->getParams(), definition->getParams());
    EXPECT_EQ(declaration->toString(), "f(int value)");
    EXPECT_EQ(declaration->getInitializers(), definition->getInitializers());
    // The merged method has its body now, so the printers print it whole.
    EXPECT_FALSE(declaration->isDeclarationOnly());

    // A second definition finds no declaration any more.
    auto again = method("f", {{"int", "b"}});
    again->setDeclarationOnly(false);
    again->addChild(m.made<EmptyStatementC>().get());
    declaration->takeDefinition(again.get());
    EXPECT_EQ(declaration->getChildCount(), 1);
}

TEST_F(CodeModelMethods, DefinitionOfAnotherSignatureOrStillDeclaredIsNotTaken)
{
    struct Case {
        const char* name;
        std::function<Ref<MethodC>()> other;
    };
    const Case cases[] = {
        {"OtherParamType",
         [&] {
             auto d = method("f", {{"long", "a"}});
             d->setDeclarationOnly(false);
             return d;
         }},
        {"AlsoDeclaration",
         [&] {
             return method("f", {{"int", "a"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto declaration = method("f", {{"int", "a"}});
        // The pointer is remembered because equal texts would not be enough: in the second case
        // both parameter lists read "int a", and only the identity shows whether the list was
        // exchanged.
        const ParametersC* params = declaration->getParams();
        auto other = c.other();
        // Gives the refused method a child, so that a body taken by mistake would show in the
        // child count.
        other->addChild(m.made<EmptyStatementC>().get());
        declaration->takeDefinition(other.get());
        EXPECT_EQ(declaration->getChildCount(), 0);
        EXPECT_EQ(declaration->getParams(), params);
        EXPECT_TRUE(declaration->isDeclarationOnly());
    }
    auto declaration = method("f");
    // Merging a method with itself or with null must leave it untouched and still declared.
    declaration->takeDefinition(declaration.get());
    declaration->takeDefinition(nullptr);
    EXPECT_TRUE(declaration->isDeclarationOnly());
}

TEST_F(CodeModelMethods, EnsuredParametersAreNamedDwords)
{
    auto f = method("sub_401000");
    // Starting from no parameters, three are added. Their names count from 1, so index 0 holds
    // "param_1".
    f->ensureParameterCount(3);
    ASSERT_EQ(f->getParamCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const VariableC* p = f->getParams()->get(i);
        EXPECT_EQ(p->getName(), "param_" + String::valueOf(i + 1));
        // This compares pointers, so the basic type has to be one shared object that getBasicType
        // returns again on later calls.
        EXPECT_EQ(p->getType(), TypeBase::getBasicType("dword").get());
        EXPECT_EQ(p->getScope(), kScopeParameter);
    }
    EXPECT_EQ(f->toString(), "sub_401000(dword param_1, dword param_2, dword param_3)");
    // The count is a minimum. A smaller or negative one removes nothing and the three parameters
    // remain.
    f->ensureParameterCount(2);
    f->ensureParameterCount(-1);
    EXPECT_EQ(f->getParamCount(), 3);
    f->ensureParameterCount(MethodC::kMaxEnsuredParameters);
    EXPECT_EQ(f->getParamCount(), MethodC::kMaxEnsuredParameters);
    // Counts come from images: one past the bound is refused, nothing added.
    auto g = method("g");
    // The bound itself is accepted above, and one more is refused. The check has to come before
    // the first parameter is added, since g must still have none after the exception. The second
    // call tries the largest 32-bit int.
    EXPECT_THROW(g->ensureParameterCount(MethodC::kMaxEnsuredParameters + 1), IllegalArgumentException);
    EXPECT_THROW(g->ensureParameterCount(0x7fffffff), IllegalArgumentException);
    EXPECT_EQ(g->getParamCount(), 0);
}

TEST_F(CodeModelMethods, SetParentGivesTypesTheDictionary)
{
    // The types start with the C++ dictionary from the builder, so finding the Java one afterwards
    // proves that setParent reached them.
    auto ret = m.type("int");
    auto f = method("f", {{"char", "c"}});
    f->setReturnType(ret.get());
    auto body = m.made<ReturnStatementC>();
    f->addChild(body.get());
    auto other = make<parsing::TokenDictionaryJava>();
    // The method gets no parent but a new dictionary, which goes on to the return type, the
    // parameter types and the body. The body keeps the method as its parent.
    f->setParent(nullptr, other.get());
    EXPECT_EQ(ret->getDictionary(), other.get());
    EXPECT_EQ(dynamic_cast<DataTypeC*>(f->getParams()->get(0)->getType())->getDictionary(), other.get());
    EXPECT_EQ(body->getParent(), f.get());
    EXPECT_EQ(body->getDictionary(), other.get());
}

TEST_F(CodeModelMethods, CompactKeepsEverything)
{
    auto t = m.made<TemplateMethodC>();
    t->setNameToken(m.word("f"));
    TokenArray arg;
    arg.add(m.word("T"));
    t->getTemplateArguments()->add(arg);
    t->addParam(m.variable("a", m.type("T")).get());
    t->addException(m.word("E1"));
    t->addException(m.word("E2"));
    t->addInitializer(m.word("x"));
    // Whatever compact does to the storage, arguments, parameters, exceptions and initializers
    // must read the same afterwards. Two exceptions are used so that their order and separation
    // are checked too.
    t->compact();
    EXPECT_EQ(t->toString(), "f T (T a)");
    EXPECT_EQ(m.d->toString(t->getExceptions()), "E1 E2");
    EXPECT_EQ(m.d->toString(t->getInitializers()), "x");
}

TEST_F(CodeModelMethods, EnumsKeepNamesAndValuesByIndex)
{
    auto e = m.made<EnumC>();
    // The text falls back in steps: the name if there is one, otherwise the tag, otherwise nothing
    // after "enum ".
    EXPECT_EQ(e->toString(), "enum ");
    EXPECT_EQ(e->getValueCount(), 0);
    EXPECT_TRUE(e->getValueName(0).isEmpty());
    EXPECT_EQ(e->getValue(0), nullptr);
    e->setTag(m.word("tagColor"));
    EXPECT_EQ(e->toString(), "enum tagColor");
    e->setNameToken(m.word("Color"));
    EXPECT_EQ(e->toString(), "enum Color");
    EXPECT_EQ(e->getName(), "Color");

    // A null value means the enumerator has no written value. Later values must not slide into the
    // gap: 5 belongs to index 1 and 9 to index 3, with null at 0 and 2.
    e->addValue(m.word("a"), nullptr);
    e->addValue(m.word("b"), make<Integer>(5).get());
    e->addValue(m.word("c"), nullptr);
    e->addValue(m.word("d"), make<Integer>(9).get());
    EXPECT_EQ(e->getValueCount(), 4);
    EXPECT_EQ(e->getValue(0), nullptr);
    EXPECT_EQ(e->getValue(1)->toString(), "5");
    EXPECT_EQ(e->getValue(2), nullptr);
    EXPECT_EQ(e->getValue(3)->toString(), "9");
    // An index outside 0 to 3 gives null, just as an enumerator without a value does. A caller
    // that needs to tell the two apart has to compare with getValueCount.
    for (const int outside : {-1, 4, 1000})
        EXPECT_EQ(e->getValue(outside), nullptr);
    EXPECT_EQ(m.d->toString(e->getValueName(3)), "d");
    EXPECT_TRUE(e->getValueName(-1).isEmpty());
    EXPECT_TRUE(e->getValueName(4).isEmpty());

    // Here the last enumerator has a value and the first has none. Index 2 is one past the end and
    // must give null instead of repeating the 5.
    auto gaps = m.made<EnumC>();
    gaps->addValue(m.word("a"), nullptr);
    gaps->addValue(m.word("b"), make<Integer>(5).get());
    EXPECT_EQ(gaps->getValue(0), nullptr);
    EXPECT_EQ(gaps->getValue(1)->toString(), "5");
    EXPECT_EQ(gaps->getValue(2), nullptr);
}

// Builds a file with a namespace that holds a method, a template method and an enum, then compares
// the loaded tree with it. The method carries as many flags and token lists as possible, so that a
// field left out of saving would show.
TEST_F(CodeModelMethods, MethodsLoadBackWithEverything)
{
    auto file = make<ObjectFileBlock>();
    auto a = ns("A");
    a->setDeclarationOnly(false);
    file->addChild(a.get());
    auto run = method("run", {{"int", "x"}, {"char", "c"}}, "long");
    // Every modifier; the kind marks would change the written name.
    run->setFlags(0xffffffffu & ~(7u << 16) &
                  ~(MethodC::kOperator | MethodC::kDestructor | MethodC::kConstructor));
    // The flag word above had every scope bit set and the call type cleared, so both are now given
    // real values.
    run->setScope(kScopeProtected);
    run->setCallType(MethodC::kCallOther);
    run->setOther(m.word("V"));
    // The method's link to its namespace is weak, but the namespace is also a child of the file,
    // so the loaded tree holds it and the link stays valid.
    run->setNamespace(a.get());
    // The nearly full flag word had also switched on the declared-only mark. It is cleared here
    // because this method has a body.
    run->setDeclarationOnly(false);
    run->addException(m.word("IOException"));
    run->addException(m.word("Error"));
    run->addInitializer(m.word("base"));
    run->addChild(m.made<ReturnStatementC>().get());
    a->addChild(run.get());
    auto t = m.made<TemplateMethodC>();
    t->setNameToken(m.word("max"));
    for (const char* name : {"T", "U"}) {
        TokenArray arg;
        arg.add(m.word(name));
        t->getTemplateArguments()->add(arg);
    }
    t->addParam(m.variable("a", m.type("T")).get());
    a->addChild(t.get());
    auto e = m.made<EnumC>();
    e->setNameToken(m.word("Color"));
    e->addValue(m.word("red"), nullptr);
    e->addValue(m.word("green"), make<Integer>(3).get());
    a->addChild(e.get());
    // Done after the tree is complete, so that the dictionary is passed down to the objects added
    // above.
    file->setParent(nullptr, m.d.get());

    // Declared outside the block, so that it outlives the loaded Ref and can be asked afterwards
    // whether the file was freed.
    Weak<ObjectFileBlock> gone;
    {
        const Ref<ObjectFileBlock> loaded = testing::saveAndLoad(file.get());
        ASSERT_TRUE(loaded);
        gone = loaded.get();
        auto* la = asKindOf<NamespaceC>(loaded->getChild(0));
        ASSERT_NE(la, nullptr);
        auto* lrun = asKindOf<MethodC>(la->getChild(0));
        ASSERT_NE(lrun, nullptr);
        EXPECT_EQ(lrun->getFlags(), run->getFlags());
        // The link must lead to the namespace of the loaded tree, which is a different object from
        // the one that was saved.
        EXPECT_EQ(lrun->getNamespace(), la);
        EXPECT_EQ(lrun->toString(), "A::run(int x, char c)");
        EXPECT_EQ(lrun->getReturnType()->toString(), "long");
        EXPECT_EQ(lrun->getModifiers(), run->getModifiers());
        // The loaded tokens are read with the dictionary that was loaded beside them, not with the
        // builder's.
        EXPECT_EQ(loaded->getDictionary()->toString(lrun->getExceptions()), "IOException Error");
        EXPECT_EQ(loaded->getDictionary()->toString(lrun->getInitializers()), "base");
        EXPECT_EQ(loaded->getDictionary()->toString(lrun->getOther()), "V");
        EXPECT_EQ(lrun->getChildCount(), 1);
        EXPECT_EQ(lrun->getParams()->get(1)->getScope(), kScopeParameter);
        auto* lt = asKindOf<TemplateMethodC>(la->getChild(1));
        ASSERT_NE(lt, nullptr);
        // Two template arguments are separated by a comma, in the order in which they were added.
        EXPECT_EQ(lt->toString(), "max T, U (T a)");
        auto* le = asKindOf<EnumC>(la->getChild(2));
        ASSERT_NE(le, nullptr);
        EXPECT_EQ(le->toString(), "enum Color");
        EXPECT_EQ(le->getValueCount(), 2);
        // The enumerator without a value has to remain one after loading, so that 3 still belongs
        // to index 1.
        EXPECT_EQ(le->getValue(0), nullptr);
        EXPECT_EQ(le->getValue(1)->toString(), "3");
    }
    // The strong reference ended with the block. A strong cycle among the loaded objects, for
    // example from method to namespace and back, would keep this from being null.
    EXPECT_EQ(gone.get(), nullptr);
}

TEST_F(CodeModelMethods, LoadedMethodDoesNotHoldItsNamespace)
{
    // The namespace is saved only through the method's link: nothing holds it after loading.
    auto file = make<ObjectFileBlock>();
    auto run = method("run");
    // This Ref keeps the original namespace alive until the end of the test, so the null link
    // further down is a result of loading and not of the original having been freed.
    const Ref<NamespaceC> gone = ns("Gone");
    run->setNamespace(gone.get());
    file->addChild(run.get());
    file->setParent(nullptr, m.d.get());
    const Ref<ObjectFileBlock> loaded = testing::saveAndLoad(file.get());
    auto* lrun = asKindOf<MethodC>(loaded->getChild(0));
    ASSERT_NE(lrun, nullptr);
    EXPECT_EQ(lrun->getNamespace(), nullptr);
    // With the namespace gone, the method renders without a qualifier instead of keeping the old
    // name.
    EXPECT_EQ(lrun->toString(), "run()");
}

TEST_F(CodeModelMethods, SampleCodeLoadsBackWithTheSameTextsAndIsFreed)
{
    // The same sample is built once for each language, so saving is tested with both dictionaries.
    for (const ModelBuilder& model : {testing::cppModel(), testing::javaModel()}) {
        const Ref<ObjectFileBlock> file = testing::sampleCodeFile(model);
        const std::string before = testing::renderTree(file.get());
        // These two lines are looked for first, because comparing the texts before and after would
        // also succeed if both were empty.
        EXPECT_NE(before.find("for (int i = 0;i < n;i ++)\n"), std::string::npos) << before;
        EXPECT_NE(before.find("Shapes::compute(int a, char* b)\n"), std::string::npos) << before;
        Weak<ObjectFileBlock> gone;
        {
            const Ref<ObjectFileBlock> loaded = testing::saveAndLoad(file.get());
            ASSERT_TRUE(loaded);
            gone = loaded.get();
            // Comparing the rendered text covers the whole tree at once; what the text may not
            // show, such as the call type, is checked separately below.
            EXPECT_EQ(testing::renderTree(loaded.get()), before);
            const auto* compute = asKindOf<MethodC>(asKindOf<NamespaceC>(loaded->getChild(0))->getChild(0));
            ASSERT_NE(compute, nullptr);
            EXPECT_EQ(compute->getCallType(), MethodC::kCallOther);
            // The call type says just that the convention is some other one. The word for it is
            // stored apart from the flags and has to survive as well.
            EXPECT_EQ(loaded->getDictionary()->toString(compute->getOther()), "Q");
        }
        EXPECT_EQ(gone.get(), nullptr);
    }
}

} // namespace
} // namespace olv::codemodel
