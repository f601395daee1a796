// Runs the operand stack over each basic block and turns its instructions into statements of
// the decompiler's tree. Values stay on the stack as expressions until an instruction consumes
// them; a value the bytecode duplicates is one expression, so that a store of it that is still
// needed becomes an assignment inside an expression (`x = y = 0`, `return ++count`) and an
// element store into a fresh array becomes its initialiser. Where a value would otherwise be
// read after a statement changed what it reads, it is first kept in a variable of its own.
//
// Values that branches leave on the stack for a join (`c ? a : b`, a boolean from `&&`) are
// folded back into one conditional expression; tests that only lead to other tests are joined
// into `&&` and `||`. What cannot be folded goes through a variable.
#pragma once

#include "javaclass/DecompilerIR.h"
#include "javaclass/FlowGraph.h"
#include "javaclass/LocalSlots.h"

#include <memory>
#include <string>
#include <vector>

namespace olv::javaclass {

enum class BlockExit : std::uint8_t { Fall, Goto, Cond, Switch, Return, Throw, Stop };

struct SimBlock {
    jir::Block stmts;
    BlockExit exit = BlockExit::Stop;
    // A conditional exit's test (the taken branch is succs[0]) or a switch's key.
    jir::ExprP value;
    std::vector<jir::ExprP> stackOut;
    bool simulated = false;
    bool dead = false;
};

struct MethodShape {
    const ClassFileInfo* cls = nullptr;
    const MemberInfo* method = nullptr;
    bool isStatic = false;
    bool isConstructor = false;
};

class BlockSimulator {
public:
    // Expressions nest no deeper: every walk of them recurses, and code, not the decompiler,
    // would choose the depth (a chain of thousands of additions).
    static constexpr int kMaxDepth = 200;

    BlockSimulator(FlowGraph& graph, const LocalSlots& slots, const MethodShape& shape,
                   std::vector<std::unique_ptr<jir::Variable>>& variables);

    // Simulates every reachable block, folds the joins and the chains of tests.
    void run();
    std::vector<SimBlock>& blocks() { return m_sim; }
    // Instructions the decompiler does not turn into Java (jsr, ret, a damaged stack), counted.
    int problems() const { return m_problems; }

private:
    void simulate(int block);
    std::vector<jir::ExprP> entryStack(int block);
    bool foldJoin(int join, std::vector<jir::ExprP>& stack);
    jir::ExprP valueOf(int node, int join, std::size_t depth, std::vector<int>& region, int budget);
    void mergeConditions();
    void step(int block, int insnIndex, int& skipTo);

    // --- the stack ---
    jir::ExprP pop();
    jir::ExprP peek(std::size_t fromTop = 0) const;
    // Pushes the value; one nested deeper than kMaxDepth is kept in a variable first.
    void push(jir::ExprP e);
    void emit(jir::StmtP s, const jir::Variable* writes = nullptr);
    void spillUnstable(const jir::Variable* writes);
    bool onStackElsewhere(const jir::ExprP& e) const;
    bool replaceOnStack(const jir::ExprP& old, const jir::ExprP& replacement);
    void store(jir::ExprP target, jir::ExprP value, const jir::Variable* writes);
    jir::ExprP makeCondition(const Insn& insn);
    void invoke(const Insn& insn);
    void invokeDynamic(const Insn& insn);
    void dup(int op);
    jir::ExprP constant(const Insn& insn);
    jir::Variable* newSynthetic(const std::string& type);
    void problem(const std::string& what);

    FlowGraph& m_graph;
    const LocalSlots& m_slots;
    MethodShape m_shape;
    std::vector<std::unique_ptr<jir::Variable>>& m_variables;
    std::vector<SimBlock> m_sim;
    Dominators m_dom;
    std::vector<jir::ExprP> m_stack;
    jir::Block* m_out = nullptr;
    int m_problems = 0;
};

// The value's type as the code reads it: what the stack holds.
std::string stackType(const jir::Expr& e);

} // namespace olv::javaclass
