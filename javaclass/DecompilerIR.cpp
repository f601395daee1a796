/*
 * Builds, tests and rewrites the nodes of the expression and statement tree. The makers fill in
 * only the fields they are given and leave the rest at their defaults, and operands are taken by
 * pointer, so one node can sit under several parents. The tests descend through args, while the
 * rewrites return new nodes around the old operands. The walks at the end hand out references to
 * the slots that hold expressions or statement lists, which lets a callback replace what it is
 * shown.
 */
#include "javaclass/DecompilerIR.h"

namespace olv::javaclass::jir {

ExprP makeExpr(ExprKind kind, std::string type, std::vector<ExprP> args)
{
    auto e = std::make_shared<Expr>();
    e->kind = kind;
    e->type = std::move(type);
    e->args = std::move(args);
    return e;
}

ExprP makeInt(std::int64_t value, std::string type)
{
    ExprP e = makeExpr(ExprKind::Literal, std::move(type));
    e->integer = value;
    return e;
}

// The variable's type is copied now, so settling the variable's type later does not change nodes
// already made. A null variable gives an empty type.
ExprP makeLocal(Variable* var)
{
    ExprP e = makeExpr(ExprKind::Local, var ? var->type : std::string());
    e->var = var;
    return e;
}

ExprP makeBinary(Op op, ExprP left, ExprP right, std::string type)
{
    ExprP e = makeExpr(ExprKind::Binary, std::move(type), {std::move(left), std::move(right)});
    e->op = op;
    return e;
}

ExprP makeNot(ExprP value)
{
    return makeExpr(ExprKind::Not, "Z", {std::move(value)});
}

StmtP makeStmt(StmtKind kind, ExprP expr)
{
    auto s = std::make_shared<Stmt>();
    s->kind = kind;
    s->expr = std::move(expr);
    return s;
}

bool isWideType(const std::string& type)
{
    return type == "J" || type == "D";
}

bool isIntLike(const std::string& type)
{
    return type == "I" || type == "Z" || type == "B" || type == "C" || type == "S";
}

bool isReferenceType(const std::string& type)
{
    return !type.empty() && (type[0] == 'L' || type[0] == '[');
}

// Relies on Eq to Le standing together in Op; an operator inserted between them would count as a
// comparison.
bool isComparison(Op op)
{
    return op >= Op::Eq && op <= Op::Le;
}

// Constructor calls through this(...) and super(...) answer false, and so does New, so their
// args[0] is already the first constructor argument.
bool hasReceiver(const Expr& call)
{
    return call.kind == ExprKind::Invoke && call.invoke != InvokeKind::Static &&
           call.invoke != InvokeKind::ThisConstructor && call.invoke != InvokeKind::SuperConstructor;
}

// An operator that is no comparison comes back unchanged, so callers test isComparison first, as
// negate does.
Op invertComparison(Op op)
{
    switch (op) {
    case Op::Eq:
        return Op::Ne;
    case Op::Ne:
        return Op::Eq;
    case Op::Lt:
        return Op::Ge;
    case Op::Ge:
        return Op::Lt;
    case Op::Gt:
        return Op::Le;
    case Op::Le:
        return Op::Gt;
    default:
        return op;
    }
}

// Long literals are accepted too. On false, value keeps what the caller had in it.
bool intValue(const Expr& e, std::int64_t& value)
{
    if (e.kind != ExprKind::Literal || !(isIntLike(e.type) || e.type == "J"))
        return false;
    value = e.integer;
    return true;
}

bool isConstant(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Literal:
    case ExprKind::Null:
    case ExprKind::This:
    case ExprKind::OuterThis:
    case ExprKind::ClassLiteral:
        return true;
    default:
        return false;
    }
}

// A missing operand answers false. An int division is refused even when its divisor is a literal,
// so x / 2 does not pass.
bool readsOnlyLocals(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Local:
        return true;
    case ExprKind::Binary:
    case ExprKind::Negate:
    case ExprKind::BitNot:
    case ExprKind::Not:
    case ExprKind::Cast:
        for (const ExprP& a : e.args)
            if (!a || !readsOnlyLocals(*a))
                return false;
        // Division by a variable may throw: it must keep its place.
        return !(e.kind == ExprKind::Binary && (e.op == Op::Div || e.op == Op::Rem) && isIntLike(e.type));
    default:
        return isConstant(e);
    }
}

// Variables are compared by identity, not by name. An assignment's target is an operand too, so x
// = 1 counts as reading x.
bool readsVariable(const Expr& e, const Variable* var)
{
    if (e.kind == ExprKind::Local && e.var == var)
        return true;
    for (const ExprP& a : e.args)
        if (a && readsVariable(*a, var))
            return true;
    return false;
}

// Uninitialized and Unknown count as effects because what they stand for is not settled. Kinds
// that are not listed, such as field reads and NewArray, depend on their operands alone.
bool hasSideEffects(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Invoke:
    case ExprKind::New:
    case ExprKind::Assign:
    case ExprKind::CompoundAssign:
    case ExprKind::PreIncrement:
    case ExprKind::PostIncrement:
    case ExprKind::Anonymous:
    case ExprKind::Uninitialized:
    case ExprKind::Unknown:
        return true;
    default:
        break;
    }
    for (const ExprP& a : e.args)
        if (a && hasSideEffects(*a))
            return true;
    return false;
}

// Copying the node first copies its operand pointers, which the loop then replaces with clones. An
// operand shared by two parents becomes two separate nodes, while var, lambda and cls still point
// to the originals.
ExprP cloneExpr(const ExprP& e)
{
    if (!e)
        return nullptr;
    auto copy = std::make_shared<Expr>(*e);
    for (ExprP& a : copy->args)
        a = cloneExpr(a);
    return copy;
}

bool sameExpr(const Expr& a, const Expr& b)
{
    if (&a == &b)
        return true;
    if (a.kind != b.kind || a.op != b.op || a.integer != b.integer || a.text != b.text || a.var != b.var ||
        a.member.owner != b.member.owner || a.member.name != b.member.name ||
        a.member.descriptor != b.member.descriptor || a.args.size() != b.args.size() || a.type != b.type)
        return false;
    // A value that differs from itself is NaN, so two NaN literals count as equal here although ==
    // denies it.
    if (a.kind == ExprKind::Literal && !(a.real == b.real || (a.real != a.real && b.real != b.real)))
        return false;
    for (std::size_t i = 0; i < a.args.size(); ++i) {
        if (!a.args[i] || !b.args[i]) {
            if (a.args[i] != b.args[i])
                return false;
            continue;
        }
        if (!sameExpr(*a.args[i], *b.args[i]))
            return false;
    }
    // Bodies of lambdas and anonymous classes are not compared, so such expressions equal only
    // themselves, through the identity test at the top.
    return a.kind != ExprKind::Lambda && a.kind != ExprKind::Anonymous;
}

namespace {

bool isFloating(const ExprP& e)
{
    return e && (e->type == "F" || e->type == "D");
}

} // namespace

// The condition is left unmodified: the result is a new node sharing its operands or, for a Not,
// the operand itself. Null gives null.
ExprP negate(const ExprP& condition)
{
    if (!condition)
        return nullptr;
    switch (condition->kind) {
    case ExprKind::Not:
        return condition->args[0];
    case ExprKind::Binary:
        // For ints, a < b becomes a >= b. If a is a NaN double, both are false, so the ordering
        // tests get a Not around them instead; == and != remain exact opposites even then.
        if (isComparison(condition->op) &&
            !(isFloating(condition->args[0]) && condition->op != Op::Eq && condition->op != Op::Ne))
            return makeBinary(invertComparison(condition->op), condition->args[0], condition->args[1], "Z");
        break;
    case ExprKind::And:
    case ExprKind::Or:
        // Operands keep their order, so short-circuiting still evaluates the same ones: a < b && c
        // becomes a >= b || !c for ints.
        return makeExpr(condition->kind == ExprKind::And ? ExprKind::Or : ExprKind::And, "Z",
                        {negate(condition->args[0]), negate(condition->args[1])});
    case ExprKind::Literal:
        if (condition->type == "Z")
            return makeInt(condition->integer ? 0 : 1, "Z");
        break;
    default:
        break;
    }
    return makeNot(condition);
}

namespace {

// Declared ahead because statements and statement lists visit each other recursively.
void visitStmt(Stmt& s, const std::function<void(ExprP&)>& f);

void visitBlock(Block& block, const std::function<void(ExprP&)>& f)
{
    for (StmtP& s : block)
        if (s)
            visitStmt(*s, f);
}

// The order is fixed by field and not by execution: a do-while's condition comes before its body.
// Bodies of lambdas and local classes are not entered.
void visitStmt(Stmt& s, const std::function<void(ExprP&)>& f)
{
    visitBlock(s.init, f);
    if (s.expr)
        forEachExprIn(s.expr, f);
    visitBlock(s.body, f);
    visitBlock(s.elseBody, f);
    for (ExprP& u : s.update)
        forEachExprIn(u, f);
    for (SwitchCase& c : s.cases) {
        for (ExprP& l : c.labels)
            forEachExprIn(l, f);
        visitBlock(c.body, f);
    }
    for (CatchClause& c : s.catches)
        visitBlock(c.body, f);
    visitBlock(s.finallyBody, f);
}

} // namespace

void forEachExprIn(ExprP& e, const std::function<void(ExprP&)>& f)
{
    if (!e)
        return;
    // Deep trees come from long string concatenations and chains of calls: the walk keeps its
    // own stack of pending operands.
    std::vector<std::pair<ExprP*, bool>> pending{{&e, false}};
    // Each slot is popped twice: first to queue its operands, then to call f. For a + b the calls
    // are a, b, then the sum, which already sees replaced operands. The slots point into args
    // vectors, so f must not resize the args of a node whose operands are still pending. A node
    // shared by two slots is visited once for each.
    while (!pending.empty()) {
        auto [slot, expanded] = pending.back();
        pending.pop_back();
        if (!*slot)
            continue;
        if (expanded) {
            f(*slot);
            continue;
        }
        pending.push_back({slot, true});
        // Pushed in reverse so that the first operand is popped first.
        for (auto it = (*slot)->args.rbegin(); it != (*slot)->args.rend(); ++it)
            pending.push_back({&*it, false});
    }
}

void forEachExpr(Block& block, const std::function<void(ExprP&)>& f)
{
    visitBlock(block, f);
}

void forEachBlock(Block& block, const std::function<void(Block&)>& f)
{
    for (StmtP& s : block) {
        if (!s)
            continue;
        forEachBlock(s->init, f);
        forEachBlock(s->body, f);
        forEachBlock(s->elseBody, f);
        for (SwitchCase& c : s->cases)
            forEachBlock(c.body, f);
        for (CatchClause& c : s->catches)
            forEachBlock(c.body, f);
        forEachBlock(s->finallyBody, f);
    }
    // Runs after the loop over this list has ended, so f may insert or remove statements here.
    // Empty lists are passed as well: a plain return statement alone yields four of them.
    f(block);
}

} // namespace olv::javaclass::jir
