// Expressions and declarations beside clang's syntax tree: random well-formed C expressions over
// declared ints, pointers, arrays, a struct and functions, each parsed by us and grouped with
// full parentheses, must equal clang's tree with its parentheses and implicit casts left out.
#include "ExpressionTree.h"
#include "RandomExpressions.h"

#include "cparser/CParserClasses.h"

#include "codemodel/DataTypes.h"
#include "codemodel/Declarations.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace olv::cparser {
namespace {

using namespace testing;
using olv::testing::kPython;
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
        const PeerResult printed = runPeer({kPython, "-c", kClangTree, mode}, {}, {}, dump.out);
        return olv::testing::textLines(printed.out);
    }

    TempDir m_dir;
};

TEST_F(ExpressionParserPeer, RandomExpressionsGroupAsClangGroupsThem)
{
    constexpr int kCases = 3000;
    ExpressionGenerator generator(52);
    std::vector<std::string> expressions;
    std::string source = std::string(kRandomExpressionDeclarations) + "void t(void)\n{\n";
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
        const std::string ours = tree(reader.read().get(), false);
        if (ours != theirs[i])
            ++differ;
        EXPECT_EQ(ours, theirs[i]) << expressions[i];
    }
}

struct PeerDeclaration {
    const char* ours;  // the declaration as we read it alone
    const char* clang; // the same in a file clang accepts
    const char* name;
    Lang lang;
};

const PeerDeclaration kPeerDeclarations[] = {
    {"const char *s;", "const char *s;", "s", Lang::C},
    {"int **q;", "int **q;", "q", Lang::C},
    {"unsigned flags : 3;", "struct B { unsigned flags : 3; };", "flags", Lang::C},
    {"int m[2][3];", "int m[2][3];", "m", Lang::C},
    {"struct X *p;", "struct X *p;", "p", Lang::C},
    {"int &r = x;", "int x; int &r = x;", "r", Lang::Cpp},
    // "int (*fp)(int)" joins the table when the statement reader reads function pointers.
};

// Blanks only where two words meet: "const char *" and "const char*" are one type, as are
// "unsigned" and "unsigned int".
std::string normalisedType(const std::string& text)
{
    if (text == "unsigned" || text == "signed")
        return text + " int";
    std::string out;
    const auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') {
            out += text[i];
            continue;
        }
        if (!out.empty() && word(out.back()) && i + 1 < text.size() && word(text[i + 1]))
            out += ' ';
    }
    return out;
}

// A declaration's type as we write it, a const variable's "const" in front as clang writes it.
TEST_F(ExpressionParserPeer, DeclarationTypesAreClangsTypes)
{
    for (const PeerDeclaration& c : kPeerDeclarations) {
        const std::vector<std::string> theirs = clangLines(c.clang, c.lang == Lang::C ? "c" : "c++", "decls");
        std::string expected;
        for (const std::string& line : theirs)
            if (line.rfind(std::string(c.name) + "\t", 0) == 0)
                expected = line.substr(std::string(c.name).size() + 1);
        EXPECT_FALSE(expected.empty()) << c.clang;
        const Ref<TokenizeObject> doc = tokenize(c.ours, c.lang);
        const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
        const auto* statement = file && file->getChildCount() == 2
                                    ? asKindOf<codemodel::VariableStatementC>(file->getChild(1))
                                    : nullptr;
        if (!statement || !statement->getVariable() || !statement->getVariable()->getType()) {
            ADD_FAILURE() << "no typed variable: " << c.ours;
            continue;
        }
        const codemodel::VariableC* v = statement->getVariable();
        const std::string ours = (v->isConst() ? "const " : "") + v->getType()->toString().str();
        EXPECT_EQ(normalisedType(ours), normalisedType(expected)) << c.ours;
    }
}

} // namespace
} // namespace olv::cparser
