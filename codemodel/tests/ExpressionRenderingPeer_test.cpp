// The rendered text of random expression trees, compiled by real compilers: 10,000 trees go
// into one C file (gcc) and 10,000 into one Java class (javac, java), each printing its
// trees' values for three sets of inputs. Every value must equal the tree's own value,
// computed here from the tree by each language's rules; a parenthesis the renderer drops or a
// blank that joins two operators changes what the compiler reads, and so the value.
#include "codemodel/tests/RandomExpressions.h"

#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace olv::codemodel {
namespace {

using namespace parsing;
using testing::RandomExpressions;
using Language = RandomExpressions::Language;

// Each tree is run with every row of kInputs, so a language yields 3 x 10,000 = 30,000 printed
// values to compare.
constexpr int kTrees = 10'000;
// The value lies above 2147483647, so it separates the languages: C reads it as unsigned
// 3000000123, while Java's int field holds -1294967173 (3000000123 - 4294967296).
constexpr std::uint32_t kMember = 3000000123u; // s.x

// Starting values of the variables a to e. They are kept unsigned for C; the Java evaluator and
// the Java source cast the same 32 bits to int.
struct Inputs {
    std::uint32_t a, b, c, d, e;
};
// The first row is small numbers; the others set the high bit in several variables, so signed and
// unsigned reading part ways: 0xFFFFFFF0 is 4294967280 in C and -16 in Java. cSource() writes the
// row count 3 as literal text, so a row added here must be added there too.
constexpr Inputs kInputs[3] = {{3, 7, 11, 5, 9},
                               {0xFFFFFFF0u, 0x80000000u, 12345678u, 0x7FFFFFFFu, 100u},
                               {2654435761u, 40503u, 0xDEADBEEFu, 0xFFFFFFFFu, 0x80000001u}};

// Gives 0 for a token that is no operator, so callers can switch on a plain int without testing
// the token first.
int operatorOf(Token t)
{
    return t.isOperator() ? t.getId() : 0;
}

// Constants come as two node kinds: one holds the int itself, the other wraps an Integer object.
// The cast to Integer is unchecked, so the wrapped constant must be one. A node of neither kind
// gives 0.
int intValue(const Object* constant)
{
    if (const auto* i = asKindOf<ConstantIntegerC>(constant))
        return i->getValue();
    const auto* e = asKindOf<ConstantExpressionC>(constant);
    return e ? static_cast<const Integer*>(e->getConstant())->intValue() : 0;
}

// --- C: values of unsigned int, int and size_t, with the narrow casts kept apart for sizeof ---

enum class CType { I32, U32, U64, U8, U16 };

// The bits carry no sign of their own; the type says how to read them. {I32, 0xFFFFFFFF} is -1 and
// {U32, 0xFFFFFFFF} is 4294967295, so signed work must go through signedOf() or convert().
struct CValue {
    CType type;
    std::uint64_t bits; // the value masked to its type's width
};

// int and unsigned int share the default 32-bit mask, since they differ in reading and not in
// width.
std::uint64_t maskOf(CType t)
{
    switch (t) {
    case CType::U64:
        return ~0ull;
    case CType::U8:
        return 0xFF;
    case CType::U16:
        return 0xFFFF;
    default:
        return 0xFFFFFFFFull;
    }
}

// Values are built through here so that no bits stay above the type's width. Division, comparison
// and truth() read the bits directly and depend on it: 0 - 1 in 64 bits is all ones, and as U32 it
// must be cut to 0xFFFFFFFF.
CValue cvalue(CType t, std::uint64_t bits)
{
    return {t, bits & maskOf(t)};
}

// The integer promotions: the narrow types are read as int.
CType promoted(CType t)
{
    return t == CType::U8 || t == CType::U16 ? CType::I32 : t;
}

// C's usual arithmetic conversions for these types: promote both, then take the wider, and at
// equal width the unsigned one. Two unsigned chars meet as int, but int with unsigned int gives
// unsigned int, which is why -1 < 1u is false in C.
CType common(CType a, CType b)
{
    a = promoted(a);
    b = promoted(b);
    if (a == CType::U64 || b == CType::U64)
        return CType::U64;
    if (a == CType::U32 || b == CType::U32)
        return CType::U32;
    return CType::I32;
}

// The value converted to another type (bits kept modulo its width, as gcc converts).
CValue convert(CValue v, CType to)
{
    // Only int to size_t needs the sign copied upward: -1 becomes 0xFFFFFFFFFFFFFFFF, not
    // 0x00000000FFFFFFFF. The other source types are unsigned and widen with zeros, and narrowing
    // is done by the mask.
    if (v.type == CType::I32 && to == CType::U64)
        return cvalue(
            to, static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v.bits))));
    return cvalue(to, v.bits);
}

// Reads the low 32 bits as two's complement, 0xFFFFFFF0 as -16. This is meaningful for a value of
// type I32.
std::int32_t signedOf(CValue v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits));
}

// One of the six comparisons (the last one, ">=", by default) of two values of one type.
template <class T>
bool compareBy(int op, T a, T b)
{
    // The argument type T settles the sign: the bits 0xFFFFFFFF against 1 are less when passed as
    // int32_t (-1) and greater when passed as uint64_t.
    switch (op) {
    case kOpEqual:
        return a == b;
    case kOpNotEqual:
        return a != b;
    case kOpLess:
        return a < b;
    case kOpLessEqual:
        return a <= b;
    case kOpGreater:
        return a > b;
    default:
        return a >= b;
    }
}

// Walks a tree and computes both value and type as C would. The variables stand for the parameters
// of the generated function and are changed by increments and assignments, so an evaluator serves
// one tree with one set of inputs and is then dropped.
class CEvaluator {
public:
    explicit CEvaluator(const Inputs& in) : m_vars{in.a, in.b, in.c, in.d, in.e} {}

    // Chooses the rule by node kind and recurses into the operands. A kind it doesn't know fails
    // the test but still returns int 0, so the rest of the trees are evaluated.
    CValue eval(const Object* o)
    {
        if (asKindOf<ConstantIntegerC>(o) || asKindOf<ConstantExpressionC>(o))
            return cvalue(CType::I32, static_cast<std::uint32_t>(intValue(o)));
        if (asKindOf<ReferenceExpressionC>(o))
            return cvalue(CType::U32, kMember);
        if (const auto* id = asKindOf<IdentifierExpressionC>(o))
            return cvalue(CType::U32, var(*id));
        // The operand goes to typeOf() and never to eval(), because C does not evaluate it:
        // sizeof(d++) gives 4 and leaves d as it was.
        if (const auto* s = asKindOf<SizeofExpressionC>(o))
            return cvalue(CType::U64, sizeOf(typeOf(s->getExpression())));
        if (const auto* cast = asKindOf<CastExpressionC>(o))
            return convert(eval(cast->getExpression()), castType(*cast));
        if (const auto* post = asKindOf<PostUnaryExpressionC>(o))
            return step(*post, true);
        if (const auto* pre = asKindOf<PreUnaryExpressionC>(o))
            return prefix(*pre);
        if (const auto* q = asKindOf<QuestionExpressionC>(o)) {
            // The type comes from both branches although one is evaluated. With -1 in the chosen
            // branch and a sizeof in the other, the result is the size_t value 0xFFFFFFFFFFFFFFFF,
            // not an int.
            const CType t = typeOf(o);
            return convert(eval(truth(q->getCondition()) ? q->getValueTrue() : q->getValueFalse()), t);
        }
        if (const auto* a = asKindOf<AssignmentExpressionC>(o))
            return assign(*a);
        if (const auto* b = asKindOf<BinaryExpressionC>(o))
            return binary(*b);
        ADD_FAILURE() << "unexpected " << o->getClass()->getClassName().str();
        return cvalue(CType::I32, 0);
    }

    // The type of an expression, as sizeof and the conditional see it, without evaluating it.
    CType typeOf(const Object* o) const
    {
        if (asKindOf<ConstantIntegerC>(o) || asKindOf<ConstantExpressionC>(o))
            return CType::I32;
        // All variables and s.x are unsigned int, and an assignment has the type of the variable
        // on its left.
        if (asKindOf<ReferenceExpressionC>(o) || asKindOf<IdentifierExpressionC>(o) ||
            asKindOf<AssignmentExpressionC>(o))
            return CType::U32;
        if (asKindOf<SizeofExpressionC>(o))
            return CType::U64;
        if (const auto* cast = asKindOf<CastExpressionC>(o))
            return castType(*cast);
        if (const auto* post = asKindOf<PostUnaryExpressionC>(o))
            return typeOf(post->getExpression());
        if (const auto* pre = asKindOf<PreUnaryExpressionC>(o)) {
            const int op = operatorOf(pre->getOperator());
            if (op == kOpNot)
                return CType::I32;
            // Minus, plus and complement promote their operand, so sizeof(-(unsigned char)a) is 4
            // while sizeof((unsigned char)a) is 1. The increments keep the variable's own type.
            return op == kOpIncrement || op == kOpDecrement ? CType::U32
                                                            : promoted(typeOf(pre->getExpression()));
        }
        if (const auto* q = asKindOf<QuestionExpressionC>(o))
            return common(typeOf(q->getValueTrue()), typeOf(q->getValueFalse()));
        if (const auto* b = asKindOf<BinaryExpressionC>(o)) {
            const int op = operatorOf(b->getOperator());
            if (asKindOf<LogicalExpressionC>(o))
                return CType::I32;
            // A shift takes the promoted type of its left operand alone; a size_t count does not
            // widen the result.
            if (op == kOpShiftLeft || op == kOpShiftRight)
                return promoted(typeOf(b->getLeft()));
            return common(typeOf(b->getLeft()), typeOf(b->getRight()));
        }
        return CType::I32;
    }

private:
    // The first letter picks the slot, 'a' slot 0 and 'e' slot 4, so a name must start with a
    // letter from a to e; an empty name counts as a. A reference is returned because step() and
    // assign() write through it.
    std::uint32_t& var(const IdentifierExpressionC& id)
    {
        const char name = id.getName().view().empty() ? 'a' : id.getName().view()[0];
        return m_vars[static_cast<std::size_t>(name - 'a')];
    }
    // Goes by the printed text of the type. A text not tested here counts as unsigned int, so a
    // further cast type needs its own branch, and its width in maskOf() and sizeOf().
    static CType castType(const CastExpressionC& cast)
    {
        const String type = cast.getDataType()->toString();
        if (type == "unsigned char")
            return CType::U8;
        if (type == "unsigned short")
            return CType::U16;
        return type == "int" ? CType::I32 : CType::U32;
    }
    // Sizes as on a 64-bit target, where size_t has eight bytes; the default covers int and
    // unsigned int.
    static std::uint64_t sizeOf(CType t)
    {
        switch (t) {
        case CType::U8:
            return 1;
        case CType::U16:
            return 2;
        case CType::U64:
            return 8;
        default:
            return 4;
        }
    }
    // Testing the raw bits is enough for each type, because a value is already cut to its width:
    // (unsigned char)256 has bits 0 and is false.
    bool truth(const Object* o) { return eval(o).bits != 0; }

    // The operand must be a plain variable, as the result of the kind test is used at once. The
    // postfix form returns the value from before the change.
    CValue step(const OperatorExpressionC& e, bool post)
    {
        std::uint32_t& d = var(*asKindOf<IdentifierExpressionC>(e.getExpression()));
        const std::uint32_t old = d;
        // Adding 0xFFFFFFFF is subtracting one modulo 2^32: 5 becomes 4, and 0 becomes 0xFFFFFFFF.
        d += operatorOf(e.getOperator()) == kOpIncrement ? 1u : 0xFFFFFFFFu;
        return cvalue(CType::U32, post ? old : d);
    }

    CValue prefix(const PreUnaryExpressionC& e)
    {
        const int op = operatorOf(e.getOperator());
        // Increments are taken out before the operand is evaluated, since they need the variable
        // itself and not its value.
        if (op == kOpIncrement || op == kOpDecrement)
            return step(e, false);
        if (op == kOpNot)
            return cvalue(CType::I32, truth(e.getExpression()) ? 0 : 1);
        const CValue v = eval(e.getExpression());
        const CType t = promoted(v.type);
        // Promotion comes before the operator and changes the outcome: ~(unsigned char)5 is the
        // int -6, bits 0xFFFFFFFA, and not the byte 250.
        const CValue p = convert(v, t);
        switch (op) {
        case kOpMinus:
            return cvalue(t, 0 - p.bits);
        case kOpComplement:
            return cvalue(t, ~p.bits);
        default:
            return p;
        }
    }

    // The caller has already worked out the result type t. Operands are converted to it before the
    // operator is applied, except for a shift count.
    static CValue arithmetic(int op, CValue l, CValue r, CType t)
    {
        if (op == kOpShiftLeft || op == kOpShiftRight) {
            const CValue x = convert(l, t);
            // The count keeps its own type and is not reduced, so it must be below the width of t,
            // as C demands; Java's evaluator masks it instead.
            const unsigned n = static_cast<unsigned>(r.bits);
            if (op == kOpShiftLeft)
                return cvalue(t, x.bits << n);
            // gcc copies the sign when it shifts a negative int right: -16 >> 2 is -4, while the
            // same bits as unsigned give 0x3FFFFFFC.
            if (t == CType::I32)
                return cvalue(t, static_cast<std::uint32_t>(signedOf(x) >> n));
            return cvalue(t, x.bits >> n);
        }
        const CValue x = convert(l, t), y = convert(r, t);
        switch (op) {
        // Sum, difference and product need no signed case: the low 32 bits come out the same
        // either way, and cvalue() cuts off the rest. For -2 * 3, 0xFFFFFFFE * 3 is 0x2FFFFFFFA,
        // cut to 0xFFFFFFFA, which is -6.
        case kOpPlus:
            return cvalue(t, x.bits + y.bits);
        case kOpMinus:
            return cvalue(t, x.bits - y.bits);
        case kOpMultiply:
            return cvalue(t, x.bits * y.bits);
        case kOpAnd:
            return cvalue(t, x.bits & y.bits);
        case kOpOr:
            return cvalue(t, x.bits | y.bits);
        case kOpXor:
            return cvalue(t, x.bits ^ y.bits);
        case kOpDivide:
            // Division does depend on the sign: -7 / 2 is -3 as int, but the same bits as unsigned
            // give 4294967289 / 2 = 2147483644. The divisor must not be zero.
            if (t == CType::I32)
                return cvalue(t, static_cast<std::uint32_t>(signedOf(x) / signedOf(y)));
            return cvalue(t, x.bits / y.bits);
        case kOpModulo:
            // A signed remainder takes the sign of the left operand: -7 % 2 is -1, whereas the
            // unsigned 4294967289 % 2 is 1.
            if (t == CType::I32)
                return cvalue(t, static_cast<std::uint32_t>(signedOf(x) % signedOf(y)));
            return cvalue(t, x.bits % y.bits);
        default:
            ADD_FAILURE() << "operator " << op;
            return cvalue(t, 0);
        }
    }

    // Both sides are brought to their common type first, so int -1 against unsigned 1 compares
    // 4294967295 with 1 and is greater. Types other than int can be compared as 64-bit numbers,
    // since their bits are masked.
    static bool compare(int op, CValue l, CValue r)
    {
        const CType t = common(l.type, r.type);
        const CValue x = convert(l, t), y = convert(r, t);
        return t == CType::I32 ? compareBy(op, signedOf(x), signedOf(y)) : compareBy(op, x.bits, y.bits);
    }

    CValue binary(const BinaryExpressionC& b)
    {
        const int op = operatorOf(b.getOperator());
        // The logical operators are handled before both operands are evaluated: the right one may
        // change a variable and must not run once the left one has decided.
        if (op == kOpLogicalAnd)
            return cvalue(CType::I32, truth(b.getLeft()) && truth(b.getRight()));
        if (op == kOpLogicalOr)
            return cvalue(CType::I32, truth(b.getLeft()) || truth(b.getRight()));
        const CValue l = eval(b.getLeft());
        const CValue r = eval(b.getRight());
        if (asKindOf<LogicalExpressionC>(&b))
            return cvalue(CType::I32, compare(op, l, r));
        // The type is chosen here from the evaluated operands by the same rule as in typeOf(); the
        // two must stay in step, or sizeof and the conditional would see another type than the
        // value has.
        const CType t = op == kOpShiftLeft || op == kOpShiftRight ? promoted(l.type) : common(l.type, r.type);
        return arithmetic(op, l, r, t);
    }

    CValue assign(const AssignmentExpressionC& a)
    {
        // Maps a compound assignment to the operator it applies. A plain "=" matches no row and
        // keeps the right value, converted to unsigned int.
        static const std::pair<int, int> compound[] = {{kOpPlusAssign, kOpPlus},
                                                       {kOpMinusAssign, kOpMinus},
                                                       {kOpMultiplyAssign, kOpMultiply},
                                                       {kOpDivideAssign, kOpDivide},
                                                       {kOpModuloAssign, kOpModulo},
                                                       {kOpAndAssign, kOpAnd},
                                                       {kOpOrAssign, kOpOr},
                                                       {kOpXorAssign, kOpXor},
                                                       {kOpShiftLeftAssign, kOpShiftLeft},
                                                       {kOpShiftRightAssign, kOpShiftRight}};
        std::uint32_t& e = var(*asKindOf<IdentifierExpressionC>(a.getLeft()));
        const CValue r = eval(a.getRight());
        const int op = operatorOf(a.getOperator());
        CValue result = convert(r, CType::U32);
        for (const auto& [assignOp, plain] : compound)
            if (assignOp == op) {
                const CValue l = cvalue(CType::U32, e);
                const CType t =
                    plain == kOpShiftLeft || plain == kOpShiftRight ? CType::U32 : common(l.type, r.type);
                // The operation runs in the common type and only its result is cut to unsigned
                // int. With e at 100, e /= -1 divides by 4294967295 and stores 0.
                result = convert(arithmetic(plain, l, r, t), CType::U32);
            }
        e = static_cast<std::uint32_t>(result.bits);
        return result;
    }

    std::uint32_t m_vars[5];
};

// --- Java: int and boolean ---

class JavaEvaluator {
public:
    // Keeps the bits of each input and reads them as Java's int: 2654435761 becomes -1640531535.
    // The variables change while a tree runs, so each tree needs a new evaluator here as well.
    explicit JavaEvaluator(const Inputs& in)
        : m_vars{static_cast<std::int32_t>(in.a), static_cast<std::int32_t>(in.b),
                 static_cast<std::int32_t>(in.c), static_cast<std::int32_t>(in.d),
                 static_cast<std::int32_t>(in.e)}
    {}

    // Booleans as 0 and 1.
    std::int32_t eval(const Object* o)
    {
        if (asKindOf<ConstantIntegerC>(o) || asKindOf<ConstantExpressionC>(o))
            return intValue(o);
        if (asKindOf<ReferenceExpressionC>(o))
            return static_cast<std::int32_t>(kMember);
        if (const auto* id = asKindOf<IdentifierExpressionC>(o))
            return var(*id);
        if (const auto* cast = asKindOf<CastExpressionC>(o)) {
            const std::int32_t v = eval(cast->getExpression());
            // A narrowing cast cuts the value and widens it back to int: 200 as byte is -56, and
            // -1 as char is 65535 because char has no sign. A cast to another type leaves the int
            // alone.
            const String type = cast->getDataType()->toString();
            if (type == "short")
                return static_cast<std::int16_t>(v);
            if (type == "byte")
                return static_cast<std::int8_t>(v);
            if (type == "char")
                return static_cast<std::uint16_t>(v);
            return v;
        }
        if (const auto* post = asKindOf<PostUnaryExpressionC>(o))
            return step(*post, true);
        if (const auto* pre = asKindOf<PreUnaryExpressionC>(o))
            return prefix(*pre);
        // The inner eval gives the condition as 0 or 1; the branch not chosen is never run, so its
        // assignments have no effect.
        if (const auto* q = asKindOf<QuestionExpressionC>(o))
            return eval(eval(q->getCondition()) ? q->getValueTrue() : q->getValueFalse());
        if (const auto* a = asKindOf<AssignmentExpressionC>(o))
            return assign(*a);
        if (const auto* b = asKindOf<BinaryExpressionC>(o))
            return binary(*b);
        ADD_FAILURE() << "unexpected " << o->getClass()->getClassName().str();
        return 0;
    }

private:
    std::int32_t& var(const IdentifierExpressionC& id)
    {
        const char name = id.getName().view().empty() ? 'a' : id.getName().view()[0];
        return m_vars[static_cast<std::size_t>(name - 'a')];
    }
    // Keeps the low 32 bits, as Java's int arithmetic does: 2147483648 becomes -2147483648.
    // Callers compute in 64 bits first, because overflow of a signed 32-bit number is undefined in
    // C++.
    static std::int32_t wrap(std::int64_t v)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }

    std::int32_t step(const OperatorExpressionC& e, bool post)
    {
        std::int32_t& d = var(*asKindOf<IdentifierExpressionC>(e.getExpression()));
        const std::int32_t old = d;
        d = wrap(static_cast<std::int64_t>(d) + (operatorOf(e.getOperator()) == kOpIncrement ? 1 : -1));
        return post ? old : d;
    }

    std::int32_t prefix(const PreUnaryExpressionC& e)
    {
        const int op = operatorOf(e.getOperator());
        if (op == kOpIncrement || op == kOpDecrement)
            return step(e, false);
        const std::int32_t v = eval(e.getExpression());
        switch (op) {
        case kOpNot:
            return v ? 0 : 1;
        case kOpMinus:
            // Negating -2147483648 gives 2147483648 in 64 bits, which wraps to -2147483648 again,
            // the result Java defines.
            return wrap(-static_cast<std::int64_t>(v));
        case kOpComplement:
            return ~v;
        default:
            return v;
        }
    }

    // Booleans arrive as 0 and 1, so and, or and xor give the right answer for them with the same
    // code as for int.
    static std::int32_t arithmetic(int op, std::int32_t x, std::int32_t y)
    {
        const auto u = [](std::int32_t v) {
            return static_cast<std::uint32_t>(v);
        };
        switch (op) {
        case kOpPlus:
            return wrap(static_cast<std::int64_t>(x) + y);
        case kOpMinus:
            return wrap(static_cast<std::int64_t>(x) - y);
        case kOpMultiply:
            return wrap(static_cast<std::int64_t>(x) * y);
        case kOpAnd:
            return x & y;
        case kOpOr:
            return x | y;
        case kOpXor:
            return x ^ y;
        case kOpDivide:
            // Widening matters for one quotient: -2147483648 / -1 does not fit an int, and Java
            // defines it as -2147483648. The divisor must not be zero.
            return wrap(static_cast<std::int64_t>(x) / y);
        case kOpModulo:
            return wrap(static_cast<std::int64_t>(x) % y);
        case kOpShiftLeft:
            // Java uses the low five bits of the count, so a shift by 33 moves one place. Shifting
            // as unsigned lets bits run into the sign position.
            return static_cast<std::int32_t>(u(x) << (y & 31));
        case kOpShiftRight:
            return x >> (y & 31);
        case kOpUnsignedShiftRight:
            // Fills with zeros where ">>" copies the sign: -16 >>> 28 is 15, and -16 >> 28 is -1.
            return static_cast<std::int32_t>(u(x) >> (y & 31));
        default:
            ADD_FAILURE() << "operator " << op;
            return 0;
        }
    }

    std::int32_t binary(const BinaryExpressionC& b)
    {
        const int op = operatorOf(b.getOperator());
        // C++'s own && keeps Java's short circuit: the right side, with any change it makes, is
        // skipped when the left is 0.
        if (op == kOpLogicalAnd)
            return eval(b.getLeft()) && eval(b.getRight());
        if (op == kOpLogicalOr)
            return eval(b.getLeft()) || eval(b.getRight());
        const std::int32_t x = eval(b.getLeft());
        const std::int32_t y = eval(b.getRight());
        if (!asKindOf<LogicalExpressionC>(&b))
            return arithmetic(op, x, y);
        return compareBy(op, x, y);
    }

    std::int32_t assign(const AssignmentExpressionC& a)
    {
        // As in the C evaluator, a plain "=" finds no row and stores the right value unchanged.
        static const std::pair<int, int> compound[] = {{kOpPlusAssign, kOpPlus},
                                                       {kOpMinusAssign, kOpMinus},
                                                       {kOpMultiplyAssign, kOpMultiply},
                                                       {kOpDivideAssign, kOpDivide},
                                                       {kOpModuloAssign, kOpModulo},
                                                       {kOpAndAssign, kOpAnd},
                                                       {kOpOrAssign, kOpOr},
                                                       {kOpXorAssign, kOpXor},
                                                       {kOpShiftLeftAssign, kOpShiftLeft},
                                                       {kOpShiftRightAssign, kOpShiftRight}};
        std::int32_t& e = var(*asKindOf<IdentifierExpressionC>(a.getLeft()));
        const std::int32_t r = eval(a.getRight());
        std::int32_t result = r;
        for (const auto& [assignOp, plain] : compound)
            if (assignOp == operatorOf(a.getOperator()))
                result = arithmetic(plain, e, r);
        e = result;
        return result;
    }

    std::int32_t m_vars[5];
};

// --- The sources and the comparison ---

std::vector<Ref<ExpressionC>> trees(const testing::ModelBuilder& m, Language language)
{
    // Each language has its own fixed seed. The position of a tree in the returned vector is the
    // number used in the function names t0, t1 and so on, and in failure messages.
    RandomExpressions random(m, language, language == Language::C ? 0x5eed0c : 0x5eed0a);
    std::vector<Ref<ExpressionC>> out;
    // Four levels (a divisor or shift count adds two more) keep each source near a megabyte.
    for (int i = 0; i < kTrees; ++i)
        out.push_back(random.tree(4));
    return out;
}

// Writes one function per tree. The variables are its parameters, so what one tree assigns cannot
// reach the next, which matches the new evaluator made for each tree.
std::string cSource(const std::vector<Ref<ExpressionC>>& trees)
{
    std::ostringstream out;
    out << "#include <stdio.h>\n#include <stddef.h>\n";
    out << "struct S { unsigned x; };\nstatic struct S s = { " << kMember << "u };\n";
    out << "typedef unsigned (*tree)(unsigned, unsigned, unsigned, unsigned, unsigned);\n";
    // The cast encloses the whole tree in parentheses, so it applies to the full value. A size_t
    // result is thus cut to its low 32 bits, just as the test cuts the expected value.
    for (std::size_t i = 0; i < trees.size(); ++i)
        out << "static unsigned t" << i
            << "(unsigned a, unsigned b, unsigned c, unsigned d, unsigned e)\n{ return "
            << "(unsigned)(" << trees[i]->toString().str() << "); }\n";
    out << "static const tree trees[] = {";
    for (std::size_t i = 0; i < trees.size(); ++i)
        out << (i ? ", t" : "t") << i;
    out << "};\nint main(void)\n{\n    static const unsigned in[3][5] = {";
    for (const Inputs& in : kInputs)
        out << "{" << in.a << "u, " << in.b << "u, " << in.c << "u, " << in.d << "u, " << in.e << "u}, ";
    // Inputs form the outer loop and trees the inner one. The expected values are collected in
    // this order, and expectValues() pairs them by position alone.
    out << "};\n    for (int k = 0; k < 3; ++k)\n        for (size_t i = 0; i < sizeof trees / sizeof "
           "trees[0]; ++i)\n"
           "            printf(\"%u\\n\", trees[i](in[k][0], in[k][1], in[k][2], in[k][3], in[k][4]));\n"
           "    return 0;\n}\n";
    return out.str();
}

std::string javaSource(const std::vector<Ref<ExpressionC>>& trees)
{
    constexpr std::size_t kPerRunner = 500; // well inside the 64 KB of code a method may have
    std::ostringstream out;
    // The member is written as a signed number, since 3000000123 is no valid Java int literal.
    out << "public class Trees {\n    static final class S { int x = " << static_cast<std::int32_t>(kMember)
        << "; }\n    static final S s = new S();\n";
    // No cast surrounds the tree, so its value must be of a type Java accepts as an int result; a
    // boolean at the root would not compile.
    for (std::size_t i = 0; i < trees.size(); ++i)
        out << "    static int t" << i << "(int a, int b, int c, int d, int e) { return "
            << trees[i]->toString().str() << "; }\n";
    // The calls are spread over runner methods, 20 for 10,000 trees, as one method holding them
    // all would pass Java's size limit. The minimum below ends the last runner at the final tree
    // when the count is no multiple of 500.
    for (std::size_t r = 0; r * kPerRunner < trees.size(); ++r) {
        out << "    static void run" << r << "(StringBuilder out, int a, int b, int c, int d, int e) {\n";
        for (std::size_t i = r * kPerRunner; i < std::min(trees.size(), (r + 1) * kPerRunner); ++i)
            out << "        out.append(t" << i << "(a, b, c, d, e)).append('\\n');\n";
        out << "    }\n";
    }
    out << "    public static void main(String[] args) {\n        StringBuilder out = new StringBuilder();\n";
    // Runs all runners for one set of inputs before the next set, which gives the same order as
    // the expected values.
    for (const Inputs& in : kInputs)
        for (std::size_t r = 0; r * kPerRunner < trees.size(); ++r)
            out << "        run" << r << "(out, " << static_cast<std::int32_t>(in.a) << ", "
                << static_cast<std::int32_t>(in.b) << ", " << static_cast<std::int32_t>(in.c) << ", "
                << static_cast<std::int32_t>(in.d) << ", " << static_cast<std::int32_t>(in.e) << ");\n";
    out << "        System.out.print(out);\n    }\n}\n";
    return out.str();
}

// The newline after the last value adds no empty line, so the number of entries equals the number
// of values printed.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Compares the printed values with the expected ones, naming the first trees that differ.
void expectValues(const std::vector<std::string>& printed, const std::vector<std::string>& expected,
                  const std::vector<Ref<ExpressionC>>& trees)
{
    // Ends the comparison when a program printed too few or too many lines, since the indexes
    // below would then not pair up.
    ASSERT_EQ(printed.size(), expected.size());
    int reported = 0;
    for (std::size_t i = 0; i < printed.size() && reported < 10; ++i)
        if (printed[i] != expected[i]) {
            ++reported;
            // The position splits into tree and inputs: with 10,000 trees, entry 20007 is tree 7
            // under the third row, reported as inputs 2. Reports stop after ten, so a broad fault
            // does not print thousands of trees.
            ADD_FAILURE() << "tree " << i % trees.size() << ", inputs " << i / trees.size() << ": "
                          << trees[i % trees.size()]->toString().str() << " printed " << printed[i]
                          << ", expected " << expected[i];
        }
}

class ExpressionRenderingPeer : public ::testing::Test {
protected:
    // Runs before each test body, and so before any model or tree is built.
    void SetUp() override { testing::registerAll(); }
    // Holds the generated source and the compiled program; the compilers and the Java program run
    // with it as their working directory.
    olv::testing::TempDir m_dir;
};

TEST_F(ExpressionRenderingPeer, GccComputesWhatTheTreesDo)
{
    const testing::ModelBuilder m = testing::cppModel();
    const std::vector<Ref<ExpressionC>> c = trees(m, Language::C);
    std::vector<std::string> expected;
    for (const Inputs& in : kInputs)
        for (const Ref<ExpressionC>& tree : c) {
            // Made inside the inner loop on purpose: a tree may assign to its variables, and the
            // next one must start from the inputs again.
            CEvaluator evaluator(in);
            // Cut to 32 bits and written unsigned, to match the cast in the generated functions
            // and their "%u".
            expected.push_back(std::to_string(static_cast<std::uint32_t>(evaluator.eval(tree.get()).bits)));
        }
    m_dir.write("trees.c", String(cSource(c)));
    // -fwrapv: int arithmetic reached through the casts wraps, as the expected values do.
    olv::testing::runPeer({"gcc", "-O0", "-fwrapv", "-w", "-o", "trees", "trees.c"}, m_dir.path().str());
    const olv::testing::PeerResult run =
        olv::testing::runPeer({m_dir.path("trees").str()}, m_dir.path().str());
    expectValues(lines(run.out), expected, c);
}

TEST_F(ExpressionRenderingPeer, JavaComputesWhatTheTreesDo)
{
    const testing::ModelBuilder m = testing::javaModel();
    const std::vector<Ref<ExpressionC>> java = trees(m, Language::Java);
    std::vector<std::string> expected;
    for (const Inputs& in : kInputs)
        for (const Ref<ExpressionC>& tree : java) {
            JavaEvaluator evaluator(in);
            expected.push_back(std::to_string(evaluator.eval(tree.get())));
        }
    // The file name has to match the public class Trees, or javac rejects the source.
    m_dir.write("Trees.java", String(javaSource(java)));
    std::vector<std::string> javac = olv::testing::quickJdkTool("javac");
    javac.insert(javac.end(), {"-nowarn", "Trees.java"});
    olv::testing::runPeer(javac, m_dir.path().str());
    std::vector<std::string> program = olv::testing::quickJava();
    // The class path is the working directory, where javac has just put Trees.class and the class
    // nested in it.
    program.insert(program.end(), {"-cp", ".", "Trees"});
    const olv::testing::PeerResult run = olv::testing::runPeer(program, m_dir.path().str());
    expectValues(lines(run.out), expected, java);
}

} // namespace
} // namespace olv::codemodel
