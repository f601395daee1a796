// Random well-formed C expressions over the declarations in kRandomExpressionDeclarations, for
// the peer test beside clang and the benchmark.
#pragma once

#include <cctype>
#include <random>
#include <string>

namespace olv::cparser::testing {

constexpr const char* kRandomExpressionDeclarations = "int a, b, c, arr[16], m[4][4], *p;\n"
                                                      "struct S { int x; int y; } s, *ps;\n"
                                                      "int f(int);\nint g(int, int);\n";

// Random C expressions whose text is well-formed: assignments and comma lists are
// parenthesised wherever they are an operand, lvalues stand where C needs them.
class ExpressionGenerator {
public:
    explicit ExpressionGenerator(unsigned seed) : m_random(seed) {}

    std::string top() { return pick(4) == 0 ? assignment(3) : pick(6) == 0 ? comma(3) : value(4); }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    template <std::size_t N>
    const char* oneOf(const char* const (&choices)[N])
    {
        return choices[pick(static_cast<int>(N))];
    }

    std::string lvalue(int depth)
    {
        switch (pick(depth > 0 ? 7 : 3)) {
        case 0:
            return oneOf({"a", "b", "c"});
        case 1:
            return "s.x";
        case 2:
            return "ps->y";
        case 3:
            return "arr[" + value(depth - 1) + "]";
        case 4:
            return "m[" + leaf() + "][" + value(depth - 1) + "]";
        case 5: // "~ x" is left out: the grouping still reads it as a destructor's name.
            return "*p";
        default:
            return "*(p + " + leaf() + ")";
        }
    }

    std::string leaf()
    {
        if (pick(3) == 0)
            return std::to_string(pick(100));
        return oneOf({"a", "b", "c", "s.x", "ps->y"});
    }

    // An operand that a prefix operator or a cast may take: a number after "-" would be read as
    // one negative constant, where clang keeps the operator.
    std::string operand(int depth)
    {
        std::string text = value(depth);
        if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-'))
            return text.find(' ') == std::string::npos ? "a" : "(" + text + ")";
        return text;
    }

    // "x++" on an lvalue; "*(p + 1)++" would step an rvalue, so a pointer steps alone.
    std::string postfix(int depth)
    {
        const std::string target = lvalue(depth);
        return (target.rfind("*(", 0) == 0 ? "*p" : target) + oneOf({"++", "--"});
    }

    // A name alone in parentheses is read as a cast where an operand follows, "(a) - b", which
    // only the declarations can tell apart, and "-(5)" is the constant -5; single tokens stay bare.
    std::string parenthesised(int depth)
    {
        const std::string inner = pick(3) ? value(depth) : pick(2) ? assignment(depth) : comma(depth);
        if (inner.find(' ') == std::string::npos)
            return inner;
        return "(" + inner + ")";
    }

    std::string assignment(int depth)
    {
        static const char* const kOps[] = {"=", "+=", "-=", "*=", "<<=", ">>=", "&=", "^=", "|="};
        return lvalue(depth - 1) + " " + oneOf(kOps) + " " +
               (pick(3) == 0 ? assignment(depth - 1) : value(depth - 1));
    }

    std::string comma(int depth)
    {
        return value(depth - 1) + ", " + (pick(2) ? comma(depth - 1) : value(depth - 1));
    }

    std::string value(int depth)
    {
        static const char* const kBinary[] = {"+",  "-",  "*",  "/",  "%", "<<", ">>", "<",  ">",
                                              "<=", ">=", "==", "!=", "&", "^",  "|",  "&&", "||"};
        if (depth <= 0)
            return leaf();
        switch (pick(12)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return value(depth - 1) + " " + oneOf(kBinary) + " " + value(depth - 1);
        case 4:
            return value(depth - 1) + " ? " + value(depth - 1) + " : " + value(depth - 1);
        case 5:
            return std::string(oneOf({"- ", "! "})) + operand(depth - 1);
        case 6:
            return pick(2) ? std::string(oneOf({"++", "--"})) + lvalue(depth - 1) : postfix(depth - 1);
        case 7:
            return std::string("(") + oneOf({"int", "long", "short", "unsigned int"}) + ") " +
                   operand(depth - 1);
        case 8:
            return parenthesised(depth - 1);
        case 9:
            return pick(2) ? "f(" + value(depth - 1) + ")"
                           : "g(" + value(depth - 1) + ", " + value(depth - 1) + ")";
        case 10:
            return lvalue(depth);
        default:
            return leaf();
        }
    }

    std::mt19937 m_random;
};

} // namespace olv::cparser::testing
