// Name resolution on trees built by hand: scopes by the kind of member access, look-ups through
// classes, owners and base classes, binding of names read before their declarations, the
// holders a binding is put into, and the passes after a class giving what a full pass gives.
#include "ResolutionFixture.h"

#include "cparser/CParserClasses.h"
#include "cparser/ParserHelperC.h"

#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/NewExpressions.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/SourceTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace olv::cparser {
namespace {

using namespace codemodel;
using namespace testing;

// A parser that shows the entry it is handed as pending holder link.
class Holding : public Extends<Holding, ParserHelperC> {
public:
    static constexpr const char* s_className = "Holding";
    void setPendingHolder(UnresolvedObjectC* entry) override { pending = entry; }
    UnresolvedObjectC* pending = nullptr;
};

class NameResolution : public ResolutionFixture {
protected:
    void SetUp() override { start(Lang::Java); }
};

// --- scopes --------------------------------------------------------------------------------------

// Where a member of each kind of object is looked up.
TEST_F(NameResolution, ScopeFollowsTheKindOfTheMemberAccess)
{
    const Ref<ClassC> base = addClass(file.get(), "Base");
    const Ref<ClassC> shape = addClass(file.get(), "Shape", "Base");
    const Ref<MethodC> draw = addMethod(shape.get(), "draw");
    const Ref<VariableC> origin = addVariable(shape.get(), "origin", type("Point"));
    auto made = make<MethodC>();
    const auto brush = make<TypeReference>("Brush");
    made->setReturnType(brush.get());
    auto madeCall = call("brush");
    madeCall->setMethod(made.get());
    auto cast = make<CastExpressionC>();
    cast->setDataType(type("Pen").get());
    const Ref<NamespaceC> util = pool->getNamespace(name("util"));

    struct Case {
        const char* name;
        std::function<Ref<Object>()> context;
        const char* scope; // "" none, "fallback", or the scope's name
    };
    const Case cases[] = {
        {"NoContext", [] { return Ref<Object>(); }, "fallback"},
        {"Block", [&] { return Ref<Object>(shape); }, "Shape"},
        {"AccessWithoutObject", [&] { return Ref<Object>(member(nullptr)); }, "fallback"},
        {"Namespace", [&] { return Ref<Object>(member(pool->getNamespaceIdentifier(util.get()).get())); },
         "util"},
        {"Field", [&] { return Ref<Object>(member(pool->getFieldIdentifier(origin.get()).get())); }, "Point"},
        {"This", [&] { return Ref<Object>(member(pool->getKeywordConstant(keyword("this")).get())); },
         "Shape"},
        {"Super", [&] { return Ref<Object>(member(pool->getKeywordConstant(keyword("super")).get())); },
         "Base"},
        {"OtherKeyword", [&] { return Ref<Object>(member(pool->getKeywordConstant(keyword("null")).get())); },
         ""},
        {"Cast", [&] { return Ref<Object>(member(cast.get())); }, "Pen"},
        {"CallWithMethod", [&] { return Ref<Object>(member(madeCall.get())); }, "Brush"},
        {"CallWithoutMethod", [&] { return Ref<Object>(member(call("f").get())); }, ""},
        {"String", [&] { return Ref<Object>(member(pool->getConstant(d->getStringToken("\"s\"")).get())); },
         "String"},
        {"Number", [&] { return Ref<Object>(member(pool->getConstant(d->getNumberToken("7")).get())); }, ""},
        {"Name", [&] { return Ref<Object>(member(pool->getIdentifier(name("q")).get())); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<Object> context = c.context();
        ObjectBlock* scope = parser->findScope(context.get(), draw.get());
        if (std::string(c.scope) == "fallback") {
            EXPECT_EQ(scope, draw.get());
        } else if (!*c.scope) {
            EXPECT_EQ(scope, nullptr);
        } else {
            ASSERT_TRUE(asKindOf<NamespaceC>(scope));
            EXPECT_EQ(std::string(d->toString(static_cast<NamespaceC*>(scope)->getNameToken()).view()),
                      c.scope);
        }
    }
    // The enclosing class answers for its own name; other names are pool namespaces.
    EXPECT_EQ(parser->classOfType(type("Shape").get(), draw.get()), shape.get());
    EXPECT_EQ(parser->classOfType(type("Point").get(), draw.get()), pool->findNamespace(name("Point")));
    EXPECT_EQ(parser->classOfType(nullptr, draw.get()), nullptr);
    EXPECT_EQ(parser->getBaseClassNamespace(base.get()), nullptr);
}

// In Java and C# an array's members are those of "Array[]"; in C and C++ an array names none.
TEST_F(NameResolution, ArrayTypesNameTheirClassOutsideC)
{
    const auto array = make<TypeArray>(TypeBase::getBasicType("int"), 4);
    for (const Lang lang : {Lang::Java, Lang::CSharp, Lang::Cpp, Lang::C}) {
        SCOPED_TRACE(langName(lang));
        start(lang);
        NamespaceC* ns = parser->classOfType(array.get(), file.get());
        if (lang == Lang::Java || lang == Lang::CSharp) {
            ASSERT_TRUE(ns);
            EXPECT_EQ(std::string(d->toString(ns->getNameToken()).view()), "Array[]");
        } else {
            EXPECT_EQ(ns, nullptr);
        }
    }
}

// An in-class method has its class as owner; a method defined outside names its owner; a free
// function has none, and neither has the top of the tree.
TEST_F(NameResolution, EnclosingClassIsTheMethodsOwner)
{
    const Ref<ClassC> a = addClass(file.get(), "A");
    const Ref<MethodC> f = addMethod(a.get(), "f");
    auto body = make<StatementsBlockC>();
    f->addChild(body.get());
    const Ref<MethodC> free = addMethod(file.get(), "main");
    const Ref<MethodC> outside = addMethod(file.get(), "g");
    outside->setNamespace(a.get());
    EXPECT_EQ(parser->getEnclosingClass(body.get()), a.get());
    EXPECT_EQ(parser->getEnclosingClass(a.get()), a.get());
    EXPECT_EQ(parser->getEnclosingClass(outside.get()), a.get());
    EXPECT_EQ(parser->getEnclosingClass(free.get()), nullptr);
    EXPECT_EQ(parser->getEnclosingClass(file.get()), nullptr);
}

// --- look-ups ------------------------------------------------------------------------------------

// Fields are found in the class's list, in blocks, among a method's parameters, in a for head
// and through the owner of a method defined outside its class.
TEST_F(NameResolution, FieldsAreFoundFromTheScopeOutwards)
{
    const Ref<ClassC> a = addClass(file.get(), "A");
    const Ref<VariableC> count = addVariable(a.get(), "count");
    const Ref<VariableC> global = addVariable(file.get(), "global");
    const Ref<MethodC> f = addMethod(a.get(), "f");
    auto parameter = make<VariableC>();
    parameter->setName("p");
    f->addParam(parameter.get());
    auto loop = make<ForLoopC>();
    auto init = make<VariableStatementC>();
    auto i = make<VariableC>();
    i->setName("i");
    init->setVariable(i.get());
    loop->setInitStatement(init.get());
    f->addChild(loop.get());
    auto body = make<StatementsBlockC>();
    loop->addChild(body.get());
    const Ref<VariableC> local = addVariable(body.get(), "local");
    const Ref<MethodC> outside = addMethod(file.get(), "g");
    outside->setNamespace(a.get());

    struct Case {
        ObjectBlock* scope;
        const char* name;
        VariableC* found;
    };
    const Case cases[] = {
        {body.get(), "local", local.get()},   {body.get(), "i", i.get()},
        {body.get(), "p", parameter.get()},   {body.get(), "count", count.get()},
        {body.get(), "global", global.get()}, {outside.get(), "count", count.get()},
        {outside.get(), "local", nullptr},    {file.get(), "count", nullptr},
        {body.get(), "missing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parser->findField(name(c.name), c.scope), c.found);
    }
    EXPECT_EQ(ParserHelperC::findVariable("global", file.get()), nullptr); // a statement holds it
}

// Methods are found in classes, the file and namespaces, and through a method's owner.
TEST_F(NameResolution, MethodsAreFoundFromTheScopeOutwards)
{
    const Ref<ClassC> a = addClass(file.get(), "A");
    const Ref<MethodC> run = addMethod(a.get(), "run");
    const Ref<MethodC> helper = addMethod(file.get(), "helper");
    const Ref<MethodC> outside = addMethod(file.get(), "g");
    outside->setNamespace(a.get());
    auto body = make<StatementsBlockC>();
    outside->addChild(body.get());
    EXPECT_EQ(parser->findMethodInScope(name("run"), 0, body.get()), run.get());
    EXPECT_EQ(parser->findMethodInScope(name("helper"), 3, body.get()), helper.get());
    EXPECT_EQ(parser->findMethodInScope(name("run"), 0, file.get()), nullptr);
    EXPECT_EQ(ParserHelperC::findMethod(name("helper"), file.get()), helper.get());
}

// Owner links that cross (A's method owned by B, B inside a method owned by A) end the walk.
TEST_F(NameResolution, CrossedOwnersEndTheWalk)
{
    const Ref<ClassC> a = addClass(file.get(), "A");
    const Ref<MethodC> f = addMethod(a.get(), "f");
    const Ref<ClassC> b = addClass(f.get(), "B");
    const Ref<MethodC> g = addMethod(b.get(), "g");
    f->setNamespace(b.get());
    g->setNamespace(a.get());
    EXPECT_EQ(parser->findField(name("nothing"), g.get()), nullptr);
    EXPECT_EQ(parser->findMethodInScope(name("nothing"), 0, g.get()), nullptr);
}

// --- binding -------------------------------------------------------------------------------------

// class A { int x; void f() { x = 1; } }: x is found through f's class and becomes its field
// identifier; the pool's namespace A learns x.
TEST_F(NameResolution, FieldOfTheClassBindsInItsMethod)
{
    const Ref<ClassC> a = addClass(file.get(), "A");
    const Ref<VariableC> x = addVariable(a.get(), "x");
    const Ref<MethodC> f = addMethod(a.get(), "f");
    parser->pushContainer(f.get());
    const Ref<ExpressionC> bound = parser->resolveName(name("x"), nullptr);
    const auto* field = asKindOf<FieldIdentifierC>(bound.get());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getVariable(), x.get());
    EXPECT_EQ(bound, pool->getFieldIdentifier(x.get()));
    NamespaceC* ns = pool->findNamespace(name("A"));
    ASSERT_TRUE(ns);
    EXPECT_EQ(ParserHelperC::findVariable("x", ns), x.get());
    EXPECT_EQ(unresolvedCount(), 0);
}

// A name nothing declares is the pooled name, listed with its block and member access, and
// handed to the parser that will hold it.
TEST_F(NameResolution, UnknownNameIsListed)
{
    auto holding = make<Holding>();
    holding->setInput(m_doc.get());
    holding->setObjectPool(pool);
    const Ref<MethodC> f = addMethod(file.get(), "f");
    holding->pushContainer(f.get());
    const Ref<ExpressionC> q = holding->resolveName(name("q"), nullptr);
    EXPECT_EQ(q, pool->getIdentifier(name("q")));
    ASSERT_EQ(unresolvedCount(), 1);
    const auto* entry = pool->getUnresolved()->getAs<UnresolvedObjectC>(0);
    EXPECT_EQ(holding->pending, entry);
    EXPECT_EQ(entry->getBlock(), f.get());
    EXPECT_EQ(entry->getExpressionParent(), nullptr);
    const Ref<ReferenceExpressionC> access = member(pool->getIdentifier(name("obj")).get());
    holding->resolveName(name("r"), access.get());
    EXPECT_EQ(pool->getUnresolved()->getAs<UnresolvedObjectC>(1)->getExpressionParent(), access.get());
    // A known namespace gives its identifier.
    const Ref<NamespaceC> util = pool->getNamespace(name("util"));
    EXPECT_EQ(holding->resolveName(name("util"), nullptr), pool->getNamespaceIdentifier(util.get()));
    EXPECT_EQ(holding->pending, nullptr);
}

// In a namespace known only by name, a missing member is declared there.
TEST_F(NameResolution, NamespaceMembersAreDeclaredOnFirstUse)
{
    const Ref<NamespaceC> math = pool->getNamespace(name("Math"));
    VariableC* pi = parser->resolveVariable(name("PI"), math.get());
    ASSERT_TRUE(pi);
    EXPECT_EQ(pi->getNamespace(), math.get());
    EXPECT_EQ(parser->resolveVariable(name("PI"), math.get()), pi);
    EXPECT_GE(pool->getFields()->indexOf(pi), 0);
    MethodC* abs = parser->resolveMethod(name("abs"), 1, math.get());
    ASSERT_TRUE(abs);
    EXPECT_EQ(abs->getNamespace(), math.get());
    EXPECT_EQ(parser->resolveMethod(name("abs"), 2, math.get()), abs);
    EXPECT_GE(pool->getMethods()->indexOf(abs), 0);
}

// this.x binds in the enclosing class; super.f() declares f in the base class's namespace.
TEST_F(NameResolution, ThisAndSuperReachTheClassAndItsBase)
{
    const Ref<ClassC> a = addClass(file.get(), "A", "Base");
    const Ref<VariableC> x = addVariable(a.get(), "x");
    const Ref<MethodC> g = addMethod(a.get(), "g");
    parser->pushContainer(g.get());
    const Ref<ReferenceExpressionC> self = member(pool->getKeywordConstant(keyword("this")).get());
    const auto* field = asKindOf<FieldIdentifierC>(parser->resolveName(name("x"), self.get()).get());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getVariable(), x.get());
    const Ref<ReferenceExpressionC> parent = member(pool->getKeywordConstant(keyword("super")).get());
    MethodC* f = parser->resolveMethod(name("f"), 0, parser->findScope(parent.get(), g.get()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getNamespace(), pool->findNamespace(name("Base")));
    // The keywords as names: this() is the class's constructor, super.f the base's member.
    auto constructor = make<MethodC>();
    constructor->setDictionary(d);
    constructor->setConstructor(true);
    a->addChild(constructor.get());
    EXPECT_EQ(parser->resolveMethod(keyword("this"), 0, g.get()), constructor.get());
    MethodC* viaSuper = parser->resolveMethod(keyword("super"), 0, g.get());
    ASSERT_TRUE(viaSuper);
    EXPECT_EQ(viaSuper->getNamespace(), pool->findNamespace(name("Base")));
}

// s.length() with s a String: length is declared in the namespace named by the string type.
TEST_F(NameResolution, StringMembersGoToTheStringNamespace)
{
    const Ref<ClassC> a = addClass(file.get(), "A");
    const Ref<VariableC> s = addVariable(a.get(), "s", make<TypeReference>("String"));
    const Ref<MethodC> f = addMethod(a.get(), "f");
    const Ref<ReferenceExpressionC> access = member(pool->getFieldIdentifier(s.get()).get());
    MethodC* length = parser->resolveMethod(name("length"), 0, parser->findScope(access.get(), f.get()));
    ASSERT_TRUE(length);
    NamespaceC* string = pool->findNamespace(name("String"));
    ASSERT_TRUE(string);
    EXPECT_EQ(length->getNamespace(), string);
}

// --- the passes ----------------------------------------------------------------------------------

// g() called before g is declared stays listed until the class is complete.
TEST_F(NameResolution, CallBeforeItsMethodBindsAfterTheClass)
{
    const Ref<ClassC> a = addClass(file.get(), "A");
    const Ref<MethodC> f = addMethod(a.get(), "f");
    const Ref<CallExpressionC> g = call("g");
    f->addChild(g.get());
    pool->addUnresolved(g.get(), f.get());
    parser->resolvePending();
    EXPECT_EQ(g->getMethod(), nullptr);
    EXPECT_EQ(unresolvedCount(), 1);
    const Ref<MethodC> declared = addMethod(a.get(), "g");
    parser->noteDeclaration(declared.get());
    parser->resolvePendingAfter(a.get());
    EXPECT_EQ(g->getMethod(), declared.get());
    EXPECT_EQ(unresolvedCount(), 0);
}

// return x; before int x; in the class: the return statement takes the field identifier and
// the entry leaves the list. A holder that holds no expressions keeps its entry listed.
TEST_F(NameResolution, ReturnOfALaterFieldIsPatched)
{
    for (const Lang lang : {Lang::Java, Lang::Cpp}) {
        SCOPED_TRACE(langName(lang));
        start(lang);
        const Ref<ClassC> a = addClass(file.get(), "A");
        const Ref<MethodC> f = addMethod(a.get(), "f");
        parser->pushContainer(f.get());
        const Ref<ExpressionC> x = parser->resolveName(name("x"), nullptr);
        auto statement = make<ReturnStatementC>();
        statement->setExpression(x.get());
        f->addChild(statement.get());
        pool->getUnresolved()->getAs<UnresolvedObjectC>(0)->setHolder(statement.get());
        const Ref<ExpressionC> y = parser->resolveName(name("y"), nullptr);
        auto enumeration = make<EnumC>();
        pool->getUnresolved()->getAs<UnresolvedObjectC>(1)->setHolder(enumeration.get());
        parser->popContainer();
        const Ref<VariableC> field = addVariable(a.get(), "x");
        addVariable(a.get(), "y");
        parser->resolvePendingAfter(a.get());
        const auto* bound = asKindOf<FieldIdentifierC>(statement->getExpression());
        ASSERT_TRUE(bound);
        EXPECT_EQ(bound->getVariable(), field.get());
        // y's holder holds no expressions: y stays.
        ASSERT_EQ(unresolvedCount(), 1);
        EXPECT_EQ(pool->getUnresolved()->getAs<UnresolvedObjectC>(0)->getExpression(), y.get());
    }
}

// Math.abs(x) in Java: Math becomes a namespace of the pool and abs is declared in it in the
// same pass; in C++ both stay listed.
TEST_F(NameResolution, UnboundNamesBecomeNamespacesOutsideC)
{
    for (const Lang lang : {Lang::Java, Lang::CSharp, Lang::Cpp}) {
        SCOPED_TRACE(langName(lang));
        start(lang);
        const Ref<ClassC> a = addClass(file.get(), "A");
        const Ref<MethodC> f = addMethod(a.get(), "f");
        parser->pushContainer(f.get());
        const Ref<ReferenceExpressionC> access = member(nullptr);
        const Ref<ExpressionC> math = parser->resolveName(name("Math"), nullptr);
        access->setLeft(math.get());
        pool->getUnresolved()->getAs<UnresolvedObjectC>(0)->setHolder(access.get());
        const Ref<CallExpressionC> abs = call("abs");
        access->setRight(abs.get());
        pool->addUnresolved(abs.get(), f.get())->setExpressionParent(access.get());
        f->addChild(access.get());
        parser->popContainer();
        parser->resolvePendingAfter(a.get());
        if (lang == Lang::Cpp) {
            EXPECT_EQ(access->getLeft(), math.get());
            EXPECT_EQ(abs->getMethod(), nullptr);
            EXPECT_EQ(unresolvedCount(), 2);
            continue;
        }
        const auto* ns = asKindOf<NamespaceIdentifierC>(access->getLeft());
        ASSERT_TRUE(ns);
        EXPECT_EQ(ns->getNamespace(), pool->findNamespace(name("Math")));
        ASSERT_TRUE(abs->getMethod());
        EXPECT_EQ(abs->getMethod()->getNamespace(), ns->getNamespace());
        EXPECT_EQ(unresolvedCount(), 0);
    }
}

// A name left in a block with no holder is replaced at its place among the block's children.
TEST_F(NameResolution, NameWithoutHolderIsReplacedInItsBlock)
{
    start(Lang::Cpp);
    const Ref<ClassC> a = addClass(file.get(), "A");
    const Ref<MethodC> f = addMethod(a.get(), "f");
    parser->pushContainer(f.get());
    const Ref<ExpressionC> x = parser->resolveName(name("x"), nullptr);
    f->addChild(make<EmptyStatementC>().get());
    f->addChild(x.get());
    const Ref<ExpressionC> gone = parser->resolveName(name("gone"), nullptr);
    parser->popContainer();
    const Ref<VariableC> field = addVariable(a.get(), "x");
    addVariable(a.get(), "gone");
    parser->resolvePendingAfter(a.get());
    ASSERT_EQ(f->getChildCount(), 2);
    EXPECT_EQ(f->getChild(1), pool->getFieldIdentifier(field.get()).get());
    // "gone" stands nowhere: it stays.
    ASSERT_EQ(unresolvedCount(), 1);
    EXPECT_EQ(pool->getUnresolved()->getAs<UnresolvedObjectC>(0)->getExpression(), gone.get());
}

// Entries of other kinds leave the list at the next pass.
TEST_F(NameResolution, EntriesOfOtherKindsAreDropped)
{
    const Ref<ExpressionC> constant = pool->getConstant(d->getNumberToken("3"));
    pool->addUnresolved(constant.get(), file.get());
    pool->addUnresolved(nullptr, file.get());
    parser->resolvePending();
    EXPECT_EQ(unresolvedCount(), 0);
}

// --- replacing -----------------------------------------------------------------------------------

// Each kind of holder takes the binding where the old name stands, however deep in what it
// holds; other holders, and holders without the name, answer false.
TEST_F(NameResolution, ReplaceChildSearchesEveryHolderOfExpressions)
{
    const Ref<IdentifierExpressionC> old = pool->getIdentifier(name("old"));
    const Ref<IdentifierExpressionC> other = pool->getIdentifier(name("other"));
    const Ref<IdentifierExpressionC> fresh = make<IdentifierExpressionC>();
    const auto binary = [&](ExpressionC* left, ExpressionC* right) {
        auto b = make<ArithmeticExpressionC>();
        b->setLeft(left);
        b->setRight(right);
        return b;
    };
    using Getter = std::function<const Object*()>;
    struct Case {
        const char* name;
        std::function<std::pair<Ref<Object>, Getter>()> build;
    };
    const Case cases[] = {
        {"BinaryLeft",
         [&] {
             auto b = binary(old.get(), other.get());
             return std::pair<Ref<Object>, Getter>(b, [b] { return b->getLeft(); });
         }},
        {"BinaryRight",
         [&] {
             auto b = binary(other.get(), old.get());
             return std::pair<Ref<Object>, Getter>(b, [b] { return b->getRight(); });
         }},
        {"InsideTheRightOperand",
         [&] {
             auto inner = binary(other.get(), old.get());
             auto b = binary(other.get(), inner.get());
             return std::pair<Ref<Object>, Getter>(b, [inner] { return inner->getRight(); });
         }},
        {"Unary",
         [&] {
             auto u = make<PreUnaryExpressionC>();
             u->setExpression(old.get());
             return std::pair<Ref<Object>, Getter>(u, [u] { return u->getExpression(); });
         }},
        {"Cast",
         [&] {
             auto c = make<CastExpressionC>();
             c->setExpression(binary(other.get(), old.get()).get());
             return std::pair<Ref<Object>, Getter>(
                 c, [c] { return static_cast<BinaryExpressionC*>(c->getExpression())->getRight(); });
         }},
        {"ArrayObject",
         [&] {
             auto a = make<ArrayElementC>();
             a->setObject(old.get());
             return std::pair<Ref<Object>, Getter>(a, [a] { return a->getObject(); });
         }},
        {"ArrayIndex",
         [&] {
             auto a = make<ArrayElementC>();
             a->setObject(other.get());
             a->addIndex(old.get());
             return std::pair<Ref<Object>, Getter>(a, [a] { return a->getIndexes()->get(0); });
         }},
        {"CallArgument",
         [&] {
             auto c = call("f");
             c->addParam(other.get());
             c->addParam(old.get());
             return std::pair<Ref<Object>, Getter>(c, [c] { return c->getParams()->get(1); });
         }},
        {"InsideACallArgument",
         [&] {
             auto c = call("f");
             auto b = binary(old.get(), other.get());
             c->addParam(b.get());
             return std::pair<Ref<Object>, Getter>(c, [b] { return b->getLeft(); });
         }},
        {"Initializer",
         [&] {
             auto v = make<VariableInitializerC>();
             v->setExpression(old.get());
             return std::pair<Ref<Object>, Getter>(v, [v] { return v->getExpression(); });
         }},
        {"Synchronized",
         [&] {
             auto s = make<SynchronizedBlockC>();
             s->setExpression(old.get());
             return std::pair<Ref<Object>, Getter>(s, [s] { return s->getExpression(); });
         }},
        {"Return",
         [&] {
             auto r = make<ReturnStatementC>();
             r->setExpression(binary(other.get(), old.get()).get());
             return std::pair<Ref<Object>, Getter>(
                 r, [r] { return static_cast<BinaryExpressionC*>(r->getExpression())->getRight(); });
         }},
        {"Throw",
         [&] {
             auto t = make<ThrowStatementC>();
             t->setExpression(old.get());
             return std::pair<Ref<Object>, Getter>(t, [t] { return t->getExpression(); });
         }},
        {"Condition",
         [&] {
             auto i = make<IfConditionalC>();
             i->setCondition(old.get());
             return std::pair<Ref<Object>, Getter>(i, [i] { return i->getCondition(); });
         }},
        {"QuestionFalseValue",
         [&] {
             auto q = make<QuestionExpressionC>();
             q->setCondition(other.get());
             q->setValueTrue(other.get());
             q->setValueFalse(old.get());
             return std::pair<Ref<Object>, Getter>(q, [q] { return q->getValueFalse(); });
         }},
        {"InitializerList",
         [&] {
             auto l = make<InitStructC>();
             l->addValue(other.get());
             l->addValue(old.get());
             return std::pair<Ref<Object>, Getter>(l, [l] { return l->getValues()->get(1); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [holder, slot] = c.build();
        EXPECT_TRUE(parser->replaceChild(holder.get(), old.get(), fresh.get()));
        EXPECT_EQ(slot(), fresh.get());
        EXPECT_FALSE(parser->replaceChild(holder.get(), old.get(), fresh.get()));
    }
    EXPECT_FALSE(parser->replaceChild(make<UnnamedBlockC>().get(), old.get(), fresh.get()));
    EXPECT_FALSE(parser->replaceChild(make<EnumC>().get(), old.get(), fresh.get()));
    EXPECT_FALSE(parser->replaceChild(nullptr, old.get(), fresh.get()));
    // A name used twice is replaced once per entry, left first.
    const auto twice = binary(old.get(), old.get());
    EXPECT_TRUE(parser->replaceChild(twice.get(), old.get(), fresh.get()));
    EXPECT_EQ(twice->getLeft(), fresh.get());
    EXPECT_EQ(twice->getRight(), old.get());
}

// --- passes after a class against full passes ----------------------------------------------------

// One source of unresolved names: classes whose methods use fields, methods and classes
// declared later, member accesses on them and names nothing declares. `pass` runs after
// each class; the bindings are written out for comparison.
std::string buildAndBind(Lang lang, bool incremental)
{
    registerRuntimeClasses();
    registerParserClasses();
    const Ref<TokenizeObject> doc = tokenize("", lang);
    TokenDictionary* d = doc->getDictionary();
    auto file = make<ObjectFileC>();
    file->setDictionary(d);
    ObjectPoolC* pool = file->getObjectPool();
    auto parser = make<ParserHelperC>();
    parser->setInput(doc.get());
    parser->setObjectPool(pool);
    const auto id = [&](const std::string& text) {
        return d->getIdentifierToken(text);
    };
    std::vector<Ref<ReturnStatementC>> uses;
    std::vector<Ref<CallExpressionC>> calls;
    const int classes = 12;
    for (int c = 0; c < classes; ++c) {
        auto cls = make<ClassC>();
        cls->setDictionary(d);
        cls->setNameToken(id(std::string("C").append(std::to_string(c))));
        cls->setDeclarationOnly(false);
        if (c % 3 == 1)
            cls->setBaseClass(id(std::string("C").append(std::to_string(c - 1))));
        file->addChild(cls.get());
        parser->noteDeclaration(cls.get());
        auto method = make<MethodC>();
        method->setDictionary(d);
        method->setNameToken(id(std::string("m").append(std::to_string(c))));
        cls->addChild(method.get());
        parser->pushContainer(method.get());
        for (int u = 0; u < 6; ++u) {
            // Names of this class's later field, of other classes' fields, of classes, of globals
            // declared later and of nothing.
            const std::string text = u % 3 == 0 ? std::string("f").append(std::to_string(c))
                                     : u == 1   ? std::string("f").append(std::to_string((c + u) % classes))
                                     : u == 2   ? std::string("C").append(std::to_string((c + 5) % classes))
                                     : u == 4   ? std::string("g").append(std::to_string((c + 2) % classes))
                                                : "zz";
            auto statement = make<ReturnStatementC>();
            const Ref<ExpressionC> e = parser->resolveName(id(text), nullptr);
            statement->setExpression(e.get());
            method->addChild(statement.get());
            const auto* list = pool->getUnresolved();
            if (list->size() > 0)
                if (auto* entry = list->getAs<UnresolvedObjectC>(list->size() - 1);
                    entry->getExpression() == e.get())
                    entry->setHolder(statement.get());
            uses.push_back(statement);
            auto g = make<CallExpressionC>();
            g->setDictionary(d);
            g->setNameToken(id(std::string("m").append(std::to_string((c + u) % classes))));
            method->addChild(g.get());
            pool->addUnresolved(g.get(), method.get());
            calls.push_back(g);
        }
        parser->popContainer();
        auto field = make<VariableC>();
        field->setName(String(std::string("f").append(std::to_string(c))));
        cls->addChild(field.get());
        parser->noteDeclaration(field.get());
        auto global = make<VariableStatementC>();
        auto globalVariable = make<VariableC>();
        globalVariable->setName(String(std::string("g").append(std::to_string(c))));
        global->setVariable(globalVariable.get());
        file->addChild(global.get());
        parser->noteDeclaration(global.get());
        if (incremental)
            parser->resolvePendingAfter(cls.get());
        else
            parser->resolvePending();
    }
    std::string out;
    for (const auto& use : uses)
        out += std::string(use->getExpression()->getClass()->getClassName().view()) + ":" +
               std::string(renderText(use->getExpression()).view()) + " ";
    for (const auto& g : calls)
        out += g->getMethod() ? "bound " : "open ";
    return out + std::to_string(pool->getUnresolved()->size());
}

TEST_F(NameResolution, PassesAfterAClassBindAsFullPasses)
{
    for (const Lang lang : {Lang::Java, Lang::Cpp}) {
        SCOPED_TRACE(langName(lang));
        const std::string full = buildAndBind(lang, false);
        EXPECT_EQ(buildAndBind(lang, true), full);
        EXPECT_NE(full.find("FieldIdentifierC"), std::string::npos);
        EXPECT_NE(full.find("bound"), std::string::npos);
    }
}

// getFoo().bar waiting on both names: once getFoo is declared, the pass after the class binds
// the call and then bar in the namespace of getFoo's return type, as a full pass does.
TEST_F(NameResolution, MemberOfACallBindsOnceTheCallDoes)
{
    for (const bool incremental : {false, true}) {
        SCOPED_TRACE(incremental ? "after a class" : "full");
        start(Lang::Java);
        const Ref<ClassC> a = addClass(file.get(), "A");
        const Ref<MethodC> f = addMethod(a.get(), "f");
        const Ref<CallExpressionC> getFoo = call("getFoo");
        pool->addUnresolved(getFoo.get(), f.get());
        const Ref<ReferenceExpressionC> access = member(getFoo.get());
        f->addChild(access.get());
        parser->pushContainer(f.get());
        const Ref<ExpressionC> bar = parser->resolveName(name("bar"), access.get());
        parser->popContainer();
        access->setRight(bar.get());
        // The first pass finds neither; the method comes later.
        parser->resolvePending();
        ASSERT_EQ(unresolvedCount(), 2);
        const Ref<MethodC> declared = addMethod(a.get(), "getFoo");
        const Ref<DataTypeC> foo = type("Foo");
        declared->setReturnType(foo.get());
        parser->noteDeclaration(declared.get());
        if (incremental)
            parser->resolvePendingAfter(a.get());
        else
            parser->resolvePending();
        EXPECT_EQ(getFoo->getMethod(), declared.get());
        const auto* field = asKindOf<FieldIdentifierC>(access->getRight());
        ASSERT_TRUE(field);
        EXPECT_EQ(field->getVariable()->getNamespace(), pool->findNamespace(name("Foo")));
        EXPECT_EQ(unresolvedCount(), 0);
    }
}

// Sub-parsers resolve over the pool of the file their parent builds.
TEST_F(NameResolution, SubParsersShareTheFilesPool)
{
    const Ref<TokenizeObject> doc = tokenize("a; b;", Lang::Cpp);
    auto main = make<ParserMainC>();
    main->setTokenInput(doc.get());
    const Ref<Object> result = main->parse();
    const auto* parsed = asKindOf<ObjectFileC>(result.get());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(main->getObjectPool(), parsed->getObjectPool());
    ParserExpressionC expression(main.get());
    EXPECT_EQ(expression.getObjectPool(), parsed->getObjectPool());
    auto group = make<TokenArray>();
    ParserVariableC variable(main.get(), group.get());
    EXPECT_EQ(variable.getObjectPool(), parsed->getObjectPool());
}

} // namespace
} // namespace olv::cparser
