/*
 * Runs the basic blocks of a Java method on a symbolic operand stack, turning bytecode into
 * expressions and statements. simulate takes a block's entry stack from its predecessors, step
 * translates one instruction, and m_sim keeps each block's statements, exit kind, branch value and
 * remaining stack. Values wait on the stack as expression nodes, and emit first moves into
 * variables those that a new statement could change. A duplicated value is the same node twice, so
 * pointer identity means "the very same value". Joins fold into conditional expressions where they
 * can; at the end mergeConditions joins tests, editing the flow graph.
 */
#include "javaclass/BlockSimulator.h"

#include "javaclass/ClassFileRecords.h"
#include "javaclass/JavaTypes.h"
#include "javaclass/LocalDeclarations.h"

#include <algorithm>

namespace olv::javaclass {

using namespace jir;
using namespace opcode;

namespace {

constexpr const char* kString = "Ljava/lang/String;";
constexpr const char* kObject = "Ljava/lang/Object;";
// How far a join's value is followed back through tests: a deeper fold is left to a variable.
constexpr int kFoldBudget = 64;

const char* const kArithmeticTypes[] = {"I", "J", "F", "D"};

Op arithmeticOp(int op)
{
    static const Op ops[] = {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Rem};
    // The arithmetic opcodes come in groups of four, one for each type, so the division picks the
    // operator: imul is 8 past iadd, and 8 / 4 = 2 gives Mul.
    if (op >= kIadd && op < kIneg)
        return ops[(op - kIadd) / 4];
    // Shifts come in int and long pairs: 120 and 121 shift left, 122 and 123 right with the sign,
    // 124 and 125 right without it.
    if (op >= kIshl && op <= 125)
        return op < 122 ? Op::Shl : op < 124 ? Op::Shr : Op::Ushr;
    if (op >= 126 && op <= kLxor)
        return op < 128 ? Op::BitAnd : op < 130 ? Op::BitOr : Op::BitXor;
    return Op::None;
}

std::string arithmeticType(int op)
{
    // The remainder within a group of four is the type: lmul is 9 past iadd, and 9 % 4 = 1 gives
    // "J". The negations continue the same pattern.
    if (op >= kIadd && op <= kDneg)
        return kArithmeticTypes[(op - kIadd) % 4];
    return (op - kIshl) % 2 == 0 ? "I" : "J"; // shifts and bitwise: int or long
}

Op branchOp(int op)
{
    // The order is that of the opcodes, and the tests against zero and the int comparisons both
    // follow it. What remains after the two ranges is the pair of reference comparisons.
    static const Op ops[] = {Op::Eq, Op::Ne, Op::Lt, Op::Ge, Op::Gt, Op::Le};
    if (op >= kIfeq && op <= kIfle)
        return ops[op - kIfeq];
    if (op >= kIfIcmpeq && op <= kIfIcmple)
        return ops[op - kIfIcmpeq];
    return op == kIfAcmpeq ? Op::Eq : Op::Ne;
}

// Whether a compare instruction's NaN result (1 for fcmpg, -1 for fcmpl) takes the branch.
bool nanTakes(Op op, std::int64_t nan)
{
    // The branch tests the compare result against zero, so the NaN result is put through the same
    // test: with 1 and Gt, 1 > 0 holds and NaN branches.
    switch (op) {
    case Op::Eq:
        return nan == 0;
    case Op::Ne:
        return nan != 0;
    case Op::Lt:
        return nan < 0;
    case Op::Ge:
        return nan >= 0;
    case Op::Gt:
        return nan > 0;
    case Op::Le:
        return nan <= 0;
    default:
        return false;
    }
}

std::string newArrayType(int atype)
{
    static const char* const kTypes[] = {"Z", "C", "F", "D", "B", "S", "I", "J"};
    // Codes 4 to 11 index the table, so 10 gives "[I". Other values fall back to an int array;
    // step also calls this for anewarray but then replaces the type.
    return atype >= 4 && atype <= 11 ? std::string("[") + kTypes[atype - 4] : std::string("[I");
}

// A long or double is two words on the JVM's stack but one entry of m_stack, so dup and pop2 ask
// here how many entries their words cover. A missing value counts as one word.
int category(const ExprP& e)
{
    return e && isWideType(stackType(*e)) ? 2 : 1;
}

// How deep the expression nests, counted no further than the limit.
int depthOf(const Expr& e, int limit)
{
    // The limit bounds the walk, since shared subtrees are visited once for each path to them. The
    // result is at most limit + 1, so a caller can tell "too deep" but not how deep.
    if (limit <= 0)
        return 1;
    int deepest = 0;
    for (const ExprP& a : e.args)
        if (a)
            deepest = std::max(deepest, depthOf(*a, limit - 1));
    return deepest + 1;
}

bool sameStack(const std::vector<ExprP>& a, const std::vector<ExprP>& b)
{
    // Compares nodes, not contents: two equal-looking values computed in different blocks count as
    // different.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool isOne(const Expr& e)
{
    if (e.kind != ExprKind::Literal)
        return false;
    return e.type == "F" || e.type == "D" ? e.real == 1.0 : e.integer == 1;
}

ExprP typedLiteral(const std::string& type, std::int64_t integer, double real)
{
    ExprP e = makeExpr(ExprKind::Literal, type);
    e->integer = integer;
    e->real = real;
    return e;
}

} // namespace

// An object whose constructor has not run yet carries its class in member.owner, so its type is
// taken from there. An expression without a type counts as Object, so callers get a usable
// descriptor.
std::string stackType(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Null:
        return kObject;
    case ExprKind::Uninitialized:
        return objectType(e.member.owner);
    default:
        return e.type.empty() ? kObject : e.type;
    }
}

BlockSimulator::BlockSimulator(FlowGraph& graph, const LocalSlots& slots, const MethodShape& shape,
                               std::vector<std::unique_ptr<Variable>>& variables)
    : m_graph(graph), m_slots(slots), m_shape(shape), m_variables(variables), m_sim(graph.blocks().size())
{
    // Exception edges are added to the normal ones: a handler can be entered from the blocks it
    // covers, and without these edges one reached only by an exception would not count as
    // reachable.
    std::vector<std::vector<int>> succs(graph.blocks().size());
    for (const BasicBlock& block : graph.blocks()) {
        succs[static_cast<std::size_t>(block.id)] = block.succs;
        for (const int e : block.handlers)
            succs[static_cast<std::size_t>(block.id)].push_back(
                graph.blockAt(graph.exceptions()[static_cast<std::size_t>(e)].handler));
    }
    m_dom = Dominators::compute(0, succs);
}

void BlockSimulator::run()
{
    // entryStack relies on predecessors that have already been simulated, so the order of this
    // walk matters.
    for (const int b : m_dom.order)
        simulate(b);
    // Waits until all blocks are done, because it compares the exits, values and stacks of
    // neighbouring blocks.
    mergeConditions();
}

void BlockSimulator::problem(const std::string& what)
{
    ++m_problems;
    StmtP note = makeStmt(StmtKind::Comment);
    note->text = what;
    // The note lands in the block being simulated, at the point where the trouble was met. With no
    // block in progress it is only counted.
    if (m_out)
        m_out->push_back(note);
}

Variable* BlockSimulator::newSynthetic(const std::string& type)
{
    m_variables.push_back(std::make_unique<Variable>());
    Variable* var = m_variables.back().get();
    // Taken after the push, so ids count from 1: the third variable gets id 3. The list owns the
    // variables through unique_ptr, so the raw pointers handed out stay valid when it grows.
    var->id = static_cast<int>(m_variables.size());
    var->synthetic = true;
    var->type = type;
    if (type == "I")
        var->intKinds = kIntAll;
    return var;
}

// --- the stack -----------------------------------------------------------------------------

ExprP BlockSimulator::pop()
{
    // A dry stack yields an Unknown expression instead of null, so callers can use the result
    // without a check.
    if (m_stack.empty()) {
        problem("the operand stack runs dry here");
        return makeExpr(ExprKind::Unknown, kObject);
    }
    ExprP e = std::move(m_stack.back());
    m_stack.pop_back();
    return e;
}

void BlockSimulator::push(ExprP e)
{
    // Uses the depth stored in the direct operands, so no tree is walked at each push.
    int depth = 0;
    for (const ExprP& a : e->args)
        if (a)
            depth = std::max(depth, a->depth);
    e->depth = depth + 1;
    // An expression nested too deeply is stored in a variable, and its local takes its place. emit
    // first spills the entries below, which were computed earlier. An uninitialized object is
    // exempt, because invoke has to find that very node to complete it.
    if (e->depth > kMaxDepth && m_out && e->kind != ExprKind::Uninitialized) {
        Variable* tmp = newSynthetic(stackType(*e));
        emit(makeStmt(StmtKind::Expression, makeExpr(ExprKind::Assign, tmp->type, {makeLocal(tmp), e})));
        e = makeLocal(tmp);
    }
    m_stack.push_back(std::move(e));
}

ExprP BlockSimulator::peek(std::size_t fromTop) const
{
    // Counts down from the top, which is 0; a position below the bottom gives null.
    return fromTop < m_stack.size() ? m_stack[m_stack.size() - 1 - fromTop] : nullptr;
}

bool BlockSimulator::onStackElsewhere(const ExprP& e) const
{
    // Callers ask this after popping the value, so a hit means that a duplicate of the same node
    // is still waiting to be used.
    return std::find(m_stack.begin(), m_stack.end(), e) != m_stack.end();
}

bool BlockSimulator::replaceOnStack(const ExprP& old, const ExprP& replacement)
{
    // Searches from the top and replaces one copy; further copies keep the old node.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if (*it == old) {
            *it = replacement;
            return true;
        }
    return false;
}

// Stores pending values in variables before a statement that might change them. The walk goes from
// the bottom up, which is the order in which the values were computed.
void BlockSimulator::spillUnstable(const Variable* writes)
{
    for (std::size_t i = 0; i < m_stack.size(); ++i) {
        const ExprP e = m_stack[i];
        // Constants cannot change, and an uninitialized object or a caught exception has to stay
        // recognisable as that node.
        if (!e || isConstant(*e) || e->kind == ExprKind::Uninitialized || e->kind == ExprKind::Caught)
            continue;
        // A value built from locals alone changes only when one of them is written, so it stays
        // unless it reads the variable in question. Fields, array elements and calls do not pass
        // this test and are stored.
        if (readsOnlyLocals(*e) && !(writes && readsVariable(*e, writes)))
            continue;
        // Kept in a variable of its own: the statement would otherwise run before it.
        Variable* tmp = newSynthetic(stackType(*e));
        // Appended directly, because emit would call back into this method.
        m_out->push_back(
            makeStmt(StmtKind::Expression, makeExpr(ExprKind::Assign, tmp->type, {makeLocal(tmp), e})));
        // All copies of the node switch to the variable, so the value is evaluated once however
        // often it was duplicated.
        const ExprP local = makeLocal(tmp);
        for (ExprP& slot : m_stack)
            if (slot == e)
                slot = local;
    }
}

void BlockSimulator::emit(StmtP s, const Variable* writes)
{
    // A statement that only stores a local leaves every other value as it was.
    const bool localOnly = writes != nullptr;
    if (localOnly) {
        // With x + 1 pending and x about to be stored, tmp = x + 1 is written first. Once one
        // value has to go, spillUnstable also stores the pending fields and calls, so their order
        // among themselves stays.
        for (std::size_t i = 0; i < m_stack.size(); ++i)
            if (m_stack[i] && readsVariable(*m_stack[i], writes)) {
                spillUnstable(writes);
                break;
            }
    } else {
        spillUnstable(nullptr);
    }
    m_out->push_back(std::move(s));
}

namespace {

// Whether `old` reads the location `target` writes: the same variable, field of the same object
// or element of the same array at the same index.
bool sameLocation(const Expr& old, const Expr& target)
{
    if (old.kind != target.kind)
        return false;
    switch (old.kind) {
    case ExprKind::Local:
        return old.var == target.var;
    case ExprKind::StaticField:
        return old.member.owner == target.member.owner && old.member.name == target.member.name;
    case ExprKind::Field:
        // The object has to be the same node, or an expression of locals that reads the same. Two
        // separate calls f() would not do, since each may return another object.
        return old.member.name == target.member.name && old.member.owner == target.member.owner &&
               (old.args[0] == target.args[0] ||
                (readsOnlyLocals(*old.args[0]) && sameExpr(*old.args[0], *target.args[0])));
    case ExprKind::ArrayElement:
        // Array and index both have to match under the same rule as a field's object.
        for (std::size_t i = 0; i < 2; ++i)
            if (!(old.args[i] == target.args[i] ||
                  (readsOnlyLocals(*old.args[i]) && sameExpr(*old.args[i], *target.args[i]))))
                return false;
        return true;
    default:
        return false;
    }
}

} // namespace

// Writes a value to a local, field or array element, recognising the stack patterns behind chained
// assignments, x++ and op=. The operands are already popped, so a copy still on the stack means
// that the source used the result. `writes` names the stored local and is null for fields and
// elements.
void BlockSimulator::store(ExprP target, ExprP value, const Variable* writes)
{
    // The stored value is needed again: the assignment is itself the value.
    if (onStackElsewhere(value)) {
        // For a = b = 5 the 5 is duplicated. Storing b turns the waiting copy into (b = 5), and
        // the store to a then emits a = (b = 5) as one statement.
        replaceOnStack(value, makeExpr(ExprKind::Assign, stackType(*value), {target, value}));
        return;
    }
    // x++ whose old value is still needed: the old value and the new one read the same place.
    if (value->kind == ExprKind::Binary && (value->op == Op::Add || value->op == Op::Sub) && value->args[1] &&
        isOne(*value->args[1]) && value->args[0] && onStackElsewhere(value->args[0]) &&
        sameLocation(*value->args[0], *target)) {
        // For a field n used as n++, the old value is duplicated beneath the object before 1 is
        // added. The sum is stored here while the old value still waits on the stack, so that copy
        // becomes the increment and no statement is emitted.
        ExprP post = makeExpr(ExprKind::PostIncrement, stackType(*value->args[0]), {target});
        // One node kind serves both x++ and x--; the operator tells them apart.
        post->op = value->op;
        replaceOnStack(value->args[0], post);
        return;
    }
    // a[i] = a[i] op y on the very same array and index values is a[i] op= y: they were
    // duplicated, and evaluating them twice could differ (a[i++] *= 2).
    ExprP operation = value;
    // For a byte, char or short element the compiler narrows the result before storing it. op=
    // includes that cast, so the cast is looked through when it goes to the target's own type.
    if (operation->kind == ExprKind::Cast && operation->type == stackType(*target) && operation->args[0] &&
        operation->args[0]->kind == ExprKind::Binary)
        operation = operation->args[0];
    // The operands must be the same nodes, not merely alike, which shows that they were duplicated
    // and evaluated once. A target without operands, a local or static field, keeps the plain
    // assignment.
    if (operation->kind == ExprKind::Binary && !isComparison(operation->op) && operation->args[0] &&
        operation->args[0]->kind == target->kind && operation->args[0]->args.size() == target->args.size() &&
        !target->args.empty() &&
        std::equal(target->args.begin(), target->args.end(), operation->args[0]->args.begin()) &&
        operation->args[0]->member.name == target->member.name) {
        ExprP compound = makeExpr(ExprKind::CompoundAssign, stackType(*target), {target, operation->args[1]});
        compound->op = operation->op;
        emit(makeStmt(StmtKind::Expression, compound), writes);
        return;
    }
    emit(makeStmt(StmtKind::Expression, makeExpr(ExprKind::Assign, stackType(*value), {target, value})),
         writes);
}

// --- blocks --------------------------------------------------------------------------------

std::vector<ExprP> BlockSimulator::entryStack(int block)
{
    const BasicBlock& b = m_graph.blocks()[static_cast<std::size_t>(block)];
    std::string caught;
    bool handler = false;
    // Several table entries can share one handler. IOException alone stays IOException; if a
    // second entry names SQLException, the caught type widens to Throwable. An entry without a
    // type catches everything and counts as Throwable.
    for (const ExceptionEntry& e : m_graph.exceptions())
        if (e.handler == b.startPc) {
            const std::string type = e.catchType.empty() ? "java/lang/Throwable" : e.catchType;
            caught = !handler || caught == type ? type : "java/lang/Throwable";
            handler = true;
        }
    // The JVM clears the stack before it enters a handler, so the exception is the sole entry and
    // the predecessors' stacks do not matter.
    if (handler)
        return {makeExpr(ExprKind::Caught, objectType(caught))};
    // A loop's back edge comes from a block not simulated yet, and folded blocks are dead; neither
    // contributes a stack. With no predecessor left the stack starts empty.
    std::vector<int> preds;
    for (const int p : b.preds)
        if (m_sim[static_cast<std::size_t>(p)].simulated && !m_sim[static_cast<std::size_t>(p)].dead)
            preds.push_back(p);
    if (preds.empty())
        return {};
    const std::vector<ExprP>& first = m_sim[static_cast<std::size_t>(preds[0])].stackOut;
    bool same = true;
    for (const int p : preds) {
        const std::vector<ExprP>& other = m_sim[static_cast<std::size_t>(p)].stackOut;
        // Valid bytecode reaches a join with one depth on all paths, so unequal stacks cannot be
        // matched up and the block starts with an empty one.
        if (other.size() != first.size()) {
            problem("the stack differs in depth where branches join");
            return {};
        }
        same &= sameStack(other, first);
    }
    if (same)
        return first;
    // Folding is tried first because it keeps the value an expression, as in c ? a : b; otherwise
    // the branches write to a variable.
    std::vector<ExprP> folded;
    if (foldJoin(block, folded))
        return folded;
    // Each value that differs goes through a variable the branches assign.
    std::vector<ExprP> stack = first;
    for (std::size_t i = 0; i < first.size(); ++i) {
        bool differs = false;
        for (const int p : preds)
            differs |= m_sim[static_cast<std::size_t>(p)].stackOut[i] != first[i];
        if (!differs)
            continue;
        // Takes its type from the first predecessor's value, also where the others differ.
        Variable* var = newSynthetic(stackType(*first[i]));
        for (const int p : preds) {
            SimBlock& sp = m_sim[static_cast<std::size_t>(p)];
            // The predecessors are finished, yet the assignment still goes to their end: one gets
            // tmp = a, the other tmp = b. Their exit stacks switch to the variable too, so a
            // successor simulated later reads it instead of evaluating the value again.
            sp.stmts.push_back(makeStmt(StmtKind::Expression, makeExpr(ExprKind::Assign, var->type,
                                                                       {makeLocal(var), sp.stackOut[i]})));
            sp.stackOut[i] = makeLocal(var);
        }
        stack[i] = makeLocal(var);
    }
    return stack;
}

// Gives the value that the paths from `node` leave on top of `depth` entries when they reach the
// join, or null if they cannot be written as one expression. Nested tests give nested
// conditionals. The visited blocks are gathered in `region` for foldJoin to check and retire, and
// the budget shrinks with each nested test.
ExprP BlockSimulator::valueOf(int node, int join, std::size_t depth, std::vector<int>& region, int budget)
{
    if (budget <= 0 || node < 0 || node == join)
        return nullptr;
    SimBlock& s = m_sim[static_cast<std::size_t>(node)];
    // A block with statements cannot become part of an expression, which has no place for them.
    if (!s.simulated || s.dead || !s.stmts.empty())
        return nullptr;
    if (std::find(region.begin(), region.end(), node) == region.end())
        region.push_back(node);
    const BasicBlock& b = m_graph.blocks()[static_cast<std::size_t>(node)];
    // An arm has to add exactly one value; with more or fewer than depth + 1 entries, the join is
    // no simple choice.
    if ((s.exit == BlockExit::Goto || s.exit == BlockExit::Fall) && b.succs.size() == 1 && b.succs[0] == join)
        return s.stackOut.size() == depth + 1 ? s.stackOut.back() : nullptr;
    // A nested test must have used up what it pushed, so that both its arms start from the same
    // depth.
    if (s.exit != BlockExit::Cond || b.succs.size() != 2 || s.stackOut.size() != depth)
        return nullptr;
    const ExprP taken = valueOf(b.succs[0], join, depth, region, budget - 1);
    const ExprP fall = taken ? valueOf(b.succs[1], join, depth, region, budget - 1) : nullptr;
    if (!fall)
        return nullptr;
    // The arm the test falls into is the source's first: javac branches past it.
    return makeExpr(ExprKind::Conditional, stackType(*taken), {negate(s.value), fall, taken});
}

bool BlockSimulator::foldJoin(int join, std::vector<ExprP>& stack)
{
    // The immediate dominator is the nearest block that all paths to the join pass through, so the
    // deciding test has to be there.
    const int d = m_dom.idom[static_cast<std::size_t>(join)];
    if (d < 0)
        return false;
    SimBlock& top = m_sim[static_cast<std::size_t>(d)];
    BasicBlock& head = m_graph.blocks()[static_cast<std::size_t>(d)];
    if (!top.simulated || top.dead || top.exit != BlockExit::Cond || head.succs.size() != 2)
        return false;
    const std::vector<ExprP>& base = top.stackOut;
    std::vector<int> region;
    const ExprP taken = valueOf(head.succs[0], join, base.size(), region, kFoldBudget);
    const ExprP fall = taken ? valueOf(head.succs[1], join, base.size(), region, kFoldBudget) : nullptr;
    if (!fall)
        return false;
    // The region is entered only from the test, and every branch into the join comes from it;
    // the values below the top are the ones the test left.
    for (const int n : region) {
        // A live predecessor outside the region would be a second way in, for which the test says
        // nothing.
        for (const int p : m_graph.blocks()[static_cast<std::size_t>(n)].preds)
            if (p != d && std::find(region.begin(), region.end(), p) == region.end() &&
                !m_sim[static_cast<std::size_t>(p)].dead)
                return false;
        // valueOf accepted each of these blocks with at least base.size() entries, so the
        // comparison stays within the stack.
        const std::vector<ExprP>& out = m_sim[static_cast<std::size_t>(n)].stackOut;
        if (!std::equal(base.begin(), base.end(), out.begin()))
            return false;
    }
    // Refuses the fold if another live block reaches the join, including the test itself or a
    // loop's back edge that is not simulated yet.
    for (const int p : m_graph.blocks()[static_cast<std::size_t>(join)].preds)
        if (std::find(region.begin(), region.end(), p) == region.end() &&
            !m_sim[static_cast<std::size_t>(p)].dead)
            return false;
    // All checks lie above this line, so a refused fold leaves the graph and the blocks untouched.
    stack = base;
    // b ? 1 : 2 compiles to a test that jumps to the 2 when b is false. The branch value is then
    // !b, the taken arm 2 and the fall-through arm 1, so negating the test and putting the
    // fall-through arm first restores the source.
    stack.push_back(makeExpr(ExprKind::Conditional, stackType(*taken), {negate(top.value), fall, taken}));
    // The test now goes straight to the join, holding the value.
    for (const int n : region) {
        // The region's blocks are taken out of their successors' predecessor lists, so that later
        // passes do not count paths which are now part of the expression.
        m_sim[static_cast<std::size_t>(n)].dead = true;
        for (const int s : m_graph.blocks()[static_cast<std::size_t>(n)].succs)
            if (s >= 0) {
                auto& preds = m_graph.blocks()[static_cast<std::size_t>(s)].preds;
                preds.erase(std::remove(preds.begin(), preds.end(), n), preds.end());
            }
    }
    for (const int s : head.succs)
        if (s >= 0) {
            auto& preds = m_graph.blocks()[static_cast<std::size_t>(s)].preds;
            preds.erase(std::remove(preds.begin(), preds.end(), d), preds.end());
        }
    head.succs = {join};
    m_graph.blocks()[static_cast<std::size_t>(join)].preds = {d};
    top.exit = BlockExit::Goto;
    top.value = nullptr;
    // The test's exit stack now ends with the conditional, matching what entryStack returns for
    // the join.
    top.stackOut = stack;
    return true;
}

void BlockSimulator::mergeConditions()
{
    auto& blocks = m_graph.blocks();
    auto alive = [&](int b) {
        return b >= 0 && m_sim[static_cast<std::size_t>(b)].simulated &&
               !m_sim[static_cast<std::size_t>(b)].dead;
    };
    // Starts over after each merge, since a merged test can merge again: a && b && c needs two
    // rounds.
    for (bool changed = true; changed;) {
        changed = false;
        for (BasicBlock& x : blocks) {
            SimBlock& sx = m_sim[static_cast<std::size_t>(x.id)];
            if (!alive(x.id) || sx.exit != BlockExit::Cond || x.succs.size() != 2)
                continue;
            for (int which = 0; which < 2 && !changed; ++which) {
                const int y = x.succs[static_cast<std::size_t>(which)];
                const int other = x.succs[static_cast<std::size_t>(1 - which)];
                // The second test must be another block than the first, and the two exits of the
                // first must differ, or there is no choice to combine.
                if (!alive(y) || y == x.id || y == other)
                    continue;
                SimBlock& sy = m_sim[static_cast<std::size_t>(y)];
                BasicBlock& by = blocks[static_cast<std::size_t>(y)];
                // The second block must be a pure test reached from the first alone: a statement
                // in it would be lost, and a second way in would skip the first condition. Unequal
                // stacks or exception handlers on either block also rule the merge out.
                if (sy.exit != BlockExit::Cond || by.succs.size() != 2 || !sy.stmts.empty() ||
                    by.preds.size() != 1 || !sameStack(sy.stackOut, sx.stackOut) || !by.handlers.empty() ||
                    by.handlers != x.handlers)
                    continue;
                const ExprP c = sx.value;
                const ExprP d = sy.value;
                ExprP merged;
                int taken = -1, fall = -1;
                // successors[0] is the taken branch. if (a && b) usually compiles to two jumps
                // past the body, taken on !a and on !b; it arrives here as !a || !b with the
                // common target as the taken exit, and the body as the fall-through.
                if (which == 1 && by.succs[0] == other) { // c || d
                    merged = makeExpr(ExprKind::Or, "Z", {c, d});
                    taken = other;
                    fall = by.succs[1];
                } else if (which == 1 && by.succs[1] == other) { // c || !d
                    // The second test falls into the common target instead of jumping there, so
                    // the target is reached when c holds or d does not.
                    merged = makeExpr(ExprKind::Or, "Z", {c, negate(d)});
                    taken = other;
                    fall = by.succs[0];
                } else if (which == 0 && by.succs[1] == other) { // c && d
                    // The second test is reached by taking the first, and both fall into the same
                    // block, so its taken exit needs both conditions.
                    merged = makeExpr(ExprKind::And, "Z", {c, d});
                    taken = by.succs[0];
                    fall = other;
                } else if (which == 0 && by.succs[0] == other) { // c && !d
                    merged = makeExpr(ExprKind::And, "Z", {c, negate(d)});
                    taken = by.succs[1];
                    fall = other;
                } else {
                    continue;
                }
                // A condition that would nest too deeply is left as two blocks.
                if (depthOf(*merged, kMaxDepth + 1) > kMaxDepth)
                    continue;
                sx.value = merged;
                sy.dead = true;
                x.succs = {taken, fall};
                // The absorbed test no longer leads anywhere, so it leaves the predecessor lists
                // of its successors before the first block takes its place.
                for (const int s : by.succs) {
                    auto& preds = blocks[static_cast<std::size_t>(s)].preds;
                    preds.erase(std::remove(preds.begin(), preds.end(), y), preds.end());
                }
                auto& yPreds = by.preds;
                yPreds.clear();
                // The first block is already listed here and is added for both new successors just
                // below; removing it first keeps it listed once.
                auto& otherPreds = blocks[static_cast<std::size_t>(other)].preds;
                otherPreds.erase(std::remove(otherPreds.begin(), otherPreds.end(), x.id), otherPreds.end());
                for (const int s : x.succs)
                    blocks[static_cast<std::size_t>(s)].preds.push_back(x.id);
                changed = true;
            }
        }
    }
}

void BlockSimulator::simulate(int block)
{
    SimBlock& s = m_sim[static_cast<std::size_t>(block)];
    if (s.dead)
        return;
    // Fetched before m_out is set, since joining the predecessors writes to their statements and
    // not to this block's.
    m_stack = entryStack(block);
    m_out = &s.stmts;
    const BasicBlock& b = m_graph.blocks()[static_cast<std::size_t>(block)];
    // The default for a block that ends without a jump: it runs into its successor, or stops if it
    // has none. A branch, return or throw overrides it in step.
    s.exit = b.succs.empty() ? BlockExit::Stop : BlockExit::Fall;
    // Lets step consume more than one instruction: an increment at 5 that takes in the load at 6
    // sets this to 7, so 6 is passed over.
    int skipTo = -1;
    for (int i = b.first; i <= b.last; ++i)
        if (i >= skipTo)
            step(block, i, skipTo);
    // What is left over is the hand-over to the successors, whose entryStack reads it.
    s.stackOut = m_stack;
    s.simulated = true;
    m_out = nullptr;
}

ExprP BlockSimulator::constant(const Insn& insn)
{
    const ClassFileInfo& cls = *m_shape.cls;
    const PoolEntry* e = cls.entry(insn.index);
    if (!e)
        return makeExpr(ExprKind::Unknown, kObject);
    switch (e->tag) {
    case CONSTANT_Integer:
        return makeInt(static_cast<std::int32_t>(e->integer), "I");
    case CONSTANT_Long:
        return makeInt(e->integer, "J");
    case CONSTANT_Float:
        return typedLiteral("F", 0, e->real);
    case CONSTANT_Double:
        return typedLiteral("D", 0, e->real);
    case CONSTANT_String: {
        ExprP s = makeExpr(ExprKind::Literal, kString);
        s->text = cls.utf8(e->a);
        return s;
    }
    case CONSTANT_Class: {
        // An array class is already stored as a descriptor such as "[I", while a plain name such
        // as java/lang/String still has to be wrapped as an object type.
        const std::string name(cls.utf8(e->a));
        ExprP c = makeExpr(ExprKind::ClassLiteral, "Ljava/lang/Class;");
        c->text = !name.empty() && name[0] == '[' ? name : objectType(name);
        return c;
    }
    default: {
        ExprP unknown = makeExpr(ExprKind::Unknown, kObject);
        unknown->text = "a dynamic constant";
        return unknown;
    }
    }
}

// The result states when the branch is taken, not when the code after it runs; mergeConditions and
// the folding of joins depend on that sense.
ExprP BlockSimulator::makeCondition(const Insn& insn)
{
    const int op = insn.op;
    if (op == kIfnull || op == kIfnonnull) {
        ExprP v = pop();
        return makeBinary(op == kIfnull ? Op::Eq : Op::Ne, v, makeExpr(ExprKind::Null, kObject), "Z");
    }
    const Op cmp = branchOp(op);
    if (op >= kIfeq && op <= kIfle) {
        ExprP v = pop();
        // A compare instruction and the branch after it form one test. if (x < y) on doubles gives
        // dcmpg followed by a jump on "at least 0". NaN makes dcmpg yield 1, so the jump is taken,
        // which x >= y would not do; the test therefore becomes !(x < y).
        if (v->kind == ExprKind::Compare) {
            const ExprP& l = v->args[0];
            const ExprP& r = v->args[1];
            // Java's comparisons are all false for NaN, != true: where NaN takes the branch
            // the test is written as the negation of its opposite.
            if (v->integer != 0 && cmp != Op::Ne && nanTakes(cmp, v->integer))
                return makeNot(makeBinary(invertComparison(cmp), l, r, "Z"));
            return makeBinary(cmp, l, r, "Z");
        }
        // A boolean compared with zero is the boolean itself or its negation, so no comparison
        // with a number appears.
        if (v->type == "Z" && (cmp == Op::Eq || cmp == Op::Ne))
            return cmp == Op::Ne ? v : negate(v);
        // The zero takes the type of the other side, so a char is compared with a char constant.
        return makeBinary(cmp, v, makeInt(0, isIntLike(v->type) ? v->type : "I"), "Z");
    }
    // The right operand was pushed last and therefore comes off first.
    ExprP r = pop();
    ExprP l = pop();
    return makeBinary(cmp, l, r, "Z");
}

// Duplicates by pushing the same node again, which is how store and invoke recognise the copies
// later. The forms are defined in words, so each case asks for the category to learn how many
// entries it moves.
void BlockSimulator::dup(int op)
{
    auto need = [&](std::size_t n) {
        if (m_stack.size() < n) {
            problem("a dup finds too few values");
            return false;
        }
        return true;
    };
    switch (op) {
    case kDup:
        if (need(1))
            push(peek());
        break;
    case kDupX1: {
        if (!need(2))
            break;
        ExprP v1 = pop(), v2 = pop();
        // Pushed from the bottom up: a stack ending in v2, v1 now ends in v1, v2, v1.
        push(v1), push(v2), push(v1);
        break;
    }
    case kDupX2: {
        if (!need(2))
            break;
        ExprP v1 = pop(), v2 = pop();
        // Two words lie between the copy and the top value: one long or double, or else two narrow
        // values, and then a third entry has to come off.
        if (category(v2) == 2) {
            push(v1), push(v2), push(v1);
        } else if (need(1)) {
            ExprP v3 = pop();
            push(v1), push(v3), push(v2), push(v1);
        }
        break;
    }
    case kDup2: {
        if (!need(1))
            break;
        ExprP v1 = peek();
        // Two words are one long or double, or the two top entries, which are pushed again in
        // their old order.
        if (category(v1) == 2) {
            push(v1);
        } else if (need(2)) {
            ExprP v2 = peek(1);
            push(v2), push(v1);
        }
        break;
    }
    case kDup2X1: {
        if (!need(2))
            break;
        ExprP v1 = pop(), v2 = pop();
        // A wide top value is copied beneath one entry; otherwise the top pair v2, v1 is copied
        // beneath v3, giving v2, v1, v3, v2, v1.
        if (category(v1) == 2) {
            push(v1), push(v2), push(v1);
        } else if (need(1)) {
            ExprP v3 = pop();
            push(v2), push(v1), push(v3), push(v2), push(v1);
        }
        break;
    }
    case kDup2X2: {
        if (!need(2))
            break;
        ExprP v1 = pop(), v2 = pop();
        // The four forms follow from whether the two copied words and the two skipped words are
        // one wide entry or two narrow ones each.
        if (category(v1) == 2 && category(v2) == 2) {
            push(v1), push(v2), push(v1);
        } else if (category(v1) == 2) {
            if (need(1)) {
                ExprP v3 = pop();
                push(v1), push(v3), push(v2), push(v1);
            }
        } else if (need(1)) {
            ExprP v3 = pop();
            if (category(v3) == 2) {
                push(v2), push(v1), push(v3), push(v2), push(v1);
            } else if (need(1)) {
                ExprP v4 = pop();
                push(v2), push(v1), push(v4), push(v3), push(v2), push(v1);
            }
        }
        break;
    }
    case kSwap:
        if (need(2))
            std::swap(m_stack[m_stack.size() - 1], m_stack[m_stack.size() - 2]);
        break;
    default:
        break;
    }
}

// Takes the operands off the stack as the descriptor lists them. A call with a result waits on the
// stack as an expression, so it can end up inside a larger one; a void call becomes a statement at
// once.
void BlockSimulator::invoke(const Insn& insn)
{
    const std::optional<MemberRef> found = m_shape.cls->memberRef(insn.index);
    // Without the descriptor the number of operands is unknown, so the stack is left as it is.
    if (!found) {
        problem("a call whose method the constant pool does not name");
        return;
    }
    const MethodDescriptor mt = parseMethodDescriptor(found->descriptor);
    std::vector<ExprP> args(mt.params.size());
    // The last argument is on top, so the list is filled from its end; this form of loop also
    // copes with no arguments.
    for (std::size_t i = args.size(); i-- > 0;)
        args[i] = pop();
    ExprP call = makeExpr(ExprKind::Invoke, mt.result);
    call->member = {found->owner, found->name, found->descriptor, found->isInterface};
    if (insn.op == kInvokestatic) {
        call->invoke = InvokeKind::Static;
        call->args = std::move(args);
    } else {
        ExprP receiver = pop();
        if (insn.op == kInvokespecial && found->name == "<init>") {
            // new Foo(1) pushes the bare object, duplicates it, pushes 1 and calls the
            // constructor. The popped receiver is the same node as the copy left below, so
            // changing it in place completes both.
            if (receiver->kind == ExprKind::Uninitialized) {
                // The object the `new` made, complete now; every copy of it on the stack is it.
                receiver->kind = ExprKind::New;
                // The class is read from member.owner here, before the next line overwrites member
                // with the constructor's reference.
                receiver->type = objectType(receiver->member.owner);
                receiver->member = call->member;
                receiver->args = std::move(args);
                // With no copy left, nobody uses the object, and the creation stands as a
                // statement.
                if (!onStackElsewhere(receiver))
                    emit(makeStmt(StmtKind::Expression, receiver));
                return;
            }
            // A constructor called on something other than a fresh object is this(...) when it
            // belongs to the same class, and super(...) otherwise.
            call->invoke = found->owner == m_shape.cls->name ? InvokeKind::ThisConstructor
                                                             : InvokeKind::SuperConstructor;
            call->args = std::move(args);
            emit(makeStmt(StmtKind::Expression, call));
            return;
        }
        // Besides constructors, invokespecial serves private methods and super.m(). It counts as a
        // super call when the method belongs to another class and the receiver is `this`.
        if (insn.op == kInvokespecial)
            call->invoke = found->owner == m_shape.cls->name || receiver->kind != ExprKind::This
                               ? InvokeKind::Special
                               : InvokeKind::Super;
        else
            call->invoke = insn.op == kInvokeinterface ? InvokeKind::Interface : InvokeKind::Virtual;
        // The receiver becomes argument 0 of an instance call, while a static call has its
        // parameters alone; the null-check test in step counts on this layout.
        call->args.push_back(receiver);
        call->args.insert(call->args.end(), args.begin(), args.end());
    }
    if (mt.result == "V" || mt.result.empty())
        emit(makeStmt(StmtKind::Expression, call));
    else
        push(call);
}

// Rebuilds the source form behind a dynamic call. The bootstrap method decides:
// StringConcatFactory gives a chain of +, LambdaMetafactory a lambda node, and anything else an
// Unknown expression that keeps its operands.
void BlockSimulator::invokeDynamic(const Insn& insn)
{
    const ClassFileInfo& cls = *m_shape.cls;
    const PoolEntry* site = cls.entry(insn.index);
    // Field a of the call site entry indexes the class's bootstrap methods, and field b names the
    // method and descriptor in the pool.
    const PoolEntry* nameAndType = site ? cls.entry(site->b) : nullptr;
    if (!site || site->tag != CONSTANT_InvokeDynamic || !nameAndType ||
        nameAndType->tag != CONSTANT_NameAndType) {
        problem("an invokedynamic whose call site the constant pool does not name");
        return;
    }
    const std::string name(cls.utf8(nameAndType->a));
    const std::string descriptor(cls.utf8(nameAndType->b));
    const MethodDescriptor mt = parseMethodDescriptor(descriptor);
    std::vector<ExprP> args(mt.params.size());
    for (std::size_t i = args.size(); i-- > 0;)
        args[i] = pop();
    // The index comes from the class file and is checked; without a bootstrap method the call
    // takes the Unknown branch below.
    const BootstrapMethod* bootstrap =
        site->a < cls.bootstrapMethods.size() ? &cls.bootstrapMethods[site->a] : nullptr;
    const PoolEntry* handle = bootstrap ? cls.entry(bootstrap->handle) : nullptr;
    const std::optional<MemberRef> method =
        handle && handle->tag == CONSTANT_MethodHandle ? cls.memberRef(handle->a) : std::nullopt;
    ExprP result;
    if (method && method->owner == "java/lang/invoke/StringConcatFactory") {
        // The recipe's \1 marks an argument, \2 a constant of the bootstrap arguments; the rest is
        // text. Strings are joined by +, whose first operand must make it a concatenation.
        // The call site's descriptor types its operands: a boolean or char the stack holds as
        // an int is one here.
        for (std::size_t i = 0; i < args.size() && i < mt.params.size(); ++i) {
            const std::string& p = mt.params[i];
            // A char the recipe takes as a number is written as one: "" + (int) c.
            if (args[i]->type == "C" && p.size() == 1 &&
                std::string_view("BSIJFD").find(p[0]) != std::string_view::npos)
                args[i] = makeExpr(ExprKind::Cast, p, {args[i]});
            if (p != "Z" && p != "C")
                continue;
            std::int64_t v = 0;
            // A constant is retyped, so 65 passed as a char becomes a char constant. For a local
            // the type is recorded as a demand on the variable, with no cast around its use.
            if (args[i]->kind == ExprKind::Literal && intValue(*args[i], v))
                args[i] = makeInt(v, p);
            else if (args[i]->kind == ExprKind::Local && args[i]->var)
                args[i]->var->demands.push_back(p);
            else if (p == "C" && isIntLike(args[i]->type) && args[i]->type != p)
                args[i] = makeExpr(ExprKind::Cast, p, {args[i]});
            else if (p == "Z")
                args[i] = coerce(args[i], "Z");
        }
        std::vector<ExprP> parts;
        // Bootstrap argument 0 is the recipe itself, so its constants start at 1.
        std::size_t next = 0, constants = 1;
        std::string text;
        auto flushText = [&] {
            if (text.empty())
                return;
            ExprP literal = makeExpr(ExprKind::Literal, kString);
            literal->text = text;
            parts.push_back(literal);
            text.clear();
        };
        if (method->name == "makeConcatWithConstants" && !bootstrap->arguments.empty()) {
            const PoolEntry* recipe = cls.entry(bootstrap->arguments[0]);
            const std::string_view r = recipe && recipe->tag == CONSTANT_String ? cls.utf8(recipe->a) : "";
            // A recipe of x=, a mark, y= and another mark, with arguments a and b, gives the parts
            // "x=", a, "y=" and b. Text is collected until a mark ends it.
            for (const char c : r) {
                if (c == '\1' && next < args.size()) {
                    flushText();
                    parts.push_back(args[next++]);
                } else if (c == '\2' && constants < bootstrap->arguments.size()) {
                    flushText();
                    Insn ldc;
                    // Reuses the loader for ldc, which reads nothing from the instruction but its
                    // pool index.
                    ldc.index = bootstrap->arguments[constants++];
                    parts.push_back(constant(ldc));
                } else {
                    text += c;
                }
            }
            flushText();
        } else {
            // Without a recipe the arguments are joined in order with no text between them.
            parts = args;
        }
        if (parts.empty()) {
            ExprP empty = makeExpr(ExprKind::Literal, kString);
            parts.push_back(empty);
        }
        // In Java + joins strings only if one side is a string: with 1 and 2 in front, the chain
        // would start with the sum 3 instead of the text 12. A string literal is put first then,
        // and also for a single part, which would otherwise have no + at all.
        if (parts.size() == 1 || (stackType(*parts[0]) != kString && stackType(*parts[1]) != kString)) {
            ExprP empty = makeExpr(ExprKind::Literal, kString);
            parts.insert(parts.begin(), empty);
        }
        result = parts[0];
        // Built from the left, as Java evaluates a chain of +, so each step after the first
        // already has a string on its left.
        for (std::size_t i = 1; i < parts.size(); ++i)
            result = makeBinary(Op::Add, result, parts[i], kString);
    } else if (method && method->owner == "java/lang/invoke/LambdaMetafactory" &&
               bootstrap->arguments.size() >= 3) {
        // Made into a lambda or a method reference with the class around it; here it keeps what
        // that needs: the implementation method, the interface method and the captured values.
        result = makeExpr(ExprKind::Lambda, mt.result, std::move(args));
        result->text = name;
        // The factory's first three arguments are the erased method type, the handle of the
        // implementation and the instantiated type.
        const PoolEntry* implementation = cls.entry(bootstrap->arguments[1]);
        const PoolEntry* erased = cls.entry(bootstrap->arguments[0]);
        const PoolEntry* instantiated = cls.entry(bootstrap->arguments[2]);
        if (implementation && implementation->tag == CONSTANT_MethodHandle)
            if (const std::optional<MemberRef> target = cls.memberRef(implementation->a)) {
                result->member = {target->owner, target->name, target->descriptor, target->isInterface};
                // The handle's kind says how the implementation is called, for example as a static
                // method or a constructor.
                result->integer = implementation->kind;
            }
        result->lambda = std::make_shared<LambdaExpr>();
        if (erased && erased->tag == CONSTANT_MethodType)
            result->lambda->erased = cls.utf8(erased->a);
        // Falls back to the erased type, so the lambda has a signature even when the specific one
        // cannot be read.
        result->lambda->instantiated = instantiated && instantiated->tag == CONSTANT_MethodType
                                           ? std::string(cls.utf8(instantiated->a))
                                           : result->lambda->erased;
    } else {
        result = makeExpr(ExprKind::Unknown, mt.result.empty() ? kObject : mt.result, std::move(args));
        result->text = "invokedynamic " + name;
        // Counted without a comment statement, since the text of the Unknown expression already
        // marks the place.
        ++m_problems;
    }
    if (mt.result == "V")
        emit(makeStmt(StmtKind::Expression, result));
    else
        push(result);
}

// Translates instruction i: operands come off m_stack, results go back on it, and effects become
// statements through emit or store. Instructions that end the block record its exit kind and value
// in m_sim. Operands are popped in reverse of the order in which they were pushed, so the
// right-hand one comes first.
void BlockSimulator::step(int block, int i, int& skipTo)
{
    const Insn& insn = m_graph.insns()[static_cast<std::size_t>(i)];
    SimBlock& s = m_sim[static_cast<std::size_t>(block)];
    const int op = insn.op;
    const ClassFileInfo& cls = *m_shape.cls;
    if (op == kNop)
        return;
    if (op == kAconstNull) {
        push(makeExpr(ExprKind::Null, kObject));
    } else if (op >= kIconstM1 && op <= kIconst5) {
        // The opcodes run from -1 upwards: iconst_3 is 4 past iconst_m1, and 4 - 1 gives 3.
        push(makeInt(op - kIconstM1 - 1, "I"));
    } else if (op == kLconst0 || op == kLconst1) {
        push(makeInt(op - kLconst0, "J"));
    } else if (op >= kFconst0 && op <= kFconst2) {
        push(typedLiteral("F", 0, op - kFconst0));
    } else if (op == kDconst0 || op == kDconst1) {
        push(typedLiteral("D", 0, op - kDconst0));
    } else if (op == kBipush || op == kSipush) {
        push(makeInt(insn.value, "I"));
    } else if (op == kLdc || op == kLdcW || op == kLdc2W) {
        push(constant(insn));
    } else if (op >= kIload && op <= kAload) {
        // Looked up by instruction and not by slot number, so one slot can stand for different
        // variables in different parts of the method.
        Variable* var = m_slots.at(i);
        if (var && var->isThis)
            push(makeExpr(ExprKind::This, objectType(cls.name)));
        else if (var)
            push(makeLocal(var));
        else
            push(makeExpr(ExprKind::Unknown, kObject));
    } else if (op >= kIaload && op <= kSaload) {
        ExprP index = pop();
        ExprP array = pop();
        static const char* const kElements[] = {"I", "J", "F", "D", "", "B", "C", "S"};
        std::string type = kElements[op - kIaload];
        const std::string declared = elementType(stackType(*array));
        // aaload does not tell the element type, and baload serves both byte and boolean arrays,
        // so in these cases the type declared for the array decides.
        if (op == 50 || (op == 51 && declared == "Z"))
            type = declared.empty() ? kObject : declared;
        push(makeExpr(ExprKind::ArrayElement, type, {array, index}));
    } else if (op >= kIstore && op <= kAstore) {
        ExprP value = pop();
        Variable* var = m_slots.at(i);
        if (!var) {
            problem("a store to a slot the decompiler does not know");
            return;
        }
        // Passing the variable as the written one lets emit keep pending values that do not read
        // it.
        store(makeLocal(var), value, var);
    } else if (op >= kIastore && op <= kSastore) {
        ExprP value = pop();
        ExprP index = pop();
        ExprP array = pop();
        std::int64_t at = 0;
        // An element of a new array that is still on the stack: the array's initialiser.
        if ((array->kind == ExprKind::NewArray || array->kind == ExprKind::ArrayInit) &&
            onStackElsewhere(array) && intValue(*index, at)) {
            // new int[] {7, 9} duplicates the array before each element store. The store at 0
            // turns the shared node into an initialiser with two default elements and puts 7 in
            // place; the store at 1 puts 9 in the second. No statement is emitted, because the
            // waiting copy of the array is that same node.
            std::int64_t length = 0;
            if (array->kind == ExprKind::NewArray && array->args.size() == 1 &&
                intValue(*array->args[0], length) && length > 0 && length <= 4096 && at == 0 &&
                elementType(array->type).size() >= 1) {
                array->kind = ExprKind::ArrayInit;
                array->integer = -1; // the last element stored
                const std::string element = elementType(array->type);
                std::vector<ExprP> defaults;
                // Elements that receive no store keep the default value of their type, just as in
                // a newly created array.
                for (std::int64_t k = 0; k < length; ++k)
                    defaults.push_back(isReferenceType(element)           ? makeExpr(ExprKind::Null, kObject)
                                       : element == "F" || element == "D" ? typedLiteral(element, 0, 0)
                                                                          : makeInt(0, element));
                array->args = std::move(defaults);
            }
            // The index must rise with each store. A repeated or earlier index falls through to an
            // ordinary assignment, which keeps the order of evaluation visible.
            if (array->kind == ExprKind::ArrayInit && at > array->integer &&
                at < static_cast<std::int64_t>(array->args.size())) {
                array->args[static_cast<std::size_t>(at)] = value;
                array->integer = at;
                return;
            }
        }
        const std::string element = elementType(stackType(*array));
        store(makeExpr(ExprKind::ArrayElement, element.empty() ? stackType(*value) : element, {array, index}),
              value, nullptr);
    } else if (op == kPop || op == kPop2) {
        ExprP v = pop();
        // javac's null check of a value it goes on to use (a bound method reference, a
        // qualified creation): using it checks it as well.
        if (op == kPop && v->kind == ExprKind::Invoke && v->args.size() == 1 &&
            onStackElsewhere(v->args[0]) &&
            ((v->invoke == InvokeKind::Static && v->member.owner == "java/util/Objects" &&
              v->member.name == "requireNonNull") ||
             (v->invoke == InvokeKind::Virtual && v->member.name == "getClass")))
            return;
        // pop2 drops two words: one long or double, or two narrow values.
        ExprP v2 = op == kPop2 && category(v) == 1 ? pop() : nullptr;
        // The lower value was computed first, so its statement comes first. A value without side
        // effects disappears.
        if (v2 && hasSideEffects(*v2))
            emit(makeStmt(StmtKind::Expression, v2));
        if (hasSideEffects(*v))
            emit(makeStmt(StmtKind::Expression, v));
    } else if (op >= kDup && op <= kSwap) {
        dup(op);
    } else if ((op >= kIadd && op < kIneg) || (op >= kIshl && op <= kLxor)) {
        ExprP r = pop();
        ExprP l = pop();
        std::string type = arithmeticType(op);
        const Op o = arithmeticOp(op);
        // The bytecode has only int and long forms of &, | and ^; on two booleans the result is
        // again a boolean, as in a & b.
        if (type == "I" && (o == Op::BitAnd || o == Op::BitOr || o == Op::BitXor) && l->type == "Z" &&
            r->type == "Z")
            type = "Z";
        push(makeBinary(o, l, r, type));
    } else if (op >= kIneg && op <= kDneg) {
        ExprP v = pop();
        push(makeExpr(ExprKind::Negate, kArithmeticTypes[op - kIneg], {v}));
    } else if (op == kIinc) {
        Variable* var = m_slots.at(i);
        if (!var) {
            problem("an iinc of a slot the decompiler does not know");
            return;
        }
        const int by = insn.value;
        const Op o = by < 0 ? Op::Sub : Op::Add;
        auto step = [&](ExprKind kind) {
            ExprP e = makeExpr(kind, var->type.empty() ? "I" : var->type, {makeLocal(var)});
            e->op = o;
            // The amount is written as positive and the sign goes into the operator: -3 becomes i
            // -= 3. Widening before the negation keeps the smallest int from overflowing.
            if (kind == ExprKind::CompoundAssign)
                e->args.push_back(makeInt(by < 0 ? -static_cast<std::int64_t>(by) : by, "I"));
            return e;
        };
        const bool one = by == 1 || by == -1;
        // ++i: the next instruction loads the variable it changed. Not into the test that ends
        // the block with nothing else pending: that is a loop's `i++` before its condition.
        const BasicBlock& here = m_graph.blocks()[static_cast<std::size_t>(block)];
        const bool intoTest =
            m_stack.empty() && isConditionalBranch(m_graph.insns()[static_cast<std::size_t>(here.last)].op);
        // The load has to lie in the same block and read the same variable; the two instructions
        // then become one ++i or i += n on the stack.
        if (i + 1 <= here.last && !intoTest &&
            m_graph.insns()[static_cast<std::size_t>(i + 1)].op == kIload && m_slots.at(i + 1) == var) {
            push(step(one ? ExprKind::PreIncrement : ExprKind::CompoundAssign));
            skipTo = i + 2;
            return;
        }
        // i++: its old value is on the stack.
        if (one)
            for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
                if ((*it)->kind == ExprKind::Local && (*it)->var == var) {
                    *it = step(ExprKind::PostIncrement);
                    // The increment now lives in the expression that was waiting for the old
                    // value, so no statement follows.
                    return;
                }
        // Naming the written variable makes emit store pending values that read it, so they keep
        // the value from before the change.
        emit(makeStmt(StmtKind::Expression, step(one ? ExprKind::PostIncrement : ExprKind::CompoundAssign)),
             var);
    } else if (op >= kI2l && op <= kI2s) {
        // Listed in opcode order, three targets for each source type and then the narrowing casts:
        // i2b is 12 past i2l and gives "B".
        static const char* const kTargets[] = {"J", "F", "D", "I", "F", "D", "I", "J",
                                               "D", "I", "J", "F", "B", "C", "S"};
        ExprP v = pop();
        push(makeExpr(ExprKind::Cast, kTargets[op - kI2l], {v}));
    } else if (op >= kLcmp && op <= kDcmpg) {
        ExprP r = pop();
        ExprP l = pop();
        ExprP compare = makeExpr(ExprKind::Compare, "I", {l, r});
        // Keeps the result that the instruction yields for NaN, which makeCondition needs to
        // choose the right test. 0 stands for the long compare, which has no NaN.
        compare->integer = op == kLcmp ? 0 : (op == 149 || op == 151) ? -1 : 1;
        push(compare);
    } else if (isConditionalBranch(op)) {
        s.value = makeCondition(insn);
        s.exit = BlockExit::Cond;
        // The values still on the stack were computed before the test, so they are stored ahead of
        // it if the test itself has side effects.
        if (hasSideEffects(*s.value))
            spillUnstable(nullptr);
    } else if (op == kGoto || op == kGotoW) {
        s.exit = BlockExit::Goto;
    } else if (op == kTableswitch || op == kLookupswitch) {
        s.value = pop();
        s.exit = BlockExit::Switch;
    } else if (isReturn(op)) {
        StmtP ret = makeStmt(StmtKind::Return, op == kReturn ? nullptr : pop());
        emit(ret);
        s.exit = BlockExit::Return;
    } else if (op == kGetstatic || op == kGetfield) {
        const std::optional<MemberRef> field = cls.memberRef(insn.index);
        // Popped even if the field cannot be resolved, and an Unknown value is pushed for it, so
        // the stack keeps the depth that later instructions expect.
        ExprP object = op == kGetfield ? pop() : nullptr;
        if (!field) {
            problem("a field the constant pool does not name");
            push(makeExpr(ExprKind::Unknown, kObject));
            return;
        }
        ExprP e = makeExpr(op == kGetfield ? ExprKind::Field : ExprKind::StaticField, field->descriptor);
        e->member = {field->owner, field->name, field->descriptor, false};
        if (object)
            e->args.push_back(object);
        push(e);
    } else if (op == kPutstatic || op == kPutfield) {
        const std::optional<MemberRef> field = cls.memberRef(insn.index);
        // The value lies above the object it is stored into.
        ExprP value = pop();
        ExprP object = op == kPutfield ? pop() : nullptr;
        if (!field) {
            problem("a field the constant pool does not name");
            return;
        }
        ExprP target = makeExpr(op == kPutfield ? ExprKind::Field : ExprKind::StaticField, field->descriptor);
        target->member = {field->owner, field->name, field->descriptor, false};
        if (object)
            target->args.push_back(object);
        // No local is named here, so emit treats other pending field reads, element reads and
        // calls as possibly affected and stores them first.
        store(target, value, nullptr);
    } else if (op >= kInvokevirtual && op <= kInvokeinterface) {
        invoke(insn);
    } else if (op == kInvokedynamic) {
        invokeDynamic(insn);
    } else if (op == kNew) {
        // Only the class name is known at this point; invoke turns this node into the finished
        // creation when the constructor is called.
        ExprP e = makeExpr(ExprKind::Uninitialized, kObject);
        e->member.owner = cls.className(insn.index);
        push(e);
    } else if (op == kNewarray || op == kAnewarray) {
        ExprP length = pop();
        std::string type = newArrayType(insn.value);
        if (op == kAnewarray) {
            const std::string element(cls.className(insn.index));
            // The operand names the element, so one more dimension is put in front: String gives
            // "[Ljava/lang/String;" and "[I" gives "[[I".
            type = "[" + (!element.empty() && element[0] == '[' ? element : objectType(element));
        }
        push(makeExpr(ExprKind::NewArray, type, {length}));
    } else if (op == kMultianewarray) {
        // One length is popped for each dimension given, which can be fewer than the type has: new
        // int[2][3][] passes two. The class name is the full array type already.
        std::vector<ExprP> dims(static_cast<std::size_t>(std::max(insn.value, 0)));
        for (std::size_t k = dims.size(); k-- > 0;)
            dims[k] = pop();
        push(makeExpr(ExprKind::NewArray, std::string(cls.className(insn.index)), std::move(dims)));
    } else if (op == kArraylength) {
        ExprP array = pop();
        push(makeExpr(ExprKind::ArrayLength, "I", {array}));
    } else if (op == kAthrow) {
        emit(makeStmt(StmtKind::Throw, pop()));
        s.exit = BlockExit::Throw;
    } else if (op == kCheckcast || op == kInstanceof) {
        ExprP v = pop();
        const std::string name(cls.className(insn.index));
        const std::string type = !name.empty() && name[0] == '[' ? name : objectType(name);
        if (op == kCheckcast) {
            push(makeExpr(ExprKind::Cast, type, {v}));
        } else {
            ExprP test = makeExpr(ExprKind::InstanceOf, "Z", {v});
            // The tested type goes into the text, because the type of the expression itself is
            // boolean.
            test->text = type;
            push(test);
        }
    } else if (op == kMonitorenter || op == kMonitorexit) {
        emit(makeStmt(op == kMonitorenter ? StmtKind::MonitorEnter : StmtKind::MonitorExit, pop()));
    } else if (op == kJsr || op == kJsrW) {
        problem("a subroutine call (jsr)");
        // jsr leaves a return address on the stack; the Unknown value holds its place so that the
        // depth stays right.
        push(makeExpr(ExprKind::Unknown, kObject));
    } else if (op == kRet) {
        problem("a subroutine return (ret)");
        s.exit = BlockExit::Stop;
    } else {
        problem("an instruction the decompiler does not know");
    }
}

} // namespace olv::javaclass
