/*
 * Builds small expression trees by hand and compares what they render, whom they name as parent,
 * which dictionary they hold and how their classes are registered. Two builders, one for C++ and
 * one for Java, create the nodes, and tables of named cases drive the larger tests. Rendering
 * tests compare exact strings, spaces included, so a change of one blank in a class's output shows
 * up here. Parent and dictionary tests place an expression under a statement or block, call
 * setParent from the top with a fresh dictionary, and compare the resulting pointers by identity.
 * The closing test checks class names, bases and own fields against a fixed table.
 */
#include "codemodel/Expressions.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/tests/RegisteredClasses.h"

#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::codemodel {
namespace {

using namespace parsing;
using testing::ModelBuilder;

// Each test gets a new fixture, so nodes and dictionaries made through the builders are not
// carried from one test to the next.
class CodeModelExpressions : public ::testing::Test {
protected:
    // Runs before each test but after the two builder members are constructed, so the builders
    // cannot count on registration having happened when the first test starts. In a process that
    // runs several tests it is called again each time and has to tolerate that.
    void SetUp() override { testing::registerAll(); }

    // Names from here come from the C++ builder; Java cases call java.name themselves so that the
    // whole tree comes from one builder.
    Ref<ExpressionC> n(const char* text) const { return cpp.name(text); }
    // Takes the builder as a parameter, unlike n(), but the object must already be built by the
    // caller. A null object is accepted and gives a plain call, as in the ObjectCallNoObject case.
    Ref<ObjectCallC> objectCall(const ModelBuilder& m, Ref<ExpressionC> object, int opId, const char* name,
                                std::initializer_list<const char*> args) const
    {
        auto c = m.made<ObjectCallC>();
        c->setObject(object.get());
        // An id of 0 leaves the operator unset instead of looking up a token for it. With a null
        // object and no operator the call renders as "run(a)".
        if (opId)
            c->setOperator(m.d->getToken(getOperatorText(opId).view()));
        c->setNameToken(m.word(name));
        // Each argument's temporary Ref ends with its statement, so the call's own hold on the
        // argument is what keeps it alive until rendering. Argument order is the list's order:
        // {"a", "b"} gives "run(a, b)".
        for (const char* a : args)
            c->addParam(m.name(a).get());
        return c;
    }

    ModelBuilder cpp = testing::cppModel();
    ModelBuilder java = testing::javaModel();
};

// One row of a rendering table: a label for failure messages, a way to build the tree, and the
// exact text it must give.
struct Case {
    const char* name;
    // Building is deferred so that it happens inside the row's trace scope. The lambdas capture
    // locals of the test by reference, so a Case must not outlive the test body that made it.
    std::function<Ref<ExpressionC>()> build;
    const char* text;
};

// Runs the rows in order. The checks are non-fatal, so one wrong text does not hide the results of
// the rows after it.
void expectTexts(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Adds the row's label to failures reported in this iteration, since the line number alone
        // is the same for all rows.
        SCOPED_TRACE(c.name);
        const Ref<ExpressionC> e = c.build();
        EXPECT_EQ(e->toString(), c.text);
        // The free function must give the same text as the method, so a change to one rendering
        // path has to be matched in the other.
        EXPECT_EQ(renderText(e.get()), c.text);
    }
}

// Parentheses follow from the kind of the operand, not from precedence: "a + (b * c)" and "(a + b)
// + c" both keep them although neither needs them to parse the same way. Names and member
// references stay bare.
TEST_F(CodeModelExpressions, OperandsAreParenthesisedByTheirKindAlone)
{
    const ModelBuilder& m = cpp;
    // Several rows pin the edges. Operator id 0 joins the operands with one space and drops the
    // parentheses, so a sum beside c gives "a + b c". A missing operand takes its space with it,
    // giving "- b" or "a -", while no operands and no operator still leave one space. The prefix
    // form is tight, "++i", but the postfix form is spaced, "i ++". Negating a negation gives
    // "-(-x)"; without the parentheses it would read as a decrement. Sizeof supplies its own
    // parentheses, so its sum gets no second pair.
    expectTexts({
        {"Plain", [&] { return m.binary(n("a"), kOpPlus, n("b")); }, "a + b"},
        {"RightNested", [&] { return m.binary(n("a"), kOpPlus, m.binary(n("b"), kOpMultiply, n("c"))); },
         "a + (b * c)"},
        {"LeftNested", [&] { return m.binary(m.binary(n("a"), kOpPlus, n("b")), kOpPlus, n("c")); },
         "(a + b) + c"},
        {"AssignmentBare",
         [&] {
             // Assignment is the exception to the rule for sums: its right side stays bare, giving
             // "x = y + z" and not "x = (y + z)".
             return m.binary<AssignmentExpressionC>(n("x"), kOpAssign, m.binary(n("y"), kOpPlus, n("z")));
         },
         "x = y + z"},
        {"Compound", [&] { return m.binary<AssignmentExpressionC>(n("x"), kOpPlusAssign, n("y")); },
         "x += y"},
        {"Logical",
         [&] {
             // Both sides are comparisons of the same class as the outer node, and both are
             // wrapped, so neither the left nor the right position is exempt.
             return m.binary<LogicalExpressionC>(m.binary<LogicalExpressionC>(n("a"), kOpEqual, n("b")),
                                                 kOpLogicalAnd,
                                                 m.binary<LogicalExpressionC>(n("c"), kOpLess, n("d")));
         },
         "(a == b) && (c < d)"},
        {"Reference", [&] { return m.binary<ReferenceExpressionC>(n("a"), kOpDot, n("b")); }, "a.b"},
        {"ReferenceOfSum",
         [&] { return m.binary<ReferenceExpressionC>(m.binary(n("a"), kOpPlus, n("b")), kOpDot, n("c")); },
         "(a + b).c"},
        {"ArrowOfSum",
         [&] { return m.binary<ReferenceExpressionC>(m.binary(n("p"), kOpPlus, n("1")), kOpArrow, n("x")); },
         "(p + 1)->x"},
        {"ReferenceChain",
         [&] {
             // A reference used as the left side of another reference is not wrapped, so chains
             // read "a.b.c", while a sum in the same place becomes "(a + b).c". The operator is
             // written without spaces, unlike that of the other binary classes.
             return m.binary<ReferenceExpressionC>(m.binary<ReferenceExpressionC>(n("a"), kOpDot, n("b")),
                                                   kOpDot, n("c"));
         },
         "a.b.c"},
        {"ReferenceOperandBare",
         [&] { return m.binary(m.binary<ReferenceExpressionC>(n("a"), kOpDot, n("b")), kOpMinus, n("c")); },
         "a.b - c"},
        {"NoOperator", [&] { return m.binary(n("a"), 0, n("b")); }, "a b"},
        {"NoOperatorBare", [&] { return m.binary(m.binary(n("a"), kOpPlus, n("b")), 0, n("c")); }, "a + b c"},
        {"NoLeft", [&] { return m.binary(nullptr, kOpMinus, n("b")); }, "- b"},
        {"NoRight", [&] { return m.binary(n("a"), kOpMinus, nullptr); }, "a -"},
        {"NoOperands", [&] { return m.binary<BinaryExpressionC>(nullptr, 0, nullptr); }, " "},
        {"NegateNegation", [&] { return m.unary(kOpMinus, m.unary(kOpMinus, n("x"))); }, "-(-x)"},
        {"NotComparison",
         [&] { return m.unary(kOpNot, m.binary<LogicalExpressionC>(n("a"), kOpEqual, n("b"))); },
         "!(a == b)"},
        {"PrefixOfName", [&] { return m.unary(kOpIncrement, n("i")); }, "++i"},
        {"PrefixWithoutOperand", [&] { return m.unary(kOpMinus, nullptr); }, "-"},
        {"Postfix", [&] { return m.unary<PostUnaryExpressionC>(kOpIncrement, n("i")); }, "i ++"},
        {"PostfixOfSum",
         [&] { return m.unary<PostUnaryExpressionC>(kOpDecrement, m.binary(n("a"), kOpPlus, n("b"))); },
         "(a + b) --"},
        {"OperatorKeptAsId", [&] { return m.unary<OperatorExpressionC>(kOpComplement, n("x")); }, "~x"},
        {"UnaryAlone", [&] { return m.typed<UnaryExpressionC>(nullptr, n("x")); }, "x"},
        {"Cast", [&] { return m.typed(m.type("int"), n("x")); }, "( int ) x"},
        {"CastOfSum", [&] { return m.typed(m.type("long"), m.binary(n("a"), kOpPlus, n("b"))); },
         "( long ) (a + b)"},
        {"CastOfCast", [&] { return m.typed(m.type("int"), m.typed(m.type(m.word("char"), 1), n("p"))); },
         "( int ) (( char* ) p)"},
        {"SumOfCast", [&] { return m.binary(m.typed(m.type("int"), n("x")), kOpPlus, n("y")); },
         "(( int ) x) + y"},
        {"Sizeof", [&] { return m.typed<SizeofExpressionC>(nullptr, n("x")); }, "sizeof(x)"},
        {"SizeofSumBare",
         [&] { return m.typed<SizeofExpressionC>(nullptr, m.binary(n("a"), kOpPlus, n("b"))); },
         "sizeof(a + b)"},
        {"SizeofEmpty", [&] { return m.typed<SizeofExpressionC>(nullptr, nullptr); }, "sizeof()"},
        {"DataTypeAlone", [&] { return m.typed<DataTypeExpressionC>(m.type("int"), n("x")); }, "x"},
    });
}

// Covers the classes that lay out their text themselves. The small builders below accept null for
// the parts a row leaves out, which lets the same helper make both the complete and the incomplete
// trees.
TEST_F(CodeModelExpressions, ValueMemberAndCallTexts)
{
    const ModelBuilder& m = cpp;
    // A null part reaches the setter as a null pointer, and its place is still written: with only
    // the true value set the text is " (  ) ? ( b ) : (  ) ".
    const auto question = [&](Ref<ExpressionC> c, Ref<ExpressionC> t, Ref<ExpressionC> f) {
        auto q = m.made<QuestionExpressionC>();
        q->setCondition(c.get());
        q->setValueTrue(t.get());
        q->setValueFalse(f.get());
        return q;
    };
    // An empty index list leaves the element with its array alone, which renders as "m" with no
    // brackets. With a null array and one index the text is "[i]".
    const auto element = [&](Ref<ExpressionC> array, std::initializer_list<const char*> indexes) {
        auto e = m.made<ArrayElementC>();
        e->setObject(array.get());
        for (const char* i : indexes)
            e->addIndex(n(i).get());
        return e;
    };
    // A null op leaves the operator unset, which is a different case from a null object; the
    // MemberBare row leaves out both and gives just the name.
    const auto member = [&](Ref<ExpressionC> object, const char* op, const char* name) {
        auto e = m.identifier<ObjectIdentifierC>(name);
        e->setNamespace(object.get());
        if (op)
            e->setOperator(m.word(op));
        return e;
    };
    // The keyword is set even when the expression is null, yet the KeywordAlone row expects empty
    // text: without an expression the keyword is not written either.
    const auto keyword = [&](const char* word, Ref<ExpressionC> e) {
        auto k = m.made<UnknownKeywordExpressionC>();
        k->setKeyword(m.word(word));
        k->setExpression(e.get());
        return k;
    };
    // The question's text begins and ends with a space of its own. Wrapped as an operand, "(" plus
    // " ( a ) ? ( b ) : ( c ) " plus ")" gives the doubled look of "x + ( ( a ) ? ( b ) : ( c )
    // )". The outer spaces are therefore part of the expected strings and must not be trimmed.
    expectTexts({
        {"Question", [&] { return question(n("a"), n("b"), n("c")); }, " ( a ) ? ( b ) : ( c ) "},
        {"QuestionOperand", [&] { return m.binary(n("x"), kOpPlus, question(n("a"), n("b"), n("c"))); },
         "x + ( ( a ) ? ( b ) : ( c ) )"},
        {"QuestionMissing", [&] { return question(nullptr, n("b"), nullptr); }, " (  ) ? ( b ) : (  ) "},
        {"Element",
         [&] {
             // One element with two indexes gives the same "m[i][j]" as the ElementOfElement row,
             // where an element with one index is the array of another. The text alone does not
             // tell the two shapes apart.
             return element(n("m"), {"i", "j"});
         },
         "m[i][j]"},
        {"ElementNoIndex", [&] { return element(n("m"), {}); }, "m"},
        {"ElementNoArray", [&] { return element(nullptr, {"i"}); }, "[i]"},
        // The object of an element, a member access or a call keeps its own parentheses.
        {"ElementOfSum", [&] { return element(m.binary(n("p"), kOpPlus, n("1")), {"0"}); }, "(p + 1)[0]"},
        {"ElementOfElement", [&] { return element(element(n("m"), {"i"}), {"j"}); }, "m[i][j]"},
        {"Member", [&] { return member(n("p"), "->", "x"); }, "p->x"},
        {"MemberDot", [&] { return member(n("obj"), ".", "field"); }, "obj.field"},
        {"MemberBare", [&] { return member(nullptr, nullptr, "x"); }, "x"},
        {"MemberOfSum", [&] { return member(m.binary(n("p"), kOpPlus, n("1")), "->", "x"); }, "(p + 1)->x"},
        {"MemberOfMember", [&] { return member(member(n("a"), ".", "b"), ".", "c"); }, "a.b.c"},
        {"ObjectCall",
         [&] {
             // A call on an object puts spaces round its operator, "obj . run(a, b)", while a
             // member access does not, "obj.field".
             return objectCall(m, n("obj"), kOpDot, "run", {"a", "b"});
         },
         "obj . run(a, b)"},
        {"ObjectCallArrow", [&] { return objectCall(m, n("p"), kOpArrow, "f", {}); }, "p -> f()"},
        {"ObjectCallNoObject", [&] { return objectCall(m, nullptr, 0, "run", {"a"}); }, "run(a)"},
        {"ObjectCallOfSum", [&] { return objectCall(m, m.binary(n("a"), kOpPlus, n("b")), kOpDot, "f", {}); },
         "(a + b) . f()"},
        {"Keyword", [&] { return keyword("MACRO", n("x")); }, "MACRO x"},
        {"KeywordAlone", [&] { return keyword("MACRO", nullptr); }, ""},
        {"ConstantInteger",
         [&] {
             // The constant is a boxed runtime Integer, not a token, so the text "42" comes from
             // the value. The row after it leaves the constant unset and expects empty text.
             auto c = m.made<ConstantExpressionC>();
             c->setConstant(make<Integer>(42));
             return c;
         },
         "42"},
        {"ConstantMissing", [&] { return m.made<ConstantExpressionC>(); }, ""},
        {"ClassMissing", [&] { return m.made<ClassExpressionC>(); }, ""},
        {"ClassInPlace",
         [&] {
             // A class defined in place shows its head and then a fixed "{ ... }" in place of a
             // body; here the definition has had no children added and the dots still appear.
             auto e = m.made<ClassExpressionC>();
             auto definition = m.made<NamespaceC>();
             definition->setName("P");
             e->setDefinedClass(definition.get());
             return e;
         },
         "namespace P{ ... }"},
        {"InstanceofJava", [&] { return java.typed<InstanceofC>(java.type("Shape"), java.name("s")); },
         "s instanceof Shape"},
        {"InstanceofOfCast",
         [&] {
             // The cast is wrapped as an operand, so the type test visibly applies to the whole
             // cast. With both parts missing, the row below leaves the keyword with its two
             // spaces.
             return java.typed<InstanceofC>(java.type("T"), java.typed(java.type("Object"), java.name("o")));
         },
         "(( Object ) o) instanceof T"},
        {"InstanceofMissing", [&] { return java.typed<InstanceofC>(nullptr, nullptr); }, " instanceof "},
        {"CastMissing", [&] { return m.typed(nullptr, nullptr); }, "(  ) "},
    });
}

// getName is not a short form of the text. A call to f answers with an empty name even though it
// holds a name token, so callers cannot use getName to find the called function.
TEST_F(CodeModelExpressions, NamesAreEmptyButForMemberAccess)
{
    auto member = cpp.identifier<ObjectIdentifierC>("field");
    // The object is set so that the check below shows the name is "field" alone, not "obj.field".
    member->setNamespace(n("obj").get());
    EXPECT_EQ(member->getName(), "field");
    EXPECT_EQ(cpp.binary(n("a"), kOpPlus, n("b"))->getName(), "");
    EXPECT_EQ(cpp.unary(kOpMinus, n("x"))->getName(), "");
    EXPECT_EQ(objectCall(cpp, n("o"), kOpDot, "f", {})->getName(), "");
    EXPECT_EQ(cpp.made<QuestionExpressionC>()->getName(), "");
}

TEST_F(CodeModelExpressions, OperatorsRenderByTheirIdWhateverTheDictionary)
{
    // A Java dictionary numbers its operators as the C-family table does.
    EXPECT_EQ(java.binary(java.name("a"), kOpUnsignedShiftRight, java.name("b"))->toString(), "a >>> b");
    EXPECT_EQ(cpp.binary(n("a"), kOpShiftLeftAssign, n("b"))->toString(), "a <<= b");
    // A token that is no operator writes nothing in the operator's place.
    auto odd = cpp.made<ArithmeticExpressionC>();
    odd->setLeft(n("a").get());
    // The spaces on both sides of the operator remain although the operator writes nothing, so the
    // result is "a", two spaces, "b". That differs from an operator id of 0, where the NoOperator
    // row expects a single space.
    odd->setOperator(cpp.word("plus"));
    odd->setRight(n("b").get());
    EXPECT_EQ(odd->toString(), "a  b");
}

// What each class hands its members when its holder is placed: the member, and the parent it
// must end with (none, the holder, or the expression itself).
TEST_F(CodeModelExpressions, SetParentReachesMembersAsTheirClassSays)
{
    // The possible outcomes for a member's parent once the holder is placed. Self is the
    // expression that directly contains the member; Holder is the block one level further up.
    enum class Gets { None, Holder, Self };
    struct Member {
        // A reference of its own, typed as the common base, lets expressions and a namespace
        // definition share one list and be inspected after placement.
        Ref<ObjectTokenized> object;
        Gets parent;
    };
    struct Row {
        const char* name;
        Ref<ExpressionC> expression;
        std::vector<Member> members;
    };
    const ModelBuilder& m = cpp;
    // All rows are built before any is placed, so the loop at the end can apply the same steps to
    // each of them.
    std::vector<Row> rows;
    {
        auto operand = n("x");
        rows.push_back({"Unary", m.typed<UnaryExpressionC>(nullptr, operand), {{operand, Gets::None}}});
    }
    {
        auto operand = n("x");
        rows.push_back({"Prefix", m.unary(kOpMinus, operand), {{operand, Gets::None}}});
    }
    {
        auto operand = n("i");
        rows.push_back(
            {"Postfix", m.unary<PostUnaryExpressionC>(kOpIncrement, operand), {{operand, Gets::None}}});
    }
    {
        auto operand = n("x");
        rows.push_back({"Sizeof", m.typed<SizeofExpressionC>(nullptr, operand), {{operand, Gets::None}}});
    }
    {
        auto operand = n("x");
        rows.push_back({"Cast", m.typed(m.type("int"), operand), {{operand, Gets::None}}});
    }
    {
        auto operand = n("x");
        rows.push_back({"Instanceof", m.typed<InstanceofC>(m.type("T"), operand), {{operand, Gets::None}}});
    }
    // The five binary classes have the same expectation, so only the construction differs. The
    // builders return the common base, and the vector lives until the loop ends. The Arithmetic
    // entry names no class and so also covers the builder's default.
    for (const auto& [name, build] : std::vector<
             std::pair<const char*, std::function<Ref<BinaryExpressionC>(
                                        Ref<ExpressionC>, Ref<ExpressionC>)>>>{{"Binary",
                                                                                [&](auto l, auto r) {
                                                                                    return m.binary<
                                                                                        BinaryExpressionC>(
                                                                                        l, kOpPlus, r);
                                                                                }},
                                                                               {"Arithmetic",
                                                                                [&](auto l, auto r) {
                                                                                    return m.binary(
                                                                                        l, kOpPlus, r);
                                                                                }},
                                                                               {"Logical",
                                                                                [&](auto l, auto r) {
                                                                                    return m.binary<
                                                                                        LogicalExpressionC>(
                                                                                        l, kOpLess, r);
                                                                                }},
                                                                               {"Assignment",
                                                                                [&](auto l, auto r) {
                                                                                    return m.binary<
                                                                                        AssignmentExpressionC>(
                                                                                        l, kOpAssign, r);
                                                                                }},
                                                                               {"Reference",
                                                                                [&](auto l, auto r) {
                                                                                    return m.binary<
                                                                                        ReferenceExpressionC>(
                                                                                        l, kOpDot, r);
                                                                                }}}) {
        auto left = n("a"), right = n("b");
        rows.push_back({name, build(left, right), {{left, Gets::None}, {right, Gets::None}}});
    }
    {
        // The setters make the question the parent of its condition and true value, so expecting
        // None for all three shows that placing the holder clears those two links, not merely that
        // they were never set.
        auto q = m.made<QuestionExpressionC>();
        auto c = n("c"), t = n("t"), f = n("f");
        q->setCondition(c.get());
        q->setValueTrue(t.get());
        q->setValueFalse(f.get());
        rows.push_back({"Question", q, {{c, Gets::None}, {t, Gets::None}, {f, Gets::None}}});
    }
    {
        // The call is made without arguments and the argument is added afterwards, so that the
        // test keeps a reference to it. Object and argument end differently: the object has no
        // parent, while the argument gets the block that holds the call, not the call itself.
        auto object = n("obj"), arg = n("a");
        auto call = objectCall(m, object, kOpDot, "run", {});
        call->addParam(arg.get());
        rows.push_back({"ObjectCall", call, {{object, Gets::None}, {arg, Gets::Holder}}});
    }
    {
        auto k = m.made<UnknownKeywordExpressionC>();
        auto e = n("x");
        // This setter also makes the expression a child of the keyword node at first, so the None
        // below is a link removed by placement.
        k->setExpression(e.get());
        rows.push_back({"Keyword", k, {{e, Gets::None}}});
    }
    {
        auto element = m.made<ArrayElementC>();
        auto array = n("m"), index = n("i");
        element->setObject(array.get());
        element->addIndex(index.get());
        // The parent is given by hand, together with the C++ dictionary. Placement must then
        // replace the dictionary but leave this parent alone, so both halves of the rule are
        // tested on one node.
        index->setParent(element.get(), m.d.get());
        // The indexes keep their parent: this one its element.
        rows.push_back({"Element", element, {{array, Gets::Holder}, {index, Gets::Self}}});
    }
    {
        auto e = m.made<ClassExpressionC>();
        auto definition = m.made<NamespaceC>();
        e->setDefinedClass(definition.get());
        rows.push_back({"ClassInPlace", e, {{definition, Gets::Holder}}});
    }
    {
        auto member = m.identifier<ObjectIdentifierC>("x");
        auto object = n("p");
        member->setNamespace(object.get());
        rows.push_back({"Member", member, {{object, Gets::None}}});
    }

    // A new dictionary instance that none of the rows was built with, so finding it on a member
    // proves that it was passed down and not left over from construction.
    const auto other = make<parsing::TokenDictionaryJava>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has a holder of its own, which keeps one row's parent links out of another's
        // comparison.
        auto holder = make<StatementsBlockC>();
        holder->addChild(row.expression.get());
        // Only the block is placed, as a root without a parent. What the expression and its
        // members hold afterwards was passed down from this call, so it must come after addChild.
        holder->setParent(nullptr, other.get());
        EXPECT_EQ(row.expression->getParent(), holder.get());
        EXPECT_EQ(row.expression->getDictionary(), other.get());
        for (const Member& member : row.members) {
            // Stays null for Gets::None, so the comparison below demands that there be no parent
            // at all instead of skipping the check.
            const ObjectTokenized* expected = nullptr;
            if (member.parent == Gets::Holder)
                expected = holder.get();
            else if (member.parent == Gets::Self)
                expected = row.expression.get();
            EXPECT_EQ(member.object->getParent(), expected);
            EXPECT_EQ(member.object->getDictionary(), other.get());
        }
    }
}

// A type is no child expression, so it is checked separately from the members above: a type made
// by the builder takes the new dictionary through the cast, while a bare pointer type must come
// through unchanged.
TEST_F(CodeModelExpressions, TypesOfTypedExpressionsTakeTheDictionary)
{
    auto type = cpp.type("int");
    auto cast = cpp.typed(type, n("x"));
    auto other = make<parsing::TokenDictionaryJava>();
    cast->setParent(nullptr, other.get());
    EXPECT_EQ(type->getDictionary(), other.get());
    // A type descriptor that is no DataTypeC is left as it is.
    auto pointer = make<TypePointer>(TypeBase::getBasicType("char"), 2);
    // The pointer depth of 2 is what renders as the two stars in "( char** ) p".
    auto cast2 = java.typed(pointer, java.name("p"));
    cast2->setParent(nullptr, java.d.get());
    EXPECT_EQ(cast2->toString(), "( char** ) p");
    // Compares addresses, so it relies on getBasicType giving the same object each time it is
    // asked for the same name.
    EXPECT_EQ(pointer->getType(), TypeBase::getBasicType("char").get());
}

// Looks at the parent links straight after the setters, before any placement. The question adopts
// its condition and true value but not its false value, the keyword expression adopts its operand,
// and a binary expression adopts nothing. Code that walks up from an operand cannot count on
// reaching the expression that holds it.
TEST_F(CodeModelExpressions, SettersMakeChildrenOnlyWhereTheyShould)
{
    auto q = cpp.made<QuestionExpressionC>();
    auto c = n("c"), t = n("t"), f = n("f");
    q->setCondition(c.get());
    q->setValueTrue(t.get());
    q->setValueFalse(f.get());
    EXPECT_EQ(c->getParent(), q.get());
    EXPECT_EQ(t->getParent(), q.get());
    EXPECT_EQ(f->getParent(), nullptr);
    auto k = cpp.made<UnknownKeywordExpressionC>();
    auto e = n("x");
    k->setExpression(e.get());
    EXPECT_EQ(e->getParent(), k.get());
    auto left = n("a");
    auto sum = cpp.binary(left, kOpPlus, n("b"));
    EXPECT_EQ(left->getParent(), nullptr);
}

// Follows the dictionary through four levels: block, initializer, sum, operands. The initializer
// is the sum's parent, but the operands have none, so the dictionary reaches them without a parent
// link to match.
TEST_F(CodeModelExpressions, StatementHoldingASumGivesItsOperandsTheDictionary)
{
    auto a = n("a"), b = n("b");
    auto init = cpp.made<VariableInitializerC>();
    init->setVariable(cpp.variable("x", cpp.type("int")).get());
    // The sum's temporary Ref ends here, so the initializer keeps it alive; a and b are held
    // outside so that they can be inspected later.
    init->setExpression(cpp.binary(a, kOpPlus, b).get());
    auto block = make<StatementsBlockC>();
    block->addChild(init.get());
    auto other = make<parsing::TokenDictionaryJava>();
    block->setParent(nullptr, other.get());
    for (const auto& operand : {a, b}) {
        EXPECT_EQ(operand->getParent(), nullptr);
        EXPECT_EQ(operand->getDictionary(), other.get());
    }
    EXPECT_EQ(init->getExpression()->getParent(), init.get());
}

TEST_F(CodeModelExpressions, CallOnObjectCompactsItsArguments)
{
    auto call = objectCall(cpp, n("o"), kOpDot, "f", {"a", "b", "c"});
    // Compacting must not lose or reorder arguments: the count stays 3 and the text stays "o .
    // f(a, b, c)".
    call->compact();
    EXPECT_EQ(call->getParamCount(), 3);
    EXPECT_EQ(call->toString(), "o . f(a, b, c)");
}

// Every class of the expressions, object creation, keyword statements, methods, enums and
// conditionals is made by name at start-up, on its base, with its own fields in order.
TEST_F(CodeModelExpressions, ClassesAreMadeByNameOnTheirBaseWithTheirOwnFields)
{
    // Each row gives the class name, its direct base and the fields it adds, in order. Inherited
    // fields are not repeated, so an empty list means the class adds none: CastExpressionC has an
    // empty list because m_dataType belongs to DataTypeExpressionC. Adding, renaming or reordering
    // a registered field, or changing a base, needs the same change here.
    const testing::ClassRow rows[] = {
        {"ConstantExpressionC", "ExpressionC", {"m_constant"}},
        {"ArrayElementC", "ExpressionC", {"m_object", "m_array"}},
        {"ObjectIdentifierC", "IdentifierExpressionC", {"m_namespace", "m_operator"}},
        {"ClassExpressionC", "ExpressionC", {"m_class"}},
        {"UnaryExpressionC", "ExpressionC", {"m_expression"}},
        {"OperatorExpressionC", "UnaryExpressionC", {"m_operator"}},
        {"PreUnaryExpressionC", "OperatorExpressionC", {}},
        {"PostUnaryExpressionC", "OperatorExpressionC", {}},
        {"DataTypeExpressionC", "UnaryExpressionC", {"m_dataType"}},
        {"InstanceofC", "DataTypeExpressionC", {"m_binding"}},
        {"CastExpressionC", "DataTypeExpressionC", {}},
        {"ParenthesesExpressionC", "UnaryExpressionC", {}},
        {"ExpressionLinesC", "UnaryExpressionC", {"m_before", "m_after"}},
        {"SizeofExpressionC", "UnaryExpressionC", {"m_bare"}},
        {"BinaryExpressionC", "ExpressionC", {"m_left", "m_operator", "m_right"}},
        {"ReferenceExpressionC", "BinaryExpressionC", {}},
        {"LogicalExpressionC", "BinaryExpressionC", {}},
        {"ArithmeticExpressionC", "BinaryExpressionC", {}},
        {"AssignmentExpressionC", "BinaryExpressionC", {}},
        {"QuestionExpressionC", "ExpressionC", {"m_condition", "m_valueTrue", "m_valueFalse"}},
        {"ObjectCallC", "CallExpressionC", {"m_object", "m_operator"}},
        {"UnknownKeywordExpressionC", "ExpressionC", {"m_keyword", "m_expression"}},
        {"NewExpressionC", "ExpressionC", {"m_dataType", "m_params"}},
        {"NewObjectExpressionC", "NewExpressionC", {}},
        {"NewClassExpressionC",
         "NewExpressionC",
         {"m_constructor", "m_body", "m_list", "m_withoutArguments"}},
        {"NewArrayExpressionC", "NewExpressionC", {"m_arrays", "m_initStruct"}},
        {"LambdaBodyC", "UnnamedBlockC", {"m_params"}},
        {"LambdaC", "ExpressionC", {"m_body", "m_expression", "m_parenthesized", "m_head"}},
        {"KeywordExpressionStatementC", "KeywordStatementC", {"m_expression"}},
        {"ReturnStatementC", "KeywordExpressionStatementC", {}},
        {"DeleteStatementC", "KeywordExpressionStatementC", {}},
        {"DeleteArrayStatementC", "DeleteStatementC", {}},
        {"ThrowStatementC", "KeywordExpressionStatementC", {}},
        {"AssertStatementC", "KeywordExpressionStatementC", {"m_message"}},
        {"YieldStatementC", "KeywordExpressionStatementC", {}},
        {"FriendStatementC", "KeywordExpressionStatementC", {}},
        {"MethodC",
         "BlockC",
         {"m_namespace", "m_returnType", "m_params", "m_exceptions", "m_initializers", "m_other",
          "m_trailing", "m_flags"}},
        {"OperatorMethodC", "MethodC", {}},
        {"TemplateMethodC", "MethodC", {"m_templateArguments"}},
        {"EnumC",
         "StatementC",
         {"m_tag", "m_name", "m_enumNames", "m_enumValues", "m_lineFirst", "m_lineLast", "m_head",
          "m_typedef", "m_lastComma"}},
        {"ConditionalC", "ObjectBlock", {"m_condition", "m_code", "m_braces", "m_constexpr"}},
        {"IfConditionalC", "ConditionalC", {}},
        {"ElseConditionalC", "ConditionalC", {}},
        {"ElseIfConditionalC", "ConditionalC", {}},
        {"ForLoopC", "ConditionalC", {"m_initStatement", "m_endExpression"}},
        {"ForEachLoopC", "ForLoopC", {}},
        {"WhileLoopC", "ConditionalC", {}},
        {"DoLoopC", "ConditionalC", {}},
        {"SwitchC", "ConditionalC", {}},
        {"SwitchExpressionC", "ExpressionC", {"m_switch"}},
        {"SwitchCaseC", "ConditionalC", {"m_form"}},
        {"DefaultCaseC", "SwitchCaseC", {}},
        {"TryC", "ConditionalC", {}},
        {"TryWithResourcesC", "TryC", {"m_resources"}},
        {"FinallyC", "ConditionalC", {}},
        {"CatchC", "ConditionalC", {"m_var"}},
    };
    testing::expectRegisteredClasses(rows);
}

} // namespace
} // namespace olv::codemodel
