/*
 * Turns one method's bytecode into a tree of Java statements. The instructions become a flow
 * graph, its slots become variables, the blocks are simulated, and the structurer builds a body
 * from the result, which further passes then rewrite in place. The declaration owns the variables,
 * so the pointers that the statements and the parameter list hold outlive the helper objects.
 * Declaring the locals is a separate step, finishMethod, to be run on the finished body.
 */
#include "javaclass/MethodDecompiler.h"

#include "javaclass/BlockSimulator.h"
#include "javaclass/BodyCleanup.h"
#include "javaclass/JavaTypes.h"
#include "javaclass/LocalDeclarations.h"
#include "javaclass/LocalSlots.h"
#include "javaclass/SourceSugar.h"
#include "javaclass/Structurer.h"

#include <algorithm>

namespace olv::javaclass {

using namespace jir;

namespace {

// Compares the Variable itself, not its name, so exits on other locks are left alone.
bool isMonitorExitOf(const StmtP& s, const Variable* lock)
{
    return s->kind == StmtKind::MonitorExit && s->expr && s->expr->kind == ExprKind::Local &&
           s->expr->var == lock;
}

void dropMonitorExits(Block& block, const Variable* lock)
{
    forEachBlock(block, [lock](Block& b) {
        b.erase(
            std::remove_if(b.begin(), b.end(), [lock](const StmtP& s) { return isMonitorExitOf(s, lock); }),
            b.end());
    });
}

} // namespace

MethodDecompiler::MethodDecompiler(const ClassFileInfo& cls, const MemberInfo& method)
    : m_cls(cls), m_method(method)
{}

std::shared_ptr<MethodDecl> MethodDecompiler::decompile()
{
    auto decl = std::make_shared<MethodDecl>();
    decl->info = &m_method;
    const MethodDescriptor type = parseMethodDescriptor(m_method.descriptor);
    const bool isStatic = (m_method.flags & kAccStatic) != 0;
    // Abstract and native methods end here. The caller gets a declaration with parameters and no
    // body, not null.
    if (!m_method.code || !m_method.code->instructions) {
        // Parameters of a method without code: named by position.
        for (std::size_t i = 0; i < type.params.size(); ++i) {
            decl->variables.push_back(std::make_unique<Variable>());
            Variable* p = decl->variables.back().get();
            p->id = static_cast<int>(decl->variables.size());
            p->isParameter = true;
            p->type = type.params[i];
            p->name = "param_" + std::to_string(i + 1);
            decl->params.push_back(p);
        }
        return decl;
    }
    decl->hasBody = true;
    FlowGraph graph(toInsns(*m_method.code->instructions), m_method.code->exceptions);
    if (!graph.valid()) {
        StmtP note = makeStmt(StmtKind::Unexpressed);
        // goto is a reserved word that no Java statement uses, so the text makes javac stop at
        // this place.
        note->text = "goto /* the code branches outside itself and is not decompiled */";
        decl->body.push_back(note);
        ++decl->problems;
        // Serves only to create the parameters, which the signature needs even when the body can't
        // be shown. The table is left out, so they keep their param_ names.
        LocalSlots none(graph, {}, isStatic, type.params, decl->variables);
        decl->params = none.parameters();
        return decl;
    }
    LocalSlots slots(graph, m_method.code->locals, isStatic, type.params, decl->variables);
    decl->params = slots.parameters();
    decl->self = slots.thisVariable();
    MethodShape shape;
    shape.cls = &m_cls;
    shape.method = &m_method;
    shape.isStatic = isStatic;
    shape.isConstructor = m_method.name == "<init>";
    BlockSimulator simulator(graph, slots, shape, decl->variables);
    simulator.run();
    Structurer structurer(graph, simulator.blocks(), decl->variables, decl->labels);
    decl->body = structurer.run();
    decl->problems += simulator.problems() + structurer.unstructured();
    recoverSynchronized(decl->body);
    cleanUpBody(decl->body, type.result == "V");
    if (m_method.name == "<init>")
        hoistConstructorCall(decl->body);
    settleTypes(decl->body, decl->variables, BodyTypes{type.result});
    recoverFinally(decl->body);
    recoverStringSwitches(decl->body);
    recoverEnhancedFor(decl->body);
    // Code left out or misread must not compile into another program: a method with problems
    // says so where javac stops.
    bool marked = false;
    forEachBlock(decl->body, [&](Block& b) {
        for (const StmtP& s : b)
            marked |= s && s->kind == StmtKind::Unexpressed;
    });
    if (decl->problems > 0 && !marked) {
        StmtP note = makeStmt(StmtKind::Unexpressed);
        note->text = "goto /* " + std::to_string(decl->problems) + " places no Java statement expresses */";
        decl->body.insert(decl->body.begin(), note);
    }
    return decl;
}

// monitorenter (lock = x); try { body; monitorexit } catch (any) { monitorexit; throw } is
// synchronized (x) { body }: javac's one way of writing it.
void MethodDecompiler::recoverSynchronized(Block& body)
{
    forEachBlock(body, [&](Block& b) {
        for (std::size_t i = 0; i + 1 < b.size(); ++i) {
            StmtP enter = b[i];
            if (enter->kind != StmtKind::MonitorEnter || !enter->expr)
                continue;
            // The try may sit first in the labelled blocks its exits leave.
            StmtP* slot = &b[i + 1];
            while ((*slot)->kind == StmtKind::Block && !(*slot)->body.empty())
                slot = &(*slot)->body[0];
            StmtP attempt = *slot;
            // The try must have a single handler, and it must name no exception type; a typed
            // catch is the program's own.
            if (attempt->kind != StmtKind::Try || attempt->catches.size() != 1 ||
                (!attempt->catches[0].types.empty() && !attempt->catches[0].types[0].empty()))
                continue;
            ExprP lock = enter->expr;
            const Variable* var = nullptr;
            // For `lock = x` the synchronized statement takes x, and the variable serves only to
            // find the exits. Without a variable the exits can't be matched, so the code stays as
            // it is.
            if (lock->kind == ExprKind::Assign && lock->args[0]->kind == ExprKind::Local) {
                var = lock->args[0]->var;
                lock = lock->args[1];
            } else if (lock->kind == ExprKind::Local) {
                var = lock->var;
            }
            if (!var)
                continue;
            StmtP sync = makeStmt(StmtKind::Synchronized, lock);
            sync->body = attempt->body;
            *slot = sync;
            // Has to follow the write through slot: slot may point into b itself, and erasing
            // shifts the elements behind i.
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(i));
            // Searches the whole method body, not just the new statement, because an exit on a
            // path that leaves early may have been placed outside it.
            dropMonitorExits(body, var);
        }
    });
}

// A constructor's super(...) or this(...) comes first; a labelled block the structuring opened
// before it (its code jumps past what follows) may not hold it.
void hoistConstructorCall(Block& body)
{
    if (body.empty() || body[0]->kind != StmtKind::Block)
        return;
    Block* inner = &body[0]->body;
    while (!inner->empty() && (*inner)[0]->kind == StmtKind::Block)
        inner = &(*inner)[0]->body;
    // Only a call that is the very first statement moves, so nothing that ran before it now runs
    // after it. `a: { super(); rest }` becomes `super(); a: { rest }`.
    if (inner->empty() || (*inner)[0]->kind != StmtKind::Expression || !(*inner)[0]->expr ||
        (*inner)[0]->expr->kind != ExprKind::Invoke ||
        ((*inner)[0]->expr->invoke != InvokeKind::SuperConstructor &&
         (*inner)[0]->expr->invoke != InvokeKind::ThisConstructor))
        return;
    StmtP call = (*inner)[0];
    inner->erase(inner->begin());
    body.insert(body.begin(), call);
}

// Comes after every pass that moves statements: a declaration is placed by the blocks that hold
// the uses, and a later move could take a use out of its scope.
void finishMethod(MethodDecl& method)
{
    declareLocals(method.body, method.params, method.variables);
}

} // namespace olv::javaclass
