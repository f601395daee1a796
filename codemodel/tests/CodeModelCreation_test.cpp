/*
 * Checks the statements made of a keyword and an expression, and the several forms of new
 * expression, by the text they write and the links they keep. Table tests build each node on
 * demand and compare toString(), including nodes whose expression, type or constructor is missing.
 * Two further tests look at structure: an anonymous class presents the members of its body as its
 * own children, and a setParent call on an enclosing block carries a new dictionary down through
 * the nodes while parents are treated differently from one member to the next.
 */
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/tests/CodeModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::codemodel {
namespace {

using namespace parsing;
using testing::ModelBuilder;

class CodeModelCreation : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // A null expression is passed on as null, which gives the keyword-only rows such as a bare
    // return.
    template <class T>
    Ref<T> statement(Ref<ExpressionC> e) const
    {
        auto s = m.made<T>();
        s->setExpression(e.get());
        return s;
    }
    // Sizes are added in order as name expressions, so {"10", "n"} is written "[10][n]". An empty
    // list leaves the array with no dimension at all.
    Ref<NewArrayExpressionC> newArray(const char* type, std::initializer_list<const char*> sizes) const
    {
        auto e = m.made<NewArrayExpressionC>();
        e->setDataType(m.type(type).get());
        for (const char* size : sizes)
            e->addArray(m.name(size).get());
        return e;
    }

    ModelBuilder m = testing::cppModel();
};

TEST_F(CodeModelCreation, StatementsWriteTheirKeywordAndExpression)
{
    struct Case {
        const char* name;
        std::function<Ref<StatementC>()> build;
        const char* text;
        const char* keyword;
    };
    // Builds a new expression on each call, so no two statements share a node.
    const auto sum = [&] {
        return m.binary(m.name("a"), kOpPlus, m.name("b"));
    };
    // The brackets of an array delete belong to its keyword, so they stay when the expression is
    // missing. The base class has an empty keyword but still writes the space before its
    // expression, giving " x"; without an expression it writes nothing.
    const Case cases[] = {
        {"Return", [&] { return statement<ReturnStatementC>(sum()); }, "return a + b", "return"},
        {"ReturnAlone", [&] { return statement<ReturnStatementC>(nullptr); }, "return", "return"},
        {"Delete", [&] { return statement<DeleteStatementC>(m.name("p")); }, "delete p", "delete"},
        {"DeleteArray", [&] { return statement<DeleteArrayStatementC>(m.name("p")); }, "delete [] p",
         "delete []"},
        {"DeleteArrayAlone", [&] { return statement<DeleteArrayStatementC>(nullptr); }, "delete []",
         "delete []"},
        {"Throw", [&] { return statement<ThrowStatementC>(m.name("e")); }, "throw e", "throw"},
        {"Friend", [&] { return statement<FriendStatementC>(m.name("Other")); }, "friend Other", "friend"},
        {"Bare", [&] { return statement<KeywordExpressionStatementC>(m.name("x")); }, " x", ""},
        {"BareAlone", [&] { return statement<KeywordExpressionStatementC>(nullptr); }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<StatementC> s = c.build();
        EXPECT_EQ(s->toString(), c.text);
        // A statement's name is its keyword, without the expression that follows it in the text.
        EXPECT_EQ(s->getName(), c.keyword);
        // The kind is asked for by class name, and each class in the table must answer to this
        // common one.
        EXPECT_TRUE(s->isKindOf("KeywordStatementC"));
    }
}

TEST_F(CodeModelCreation, NewExpressionsWriteTheirHeadOnly)
{
    struct Case {
        const char* name;
        std::function<Ref<ExpressionC>()> build;
        const char* text;
    };
    // Makes a call node with its arguments as names; the NewClassExpressionC rows use it as their
    // constructor.
    const auto call = [&](const char* name, std::initializer_list<const char*> args) {
        auto c = m.made<CallExpressionC>();
        c->setNameToken(m.word(name));
        for (const char* a : args)
            c->addParam(m.name(a).get());
        return c;
    };
    const Case cases[] = {
        {"Type",
         [&] {
             // Two arguments are added but the text stops at the type. The class form below
             // differs: its text comes from a constructor call, which writes its own arguments.
             auto e = m.made<NewExpressionC>();
             e->setDataType(m.type("Point").get());
             e->addParam(m.name("x").get());
             e->addParam(m.name("y").get());
             return Ref<ExpressionC>(e);
         },
         "new Point"},
        {"NoType", [&] { return Ref<ExpressionC>(m.made<NewExpressionC>()); }, "new"},
        {"Object",
         [&] {
             auto e = m.made<NewObjectExpressionC>();
             // The 1 accounts for the single star in the expected "char*".
             e->setDataType(m.type(m.word("char"), 1).get());
             return Ref<ExpressionC>(e);
         },
         "new char*"},
        {"Array",
         [&] {
             return Ref<ExpressionC>(newArray("int", {"10", "n"}));
         },
         "new int[10][n]"},
        {"ArrayOfSum",
         [&] {
             // Starts without dimensions because the helper takes names only, and the size here is
             // a sum.
             auto e = newArray("int", {});
             e->addArray(m.binary(m.name("n"), kOpPlus, m.name("1")).get());
             return Ref<ExpressionC>(e);
         },
         "new int[n + 1]"},
        {"ArrayInitialiser",
         [&] {
             // With an initialiser the dimension is left out of the text: the 10 is set, yet the
             // result is "new int {...}".
             auto e = newArray("int", {"10"});
             e->setInitStruct(m.made<InitStructC>().get());
             return Ref<ExpressionC>(e);
         },
         "new int {...}"},
        {"ArrayNoDimension", [&] { return Ref<ExpressionC>(newArray("int", {})); }, "new int"},
        {"Class",
         [&] {
             auto e = m.made<NewClassExpressionC>();
             // The text is "new " followed by that of the call, so parentheses appear even without
             // arguments; with no constructor only "new" is left.
             e->setConstructor(call("Runnable", {}).get());
             return Ref<ExpressionC>(e);
         },
         "new Runnable()"},
        {"ClassArguments",
         [&] {
             auto e = m.made<NewClassExpressionC>();
             e->setConstructor(call("Point", {"x", "y"}).get());
             return Ref<ExpressionC>(e);
         },
         "new Point(x, y)"},
        {"ClassNoConstructor", [&] { return Ref<ExpressionC>(m.made<NewClassExpressionC>()); }, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build()->toString(), c.text);
    }
}

TEST_F(CodeModelCreation, AnonymousClassShowsItsBodyAsChildren)
{
    auto e = m.made<NewClassExpressionC>();
    EXPECT_FALSE(e->hasChildren());
    // Without a body the list is empty but not null, so callers can ask for its size directly.
    EXPECT_EQ(e->getChildren()->size(), 0);
    auto body = m.made<BlockC>();
    e->setBody(body.get());
    // A body counts as having children only once it holds something; setting an empty one changes
    // nothing here.
    EXPECT_FALSE(e->hasChildren());
    // setBody does not link the body back to the expression. That link appears after a setParent
    // pass, as the next test shows.
    EXPECT_EQ(body->getParent(), nullptr);
    auto run = m.made<MethodC>();
    run->setName("run");
    body->addChild(run.get());
    EXPECT_TRUE(e->hasChildren());
    const Ref<VectorObject> children = e->getChildren();
    // The list holds the method itself and not the body block around it.
    ASSERT_EQ(children->size(), 1);
    EXPECT_EQ(children->get(0), run.get());
}

TEST_F(CodeModelCreation, SetParentReachesMembersAsTheirClassSays)
{
    auto other = make<parsing::TokenDictionaryJava>();
    auto holder = make<StatementsBlockC>();

    // The name is a temporary, so from here on the statement holds it; the next line takes a
    // second reference for the checks below.
    auto r = statement<ReturnStatementC>(m.name("x"));
    const Ref<ExpressionC> value(r->getExpression());
    EXPECT_EQ(value->getParent(), r.get());

    auto plain = m.made<NewExpressionC>();
    auto type = m.type("Point");
    auto arg = m.name("a");
    plain->setDataType(type.get());
    plain->addParam(arg.get());

    auto anonymous = m.made<NewClassExpressionC>();
    auto body = m.made<BlockC>();
    auto ctor = m.made<CallExpressionC>();
    anonymous->setBody(body.get());
    anonymous->setConstructor(ctor.get());

    auto array = newArray("int", {"n"});
    auto init = m.made<InitStructC>();
    array->setInitStruct(init.get());
    EXPECT_EQ(init->getParent(), array.get());
    const Ref<Object> size(array->getArrays()->get(0));

    // The four nodes have different classes, so they are brought to a common base before being
    // added to the holder.
    for (const Ref<ObjectTokenized>& s : {Ref<ObjectTokenized>(r), Ref<ObjectTokenized>(plain),
                                          Ref<ObjectTokenized>(anonymous), Ref<ObjectTokenized>(array)})
        holder->addChild(s.get());
    // One call at the top must reach the contents of all four nodes; none of them is visited
    // directly.
    holder->setParent(nullptr, other.get());

    // The returned value had the statement as its parent before the call and has none after it,
    // though it takes the new dictionary.
    EXPECT_EQ(value->getParent(), nullptr);
    EXPECT_EQ(value->getDictionary(), other.get());
    // The type and the arguments take the dictionary (a loaded tree has it from nowhere
    // else); the arguments keep their parent.
    EXPECT_EQ(type->getDictionary(), other.get());
    EXPECT_EQ(arg->getDictionary(), other.get());
    EXPECT_EQ(arg->getParent(), nullptr);
    // Body and constructor now point to the expression; the body had no parent when it was merely
    // set.
    EXPECT_EQ(body->getParent(), anonymous.get());
    EXPECT_EQ(ctor->getParent(), anonymous.get());
    EXPECT_EQ(body->getDictionary(), other.get());
    EXPECT_EQ(init->getParent(), array.get());
    // The array hands back its sizes as plain objects, so a cast is needed to read the parent and
    // dictionary.
    EXPECT_EQ(asKindOf<ObjectTokenized>(size.get())->getParent(), array.get());
    EXPECT_EQ(asKindOf<ObjectTokenized>(size.get())->getDictionary(), other.get());
}

} // namespace
} // namespace olv::codemodel
