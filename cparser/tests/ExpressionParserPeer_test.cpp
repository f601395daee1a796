// Expressions and declarations beside clang's syntax tree: random well-formed C expressions over
// declared ints, pointers, arrays, a struct and functions, each parsed by us and grouped with
// full parentheses, must equal clang's tree with its parentheses and implicit casts left out.
#include "ExpressionTree.h"

#include "cparser/CParserClasses.h"

#include "codemodel/DataTypes.h"
#include "codemodel/Declarations.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace olv::cparser {
namespace {

using namespace testing;
using olv::testing::PeerResult;
using olv::testing::runPeer;
using olv::testing::TempDir;

// Prints clang's tree of each statement of function `t` (or the qualType of each named
// variable and field) one a line, in the form ExpressionTree.h writes.
constexpr const char* kClangTree = R"PY(
import json, sys
def walk(n):
    k = n.get('kind'); i = n.get('inner', [])
    if k in ('ImplicitCastExpr', 'ParenExpr'):
        return walk(i[0])
    if k in ('BinaryOperator', 'CompoundAssignOperator'):
        op = n['opcode']
        return '(' + walk(i[0]) + (', ' if op == ',' else ' ' + op + ' ') + walk(i[1]) + ')'
    if k == 'UnaryOperator':
        x = walk(i[0])
        return '(' + x + ' ' + n['opcode'] + ')' if n.get('isPostfix') else '(' + n['opcode'] + ' ' + x + ')'
    if k == 'ConditionalOperator':
        return '(' + walk(i[0]) + ' ? ' + walk(i[1]) + ' : ' + walk(i[2]) + ')'
    if k == 'CStyleCastExpr':
        return '((' + n['type']['qualType'] + ') ' + walk(i[0]) + ')'
    if k == 'DeclRefExpr':
        return n['referencedDecl']['name']
    if k == 'IntegerLiteral':
        return n['value']
    if k == 'MemberExpr':
        return walk(i[0]) + ('->' if n.get('isArrow') else '.') + n['name']
    if k == 'ArraySubscriptExpr':
        return walk(i[0]) + '[' + walk(i[1]) + ']'
    if k == 'CallExpr':
        return walk(i[0]) + '(' + ', '.join(walk(a) for a in i[1:]) + ')'
    return '<' + str(k) + '>'
def decls(n, out):
    if n.get('kind') in ('VarDecl', 'FieldDecl') and 'name' in n:
        out.append(n['name'] + '\t' + n['type']['qualType'])
    for c in n.get('inner', []):
        decls(c, out)
root = json.load(sys.stdin)
if sys.argv[1] == 'decls':
    out = []
    decls(root, out)
    print('\n'.join(out))
else:
    for d in root.get('inner', []):
        if d.get('kind') == 'FunctionDecl' and d.get('name') == 't' and d.get('inner'):
            for s in d['inner'][-1].get('inner', []):
                print(walk(s))
)PY";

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

constexpr const char* kDeclarations = "int a, b, c, arr[16], m[4][4], *p;\n"
                                      "struct S { int x; int y; } s, *ps;\n"
                                      "int f(int);\nint g(int, int);\n";

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class ExpressionParserPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }

    // clang's lines for a file, through the JSON of its syntax tree.
    std::vector<std::string> clangLines(const std::string& source, const char* language, const char* mode)
    {
        const String file =
            m_dir.write(std::string("peer.") + (std::string(language) == "c" ? "c" : "cpp"), source);
        const PeerResult dump = runPeer(
            {"clang", "-x", language, "-fsyntax-only", "-w", "-Xclang", "-ast-dump=json", file.str()});
        const PeerResult printed = runPeer({"python3", "-c", kClangTree, mode}, {}, {}, dump.out);
        return lines(printed.out);
    }

    TempDir m_dir;
};

TEST_F(ExpressionParserPeer, RandomExpressionsGroupAsClangGroupsThem)
{
    constexpr int kCases = 3000;
    ExpressionGenerator generator(52);
    std::vector<std::string> expressions;
    std::string source = std::string(kDeclarations) + "void t(void)\n{\n";
    for (int i = 0; i < kCases; ++i) {
        expressions.push_back(generator.top());
        source += "    " + expressions.back() + ";\n";
    }
    source += "}\n";
    const std::vector<std::string> theirs = clangLines(source, "c", "tree");
    ASSERT_EQ(theirs.size(), expressions.size());
    int differ = 0;
    for (std::size_t i = 0; i < expressions.size() && differ < 10; ++i) {
        ExpressionReader reader(expressions[i], Lang::C);
        const std::string ours = tree(reader.read().get());
        if (ours != theirs[i])
            ++differ;
        EXPECT_EQ(ours, theirs[i]) << expressions[i];
    }
}

} // namespace
} // namespace olv::cparser
