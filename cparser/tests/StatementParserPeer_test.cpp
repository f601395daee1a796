// Statements beside clang's syntax tree: random well-formed C function bodies (unbraced nested
// if/else, else-if chains, for with comma lists and declarations, while, do-while, switch with
// stacked cases and fall-through, jumps, labels and nested blocks), each function's statements
// in pre-order with their nesting, against clang's. Our else, else-if, stacked case and do-while
// blocks are mapped onto clang's shapes; a braced body and an unbraced one read the same.
#include "StatementTree.h"

#include "cparser/CParserClasses.h"

#include "codemodel/Classes.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Methods.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;
using olv::testing::kPython;
using olv::testing::PeerResult;
using olv::testing::runPeer;
using olv::testing::TempDir;

// Prints each function's body as "name<TAB>shape".
constexpr const char* kClangStatements = R"PY(
import json, sys
def body(n):
    if n is None or n.get('kind') is None:
        return ''
    if n['kind'] == 'CompoundStmt':
        return seq(n.get('inner', []))
    return walk(n)
def seq(items):
    return ' '.join(s for s in (walk(i) for i in items) if s)
def walk(n):
    k = n.get('kind'); i = n.get('inner', [])
    if k == 'NullStmt':
        return ''
    if k == 'CompoundStmt':
        return '{' + seq(i) + '}'
    if k == 'IfStmt':
        s = 'if(' + body(i[1]) + ')'
        if n.get('hasElse'):
            s += ' else(' + body(i[2]) + ')'
        return s
    if k in ('ForStmt', 'WhileStmt', 'SwitchStmt'):
        return {'ForStmt': 'for', 'WhileStmt': 'while', 'SwitchStmt': 'switch'}[k] + '(' + body(i[-1]) + ')'
    if k == 'DoStmt':
        return 'do(' + body(i[0]) + ')'
    if k == 'CaseStmt':
        return 'case(' + body(i[-1]) + ')'
    if k == 'DefaultStmt':
        return 'default(' + body(i[-1]) + ')'
    if k == 'LabelStmt':
        return ('label ' + walk(i[0])).strip()
    names = {'GotoStmt': 'goto', 'BreakStmt': 'break', 'ContinueStmt': 'continue', 'ReturnStmt': 'return',
             'DeclStmt': 'decl'}
    return names.get(k, 'expr')
root = json.load(sys.stdin)
for d in root.get('inner', []):
    if d.get('kind') == 'FunctionDecl' and d.get('inner') and d['inner'][-1].get('kind') == 'CompoundStmt':
        print(d['name'] + '\t' + body(d['inner'][-1]))
)PY";

// Random C function bodies over the parameters a, b and c.
class BodyGenerator {
public:
    // The seed and the sequence of picks fix the whole source, so a failing function turns up
    // again on the next run of the same build.
    explicit BodyGenerator(unsigned seed) : m_random(seed) {}

    std::string function(int index)
    {
        // Names only have to be unique within one function, since C labels have function scope, so
        // each function starts numbering again. Variables and labels share the counter: a
        // declaration and then a label give v0 and l1.
        m_declared = 0;
        // The body starts at depth 3 with one to four statements. The closing done label is
        // written for every function, because simple() may emit "goto done;" at any depth and
        // clang rejects a jump to an undeclared label.
        return "int f" + std::to_string(index) + "(int a, int b, int c)\n{\n" +
               statements(3, 0, false, false, 1 + pick(4)) + "done:\n    return a;\n}\n";
    }

private:
    // Gives a number from 0 to n - 1, so n must be above zero. Taking the remainder unsigned keeps
    // the result from going negative.
    int pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }
    std::string condition()
    {
        // The number passed to pick() must match the length of this list. Each entry has type int,
        // since the same texts also serve as switch expressions, where C demands an integer.
        static const char* const kConditions[] = {"a", "a < b", "b == c", "a && c", "!b", "g(a)"};
        return kConditions[pick(6)];
    }
    // One simple statement; a declaration only where a block lists it, a label only at the top.
    std::string simple(bool inLoop, bool inSwitch, bool listed = false, bool top = false)
    {
        // Each draw yields a statement that is legal where it stands: a declaration, continue,
        // break or label that C or the caller does not allow here is replaced by a plain
        // expression.
        switch (pick(8)) {
        case 0:
            return "a = b + c;";
        case 1:
            return "g(a);";
        case 2:
            return listed ? "int v" + std::to_string(m_declared++) + " = a * 2;" : "a--;";
        case 3:
            return "goto done;";
        case 4:
            return "return b;";
        case 5:
            return inLoop ? "continue;" : "b++;";
        case 6:
            // A break needs a loop or a switch around it, while continue in the case above needs a
            // loop. Inside a switch that stands in a loop both flags are set, and both jumps may
            // appear.
            return inLoop || inSwitch ? "break;" : "c--;";
        default:
            // The label comes with its statement on the same line, so it is never left without
            // one. Clang puts that statement inside the label and our tree lists it beside it; in
            // a statement list both read "label expr".
            return top ? "l" + std::to_string(m_declared++) + ": a++;" : "c = a;";
        }
    }
    // Statements a block lists (after a case label, where C takes no declaration, `listed` is
    // false).
    std::string statements(int depth, int indent, bool inLoop, bool inSwitch, int count, bool listed = true)
    {
        // The last argument handed on is the label permission. It holds only at indent 0, which is
        // the function's own list, as every nested call passes a larger indent.
        std::string s;
        for (int i = 0; i < count; ++i)
            s += std::string(static_cast<std::size_t>(indent + 4), ' ') +
                 statement(depth, indent, inLoop, inSwitch, listed, indent == 0 && !inSwitch) + "\n";
        return s;
    }
    // A body: braced or one statement.
    std::string body(int depth, int indent, bool inLoop, bool inSwitch)
    {
        // Either form spends one level of depth, which ends the recursion. The braced form lists
        // one to three statements and may declare variables; the single statement leaves `listed`
        // false, because C takes no declaration as an unbraced body.
        if (pick(2) == 0)
            return "{\n" + statements(depth - 1, indent + 4, inLoop, inSwitch, 1 + pick(3)) +
                   std::string(static_cast<std::size_t>(indent + 4), ' ') + "}";
        return statement(depth - 1, indent + 4, inLoop, inSwitch);
    }
    std::string statement(int depth, int indent, bool inLoop, bool inSwitch, bool listed = false,
                          bool top = false)
    {
        // At depth 0 only simple statements remain. Starting from 3, compound statements are drawn
        // at depths 3, 2 and 1, so the text stays finite.
        if (depth <= 0)
            return simple(inLoop, inSwitch, listed, top);
        // Draws 8 and 9 reach the default, so two in ten statements stay simple even where depth
        // is left.
        switch (pick(10)) {
        case 0: // unbraced nested if, the else going to the inner one
            return "if (" + condition() + ") if (" + condition() + ") " + simple(inLoop, inSwitch) +
                   " else " + body(depth, indent, inLoop, inSwitch);
        // If the first body is an unbraced if without an else, the else written here belongs to
        // that inner if. The text is still well-formed C, and the test compares how two parsers
        // read it, not what was meant here.
        case 1:
            return "if (" + condition() + ") " + body(depth, indent, inLoop, inSwitch) + " else if (" +
                   condition() + ") " + body(depth, indent, inLoop, inSwitch) + " else " +
                   body(depth, indent, inLoop, inSwitch);
        case 2:
            return pick(2) ? "for (int i = 0, j = 1; i < a; i++, j--) " + body(depth, indent, true, inSwitch)
                           : "for (a = 0, b = 1; a < c; a++) " + body(depth, indent, true, inSwitch);
        case 3:
            return "while (" + condition() + ") " + body(depth, indent, true, inSwitch);
        case 4:
            return "do {\n" + statements(depth - 1, indent + 4, true, inSwitch, 1 + pick(2)) +
                   std::string(static_cast<std::size_t>(indent + 4), ' ') + "} while (" + condition() + ");";
        case 5: {
            std::string s = "switch (" + condition() + ") {\n";
            // Case k takes the label 2k and its stacked partner 2k + 1, so three cases use 0, 2, 4
            // and perhaps 1, 3, 5. No value repeats, which clang would reject. The list after the
            // labels has at least one statement, so a label is not left without one.
            const int cases = 1 + pick(3);
            for (int k = 0; k < cases; ++k) {
                s += std::string(static_cast<std::size_t>(indent + 4), ' ') + "case " +
                     std::to_string(2 * k) + ":";
                if (pick(2))
                    s += " case " + std::to_string(2 * k + 1) + ":"; // stacked
                s += "\n" +
                     statements(depth - 1, indent + 4, inLoop, true, 1 + pick(2), false); // may fall through
            }
            // The default holds one simple statement and comes last. It is generated with inSwitch
            // set, so it may be a break.
            if (pick(2))
                s += std::string(static_cast<std::size_t>(indent + 4), ' ') +
                     "default: " + simple(inLoop, true) + "\n";
            return s + std::string(static_cast<std::size_t>(indent + 4), ' ') + "}";
        }
        case 6:
            return "{\n" + statements(depth - 1, indent + 4, inLoop, inSwitch, 1 + pick(2)) +
                   std::string(static_cast<std::size_t>(indent + 4), ' ') + "}";
        // This if has no else of its own, which lets it capture an else that an enclosing
        // statement writes after it.
        case 7:
            return "if (" + condition() + ") " + body(depth, indent, inLoop, inSwitch);
        default:
            return simple(inLoop, inSwitch, listed, top);
        }
    }

    // One stream serves all functions, so an added or removed pick() changes every function
    // generated after it.
    std::mt19937 m_random;
    int m_declared = 0;
};

// Our statements of a body in clang's shapes.
class OurShapes {
public:
    // Comments are dropped before anything is mapped, because item() looks at the direct neighbour
    // to find an else; a comment in between would hide it.
    std::string sequence(const ObjectBlock& block)
    {
        std::vector<const Object*> items;
        for (int i = 0; i < block.getChildCount(); ++i)
            if (!asKindOf<ObjectComment>(block.getChild(i)))
                items.push_back(block.getChild(i));
        std::string s;
        // item() moves i to the last sibling it has used. For an if followed by its else it starts
        // at 0, leaves i at 1 and returns one text for both, so the loop does not print the else
        // again.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string one = item(items, i);
            if (!one.empty())
                s += (s.empty() ? "" : " ") + one;
        }
        return s;
    }

private:
    // The cast is unchecked, so callers match the object's class before they come here.
    std::string bodyOf(const Object* object) { return sequence(static_cast<const ObjectBlock&>(*object)); }

    // The item at i, taking the siblings that clang holds inside it (else branches, the case a
    // stacked label governs, the while of a do).
    std::string item(const std::vector<const Object*>& items, std::size_t& i)
    {
        const Object* o = items[i];
        const auto next = [&](auto test) {
            return i + 1 < items.size() && test(items[i + 1]);
        };
        // Our else-if is a sibling of its if, clang's is an if inside the else. For "if (a) x;
        // else if (b) y; else z;" the three siblings become "if(expr) else(if(expr) else(expr))":
        // the first if takes the else-if by recursion, and that one takes the else.
        if (asKindOf<IfConditionalC>(o) || asKindOf<ElseIfConditionalC>(o)) {
            std::string s = "if(" + bodyOf(o) + ")";
            if (next([](const Object* n) { return asKindOf<ElseIfConditionalC>(n) != nullptr; })) {
                ++i;
                return s + " else(" + item(items, i) + ")";
            }
            if (next([](const Object* n) { return asKindOf<ElseConditionalC>(n) != nullptr; })) {
                ++i;
                return s + " else(" + bodyOf(items[i]) + ")";
            }
            return s;
        }
        if (asKindOf<DefaultCaseC>(o))
            return "default(" + caseBody(items, i) + ")";
        if (asKindOf<SwitchCaseC>(o))
            return "case(" + caseBody(items, i) + ")";
        // A do loop holds its closing while's condition.
        if (asKindOf<DoLoopC>(o))
            return "do(" + bodyOf(o) + ")";
        if (asKindOf<ForLoopC>(o))
            return "for(" + bodyOf(o) + ")";
        if (asKindOf<WhileLoopC>(o))
            return "while(" + bodyOf(o) + ")";
        if (asKindOf<SwitchC>(o))
            return "switch(" + bodyOf(o) + ")";
        // A block in a list keeps its braces here, as in clang's walk, whereas a body printed
        // through bodyOf() has none.
        if (asKindOf<StatementsBlockC>(o))
            return "{" + bodyOf(o) + "}";
        // A goto can also match the label class, so it is excluded here and answered by the next
        // test.
        if (asKindOf<LabelStatementC>(o) && !asKindOf<GotoStatementC>(o))
            return "label";
        if (asKindOf<GotoStatementC>(o))
            return "goto";
        if (asKindOf<BreakStatementC>(o))
            return "break";
        if (asKindOf<ContinueStatementC>(o))
            return "continue";
        if (asKindOf<ReturnStatementC>(o))
            return "return";
        // One word stands for a whole declaration statement. Variables declared in a for head do
        // not appear, as only the loop's body is printed.
        if (asKindOf<VariableStatementC>(o) || asKindOf<VariableC>(o))
            return "decl";
        if (asKindOf<ExpressionC>(o))
            return "expr";
        // The script for clang's tree prints no angle brackets, so a class without a mapping shows
        // up as a difference that names it.
        return "<" + o->getClass()->getClassName().str() + ">";
    }
    // A label with no statement of its own governs the next one, as a stacked label does.
    std::string caseBody(const std::vector<const Object*>& items, std::size_t& i)
    {
        const Object* label = items[i];
        // For "case 0: case 1: x;" the first label is empty, so i moves to the second and the
        // result is "case(case(expr))", as clang nests them. An empty label at the end of the list
        // has nothing to take and gives "case()".
        if (static_cast<const ObjectBlock*>(label)->getChildCount() > 0 || i + 1 >= items.size())
            return bodyOf(label);
        ++i;
        return item(items, i);
    }
};

class StatementParserPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
    TempDir m_dir;
};

TEST_F(StatementParserPeer, RandomBodiesNestAsClangNestsThem)
{
    constexpr int kFunctions = 400;
    BodyGenerator generator(53);
    // The generated code calls g, so it is declared first. Having no body, it is left out on both
    // sides.
    std::string source = "int g(int);\n";
    for (int i = 0; i < kFunctions; ++i)
        source += generator.function(i);
    const String file = m_dir.write("bodies.c", source);
    const PeerResult dump =
        runPeer({"clang", "-x", "c", "-fsyntax-only", "-w", "-Xclang", "-ast-dump=json", file.str()});
    const PeerResult printed = runPeer({kPython, "-c", kClangStatements}, {}, {}, dump.out);
    const std::vector<std::string> theirs = olv::testing::textLines(printed.out);
    // Should clang or the script fail, lines are missing and the test stops here with the script's
    // error output, before anything is compared by index.
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(kFunctions)) << printed.err;

    const Ref<TokenizeObject> doc = tokenize(source, Lang::C);
    ASSERT_TRUE(doc);
    const Ref<ObjectFileBlock> tree = parseFile(doc.get());
    ASSERT_TRUE(tree);
    // A function is a method whose children are its body; the prototype of g has none.
    std::vector<std::string> ours;
    OurShapes shapes;
    // Our names are counted, not read from the methods. They match the generator's f0, f1 and so
    // on as long as no function is lost, which the size check below catches before the texts are
    // compared.
    for (int i = 0; i < tree->getChildCount(); ++i)
        if (const auto* method = asKindOf<MethodC>(tree->getChild(i));
            method && !method->hasFlag(MethodC::kDeclarationOnly))
            ours.push_back("f" + std::to_string(ours.size()) + "\t" + shapes.sequence(*method));
    ASSERT_EQ(ours.size(), theirs.size());
    // One parser mistake can spoil many functions, so reporting ends after five.
    int differ = 0;
    for (std::size_t i = 0; i < ours.size() && differ < 5; ++i)
        if (ours[i] != theirs[i]) {
            ++differ;
            ADD_FAILURE() << "ours:   " << ours[i] << "\nclang's: " << theirs[i];
        }
}

} // namespace
} // namespace olv::cparser
