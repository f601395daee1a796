/*
 * Settles the types of a method's local variables, rewrites values to suit them, and then places
 * the declarations and makes the names unique. settleTypes gathers how the variables are used,
 * chooses types over several rounds so that they spread through copies, and then turns ints into
 * booleans and chars where those are due. declareLocals finds the innermost block around all
 * mentions of a variable and makes its first store the declaration or inserts one. Types have to
 * be settled before that, since an inserted declaration takes its initial value from the type.
 */
#include "javaclass/LocalDeclarations.h"

#include "javaclass/JavaTypes.h"

#include <algorithm>
#include <map>
#include <set>

namespace olv::javaclass {

using namespace jir;

namespace {

constexpr const char* kObject = "Ljava/lang/Object;";

bool isArithmetic(Op op)
{
    // Bitwise operators count as arithmetic here; collectUses takes &, | and ^ out again because
    // they work on booleans too.
    return op != Op::None && !isComparison(op);
}

bool isBooleanValue(const Expr& e)
{
    if (e.kind == ExprKind::Assign)
        return isBooleanValue(*e.args[1]);
    std::int64_t v = 0;
    // 0 and 1 may be false and true, so they leave the question open; any other constant rules a
    // boolean out.
    if (intValue(e, v))
        return v == 0 || v == 1;
    if (e.kind == ExprKind::Conditional)
        return isBooleanValue(*e.args[1]) && isBooleanValue(*e.args[2]);
    // A variable whose type is still open may be a boolean; &, | and ^ of booleans are one.
    if (e.kind == ExprKind::Local && e.var && e.var->intKinds)
        return true;
    if (e.kind == ExprKind::Binary && (e.op == Op::BitAnd || e.op == Op::BitOr || e.op == Op::BitXor))
        return isBooleanValue(*e.args[0]) && isBooleanValue(*e.args[1]);
    return e.type == "Z";
}

// The variables a value is made of through &, |, ^, ?: and assignment: a boolean made of
// them makes them booleans.
void booleanOperands(const Expr& e, std::vector<Variable*>& out)
{
    if (e.kind == ExprKind::Local && e.var) {
        out.push_back(e.var);
        return;
    }
    if (e.kind == ExprKind::Assign) {
        booleanOperands(*e.args[1], out);
        return;
    }
    if (e.kind == ExprKind::Conditional) {
        booleanOperands(*e.args[1], out);
        booleanOperands(*e.args[2], out);
        return;
    }
    // Nothing is collected from other kinds: a comparison, for one, is boolean whatever its
    // operands are, so it says nothing about their types.
    if (e.kind == ExprKind::Binary && (e.op == Op::BitAnd || e.op == Op::BitOr || e.op == Op::BitXor)) {
        booleanOperands(*e.args[0], out);
        booleanOperands(*e.args[1], out);
    }
}

// Tells whether a value could be a char. A constant passes if it fits in 16 unsigned bits, so 65
// does and -1 does not. Unlike isBooleanValue, this takes a variable only if its type is already
// C.
bool isCharValue(const Expr& e)
{
    if (e.kind == ExprKind::Assign)
        return isCharValue(*e.args[1]);
    std::int64_t v = 0;
    if (intValue(e, v))
        return v >= 0 && v <= 0xffff;
    if (e.kind == ExprKind::Conditional)
        return isCharValue(*e.args[1]) && isCharValue(*e.args[2]);
    return e.type == "C";
}

// The evidence on one variable, from which settleInt or settleReference picks its type. Arithmetic
// speaks only against a boolean: a char may be computed with.
struct Uses {
    // Shared pointers to the nodes of the tree itself, so the types settleTypes refreshes after
    // one round are seen by the next.
    std::vector<ExprP> values;
    // Descriptors of the places that take the variable: a parameter, the return type, the target
    // of an assignment, or Z for an operand of a logical operator.
    std::vector<std::string> demands;
    std::vector<std::string> receivers; // the classes of methods and fields used on it
    bool arithmetic = false;
};

// Files each bare mention of a local under its variable, according to the expression around it.
// Only a direct operand counts: in f(x + 1) the variable x is marked as arithmetic, but the
// parameter of f demands nothing of it.
void collectUses(Block& body, std::map<Variable*, Uses>& uses, const BodyTypes& types)
{
    auto local = [](const ExprP& e) {
        return e && e->kind == ExprKind::Local ? e->var : nullptr;
    };
    forEachExpr(body, [&](ExprP& e) {
        switch (e->kind) {
        case ExprKind::Assign:
            if (Variable* v = local(e->args[0]))
                uses[v].values.push_back(e->args[1]);
            // A variable whose own type is still open asks nothing of what it takes.
            if (Variable* v = local(e->args[1]); v && !(local(e->args[0]) && local(e->args[0])->intKinds))
                uses[v].demands.push_back(e->args[0]->type);
            break;
        case ExprKind::CompoundAssign:
        case ExprKind::PreIncrement:
        case ExprKind::PostIncrement:
            if (Variable* v = local(e->args[0]))
                uses[v].arithmetic = true;
            break;
        case ExprKind::Binary:
            // A string concatenation is no arithmetic on its operands, nor are &, | and ^,
            // which booleans take too.
            if (isArithmetic(e->op) && e->op != Op::BitAnd && e->op != Op::BitOr && e->op != Op::BitXor &&
                e->type != "Z" && !isReferenceType(e->type))
                for (const ExprP& a : e->args)
                    if (Variable* v = local(a))
                        uses[v].arithmetic = true;
            break;
        case ExprKind::Negate:
        case ExprKind::BitNot:
            if (Variable* v = local(e->args[0]))
                uses[v].arithmetic = true;
            break;
        // An array index is an int, so it speaks against a boolean just as arithmetic does.
        case ExprKind::ArrayElement:
            if (Variable* v = local(e->args[1]))
                uses[v].arithmetic = true;
            break;
        case ExprKind::Not:
        case ExprKind::And:
        case ExprKind::Or:
            for (const ExprP& a : e->args)
                if (Variable* v = local(a))
                    uses[v].demands.push_back("Z");
            break;
        case ExprKind::Invoke:
        case ExprKind::New: {
            const MethodDescriptor mt = parseMethodDescriptor(e->member.descriptor);
            // With a receiver, args[0] is the object and parameter 0 stands at args[1]; without
            // one the two lists line up. The loop below stops at the shorter list, which also
            // covers a descriptor that parsed only in part.
            const std::size_t first = hasReceiver(*e) ? 1 : 0;
            if (first == 1)
                if (Variable* v = local(e->args[0]))
                    uses[v].receivers.push_back(objectType(e->member.owner));
            for (std::size_t i = first; i < e->args.size() && i - first < mt.params.size(); ++i)
                if (Variable* v = local(e->args[i]))
                    uses[v].demands.push_back(mt.params[i - first]);
            break;
        }
        case ExprKind::Field:
            if (Variable* v = local(e->args[0]))
                uses[v].receivers.push_back(objectType(e->member.owner));
            break;
        default:
            break;
        }
    });
    // A second walk, over statements: the expression alone does not show that it is being
    // returned.
    forEachBlock(body, [&](Block& b) {
        for (StmtP& s : b)
            if (s->kind == StmtKind::Return && s->expr)
                if (Variable* v = local(s->expr))
                    uses[v].demands.push_back(types.returnType);
    });
}

std::string settleInt(const Uses& u)
{
    const bool demandsBoolean = std::find(u.demands.begin(), u.demands.end(), "Z") != u.demands.end();
    // An int the code passes on as an int (println(int)) is one, whatever it holds.
    if (std::find(u.demands.begin(), u.demands.end(), "I") != u.demands.end())
        return "I";
    bool allBoolean = !u.arithmetic, anyBoolean = demandsBoolean;
    bool allChar = true, anyChar = std::find(u.demands.begin(), u.demands.end(), "C") != u.demands.end();
    // Without stored values the flags keep their starting state, and the demands alone decide.
    for (const ExprP& v : u.values) {
        allBoolean &= isBooleanValue(*v);
        anyBoolean |= v->type == "Z";
        allChar &= isCharValue(*v);
        anyChar |= v->type == "C";
    }
    if (allBoolean && anyBoolean)
        return "Z";
    // With a demand for C, a stored 65 still allows a char, while a stored 70000 does not fit and
    // leaves the variable an int.
    if (allChar && anyChar && !demandsBoolean)
        return "C";
    // Byte and short need every stored value to have that very type; a single value of another
    // type makes the variable an int.
    for (const char* narrow : {"B", "S"}) {
        bool all = !u.values.empty();
        for (const ExprP& v : u.values)
            all &= v->type == narrow;
        if (all)
            return narrow;
    }
    return "I";
}

// The type of a value as its variable has it now, since the one noted on the expression may date
// from an earlier round. It looks through arrays: an element of a local of type
// [Ljava/lang/String; is a Ljava/lang/String;. If the array's type names no element, the
// expression's own type stands.
std::string valueType(const Expr& e)
{
    if (e.kind == ExprKind::Local && e.var)
        return e.var->type;
    if (e.kind == ExprKind::Assign && e.args[0])
        return valueType(*e.args[0]);
    if (e.kind == ExprKind::ArrayElement && e.args[0]) {
        const std::string element = elementType(valueType(*e.args[0]));
        if (!element.empty())
            return element;
    }
    return e.type;
}

// Picks the type of a reference variable from the strongest evidence to the weakest: the one type
// all stored values share, the one type all casts among them name, the class of a member used on
// it, a type demanded of it, and Object. With an ArrayList and a LinkedList stored and a method of
// java/util/List called on it, the variable becomes a List.
std::string settleReference(const Uses& u)
{
    std::string common;
    std::string cast;
    bool same = true;
    bool sameCast = true;
    for (const ExprP& v : u.values) {
        // null fits every reference type and so says nothing about this one.
        if (v->kind == ExprKind::Null)
            continue;
        // A value of unknown type counts as Object, so next to a String it ends the agreement
        // instead of passing unnoticed.
        const std::string t = valueType(*v).empty() ? kObject : valueType(*v);
        if (common.empty())
            common = t;
        else if (common != t)
            same = false;
        // javac casts where the declared type asks it: the cast names that type.
        if (v->kind == ExprKind::Cast) {
            if (cast.empty())
                cast = v->type;
            else if (cast != v->type)
                sameCast = false;
        }
    }
    if (same && !common.empty())
        return common;
    if (!cast.empty() && sameCast)
        return cast;
    for (const std::string& d : u.receivers)
        if (isReferenceType(d))
            return d;
    // A demand for Object is skipped, because any reference would satisfy it.
    for (const std::string& d : u.demands)
        if (isReferenceType(d) && d != kObject)
            return d;
    return kObject;
}

// Folds a boolean c ? a : b into logical operators where an arm is constant: c ? a : false is c &&
// a, c ? true : b is c || b, c ? false : b is !c && b, and c ? a : true is !c || a. The condition
// stays on the left, so it is still evaluated first and the other arm only when it was before.
ExprP simplifyBoolean(const ExprP& c, const ExprP& a, const ExprP& b)
{
    std::int64_t x = -1, y = -1;
    const bool la = intValue(*a, x) && a->type == "Z";
    const bool lb = intValue(*b, y) && b->type == "Z";
    // The two cases with both arms constant come first; otherwise c ? true : false would end as c
    // && true.
    if (la && lb && x == 1 && y == 0)
        return c;
    if (la && lb && x == 0 && y == 1)
        return negate(c);
    if (lb && y == 0)
        return makeExpr(ExprKind::And, "Z", {c, a});
    if (la && x == 1)
        return makeExpr(ExprKind::Or, "Z", {c, b});
    if (la && x == 0)
        return makeExpr(ExprKind::And, "Z", {negate(c), b});
    if (lb && y == 1)
        return makeExpr(ExprKind::Or, "Z", {negate(c), a});
    return makeExpr(ExprKind::Conditional, "Z", {c, a, b});
}

} // namespace

// The value a variable starts with when none of its stores can serve as the declaration. An empty
// type is treated as a reference and gets null; for a boolean the zero carries the type Z, which
// intLiteral writes as false.
ExprP defaultValue(const std::string& type)
{
    if (isReferenceType(type) || type.empty())
        return makeExpr(ExprKind::Null, kObject);
    if (type == "F" || type == "D")
        return makeExpr(ExprKind::Literal, type);
    return makeInt(0, type == "J" ? "J" : type);
}

// Reads a value as the type due where it stands. The bytecode has ints for booleans and chars, and
// only such values are rewritten; anything else, null included, comes back as it is. The node
// passed in is not changed, so a caller has to store the result.
ExprP coerce(const ExprP& value, const std::string& type)
{
    if (!value)
        return value;
    std::int64_t v = 0;
    if (type == "Z") {
        if (value->kind == ExprKind::Literal && intValue(*value, v) && (v == 0 || v == 1))
            return makeInt(v, "Z");
        // x > 0 ? 1 : 0 becomes x > 0: both arms turn into boolean constants, and simplifyBoolean
        // then drops them.
        if (value->kind == ExprKind::Conditional && isBooleanValue(*value))
            return simplifyBoolean(value->args[0], coerce(value->args[1], "Z"), coerce(value->args[2], "Z"));
        // x > 0 & y == 0: javac computes each side as 1 or 0 and combines the ints.
        if (value->kind == ExprKind::Binary &&
            (value->op == Op::BitAnd || value->op == Op::BitOr || value->op == Op::BitXor) &&
            value->type != "Z" && isBooleanValue(*value))
            return makeBinary(value->op, coerce(value->args[0], "Z"), coerce(value->args[1], "Z"), "Z");
        return value;
    }
    if (type == "C" || type == "B" || type == "S") {
        // 65 becomes 'A' where a char is due. Int constants for byte and short are left alone:
        // Java narrows them by itself in an assignment, and settleTypes adds the cast a call
        // needs.
        if (value->kind == ExprKind::Literal && intValue(*value, v) && value->type == "I" && type == "C" &&
            v >= 0 && v <= 0xffff)
            return makeInt(v, "C");
        if (value->kind == ExprKind::Conditional) {
            // The arms are replaced in a copy, so other holders of this node, such as the gathered
            // uses, keep it unchanged.
            ExprP copy = std::make_shared<Expr>(*value);
            copy->args[1] = coerce(value->args[1], type);
            copy->args[2] = coerce(value->args[2], type);
            copy->type = type;
            return copy;
        }
    }
    return value;
}

namespace {

// An argument of another type than the parameter the call names may choose another overload
// when written bare, or another string: a char where an int is taken.
bool changesOverload(const Expr& arg, const std::string& param)
{
    // Boolean is absent because Java has no cast between it and the numeric types.
    static const std::string kNumbers = "BCSIJFD";
    const bool primitives = param.size() == 1 && arg.type.size() == 1 &&
                            kNumbers.find(param[0]) != std::string::npos &&
                            kNumbers.find(arg.type[0]) != std::string::npos;
    // For println(int) and an argument of type C the call is given a cast to int; with the bare
    // char it would choose println(char) and print a letter for the number.
    return primitives && arg.type != param;
}

} // namespace

// Works in two phases: the rounds fix the type of each open variable, then the tree is rewritten
// once against those types. The rewrite relies on the expression types the last round has
// refreshed.
void settleTypes(Block& body, const std::vector<std::unique_ptr<Variable>>& variables, const BodyTypes& types)
{
    std::map<Variable*, Uses> uses;
    collectUses(body, uses, types);
    // A variable copied from another takes its type once that one has it: a few rounds.
    std::vector<Variable*> open;
    // Named variables, parameters and this keep the type they came with, but they still count as
    // evidence for the others.
    for (const auto& owned : variables)
        if (!owned->named && !owned->isParameter && !owned->isThis)
            open.push_back(owned.get());
    // With a = f(); b = a; c = b and the variables listed as c, b, a, the type of a reaches b in
    // the second round and c in the third. The fixed count also ends the work when two variables
    // are copied into each other.
    for (int round = 0; round < 4; ++round) {
        for (Variable* var : open) {
            Uses& u = uses[var];
            // The demands a variable came with are added once; doing it each round would only pile
            // up duplicates.
            if (round == 0)
                u.demands.insert(u.demands.end(), var->demands.begin(), var->demands.end());
            if (var->intKinds)
                var->type = settleInt(u);
            else if (isReferenceType(var->type))
                var->type = settleReference(u);
        }
        // A boolean made of other variables makes them booleans the next round.
        for (Variable* var : open) {
            if (var->type != "Z" || !var->intKinds)
                continue;
            std::vector<Variable*> operands;
            for (const ExprP& v : uses[var].values)
                booleanOperands(*v, operands);
            for (Variable* o : operands)
                if (o != var && o->intKinds)
                    uses[o].demands.push_back("Z");
        }
        // settleInt reads the type noted on the stored values, so the nodes whose type follows a
        // variable are brought up to date before the next round.
        forEachExpr(body, [&](ExprP& e) {
            if (e->kind == ExprKind::Local || e->kind == ExprKind::ArrayElement ||
                e->kind == ExprKind::Assign)
                e->type = valueType(*e);
        });
    }
    // From here on the types are final. isBooleanValue, which coerce consults below, takes a
    // variable with intKinds set for a possible boolean, so without this an int variable could
    // still be read as one.
    for (Variable* var : open)
        var->intKinds = 0;
    // The ints read as what is due where they stand.
    forEachExpr(body, [&](ExprP& e) {
        switch (e->kind) {
        case ExprKind::Assign:
        case ExprKind::CompoundAssign:
            // The target decides: a 1 stored in a boolean becomes true.
            e->args[1] = coerce(e->args[1], e->args[0]->type);
            if (e->kind == ExprKind::Assign)
                e->type = e->args[0]->type;
            break;
        case ExprKind::Invoke:
        case ExprKind::New: {
            const MethodDescriptor mt = parseMethodDescriptor(e->member.descriptor);
            const std::size_t first = hasReceiver(*e) ? 1 : 0;
            for (std::size_t i = first; i < e->args.size() && i - first < mt.params.size(); ++i) {
                const std::string& p = mt.params[i - first];
                // Coerced before the tests for a cast: 65 for a char parameter turns into a
                // literal of type C and needs none, while the same 65 for a byte parameter gets
                // one.
                e->args[i] = coerce(e->args[i], p);
                std::int64_t v = 0;
                // A call takes no int constant for a byte or a short without a cast.
                if ((p == "B" || p == "S") && e->args[i]->kind == ExprKind::Literal &&
                    intValue(*e->args[i], v) && e->args[i]->type == "I")
                    e->args[i] = makeExpr(ExprKind::Cast, p, {e->args[i]});
                else if (changesOverload(*e->args[i], p))
                    e->args[i] = makeExpr(ExprKind::Cast, p, {e->args[i]});
            }
            break;
        }
        case ExprKind::ArrayInit: {
            // The constants 1 and 0 in an initialiser of type [Z become true and false.
            const std::string element = elementType(e->type);
            for (ExprP& a : e->args)
                a = coerce(a, element);
            break;
        }
        case ExprKind::Binary:
            if (e->op == Op::Eq || e->op == Op::Ne) {
                // The constant may stand on either side, so each operand is tried as the boolean
                // or char one.
                for (int side = 0; side < 2; ++side) {
                    const ExprP& x = e->args[static_cast<std::size_t>(side)];
                    const ExprP& k = e->args[static_cast<std::size_t>(1 - side)];
                    std::int64_t v = 0;
                    if (x->type == "Z" && k->kind == ExprKind::Literal && intValue(*k, v) &&
                        (v == 0 || v == 1)) {
                        // b == 1 and b != 0 are b itself; b == 0 and b != 1 are its negation.
                        const bool truth = (v == 1) == (e->op == Op::Eq);
                        e = truth ? x : negate(x);
                        // e now names another node, and x and k refer to operands of the old one,
                        // so nothing below may touch them.
                        return;
                    }
                    if (x->type == "C")
                        e->args[static_cast<std::size_t>(1 - side)] = coerce(k, "C");
                    // A boolean compared with a value the stack held as an int: read as one.
                    if (x->type == "Z" && k->type != "Z")
                        e->args[static_cast<std::size_t>(1 - side)] = coerce(k, "Z");
                }
            } else if (isComparison(e->op)) {
                // c >= 97 reads as c >= 'a' when c is a char, whichever side the constant is on.
                for (int side = 0; side < 2; ++side)
                    if (e->args[static_cast<std::size_t>(side)]->type == "C")
                        e->args[static_cast<std::size_t>(1 - side)] =
                            coerce(e->args[static_cast<std::size_t>(1 - side)], "C");
            }
            break;
        case ExprKind::Not:
        case ExprKind::And:
        case ExprKind::Or:
            for (ExprP& a : e->args)
                a = coerce(a, "Z");
            break;
        default:
            break;
        }
        // &, | and ^ of a boolean are boolean: the other operand is read as one.
        if (e->kind == ExprKind::Binary &&
            (e->op == Op::BitAnd || e->op == Op::BitOr || e->op == Op::BitXor) &&
            (e->args[0]->type == "Z" || e->args[1]->type == "Z")) {
            e->args[0] = coerce(e->args[0], "Z");
            e->args[1] = coerce(e->args[1], "Z");
            e->type = "Z";
        }
        if (e->kind == ExprKind::CompoundAssign && e->args[0]->type == "Z")
            e->args[1] = coerce(e->args[1], "Z");
    });
    // What is due to a return value or a condition depends on the statement, which the walk over
    // expressions does not see. return 1 becomes return true in a boolean method, and a for
    // without a condition is passed over.
    forEachBlock(body, [&](Block& b) {
        for (StmtP& s : b) {
            if (s->kind == StmtKind::Return && s->expr)
                s->expr = coerce(s->expr, types.returnType);
            if ((s->kind == StmtKind::If || s->kind == StmtKind::While || s->kind == StmtKind::DoWhile ||
                 s->kind == StmtKind::For) &&
                s->expr)
                s->expr = coerce(s->expr, "Z");
        }
    });
}

namespace {

// One mention of a variable. The path holds a block and a statement index for each level of
// nesting, outermost first: a mention in the first statement of an if body, where the if is the
// third statement of the method, reads (method body, 2), (if body, 0).
struct Reference {
    std::vector<std::pair<Block*, std::size_t>> path;
};

// Every variable each statement names in its own expressions, with the path of blocks to it.
void collectReferences(Block& block, std::vector<std::pair<Block*, std::size_t>>& path,
                       std::map<Variable*, std::vector<Reference>>& refs);

void noteExpr(ExprP& e, std::vector<std::pair<Block*, std::size_t>>& path,
              std::map<Variable*, std::vector<Reference>>& refs)
{
    forEachExprIn(e, [&](ExprP& x) {
        if (x->kind == ExprKind::Local && x->var)
            refs[x->var].push_back({path});
        if (x->kind == ExprKind::Lambda && x->lambda) {
            // A lambda's body names outer variables where the lambda stands.
            std::map<Variable*, std::vector<Reference>> inner;
            // The walk inside the lambda has a path of its own, of which only the variables found
            // are used. Each gets one mention at the enclosing statement, so no path leads into
            // the lambda and an outer variable cannot end up declared there.
            std::vector<std::pair<Block*, std::size_t>> innerPath;
            collectReferences(x->lambda->body, innerPath, inner);
            for (const auto& [v, list] : inner)
                refs[v].push_back({path});
        }
    });
}

void collectReferences(Block& block, std::vector<std::pair<Block*, std::size_t>>& path,
                       std::map<Variable*, std::vector<Reference>>& refs)
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        Stmt& s = *block[i];
        // One path serves the whole walk and is copied into each mention; the entry is removed
        // before the next statement, so a copy holds just the blocks around its mention.
        path.emplace_back(&block, i);
        if (s.expr)
            noteExpr(s.expr, path, refs);
        for (ExprP& u : s.update)
            noteExpr(u, path, refs);
        if (s.var)
            refs[s.var].push_back({path});
        // Noted at the try statement itself and not in the clause's body, so that declaresItself
        // can recognise the statement when it turns out to be the first use.
        for (CatchClause& c : s.catches)
            if (c.var)
                refs[c.var].push_back({path});
        for (SwitchCase& c : s.cases)
            for (ExprP& l : c.labels)
                noteExpr(l, path, refs);
        collectReferences(s.init, path, refs);
        collectReferences(s.body, path, refs);
        collectReferences(s.elseBody, path, refs);
        for (SwitchCase& c : s.cases)
            collectReferences(c.body, path, refs);
        for (CatchClause& c : s.catches)
            collectReferences(c.body, path, refs);
        collectReferences(s.finallyBody, path, refs);
        path.pop_back();
    }
}

// The variable of a for-each loop or a catch clause is declared by the statement's own syntax;
// another declaration in front of it would clash.
bool declaresItself(const Stmt& s, const Variable* var)
{
    if (s.kind == StmtKind::ForEach && s.var == var)
        return true;
    for (const CatchClause& c : s.catches)
        if (c.var == var)
            return true;
    return false;
}

// Tells whether a statement can become the variable's declaration. x = x + 1 cannot, because Java
// does not let an initialiser read the variable before it has a value.
bool isStoreOf(const StmtP& s, const Variable* var)
{
    return s->kind == StmtKind::Expression && s->expr && s->expr->kind == ExprKind::Assign &&
           s->expr->args[0]->kind == ExprKind::Local && s->expr->args[0]->var == var &&
           !readsVariable(*s->expr->args[1], var);
}

void renameInScopes(Block& block, std::vector<std::set<std::string>>& scopes);

// Gives a variable a name that no open scope holds and records it in the innermost one. All scopes
// are searched because a Java local may not hide another local around it, while blocks side by
// side may share a name. With i and i2 taken, i becomes i3. The name changes on the variable
// itself, so every mention follows.
void declareName(Variable* var, std::vector<std::set<std::string>>& scopes)
{
    if (!var)
        return;
    auto taken = [&](const std::string& name) {
        for (const auto& scope : scopes)
            if (scope.count(name))
                return true;
        return false;
    };
    if (taken(var->name)) {
        const std::string base = var->name;
        for (int n = 2; taken(var->name); ++n)
            var->name = base + std::to_string(n);
    }
    scopes.back().insert(var->name);
}

void renameExpr(ExprP& e, std::vector<std::set<std::string>>& scopes)
{
    forEachExprIn(e, [&](ExprP& x) {
        if (x->kind == ExprKind::Lambda && x->lambda) {
            // The lambda's parameters get a scope on top of the open ones, since Java does not let
            // them hide a local of the method either.
            scopes.emplace_back();
            for (Variable* p : x->lambda->params)
                declareName(p, scopes);
            renameInScopes(x->lambda->body, scopes);
            scopes.pop_back();
        }
    });
}

// The statements' names in the innermost scope, which the caller opens.
void renameStatements(Block& block, std::vector<std::set<std::string>>& scopes)
{
    for (StmtP& s : block) {
        if (s->kind == StmtKind::Declare) {
            // A local is in scope in its own initialiser: a lambda there may not reuse its name.
            declareName(s->var, scopes);
            if (s->expr)
                renameExpr(s->expr, scopes);
            // The name stays in the caller's scope, so the statements that follow in this block
            // find it taken.
            continue;
        }
        if (s->expr)
            renameExpr(s->expr, scopes);
        // A for's own variables are in scope in its body.
        scopes.emplace_back();
        // Called without a scope of its own, so that the initialiser's names land in the one just
        // opened, which also encloses the body.
        renameStatements(s->init, scopes);
        if (s->kind == StmtKind::ForEach)
            declareName(s->var, scopes);
        renameInScopes(s->body, scopes);
        scopes.pop_back();
        renameInScopes(s->elseBody, scopes);
        for (SwitchCase& c : s->cases)
            renameInScopes(c.body, scopes);
        for (CatchClause& c : s->catches) {
            // Each clause has its own scope, so several catches in a row may use the same name for
            // their exceptions.
            scopes.emplace_back();
            declareName(c.var, scopes);
            renameInScopes(c.body, scopes);
            scopes.pop_back();
        }
        renameInScopes(s->finallyBody, scopes);
    }
}

void renameInScopes(Block& block, std::vector<std::set<std::string>>& scopes)
{
    scopes.emplace_back();
    renameStatements(block, scopes);
    scopes.pop_back();
}

} // namespace

// Places the declarations of all variables that are neither parameters nor this, then makes the
// names unique. The names come last because scopes only show once the declarations stand.
void declareLocals(Block& body, const std::vector<Variable*>& params,
                   const std::vector<std::unique_ptr<Variable>>& variables)
{
    std::map<Variable*, std::vector<Reference>> refs;
    std::vector<std::pair<Block*, std::size_t>> path;
    collectReferences(body, path, refs);
    struct Placement {
        Block* block;
        StmtP before;
        Variable* var;
    };
    // Insertions wait until every variable has been looked at: the paths hold statement indexes,
    // which an insertion would shift.
    std::vector<Placement> placements;
    // Leads from a store to the declaration that took its place. In x = (y = 5) + 1 the
    // declaration of y is to go before the store of x, which may itself be replaced in the
    // meantime.
    std::map<Stmt*, StmtP> replaced;
    for (const auto& owned : variables) {
        Variable* var = owned.get();
        if (var->isParameter || var->isThis)
            continue;
        const auto found = refs.find(var);
        if (found == refs.end() || found->second.empty())
            continue;
        const std::vector<Reference>& list = found->second;
        // The deepest block on every path.
        std::size_t depth = 0;
        // Only the blocks are compared, not the indexes. Mentions in both branches of one if share
        // the block that holds the if but neither branch, so the variable is declared before the
        // if.
        for (;; ++depth) {
            bool same = list[0].path.size() > depth;
            for (const Reference& r : list)
                same = same && r.path.size() > depth && r.path[depth].first == list[0].path[depth].first;
            if (!same)
                break;
        }
        if (depth == 0)
            continue; // no reference in a statement: nothing to place
        const std::size_t level = depth - 1;
        Block* block = list[0].path[level].first;
        std::size_t first = list[0].path[level].second;
        for (const Reference& r : list)
            first = std::min(first, r.path[level].second);
        StmtP at = (*block)[first];
        if (declaresItself(*at, var))
            continue;
        // Only inside one for loop whose initialiser stores it: declared there.
        bool allHere = true;
        // A use after the loop makes this false; the variable is then declared before the for and
        // keeps the value the loop leaves in it.
        for (const Reference& r : list)
            allHere &= r.path[level].second == first;
        if (allHere && at->kind == StmtKind::For && !at->init.empty() && isStoreOf(at->init[0], var)) {
            at->init[0] = makeStmt(StmtKind::Declare, at->init[0]->expr->args[1]);
            at->init[0]->var = var;
            continue;
        }
        // A store that is the first use, at the block's own level, is the declaration.
        bool direct = false;
        // A path that ends at this level means that the statement itself names the variable, not a
        // block nested in it.
        for (const Reference& r : list)
            direct |= r.path.size() == level + 1 && r.path[level].second == first;
        if (direct && isStoreOf(at, var)) {
            StmtP declare = makeStmt(StmtKind::Declare, at->expr->args[1]);
            declare->var = var;
            (*block)[first] = declare;
            replaced[at.get()] = declare;
            continue;
        }
        // What is left has no store that could declare it, such as a variable first stored inside
        // a nested block and read after it.
        placements.push_back({block, at, var});
    }
    for (const Placement& p : placements) {
        StmtP before = p.before;
        // Without this step the search below would miss a replaced statement and the declaration
        // would land at the end of the block, behind its uses.
        while (replaced.count(before.get()))
            before = replaced[before.get()];
        const auto it = std::find(p.block->begin(), p.block->end(), before);
        // Given a value at once, because Java rejects a read that it cannot prove to come after a
        // store.
        StmtP declare = makeStmt(StmtKind::Declare, defaultValue(p.var->type));
        declare->var = p.var;
        // Several declarations before the same statement end up in the order of the variables.
        p.block->insert(it, declare);
    }
    // All unnamed variables may start with the same name; the renaming below turns clashes into
    // tmp2, tmp3 and so on.
    for (const auto& owned : variables)
        if (owned->name.empty())
            owned->name = "tmp";
    // The parameters fill the outermost scope as they are, so in a clash it is the local that gets
    // the new name.
    std::vector<std::set<std::string>> scopes(1);
    for (Variable* p : params)
        scopes[0].insert(p->name);
    renameInScopes(body, scopes);
}

} // namespace olv::javaclass
