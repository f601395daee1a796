// A method's code as basic blocks: the decoded instructions as plain records, split where a
// branch lands or leaves, where a handler starts and where a protected range starts or ends,
// with the normal edges between the blocks and the handlers that cover each. The graph also
// answers the orders and dominators the structuring needs.
#pragma once

#include "javaclass/ClassFileInfo.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace olv::javaclass {

// One instruction. Short forms are folded into their general opcode: iload_1 reads as iload
// with index 1, wide as the instruction it widens.
struct Insn {
    int pc = 0;
    int op = 0;
    int index = 0; // local slot or constant-pool index
    int value = 0; // bipush/sipush value, iinc increment, newarray type, multianewarray dimensions
    int target = -1;
    int defaultTarget = -1;
    std::vector<std::pair<std::int32_t, int>> cases; // switch key and target
};

// The instructions of the decoded objects, in order. Unknown objects are skipped.
std::vector<Insn> toInsns(const VectorObject& instructions);

namespace opcode {
enum : int {
    kNop = 0,
    kAconstNull = 1,
    kIconstM1 = 2,
    kIconst5 = 8,
    kLconst0 = 9,
    kLconst1 = 10,
    kFconst0 = 11,
    kFconst2 = 13,
    kDconst0 = 14,
    kDconst1 = 15,
    kBipush = 16,
    kSipush = 17,
    kLdc = 18,
    kLdcW = 19,
    kLdc2W = 20,
    kIload = 21,
    kAload = 25,
    kIaload = 46,
    kSaload = 53,
    kIstore = 54,
    kAstore = 58,
    kIastore = 79,
    kSastore = 86,
    kPop = 87,
    kPop2 = 88,
    kDup = 89,
    kDupX1 = 90,
    kDupX2 = 91,
    kDup2 = 92,
    kDup2X1 = 93,
    kDup2X2 = 94,
    kSwap = 95,
    kIadd = 96,
    kDrem = 115,
    kIneg = 116,
    kDneg = 119,
    kIshl = 120,
    kLxor = 131,
    kIinc = 132,
    kI2l = 133,
    kI2s = 147,
    kLcmp = 148,
    kFcmpl = 149,
    kDcmpg = 152,
    kIfeq = 153,
    kIfle = 158,
    kIfIcmpeq = 159,
    kIfIcmple = 164,
    kIfAcmpeq = 165,
    kIfAcmpne = 166,
    kGoto = 167,
    kJsr = 168,
    kRet = 169,
    kTableswitch = 170,
    kLookupswitch = 171,
    kIreturn = 172,
    kAreturn = 176,
    kReturn = 177,
    kGetstatic = 178,
    kPutstatic = 179,
    kGetfield = 180,
    kPutfield = 181,
    kInvokevirtual = 182,
    kInvokespecial = 183,
    kInvokestatic = 184,
    kInvokeinterface = 185,
    kInvokedynamic = 186,
    kNew = 187,
    kNewarray = 188,
    kAnewarray = 189,
    kArraylength = 190,
    kAthrow = 191,
    kCheckcast = 192,
    kInstanceof = 193,
    kMonitorenter = 194,
    kMonitorexit = 195,
    kMultianewarray = 197,
    kIfnull = 198,
    kIfnonnull = 199,
    kGotoW = 200,
    kJsrW = 201,
};

bool isConditionalBranch(int op);
bool isReturn(int op);
// Ends a block: branches, switches, returns, athrow, jsr and ret.
bool endsBlock(int op);
// Control never goes on to the next instruction.
bool isUnconditional(int op);
} // namespace opcode

struct BasicBlock {
    int id = 0;
    int first = 0; // instruction indexes, inclusive
    int last = 0;
    int startPc = 0;
    int endPc = 0; // the pc after the last instruction
    // Normal successors: a conditional branch gives the taken target, then the next block; a
    // switch its targets in the order of its cases, then the default.
    std::vector<int> succs;
    std::vector<int> preds;
    // The exception-table entries that cover the block, in table order.
    std::vector<int> handlers;
    bool reachable = false;
};

class FlowGraph {
public:
    // Throws nothing: a branch outside the code or into the middle of an instruction makes the
    // graph invalid (valid() false), which the caller reports.
    FlowGraph(std::vector<Insn> insns, const std::vector<ExceptionEntry>& exceptions);

    bool valid() const { return m_valid; }
    const std::vector<Insn>& insns() const { return m_insns; }
    std::vector<BasicBlock>& blocks() { return m_blocks; }
    const std::vector<BasicBlock>& blocks() const { return m_blocks; }
    // The block starting at the pc; -1 when none does.
    int blockAt(int pc) const;
    // The instruction index at the pc; -1 when none starts there.
    int insnAt(int pc) const;
    const std::vector<ExceptionEntry>& exceptions() const { return m_exceptions; }

private:
    void split(const std::vector<ExceptionEntry>& exceptions);
    void link();
    void markReachable();

    std::vector<Insn> m_insns;
    std::vector<BasicBlock> m_blocks;
    std::vector<int> m_blockOfPc; // block id by pc for block starts, else -1
    std::vector<int> m_insnOfPc;
    std::vector<ExceptionEntry> m_exceptions;
    bool m_valid = true;
};

// Dominators of a graph given as successor lists, by the iterative algorithm of Cooper, Harvey
// and Kennedy over a reverse postorder from the entry. Nodes the entry does not reach have no
// immediate dominator (-1), nor has the entry.
struct Dominators {
    std::vector<int> order;    // reverse postorder of the reachable nodes
    std::vector<int> position; // each node's index in `order`, -1 when unreachable
    std::vector<int> idom;

    static Dominators compute(int entry, const std::vector<std::vector<int>>& succs);
    bool dominates(int a, int b) const;
};

} // namespace olv::javaclass
