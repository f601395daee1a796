// Expressions, calls and assignments: VB's precedence, Not, unary minus, type-suffix casts,
// calls with and without parentheses, members, array elements and what the parser keeps as
// unknown.
#include "languages/tests/LanguageParse.h"

#include "codemodel/Calls.h"
#include "codemodel/Expressions.h"

#include <gtest/gtest.h>

namespace olv::languages {
namespace {

using namespace testing;
using namespace codemodel;

// The classes of an expression and its parts: Class(part, part), class names without "C".
std::string shape(const Object* e)
{
    // A missing part is written as "-", so the recursion stops on null and an operand the parser
    // lost shows up in the compared text.
    if (!e)
        return "-";
    std::string name = e->getClass()->getClassName().str();
    // One trailing C is dropped, so AssignmentExpressionC reads as AssignmentExpression; a name
    // with another ending stays whole.
    if (name.back() == 'C')
        name.pop_back();
    std::vector<const Object*> parts;
    // The first matching kind decides which parts are listed, and an object of none of these kinds
    // stays a leaf. An assignment passes as a binary expression, its target first and its value
    // second.
    if (const auto* binary = asKindOf<BinaryExpressionC>(e)) {
        parts = {binary->getLeft(), binary->getRight()};
    } else if (const auto* unary = asKindOf<UnaryExpressionC>(e)) {
        parts = {unary->getExpression()};
    } else if (const auto* member = asKindOf<ObjectIdentifierC>(e)) {
        // The owner is the part and the member's own name is left out, so a.b.c nests as
        // ObjectIdentifier(ObjectIdentifier(IdentifierExpression)).
        parts = {member->getNamespace()};
    } else if (const auto* element = asKindOf<ArrayElementC>(e)) {
        // The index is not listed, so a wrong index can only be caught by the statement text that
        // the table compares as well.
        parts = {element->getObject()};
    } else if (const auto* call = asKindOf<CallExpressionC>(e)) {
        // The object stands before the arguments, which makes "frm.Show" read as
        // ObjectCall(IdentifierExpression). The name of the called procedure is not part of the
        // shape.
        if (const auto* onObject = asKindOf<ObjectCallC>(e))
            parts.push_back(onObject->getObject());
        // A call may have no parameter group at all; it then adds no argument parts.
        if (const ObjectGroup* args = call->getParams())
            for (const Ref<Object>& a : *args)
                parts.push_back(a.get());
    }
    // Leaves return without brackets, so an empty "()" does not appear in an expected shape.
    if (parts.empty())
        return name;
    name += "(";
    for (std::size_t i = 0; i < parts.size(); ++i)
        name += (i ? ", " : "") + shape(parts[i]);
    return name + ")";
}

// One statement and what it must become. The brackets in the text come from printing the tree, not
// from the source, so they show how the operands were grouped.
struct ExpressionCase {
    const char* name;
    const char* source;
    const char* text;
    // Null where the printed text already settles the grouping; the test then skips the shape.
    const char* shape;
};

// Most rows put two operators side by side so that a wrong binding changes the printed brackets.
// For example 2 ^ 3 ^ 2 must group as (2 ^ 3) ^ 2 = 64, where grouping to the right would give
// 512, and -2 ^ 2 must negate the power and give -4.
const ExpressionCase kExpressionCases[] = {
    {"MultiplicationFirst", "x = 1 + 2 * 3", "x = 1 + (2 * 3)",
     "AssignmentExpression(IdentifierExpression, ArithmeticExpression(ConstantInteger, "
     "ArithmeticExpression(ConstantInteger, ConstantInteger)))"},
    {"LeftToRight", "x = 2 * 3 + 1", "x = (2 * 3) + 1",
     "AssignmentExpression(IdentifierExpression, ArithmeticExpression(ArithmeticExpression(ConstantInteger, "
     "ConstantInteger), ConstantInteger))"},
    {"SubtractionGroupsLeft", "x = a - b - c", "x = (a - b) - c", nullptr},
    {"PowerGroupsLeft", "x = 2 ^ 3 ^ 2", "x = (2 ^ 3) ^ 2", nullptr},
    {"PowerBeforeNegation", "x = -2 ^ 2", "x = -(2 ^ 2)", nullptr},
    {"NegationBeforeMultiplication", "x = -a * b", "x = (-a) * b", nullptr},
    {"IntegerDivisionBeforeMod", "x = 7 Mod 3 \\ 2", "x = 7 % (3 \\ 2)", nullptr},
    {"ConcatenationAfterAddition", "x = a & b + c", "x = a & (b + c)", nullptr},
    {"ComparisonAfterConcatenation", "x = a & b = c", "x = (a & b) == c", nullptr},
    {"AndBeforeOr", "x = a Or b And c", "x = a || (b && c)", nullptr},
    {"OrXorEqvImp", "x = a Imp b Eqv c Xor d Or e", "x = a Imp (b Eqv (c Xor (d || e)))", nullptr},
    {"LikeIsAComparison", "x = s Like \"a*\" And t", "x = (s Like \"a*\") && t", nullptr},
    {"NotEqualFromNot", "x = Not a = b", "x = a != b", nullptr},
    {"NotLessIsGreaterOrEqual", "x = Not a < b", "x = a >= b", nullptr},
    {"NotOfAName", "x = Not x", "x = !x",
     "AssignmentExpression(IdentifierExpression, PreUnaryExpression(IdentifierExpression))"},
    {"NotOfASum", "x = Not a + b", "x = !(a + b)", nullptr},
    {"NotBeforeAnd", "x = Not a And b", "x = (!a) && b", nullptr},
    {"IsNothing", "x = a Is Nothing", "x = a == null", nullptr},
    {"IsNotNothing", "x = a Is Not Nothing", "x = a != null", nullptr},
    {"NegativeNumberIsOneConstant", "x = -5", "x = -5",
     "AssignmentExpression(IdentifierExpression, ConstantInteger)"},
    {"NegatedName", "x = -y", "x = -y",
     "AssignmentExpression(IdentifierExpression, PreUnaryExpression(IdentifierExpression))"},
    {"IntegerSuffixCasts", "x = y%", "x = ( short ) y",
     "AssignmentExpression(IdentifierExpression, CastExpression(IdentifierExpression))"},
    {"DollarIsPartOfTheName", "x = y$", "x = y$",
     "AssignmentExpression(IdentifierExpression, IdentifierExpression)"},
    {"LongSuffixOfAHexNumber", "x = &H8000000F&", "x = ( int ) &H8000000F", nullptr},
    {"CallWithoutParentheses", "MsgBox \"Hi\", 1", "MsgBox(\"Hi\", 1)",
     "CallExpression(ConstantIdentifier, ConstantInteger)"},
    {"MemberCallWithoutArguments", "frm.Show", "frm . Show()", "ObjectCall(IdentifierExpression)"},
    {"ArrayElementAssigned", "a(1) = 5", "a[1] = 5",
     "AssignmentExpression(ArrayIdentifier, ConstantInteger)"},
    {"MemberOfAnElement", "x = f(1).x", "x = f[1].x",
     "AssignmentExpression(IdentifierExpression, ObjectIdentifier(ArrayIdentifier))"},
    {"MeIsThis", "x = Me.Caption", "x = this.Caption",
     "AssignmentExpression(IdentifierExpression, ThisIdentifier)"},
    {"MemberChain", "x = a.b.c", "x = a.b.c",
     "AssignmentExpression(IdentifierExpression, ObjectIdentifier(ObjectIdentifier(IdentifierExpression)))"},
    {"CallInsideExpression", "x = Len(s) + Mid$(s, 1, 2)", "x = Len(s) + Mid$(s, 1, 2)", nullptr},
    {"NameAfterANameIsUnknown", "x = a b", "x = a b",
     "AssignmentExpression(IdentifierExpression, UnknownExpression)"},
    {"NamedArgumentIsKept", "Foo Prompt:=1, 2", "Foo(Prompt:=1, 2)",
     "CallExpression(UnknownExpression, ConstantInteger)"},
    {"BooleanWords", "x = True Or False And Null", "x = true || (false && null)", nullptr},
    {"AddressOf", "x = AddressOf Proc", "x = AddressOf Proc",
     "AssignmentExpression(IdentifierExpression, UnknownKeywordExpression)"},
};

// Adds no state; it only ties the row type to the suite's name.
class VbExpressionTable : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(VbExpressionTable, BindsAsVbBindsIt)
{
    const ParsedVB parsed = parseVB(std::string(GetParam().source) + "\n");
    // Child 0 is the file's object pool, so a count of 2 means the source became exactly one
    // statement. This has to stop the test on failure, because the next line reads child 1; the
    // outline in the message shows what was built instead.
    ASSERT_EQ(parsed.file->getChildCount(), 2) << outline(parsed);
    const Object* statement = parsed.file->getChild(1);
    EXPECT_EQ(statement->toString().str(), GetParam().text);
    // The check guards the comparison as well as skipping it: a null row must not reach a
    // comparison with a std::string.
    if (GetParam().shape)
        EXPECT_EQ(shape(statement), GetParam().shape);
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(VbExpressions, VbExpressionTable, ::testing::ValuesIn(kExpressionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VbExpressions, SuffixCastTypesAreTheRuntimesTypes)
{
    // The order of these lines must match the order of the expected types below, since both are
    // walked by one index.
    const ParsedVB parsed = parseVB("a = x%\nb = x&\nc = x!\nd = x#\ne = x@\n");
    const char* expected[] = {"short", "int", "float", "double", "Decimal"};
    for (int i = 0; i < 5; ++i) {
        // The pool takes child 0, so line i is child i + 1: for i = 2 the child is "c = x!" and
        // the type is float.
        const auto* assignment = asKindOf<AssignmentExpressionC>(parsed.file->getChild(i + 1));
        ASSERT_NE(assignment, nullptr);
        const auto* cast = asKindOf<CastExpressionC>(assignment->getRight());
        ASSERT_NE(cast, nullptr);
        // Pointers are compared, not names: the cast must refer to the very type object that
        // getBasicType hands out.
        EXPECT_EQ(cast->getDataType(), TypeBase::getBasicType(expected[i]).get()) << expected[i];
    }
}

} // namespace
} // namespace olv::languages
