// Random expression trees over the variables a, b, c, d, e, the member s.x and small
// constants, of every unary, binary, cast, conditional and sizeof kind, for checking the
// rendered text against real compilers. Each tree is built so that both C and Java give it one
// defined value: divisors are ((x & 15) + 1), shift counts (x & 31), d is the only variable
// incremented and e the only one assigned, each at most once and nowhere else read. Java trees
// are typed (int and boolean operands where Java wants them, no sizeof); C trees mix freely.
#pragma once

#include "codemodel/tests/CodeModelFixture.h"

#include "codemodel/Identifiers.h"

#include "platform/runtime/Values.h"

#include <random>

namespace olv::codemodel::testing {

// Grows an expression tree by recursive random choice. tree() clears the two once-per-tree flags
// and enters integer(), which picks a kind of node and recurses through its helpers with a smaller
// depth until leaf() ends the branch. boolean() is its counterpart for truth values, and the two
// call each other. All choices draw on one generator, so successive trees from one object differ.
// Several calls draw inside one argument list, whose evaluation order C++ leaves open, so a seed
// need not give the same tree under another compiler.
class RandomExpressions {
public:
    enum class Language { C, Java };

    RandomExpressions(const ModelBuilder& m, Language language, std::uint32_t seed)
        : m(m), m_language(language), m_random(seed)
    {}

    // A new tree of int value, at most `depth` levels deep.
    Ref<ExpressionC> tree(int depth = 5)
    {
        // Both flags count for one tree only; left set, they would keep d and e out of later
        // trees.
        m_incremented = false;
        m_assigned = false;
        return integer(depth);
    }

    // The cast types of each language, as written.
    static std::vector<std::vector<const char*>> castTypes(Language language)
    {
        if (language == Language::Java)
            return {{"int"}, {"short"}, {"byte"}, {"char"}};
        // Each entry is one type as a list of words; cast() reads at most two of them.
        return {{"unsigned", "char"}, {"unsigned", "short"}, {"unsigned"}, {"int"}};
    }

private:
    bool java() const { return m_language == Language::Java; }
    // Gives 0 to n - 1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    Ref<ExpressionC> leaf()
    {
        switch (pick(7)) {
        case 0:
        case 1:
        case 2: {
            // d and e are left out on purpose: a read of either beside its change would make the
            // value depend on evaluation order.
            static const char* const names[] = {"a", "b", "c"};
            return m.name(names[pick(3)]);
        }
        case 3: {
            auto c = make<ConstantIntegerC>();
            c->setValue(pick(100));
            return c;
        }
        case 4: {
            auto c = m.made<ConstantExpressionC>();
            c->setConstant(make<Integer>(pick(100)));
            return c;
        }
        case 5:
            return m.binary<ReferenceExpressionC>(m.name("s"), parsing::kOpDot, m.name("x"));
        default:
            return constant(pick(20));
        }
    }

    Ref<ExpressionC> constant(int value) const
    {
        auto c = make<ConstantIntegerC>();
        c->setValue(value);
        return c;
    }

    // ((x & 15) + 1): never 0, never negative.
    Ref<ExpressionC> divisor(int depth)
    {
        // The mask also tames negative operands: -1 & 15 is 15, giving 16, and 32 & 15 is 0,
        // giving 1. As the divisor is never -1, the smallest int cannot overflow in a division
        // either.
        return m.binary(m.binary(integer(depth), parsing::kOpAnd, constant(15)), parsing::kOpPlus,
                        constant(1));
    }
    // Keeps the count within 0 to 31, since C leaves a shift of a 32-bit int by a negative count
    // or by 32 and more undefined.
    Ref<ExpressionC> shiftCount(int depth) { return m.binary(integer(depth), parsing::kOpAnd, constant(31)); }

    Ref<ExpressionC> arithmetic(int depth)
    {
        using namespace parsing;
        static const int plain[] = {kOpPlus, kOpMinus, kOpMultiply, kOpAnd, kOpOr, kOpXor};
        switch (pick(4)) {
        case 0: {
            const int op = pick(2) ? kOpDivide : kOpModulo;
            return m.binary(integer(depth - 1), op, divisor(depth - 1));
        }
        case 1: {
            int op = pick(2) ? kOpShiftLeft : kOpShiftRight;
            // C has no such operator, so only Java trees get it, in about a third of their shifts.
            if (java() && pick(3) == 0)
                op = kOpUnsignedShiftRight;
            return m.binary(integer(depth - 1), op, shiftCount(depth - 1));
        }
        default:
            return m.binary(integer(depth - 1), plain[pick(6)], integer(depth - 1));
        }
    }

    Ref<ExpressionC> unary(int depth)
    {
        using namespace parsing;
        // Logical not is missing because Java allows it on a boolean only; boolean() builds it.
        static const int ops[] = {kOpMinus, kOpComplement, kOpPlus};
        return m.unary(ops[pick(3)], integer(depth - 1));
    }

    Ref<ExpressionC> cast(int depth)
    {
        const std::vector<std::vector<const char*>> types = castTypes(m_language);
        const std::vector<const char*>& words =
            types[static_cast<std::size_t>(pick(static_cast<int>(types.size())))];
        Ref<DataTypeC> type = words.size() == 1 ? m.type(words[0]) : m.type(m.group({words[0], words[1]}));
        return m.typed(type, integer(depth - 1));
    }

    // Both branches are of the same kind, so a Java conditional has either an int or a boolean
    // type and fits where the caller puts it.
    Ref<ExpressionC> question(int depth, bool asBoolean)
    {
        auto q = m.made<QuestionExpressionC>();
        q->setCondition(boolean(depth - 1).get());
        q->setValueTrue((asBoolean ? boolean(depth - 1) : integer(depth - 1)).get());
        q->setValueFalse((asBoolean ? boolean(depth - 1) : integer(depth - 1)).get());
        return q;
    }

    Ref<ExpressionC> increment(int)
    {
        using namespace parsing;
        m_incremented = true;
        const int op = pick(2) ? kOpIncrement : kOpDecrement;
        // The two forms are different classes, so each is converted to the common Ref type for the
        // conditional operator to compile.
        return pick(2) ? Ref<ExpressionC>(m.unary(op, m.name("d")))
                       : Ref<ExpressionC>(m.unary<PostUnaryExpressionC>(op, m.name("d")));
    }

    Ref<ExpressionC> assignment(int depth)
    {
        using namespace parsing;
        // Set before the right side is built: that side comes from integer() too and could
        // otherwise hold a second assignment to e.
        m_assigned = true;
        static const int plain[] = {kOpAssign,    kOpPlusAssign, kOpMinusAssign, kOpMultiplyAssign,
                                    kOpAndAssign, kOpOrAssign,   kOpXorAssign};
        switch (pick(4)) {
        case 0:
            return m.binary<AssignmentExpressionC>(m.name("e"), pick(2) ? kOpDivideAssign : kOpModuloAssign,
                                                   divisor(depth - 1));
        case 1:
            return m.binary<AssignmentExpressionC>(
                m.name("e"), pick(2) ? kOpShiftLeftAssign : kOpShiftRightAssign, shiftCount(depth - 1));
        default:
            return m.binary<AssignmentExpressionC>(m.name("e"), plain[pick(7)], integer(depth - 1));
        }
    }

    Ref<ExpressionC> integer(int depth)
    {
        // Depth 0 always ends the branch; above that, one call in five ends early, which varies
        // the shapes.
        if (depth <= 0 || pick(5) == 0)
            return leaf();
        // A kind that is used up or not allowed in the language breaks out of the switch and is
        // drawn again. The loop ends because other cases always return.
        for (;;) {
            switch (pick(12)) {
            case 0:
            case 1:
            case 2:
            case 3:
                return arithmetic(depth);
            case 4:
                return unary(depth);
            case 5:
                return cast(depth);
            case 6:
                return question(depth, false);
            case 7:
                if (!m_incremented)
                    return increment(depth);
                break;
            case 8:
                if (!m_assigned)
                    return assignment(depth);
                break;
            case 9:
                if (!java())
                    return m.typed<SizeofExpressionC>(nullptr, integer(depth - 1));
                break;
            case 10:
                // A truth value where C takes any number.
                if (!java())
                    return boolean(depth);
                break;
            default:
                return leaf();
            }
        }
    }

    // integer() passes its own depth on unchanged, yet the recursion ends, because every path from
    // here goes on with depth - 1 or stops at leaves.
    Ref<ExpressionC> boolean(int depth)
    {
        using namespace parsing;
        static const int comparisons[] = {kOpEqual,     kOpNotEqual, kOpLess,
                                          kOpLessEqual, kOpGreater,  kOpGreaterEqual};
        // A bare leaf is a number, which Java refuses as a condition, so the smallest truth value
        // is a comparison of two leaves, such as a < b.
        if (depth <= 0)
            return m.binary<LogicalExpressionC>(leaf(), comparisons[pick(6)], leaf());
        switch (pick(6)) {
        case 0:
        case 1:
            return m.binary<LogicalExpressionC>(integer(depth - 1), comparisons[pick(6)], integer(depth - 1));
        case 2:
            return m.binary<LogicalExpressionC>(boolean(depth - 1), pick(2) ? kOpLogicalAnd : kOpLogicalOr,
                                                boolean(depth - 1));
        case 3:
            return m.unary(kOpNot, boolean(depth - 1));
        case 4:
            // Only equality is offered here, since Java does not order booleans with < or >.
            return m.binary<LogicalExpressionC>(boolean(depth - 1), pick(2) ? kOpEqual : kOpNotEqual,
                                                boolean(depth - 1));
        default:
            return question(depth, true);
        }
    }

    // Held by reference, so the builder must outlive this object.
    const ModelBuilder& m;
    Language m_language;
    std::mt19937 m_random;
    bool m_incremented = false;
    bool m_assigned = false;
};

} // namespace olv::codemodel::testing
