/*
 * Rewrites a method's statement tree in place, turning low-level runs of statements back into
 * string switches, for-each loops and finally blocks. The three entry points at the end step a
 * matcher through the method's statement lists, and a matcher edits a list only after its checks
 * have passed. The string switch and for-each matchers count a variable's uses in the whole method
 * before they drop it. The finally matcher instead compares statement lists for equality up to
 * variable names and removes the copies it finds.
 */
#include "javaclass/SourceSugar.h"

#include "javaclass/BodyCleanup.h"

#include <algorithm>
#include <map>

namespace olv::javaclass {

using namespace jir;

namespace {

// Reads of the variable in the block, lambdas and anonymous classes aside.
int countReads(Block& block, const Variable* var)
{
    // A store's target is a Local expression too, so it counts: x = x + 1 gives 2 for x. The
    // totals the matchers expect include it.
    int n = 0;
    forEachExpr(block, [&](ExprP& e) { n += e->kind == ExprKind::Local && e->var == var; });
    return n;
}

int countReads(const StmtP& s, const Variable* var)
{
    Block one{s};
    return countReads(one, var);
}

// `var = value;` as a statement.
bool isStore(const StmtP& s, Variable*& var, ExprP& value)
{
    if (!s || s->kind != StmtKind::Expression || !s->expr || s->expr->kind != ExprKind::Assign ||
        s->expr->args[0]->kind != ExprKind::Local)
        return false;
    var = s->expr->args[0]->var;
    value = s->expr->args[1];
    return true;
}

bool isLocal(const ExprP& e, const Variable* var)
{
    return e && e->kind == ExprKind::Local && e->var == var;
}

bool isCallOn(const ExprP& e, const char* name, const Variable* var)
{
    return e && e->kind == ExprKind::Invoke && e->member.name == name && !e->args.empty() &&
           isLocal(e->args[0], var);
}

// "literal" when the condition is tmp.equals("literal"); negated when it is its negation.
bool equalsTest(const ExprP& c, const Variable* tmp, std::string& literal, bool& negated)
{
    negated = c && c->kind == ExprKind::Not;
    const ExprP call = negated ? c->args[0] : c;
    if (!isCallOn(call, "equals", tmp) || call->args.size() != 2 ||
        call->args[1]->kind != ExprKind::Literal || call->args[1]->type != "Ljava/lang/String;")
        return false;
    literal = call->args[1]->text;
    return true;
}

// Gathers which index number stands for which literal from one case of the hash switch. pending is
// the literal tmp is known to equal at this point, empty when there is none. A statement of an
// unexpected kind sets ok to false, and the whole rewrite is given up.
void scanHashCase(Block& b, const Variable* tmp, const Variable* index,
                  std::map<std::int64_t, std::string>& cases, std::string pending, bool& ok)
{
    for (StmtP& s : b) {
        Variable* var = nullptr;
        ExprP value;
        std::int64_t k = 0;
        if (s->kind == StmtKind::If) {
            std::string literal;
            bool negated = false;
            if (!equalsTest(s->expr, tmp, literal, negated)) {
                ok = false;
                return;
            }
            if (negated) {
                // The literal holds in the else branch of a negated test and is carried on to the
                // statements after the if: if (!tmp.equals("a")) break; index = 0; records 0 for
                // "a".
                scanHashCase(s->elseBody, tmp, index, cases, literal, ok);
                pending = literal;
            } else {
                scanHashCase(s->body, tmp, index, cases, literal, ok);
                // Strings with the same hash code, such as "Aa" and "BB", share one case and are
                // told apart by a chain of tests. The else branch takes its literal from its own
                // test.
                scanHashCase(s->elseBody, tmp, index, cases, pending, ok);
            }
        } else if (isStore(s, var, value) && var == index && intValue(*value, k) && !pending.empty()) {
            cases[k] = pending;
            pending.clear();
        } else if (s->kind != StmtKind::Break) {
            ok = false;
            return;
        }
    }
}

// Returns the slot that holds the switch, so the caller can edit the tree through it. Blocks
// around the switch are entered by their first statement.
StmtP* findSwitchOn(StmtP& s, const Variable* index)
{
    StmtP* at = &s;
    while ((*at)->kind == StmtKind::Block && !(*at)->body.empty())
        at = &(*at)->body[0];
    return (*at)->kind == StmtKind::Switch && isLocal((*at)->expr, index) ? at : nullptr;
}

// Matches four statements in a row: tmp = subject; index = -1; switch (tmp.hashCode()) {...}
// switch (index) {...}. The last one remains, switching on subject with strings as labels.
bool stringSwitchAt(Block& b, std::size_t i, Block& method)
{
    Variable* tmp = nullptr;
    Variable* index = nullptr;
    ExprP subject;
    ExprP start;
    std::int64_t minusOne = 0;
    if (i + 3 >= b.size())
        return false;
    if (!isStore(b[i], tmp, subject) || subject->type != "Ljava/lang/String;" ||
        !isStore(b[i + 1], index, start) || !intValue(*start, minusOne) || minusOne != -1)
        return false;
    StmtP& hash = b[i + 2];
    if (hash->kind != StmtKind::Switch || !isCallOn(hash->expr, "hashCode", tmp))
        return false;
    StmtP* second = findSwitchOn(b[i + 3], index);
    if (!second)
        return false;
    std::map<std::int64_t, std::string> cases;
    bool ok = true;
    for (SwitchCase& c : hash->cases)
        scanHashCase(c.body, tmp, index, cases, std::string(), ok);
    if (!ok)
        return false;
    // Every label of the second switch needs a known string before anything is changed, since a
    // half rewritten switch could not be put back.
    for (const SwitchCase& c : (*second)->cases)
        for (const ExprP& l : c.labels) {
            std::int64_t k = 0;
            if (!intValue(*l, k) || !cases.count(k))
                return false;
        }
    // Nothing else reads the two variables javac made.
    const int tmpHere = countReads(b[i], tmp) + countReads(hash, tmp);
    // The extra 1 is the read in the second switch's selector. With two cases, index occurs once
    // in index = -1, twice in the hash switch and once in the selector, 4 in all.
    const int indexHere = countReads(b[i + 1], index) + countReads(hash, index) + 1;
    if (countReads(method, tmp) != tmpHere || countReads(method, index) != indexHere)
        return false;
    for (SwitchCase& c : (*second)->cases)
        for (ExprP& l : c.labels) {
            std::int64_t k = 0;
            intValue(*l, k);
            ExprP literal = makeExpr(ExprKind::Literal, "Ljava/lang/String;");
            literal->text = cases[k];
            l = literal;
        }
    (*second)->expr = subject;
    // second may point into b itself, so the switch has to be edited before this erase moves the
    // elements. Afterwards it stands at index i.
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(i), b.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    return true;
}

// Accepts i++, ++i and i += 1. The op must be Add, so a step downwards does not match.
bool isOneStep(const ExprP& e, const Variable* var)
{
    std::int64_t one = 0;
    if (!e || e->args.empty() || !isLocal(e->args[0], var))
        return false;
    if (e->kind == ExprKind::PreIncrement || e->kind == ExprKind::PostIncrement)
        return e->op == Op::Add;
    return e->kind == ExprKind::CompoundAssign && e->op == Op::Add && intValue(*e->args[1], one) && one == 1;
}

// Matches array = subject; length = array.length; for (counter = 0; counter < length; counter++) {
// element = array[counter]; ... } and leaves for (element : subject) { ... } at index i.
bool arrayForAt(Block& b, std::size_t i, Block& method)
{
    if (i + 2 >= b.size())
        return false;
    Variable* array = nullptr;
    Variable* length = nullptr;
    ExprP subject, measure;
    if (!isStore(b[i], array, subject) || !isStore(b[i + 1], length, measure) ||
        measure->kind != ExprKind::ArrayLength || !isLocal(measure->args[0], array))
        return false;
    StmtP& loop = b[i + 2];
    if (loop->kind != StmtKind::For || loop->init.size() != 1 || loop->update.size() != 1 ||
        loop->body.empty())
        return false;
    Variable* counter = nullptr;
    ExprP zero;
    std::int64_t z = -1;
    if (!isStore(loop->init[0], counter, zero) || !intValue(*zero, z) || z != 0)
        return false;
    const ExprP& test = loop->expr;
    if (!test || test->kind != ExprKind::Binary || test->op != Op::Lt || !isLocal(test->args[0], counter) ||
        !isLocal(test->args[1], length) || !isOneStep(loop->update[0], counter))
        return false;
    Variable* element = nullptr;
    ExprP read;
    if (!isStore(loop->body[0], element, read) || read->kind != ExprKind::ArrayElement ||
        !isLocal(read->args[0], array) || !isLocal(read->args[1], counter))
        return false;
    // Exact totals, stores included: array is stored, measured and indexed (3), length is stored
    // and tested (2), counter is set, tested, stepped and used as index (4). One more use, such as
    // the body reading the counter, keeps the plain loop, because the for-each has no such
    // variable.
    if (countReads(method, array) != 3 || countReads(method, length) != 2 || countReads(method, counter) != 4)
        return false;
    StmtP each = makeStmt(StmtKind::ForEach, subject);
    each->var = element;
    each->label = loop->label;
    each->body.assign(loop->body.begin() + 1, loop->body.end());
    b[i] = each;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(i) + 1, b.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    return true;
}

// Matches it = x.iterator(); while (it.hasNext()) { element = it.next(); ... }. The one argument
// required of the iterator call is its receiver.
bool iteratorForAt(Block& b, std::size_t i, Block& method)
{
    if (i + 1 >= b.size())
        return false;
    Variable* it = nullptr;
    ExprP made;
    if (!isStore(b[i], it, made) || made->kind != ExprKind::Invoke || made->member.name != "iterator" ||
        made->args.size() != 1 || made->invoke == InvokeKind::Static)
        return false;
    StmtP& loop = b[i + 1];
    if (loop->kind != StmtKind::While || !isCallOn(loop->expr, "hasNext", it) || loop->body.empty())
        return false;
    Variable* element = nullptr;
    ExprP next;
    if (!isStore(loop->body[0], element, next))
        return false;
    // Generics are erased, so javac often casts what next() returns to the element type. The cast
    // goes away together with the store.
    const ExprP call = next->kind == ExprKind::Cast ? next->args[0] : next;
    // The 3 uses are the store, hasNext and next. A body that calls it.remove() makes 4 and stays
    // a while loop.
    if (!isCallOn(call, "next", it) || countReads(method, it) != 3)
        return false;
    StmtP each = makeStmt(StmtKind::ForEach, made->args[0]);
    each->var = element;
    each->label = loop->label;
    each->body.assign(loop->body.begin() + 1, loop->body.end());
    b[i] = each;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return true;
}

// --- finally ---------------------------------------------------------------------------------

bool sameExprRenamed(const Expr& a, const Expr& b, std::map<const Variable*, const Variable*>& names)
{
    // Copies of one finally body may use different variables, so the first meeting of a variable
    // in a binds it to its partner in b, and later meetings must give the same partner. x = f();
    // g(x) equals y = f(); g(y), but not y = f(); g(z).
    if (a.kind == ExprKind::Local && b.kind == ExprKind::Local) {
        const auto found = names.find(a.var);
        if (found != names.end())
            return found->second == b.var;
        names[a.var] = b.var;
        return true;
    }
    // Lambdas and anonymous classes do not compare equal even to themselves, so code that holds
    // one is not taken for a copy.
    if (a.kind != b.kind || a.op != b.op || a.integer != b.integer || a.text != b.text ||
        a.member.owner != b.member.owner || a.member.name != b.member.name ||
        a.member.descriptor != b.member.descriptor || a.args.size() != b.args.size() ||
        a.invoke != b.invoke || a.kind == ExprKind::Lambda || a.kind == ExprKind::Anonymous)
        return false;
    // NaN is unequal to itself, so two NaN literals are recognised by that.
    if (a.kind == ExprKind::Literal && !(a.real == b.real || (a.real != a.real && b.real != b.real)))
        return false;
    for (std::size_t i = 0; i < a.args.size(); ++i)
        if (!a.args[i] || !b.args[i] ? a.args[i] != b.args[i]
                                     : !sameExprRenamed(*a.args[i], *b.args[i], names))
            return false;
    return true;
}

bool sameBlockRenamed(const Block& a, const Block& b, std::map<const Variable*, const Variable*>& names);

// One names map is shared by all parts, so a variable bound in the init part keeps its partner in
// the body. The sizes are compared first, which lets the loops index both sides.
bool sameStmtRenamed(const Stmt& a, const Stmt& b, std::map<const Variable*, const Variable*>& names)
{
    if (a.kind != b.kind || (a.expr == nullptr) != (b.expr == nullptr) || a.cases.size() != b.cases.size() ||
        a.catches.size() != b.catches.size() || a.update.size() != b.update.size() ||
        (a.label == nullptr) != (b.label == nullptr))
        return false;
    if (a.expr && !sameExprRenamed(*a.expr, *b.expr, names))
        return false;
    for (std::size_t i = 0; i < a.update.size(); ++i)
        if (!sameExprRenamed(*a.update[i], *b.update[i], names))
            return false;
    if (!sameBlockRenamed(a.init, b.init, names) || !sameBlockRenamed(a.body, b.body, names) ||
        !sameBlockRenamed(a.elseBody, b.elseBody, names))
        return false;
    for (std::size_t i = 0; i < a.cases.size(); ++i)
        if (a.cases[i].labels.size() != b.cases[i].labels.size() ||
            !sameBlockRenamed(a.cases[i].body, b.cases[i].body, names))
            return false;
    for (std::size_t i = 0; i < a.catches.size(); ++i)
        if (a.catches[i].types != b.catches[i].types ||
            !sameBlockRenamed(a.catches[i].body, b.catches[i].body, names))
            return false;
    return sameBlockRenamed(a.finallyBody, b.finallyBody, names);
}

bool sameBlockRenamed(const Block& a, const Block& b, std::map<const Variable*, const Variable*>& names)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameStmtRenamed(*a[i], *b[i], names))
            return false;
    return true;
}

// Whether the statements at `at` in the block are a copy of the finally code.
bool copyAt(const Block& b, std::size_t at, const Block& code)
{
    if (at + code.size() > b.size())
        return false;
    std::map<const Variable*, const Variable*> names;
    for (std::size_t i = 0; i < code.size(); ++i)
        if (!sameStmtRenamed(*code[i], *b[at + i], names))
            return false;
    return true;
}

// Points into a live statement list, so the index holds only until something before it is inserted
// or removed.
struct Exit {
    Block* block;
    std::size_t at; // the jump's index
};

// The jumps out of the statements (returns, and breaks and continues to labels outside), with
// the loops and switches inside that an unlabelled jump stays in.
void collectExits(Block& b, std::vector<Exit>& exits, int loops, int breakables,
                  const std::vector<Label*>& inside)
{
    for (std::size_t i = 0; i < b.size(); ++i) {
        Stmt& s = *b[i];
        if (s.kind == StmtKind::Return) {
            exits.push_back({&b, i});
            continue;
        }
        if (s.kind == StmtKind::Break || s.kind == StmtKind::Continue) {
            // Inside a switch but no loop, loops is 0 and breakables is 1: a plain break stays in,
            // while a plain continue leaves. A labelled jump stays in when its label was passed on
            // the way down.
            const bool leaves = s.label ? std::find(inside.begin(), inside.end(), s.label) == inside.end()
                                        : (s.kind == StmtKind::Break ? breakables == 0 : loops == 0);
            if (leaves)
                exits.push_back({&b, i});
            continue;
        }
        const bool loop = s.kind == StmtKind::While || s.kind == StmtKind::DoWhile ||
                          s.kind == StmtKind::For || s.kind == StmtKind::ForEach;
        std::vector<Label*> labels = inside;
        if (s.label)
            labels.push_back(s.label);
        const int l = loops + (loop ? 1 : 0);
        const int k = breakables + (loop || s.kind == StmtKind::Switch ? 1 : 0);
        collectExits(s.body, exits, l, k, labels);
        collectExits(s.elseBody, exits, loops, breakables, labels);
        for (SwitchCase& c : s.cases)
            collectExits(c.body, exits, l, k, labels);
        for (CatchClause& c : s.catches)
            collectExits(c.body, exits, loops, breakables, labels);
        collectExits(s.finallyBody, exits, loops, breakables, labels);
    }
}

// Looks for a last clause that catches anything, runs some code and throws the same exception
// again; that code is the finally body. The copies are checked before the first is removed, so a
// failed match changes nothing.
bool finallyAt(Block& parent, std::size_t i)
{
    StmtP t = parent[i];
    if (t->kind != StmtKind::Try || t->hasFinally || t->catches.empty())
        return false;
    CatchClause& any = t->catches.back();
    if (!(any.types.empty() || (any.types.size() == 1 && any.types[0].empty())) || any.body.empty())
        return false;
    const StmtP& rethrow = any.body.back();
    if (rethrow->kind != StmtKind::Throw || !isLocal(rethrow->expr, any.var))
        return false;
    const Block code(any.body.begin(), any.body.end() - 1);
    if (code.empty())
        return false;
    // Every way out of the try and its other clauses runs a copy first.
    std::vector<Exit> exits;
    collectExits(t->body, exits, 0, 0, {});
    bool completes = canCompleteNormally(t->body);
    for (std::size_t c = 0; c + 1 < t->catches.size(); ++c) {
        collectExits(t->catches[c].body, exits, 0, 0, {});
        completes |= canCompleteNormally(t->catches[c].body);
    }
    // A copy must sit right before its jump. With two statements of code and a return at index 5,
    // it is looked for at 3 and 4; a jump at index 1 has no room for one.
    for (const Exit& e : exits)
        if (e.at < code.size() || !copyAt(*e.block, e.at - code.size(), code))
            return false;
    if (completes && !copyAt(parent, i + 1, code))
        return false;
    // Later copies first: an earlier removal would move the indexes after it in one block.
    std::sort(exits.begin(), exits.end(), [](const Exit& a, const Exit& b) {
        return a.block != b.block ? a.block < b.block : a.at > b.at;
    });
    for (const Exit& e : exits)
        e.block->erase(e.block->begin() + static_cast<std::ptrdiff_t>(e.at - code.size()),
                       e.block->begin() + static_cast<std::ptrdiff_t>(e.at));
    if (completes)
        parent.erase(parent.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     parent.begin() + static_cast<std::ptrdiff_t>(i + 1 + code.size()));
    t->catches.pop_back();
    t->finallyBody = code;
    t->hasFinally = true;
    // try { try { ... } catch ... } finally { ... } is one statement in source.
    if (t->catches.empty() && t->body.size() == 1 && t->body[0]->kind == StmtKind::Try &&
        !t->body[0]->hasFinally && !t->body[0]->label) {
        // inner keeps the nested try alive while t->body, which held it, is overwritten.
        StmtP inner = t->body[0];
        t->body = inner->body;
        t->catches = inner->catches;
    }
    return true;
}

} // namespace

void recoverStringSwitches(Block& body)
{
    forEachBlock(body, [&](Block& b) {
        // The size is read anew each round, since a match takes three statements out of b.
        for (std::size_t i = 0; i + 3 < b.size(); ++i)
            stringSwitchAt(b, i, body);
    });
}

void recoverEnhancedFor(Block& body)
{
    forEachBlock(body, [&](Block& b) {
        for (std::size_t i = 0; i < b.size(); ++i)
            if (!arrayForAt(b, i, body))
                iteratorForAt(b, i, body);
    });
}

void recoverFinally(Block& body)
{
    // Inner tries first: forEachBlock visits the inner lists before the ones that hold them.
    forEachBlock(body, [&](Block& b) {
        for (std::size_t i = 0; i < b.size(); ++i)
            finallyAt(b, i);
    });
}

} // namespace olv::javaclass
