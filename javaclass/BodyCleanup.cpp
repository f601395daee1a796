/*
 * Rewrites a method body's statement tree in place so that it reads like hand-written Java:
 * redundant jumps go, loop tests move into the loop heads, and long assignments become compound
 * ones. cleanUpBody repeats cleanUpPass, then forms `for` loops, settles switch fall-through,
 * strips labels and shortens assignments. The steps share the Label objects: jumps are matched to
 * their targets by label pointer, and a label's use count falls as its jumps are dropped, until
 * openBlocks may dissolve the block it named. The order therefore matters, since the loop rewrites
 * must run while jumps still carry their labels. dropInitialiserReturns is a separate entry point
 * that restructures code around bare returns, asking canCompleteNormally whether an arm can reach
 * its end.
 */
#include "javaclass/BodyCleanup.h"

#include <algorithm>

namespace olv::javaclass {

using namespace jir;

namespace {

bool isJump(const Stmt& s)
{
    return s.kind == StmtKind::Break || s.kind == StmtKind::Continue || s.kind == StmtKind::Return ||
           s.kind == StmtKind::Throw;
}

bool isLoop(const Stmt& s)
{
    return s.kind == StmtKind::While || s.kind == StmtKind::DoWhile || s.kind == StmtKind::For ||
           s.kind == StmtKind::ForEach;
}

// A missing expression is not a true literal, so a `for` without a test has to be checked for
// separately, as completes does.
bool isTrueLiteral(const ExprP& e)
{
    return e && e->kind == ExprKind::Literal && e->type == "Z" && e->integer != 0;
}

// Calls f on every statement of the tree, inner ones first. Lambdas and classes are apart.
template <class F>
void forEachStmt(Block& block, const F& f)
{
    // f receives the slot itself and may replace the statement in it. It must not add to or remove
    // from the list that holds the slot, because this loop is iterating over it; the lists below
    // the statement are already finished and may be changed.
    for (StmtP& s : block) {
        if (!s)
            continue;
        forEachStmt(s->init, f);
        forEachStmt(s->body, f);
        forEachStmt(s->elseBody, f);
        for (SwitchCase& c : s->cases)
            forEachStmt(c.body, f);
        for (CatchClause& c : s->catches)
            forEachStmt(c.body, f);
        forEachStmt(s->finallyBody, f);
        f(s);
    }
}

// Labels are compared by address, so two labels with the same name stay distinct. A null label
// counts the unlabelled jumps, including those inside nested loops.
int countJumps(Block& block, const Label* label, StmtKind kind)
{
    int n = 0;
    forEachStmt(block, [&](StmtP& s) { n += s->kind == kind && s->label == label; });
    return n;
}

bool breaksTo(const Block& block, const Label* label)
{
    // The walk needs a mutable list because it hands out slots, but countJumps only reads them, so
    // the cast changes nothing.
    return label && countJumps(const_cast<Block&>(block), label, StmtKind::Break) > 0;
}

// Tells whether control can run off the end of the statement to the one after it.
// canCompleteNormally calls this on the last statement of a list, and the two recurse into each
// other through nested bodies.
bool completes(const Stmt& s)
{
    switch (s.kind) {
    case StmtKind::Return:
    case StmtKind::Throw:
    case StmtKind::Break:
    case StmtKind::Continue:
        return false;
    case StmtKind::If:
        // Without an else, a false test passes straight by, whatever the body does.
        return s.elseBody.empty() || canCompleteNormally(s.body) || canCompleteNormally(s.elseBody);
    case StmtKind::While:
    case StmtKind::For:
        // A loop whose test is constantly true, or a `for` with no test, can only be left by a
        // break; any other test may turn false and end the loop.
        return !(s.kind == StmtKind::For ? (!s.expr || isTrueLiteral(s.expr)) : isTrueLiteral(s.expr)) ||
               breaksTo(s.body, s.label) || (s.label == nullptr && [&] {
                   // An unlabelled break of this loop.
                   bool found = false;
                   // Copies only the list of pointers, as the walk takes a non-const list; the
                   // statements are shared with the original and merely read.
                   Block copy = s.body;
                   forEachStmt(
                       copy, [&](StmtP& inner) { found |= inner->kind == StmtKind::Break && !inner->label; });
                   return found;
               }());
    case StmtKind::DoWhile:
        return !isTrueLiteral(s.expr) || breaksTo(s.body, s.label);
    case StmtKind::Block:
        return canCompleteNormally(s.body) || breaksTo(s.body, s.label);
    case StmtKind::Synchronized:
        return canCompleteNormally(s.body);
    case StmtKind::Try: {
        // A finally that cannot reach its end overrides however the try or its catches finished,
        // so it decides alone.
        if (s.hasFinally && !canCompleteNormally(s.finallyBody))
            return false;
        bool any = canCompleteNormally(s.body);
        for (const CatchClause& c : s.catches)
            any |= canCompleteNormally(c.body);
        return any;
    }
    case StmtKind::Switch: {
        bool hasDefault = false;
        bool breaks = false;
        for (const SwitchCase& c : s.cases) {
            hasDefault |= c.isDefault;
            Block copy = c.body;
            forEachStmt(copy, [&](StmtP& inner) {
                breaks |= inner->kind == StmtKind::Break && (!inner->label || inner->label == s.label);
            });
        }
        // Without a default, a key that matches no case skips the whole switch. Otherwise control
        // gets out by a break or by running off the end of the last case.
        return !hasDefault || breaks || s.cases.empty() || canCompleteNormally(s.cases.back().body);
    }
    default:
        return true;
    }
}

// Drops the jumps to `label` that end the list, where control would get anyway.
void dropTrailing(Block& block, const Label* label, StmtKind kind)
{
    // After removing a jump the loop looks at the new last statement, so a run of them goes in one
    // call. Anything else that ends the list is searched once, in the places from which control
    // would leave it, and the search stops there. Loops are not entered: the end of a loop body
    // leads back to the loop, not to what follows it.
    while (!block.empty()) {
        StmtP& last = block.back();
        if (last->kind == kind && last->label == label) {
            // The count is lowered through the label, so callers must pass one that is not null.
            --last->label->uses;
            block.pop_back();
            continue;
        }
        if (last->kind == StmtKind::If) {
            dropTrailing(last->body, label, kind);
            dropTrailing(last->elseBody, label, kind);
        } else if (last->kind == StmtKind::Block && kind == StmtKind::Break) {
            dropTrailing(last->body, label, kind);
        } else if (last->kind == StmtKind::Try) {
            dropTrailing(last->body, label, kind);
            for (CatchClause& c : last->catches)
                dropTrailing(c.body, label, kind);
        } else if (last->kind == StmtKind::Synchronized) {
            dropTrailing(last->body, label, kind);
        } else if (last->kind == StmtKind::Switch && kind == StmtKind::Break && !last->cases.empty()) {
            // Only the last case qualifies. Dropping a jump that ends an earlier case would let
            // control run into the case after it.
            dropTrailing(last->cases.back().body, label, kind);
        }
        return;
    }
}

// Applies three rewrites to each `if` in turn: an empty then-arm is swapped away, a lone break or
// continue in the else moves to the front, and an else behind a lone jump is lifted out. With all
// three, `if (c) { a; } else { break; }` becomes `if (!c) break; a;`. Each swap negates the test
// to keep the meaning.
void simplifyIfs(Block& block)
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        StmtP& s = block[i];
        if (s->kind != StmtKind::If)
            continue;
        if (s->body.empty() && !s->elseBody.empty()) {
            s->expr = negate(s->expr);
            std::swap(s->body, s->elseBody);
        }
        // if (c) { ... } else { break; } reads as if (!c) break; ... : the shape loops test in.
        if (!s->body.empty() && s->elseBody.size() == 1 &&
            (s->elseBody[0]->kind == StmtKind::Break || s->elseBody[0]->kind == StmtKind::Continue) &&
            !(s->body.size() == 1 && isJump(*s->body[0]))) {
            s->expr = negate(s->expr);
            std::swap(s->body, s->elseBody);
        }
        // An else after an arm that always jumps, when that arm is a lone jump: the code after
        // the test then reads as the rest of the block.
        if (!s->elseBody.empty() && s->body.size() == 1 && isJump(*s->body[0])) {
            Block rest = std::move(s->elseBody);
            s->elseBody.clear();
            // Inserting may move the list's storage, so the reference s must not be used after
            // this. The lifted statements start at i + 1 and are visited next by the same loop.
            block.insert(block.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest.begin(), rest.end());
        }
    }
}

void openBlocks(Block& block)
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        // Holds its own pointer to the block, because the erase below removes the list's one while
        // the block's body is still to be copied.
        StmtP s = block[i];
        if (s->kind == StmtKind::Block && (!s->label || s->label->uses <= 0)) {
            block.erase(block.begin() + static_cast<std::ptrdiff_t>(i));
            block.insert(block.begin() + static_cast<std::ptrdiff_t>(i), s->body.begin(), s->body.end());
            // Looks at the same position again, so a block that came first inside the opened one
            // is opened too. At i = 0 the unsigned index wraps and the loop's increment brings it
            // back to 0.
            --i;
        }
    }
}

// while (true) { if (c) break; rest } is while (!c) { rest }.
bool loopTestsFirst(Stmt& loop)
{
    if (loop.kind != StmtKind::While || !isTrueLiteral(loop.expr) || loop.body.empty())
        return false;
    StmtP first = loop.body.front();
    if (first->kind != StmtKind::If || first->body.size() != 1 || !first->elseBody.empty())
        return false;
    const Stmt& jump = *first->body[0];
    if (jump.kind != StmtKind::Break || jump.label != loop.label)
        return false;
    // Continues in the rest need no check: they went back to this test at the top of the body, and
    // in the new loop they still go to it.
    loop.expr = negate(first->expr);
    --loop.label->uses;
    loop.body.erase(loop.body.begin());
    return true;
}

// while (true) { body; if (c) break; } is do { body } while (!c), when nothing continues it.
bool loopTestsLast(Stmt& loop)
{
    // The body needs a statement besides the test; a lone `if (c) break;` is left to
    // loopTestsFirst, which cleanUpPass tries before this.
    if (loop.kind != StmtKind::While || !isTrueLiteral(loop.expr) || loop.body.size() < 2)
        return false;
    StmtP last = loop.body.back();
    if (last->kind != StmtKind::If || last->body.size() != 1 || !last->elseBody.empty())
        return false;
    const Stmt& jump = *last->body[0];
    if (jump.kind != StmtKind::Break || jump.label != loop.label)
        return false;
    // In `while (true)` a continue goes to the top and skips the trailing test, while in a do loop
    // it would run the test, so one such jump rules the change out.
    if (countJumps(loop.body, loop.label, StmtKind::Continue) > 0)
        return false;
    loop.kind = StmtKind::DoWhile;
    loop.expr = negate(last->expr);
    --loop.label->uses;
    loop.body.pop_back();
    return true;
}

// Recognises a statement that assigns or steps a local variable, and reports which one. var is
// written only when the result is true.
bool isUpdate(const StmtP& s, const Variable*& var)
{
    if (s->kind != StmtKind::Expression || !s->expr)
        return false;
    const Expr& e = *s->expr;
    const bool changes = e.kind == ExprKind::PreIncrement || e.kind == ExprKind::PostIncrement ||
                         e.kind == ExprKind::CompoundAssign || e.kind == ExprKind::Assign;
    if (!changes || e.args.empty() || e.args[0]->kind != ExprKind::Local)
        return false;
    var = e.args[0]->var;
    return true;
}

// init; while (c) { body; update } is for (init; c; update) { body } when the test reads the
// variable both change. A labelled block around the body that its `break`s leave is where
// `continue` goes in a for loop.
void makeForLoops(Block& block)
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        StmtP loop = block[i];
        if (loop->kind != StmtKind::While || isTrueLiteral(loop->expr) || loop->body.size() < 1)
            continue;
        const Variable* var = nullptr;
        if (!isUpdate(loop->body.back(), var) || !readsVariable(*loop->expr, var))
            continue;
        // A continue in a while loop goes straight to the test, but in a for loop it would run the
        // update first.
        if (loop->label && countJumps(loop->body, loop->label, StmtKind::Continue) > 0)
            continue;
        const Variable* initVar = nullptr;
        // The statement just before the loop must be a plain assignment to the variable the update
        // changes; a preceding `i++` does not count, and without an init the loop stays a while.
        const bool hasInit = i > 0 && isUpdate(block[i - 1], initVar) && initVar == var &&
                             block[i - 1]->expr->kind == ExprKind::Assign;
        if (!hasInit)
            continue;
        StmtP update = loop->body.back();
        loop->body.pop_back();
        if (loop->body.size() == 1 && loop->body[0]->kind == StmtKind::Block && loop->body[0]->label) {
            StmtP inner = loop->body[0];
            // The update followed the inner block directly, so a break out of that block landed on
            // it. In a for loop continue does the same, which makes the block unnecessary.
            forEachStmt(inner->body, [&](StmtP& s) {
                if (s->kind == StmtKind::Break && s->label == inner->label) {
                    s->kind = StmtKind::Continue;
                    s->label = loop->label;
                    if (loop->label)
                        ++loop->label->uses;
                }
            });
            loop->body = inner->body;
        }
        loop->kind = StmtKind::For;
        loop->update = {update->expr};
        loop->init = {block[i - 1]};
        // The init now belongs to the loop, so its old place goes and the loop moves down one. For
        // `i = 0; while ...` at indexes 0 and 1, the loop ends up at 0, i is stepped back to 0,
        // and the next round goes on at 1.
        block.erase(block.begin() + static_cast<std::ptrdiff_t>(i) - 1);
        --i;
    }
}

// Labels that only name the innermost loop or switch their jumps are in go.
void dropInnerLabels(Block& block, Stmt* innerBreakable, Stmt* innerLoop)
{
    // Carries down the statement an unlabelled break would leave and the one an unlabelled
    // continue would repeat. They differ inside a switch: in `L: while (c) { switch (k) { ... } }`
    // a `break L` in a case must keep its label, because without it only the switch would end,
    // while `continue L` can lose it. A labelled block is never a target, as an unlabelled break
    // does not leave one.
    for (StmtP& s : block) {
        if ((s->kind == StmtKind::Break || s->kind == StmtKind::Continue) && s->label &&
            s->label->name != "fallthrough") {
            const Stmt* target = s->kind == StmtKind::Break ? innerBreakable : innerLoop;
            if (target && target->label == s->label) {
                --s->label->uses;
                s->label = nullptr;
            }
            continue;
        }
        Stmt* breakable = isLoop(*s) || s->kind == StmtKind::Switch ? s.get() : innerBreakable;
        Stmt* loop = isLoop(*s) ? s.get() : innerLoop;
        dropInnerLabels(s->init, breakable, loop);
        dropInnerLabels(s->body, breakable, loop);
        dropInnerLabels(s->elseBody, innerBreakable, innerLoop);
        for (SwitchCase& c : s->cases)
            dropInnerLabels(c.body, breakable, loop);
        for (CatchClause& c : s->catches)
            dropInnerLabels(c.body, innerBreakable, innerLoop);
        dropInnerLabels(s->finallyBody, innerBreakable, innerLoop);
    }
}

void dropFallthrough(Block& block)
{
    forEachStmt(block, [](StmtP& s) {
        if (s->kind != StmtKind::Switch)
            return;
        for (SwitchCase& c : s->cases) {
            // A case's jumps into the next case where they end its code: falling through.
            Label* fall = nullptr;
            forEachStmt(c.body, [&](StmtP& j) {
                if (j->kind == StmtKind::Break && j->label && j->label->name == "fallthrough")
                    fall = j->label;
            });
            if (!fall)
                continue;
            // Takes the jumps at the end of the case, since running off the end already enters the
            // next case. From `if (a) { x; break F; } y; break F;` the last jump goes, the one
            // under the test stays, and the case becomes `F: { if (a) { x; break F; } y; }`.
            dropTrailing(c.body, fall, StmtKind::Break);
            // Jumps left inside the case leave a block around its code and fall through.
            bool inside = false;
            forEachStmt(c.body, [&](StmtP& j) { inside |= j->kind == StmtKind::Break && j->label == fall; });
            if (inside) {
                StmtP wrap = makeStmt(StmtKind::Block);
                wrap->body = std::move(c.body);
                wrap->label = fall;
                // The label now names a real block, so it must stop matching the marker name that
                // dropInnerLabels skips.
                fall->name.clear();
                // Keeps the count above zero, or the later openBlocks would dissolve the block
                // while breaks still name it.
                fall->uses = std::max(fall->uses, 1);
                c.body = {wrap};
            }
        }
        // The last case's break leaves the switch anyway.
        if (!s->cases.empty()) {
            Block& last = s->cases.back().body;
            if (!last.empty() && last.back()->kind == StmtKind::Break &&
                (last.back()->label == s->label || !last.back()->label)) {
                if (last.back()->label)
                    --last.back()->label->uses;
                last.pop_back();
            }
        }
    });
}

// x = x + y is x += y, and x += 1 alone x++.
void compoundAssignments(Block& block)
{
    forEachExpr(block, [](ExprP& e) {
        if (e->kind != ExprKind::Assign || e->args.size() != 2)
            return;
        const ExprP& target = e->args[0];
        ExprP value = e->args[1];
        // Java's compound assignment narrows its result by itself, so for byte, short and char
        // targets the cast can be looked through: `b = (byte) (b + 5)` becomes `b += 5`.
        if (value->kind == ExprKind::Cast && value->type == target->type &&
            value->args[0]->kind == ExprKind::Binary &&
            (target->type == "B" || target->type == "S" || target->type == "C"))
            value = value->args[0];
        if (value->kind != ExprKind::Binary || value->op == Op::None || isComparison(value->op))
            return;
        const ExprP& left = value->args[0];
        // The target must be the left operand, so `x = y - x` is left alone. It must also be free
        // of side effects, because the long form evaluates it twice and the compound form once.
        if (left->kind != target->kind || !sameExpr(*left, *target) || hasSideEffects(*target))
            return;
        // s = s + x on a String stays: the right side may need the concatenation's order.
        ExprP compound = makeExpr(ExprKind::CompoundAssign, e->type, {target, value->args[1]});
        compound->op = value->op;
        e = compound;
    });
    // x += 1 whose value is used reads as ++x.
    forEachExpr(block, [](ExprP& e) {
        for (ExprP& a : e->args) {
            std::int64_t one = 0;
            if (a && a->kind == ExprKind::CompoundAssign && (a->op == Op::Add || a->op == Op::Sub) &&
                a->args.size() == 2 && intValue(*a->args[1], one) && one == 1 &&
                (isIntLike(a->args[0]->type) || a->args[0]->type == "J")) {
                ExprP pre = makeExpr(ExprKind::PreIncrement, a->type, {a->args[0]});
                pre->op = a->op;
                a = pre;
            }
        }
    });
    // A returned or thrown expression is not an operand of another expression, so the walk above
    // does not rewrite it and it is handled here. When the step is a statement of its own the
    // value is unused, and the postfix form is chosen.
    forEachStmt(block, [](StmtP& s) {
        std::int64_t one = 0;
        if ((s->kind == StmtKind::Return || s->kind == StmtKind::Throw) && s->expr &&
            s->expr->kind == ExprKind::CompoundAssign && (s->expr->op == Op::Add || s->expr->op == Op::Sub) &&
            intValue(*s->expr->args[1], one) && one == 1 && isIntLike(s->expr->args[0]->type)) {
            ExprP pre = makeExpr(ExprKind::PreIncrement, s->expr->type, {s->expr->args[0]});
            pre->op = s->expr->op;
            s->expr = pre;
        }
        if (s->kind != StmtKind::Expression || !s->expr)
            return;
        Expr& e = *s->expr;
        if (e.kind == ExprKind::CompoundAssign && (e.op == Op::Add || e.op == Op::Sub) &&
            e.args.size() == 2 && intValue(*e.args[1], one) && one == 1 &&
            (isIntLike(e.args[0]->type) || e.args[0]->type == "J")) {
            // The new expression replaces the one e names: its operator is read first.
            const Op op = e.op;
            s->expr = makeExpr(ExprKind::PostIncrement, e.type, {e.args[0]});
            s->expr->op = op;
        } else if (e.kind == ExprKind::PreIncrement) {
            e.kind = ExprKind::PostIncrement;
        }
    });
}

void cleanUpPass(Block& block)
{
    // Jumps go first, which lets label counts reach zero; then openBlocks can splice those blocks
    // into their parents, and only then do the tests stand first or last in the loop body, where
    // the loop rewrites look for them.
    forEachStmt(block, [](StmtP& s) {
        if (s->kind == StmtKind::Block && s->label)
            dropTrailing(s->body, s->label, StmtKind::Break);
        if (isLoop(*s) && s->label)
            dropTrailing(s->body, s->label, StmtKind::Continue);
        if (s->kind == StmtKind::Switch && s->label && !s->cases.empty())
            dropTrailing(s->cases.back().body, s->label, StmtKind::Break);
    });
    forEachBlock(block, [](Block& b) {
        openBlocks(b);
        simplifyIfs(b);
    });
    forEachStmt(block, [](StmtP& s) {
        // A loop has room for one test in its head. Once the leading one has moved there, a
        // trailing test stays in the body as a break.
        if (loopTestsFirst(*s))
            return;
        loopTestsLast(*s);
    });
}

} // namespace

bool canCompleteNormally(const Block& block)
{
    // Judges by the last statement alone; an empty list runs straight through.
    return block.empty() || completes(*block.back());
}

// Java allows no return in an initialiser, so code that a return would have skipped is moved into
// the arm that does not return: `if (c) { a; return; } b;` becomes `if (c) { a; } else { b; }`.
void dropInitialiserReturns(Block& block)
{
    auto endsInReturn = [](const Block& b) {
        return !b.empty() && b.back()->kind == StmtKind::Return && !b.back()->expr;
    };
    for (std::size_t i = 0; i < block.size(); ++i) {
        Stmt& s = *block[i];
        if (s.kind == StmtKind::Return && !s.expr) {
            // What follows an unconditional return in the same list cannot run, so it goes with
            // the return.
            block.erase(block.begin() + static_cast<std::ptrdiff_t>(i), block.end());
            return;
        }
        if (s.kind != StmtKind::If || !(endsInReturn(s.body) || endsInReturn(s.elseBody)))
            continue;
        // What follows runs on the branch that does not return.
        Block rest(block.begin() + static_cast<std::ptrdiff_t>(i) + 1, block.end());
        // Shrinking does not move the remaining elements, so s still refers to the `if`; the tail
        // was copied to rest beforehand.
        block.resize(i + 1);
        const bool thenReturns = endsInReturn(s.body);
        const bool elseReturns = endsInReturn(s.elseBody);
        if (thenReturns)
            s.body.pop_back();
        if (elseReturns)
            s.elseBody.pop_back();
        Block& on = thenReturns ? s.elseBody : s.body;
        // The tail is kept only if something can reach it: it is dropped when both arms return, or
        // when the remaining arm ends in a throw or another jump.
        if (!(thenReturns && elseReturns) && canCompleteNormally(on))
            on.insert(on.end(), rest.begin(), rest.end());
        // The moved tail may hold returns of its own, so both arms are processed again as complete
        // lists, and nothing is left after the `if` to visit.
        dropInitialiserReturns(s.body);
        dropInitialiserReturns(s.elseBody);
        return;
    }
}

void cleanUpBody(Block& body, bool isVoid)
{
    // Each pass can open the way for another: a dropped jump empties a block, an opened block
    // makes a loop test first.
    for (int round = 0; round < 4; ++round)
        cleanUpPass(body);
    // Comes after the rounds, because it needs loops whose test is already in the head, and before
    // dropInnerLabels, because it finds continues by their label.
    forEachBlock(body, [](Block& b) { makeForLoops(b); });
    dropFallthrough(body);
    dropInnerLabels(body, nullptr, nullptr);
    forEachBlock(body, [](Block& b) {
        openBlocks(b);
        // A label nobody names goes.
        for (StmtP& s : b)
            if (s->label && s->label->uses <= 0 && s->kind != StmtKind::Break &&
                s->kind != StmtKind::Continue)
                s->label = nullptr;
    });
    if (isVoid)
        while (!body.empty() && body.back()->kind == StmtKind::Return && !body.back()->expr)
            body.pop_back();
    // Runs after makeForLoops, which accepts only a plain assignment as a loop's init.
    compoundAssignments(body);
}

} // namespace olv::javaclass
