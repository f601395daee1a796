/*
 * Turns parsed bytecode into uniform instruction records, cuts them into basic blocks and works
 * out which blocks dominate which. The FlowGraph constructor runs split, link and markReachable in
 * that order, since edges need the blocks and reachability needs the edges. Tables from pc to
 * instruction and from pc to block tie the steps together, with -1 meaning that nothing starts at
 * that pc. Dominators works on plain successor lists and so can be computed for any graph given in
 * that form.
 */
#include "javaclass/FlowGraph.h"

#include "javaclass/Instructions.h"

#include <algorithm>

namespace olv::javaclass {

namespace opcode {

// The two null tests are checked apart because the JVM numbers them away from the other
// conditional branches.
bool isConditionalBranch(int op)
{
    return (op >= kIfeq && op <= kIfAcmpne) || op == kIfnull || op == kIfnonnull;
}

bool isReturn(int op)
{
    return op >= kIreturn && op <= kReturn;
}

// These never continue with the next instruction. jsr is absent because execution comes back
// behind it, yet it still ends a block in endsBlock.
bool isUnconditional(int op)
{
    return op == kGoto || op == kGotoW || op == kTableswitch || op == kLookupswitch || isReturn(op) ||
           op == kAthrow || op == kRet;
}

bool endsBlock(int op)
{
    return isUnconditional(op) || isConditionalBranch(op) || op == kJsr || op == kJsrW;
}

} // namespace opcode

// Entries that are no instruction or have no type are dropped, so indexes in the result can differ
// from those in the input; later code goes by pc.
std::vector<Insn> toInsns(const VectorObject& instructions)
{
    using namespace opcode;
    std::vector<Insn> out;
    out.reserve(static_cast<std::size_t>(instructions.size()));
    for (const Ref<Object>& object : instructions) {
        const auto* instruction = asKindOf<Instruction>(object.get());
        if (!instruction || !instruction->getType())
            continue;
        Insn insn;
        insn.pc = instruction->getPc();
        insn.op = instruction->getType()->getOpcode();
        const int op = insn.op;
        // The short forms come in groups of four per type, in the order of the long opcodes, and
        // are folded into these. For aload_0, opcode 42, the index is 16 % 4 = 0 and the opcode is
        // kIload + 16 / 4 = kIload + 4, which is aload.
        if (op >= 26 && op <= 45) { // xload_n
            insn.index = (op - 26) % 4;
            insn.op = kIload + (op - 26) / 4;
        } else if (op >= 59 && op <= 78) { // xstore_n
            insn.index = (op - 59) % 4;
            insn.op = kIstore + (op - 59) / 4;
        } else if (const auto* inc = asKindOf<Inc>(instruction)) {
            insn.index = inc->getIndex();
            insn.value = inc->getIncrement();
        } else if (const auto* local = asKindOf<Local>(instruction)) {
            insn.index = local->getIndex();
        } else if (const auto* multi = asKindOf<MultiNewArray>(instruction)) {
            insn.index = multi->getValue();
            insn.value = multi->getDimensions();
        } else if (const auto* pooled = asKindOf<ObjectInst>(instruction)) {
            insn.index = pooled->getValue();
        } else if (const auto* branch = asKindOf<Branch>(instruction)) {
            // Taken as an absolute pc, unlike the switch offsets below, which count from the
            // switch's own pc.
            insn.target = static_cast<int>(branch->getTarget());
        } else if (const auto* lookup = asKindOf<LookupSwitch>(instruction)) {
            insn.defaultTarget = insn.pc + lookup->getDefault();
            for (const auto& [match, offset] : lookup->getPairs())
                insn.cases.emplace_back(match, insn.pc + offset);
        } else if (const auto* table = asKindOf<TableSwitch>(instruction)) {
            insn.defaultTarget = insn.pc + table->getDefault();
            // 64 bits wide because the key is stepped once more after the last case, which would
            // overflow an int at 2147483647. A table at pc 10 with low 5 and offsets 20 and 30
            // gives 5 to pc 30 and 6 to pc 40.
            std::int64_t key = table->getLow();
            for (const std::int32_t offset : table->getOffsets())
                insn.cases.emplace_back(static_cast<std::int32_t>(key++), insn.pc + offset);
        } else if (const auto* shortInst = asKindOf<ShortInst>(instruction)) {
            // Only sipush has a signed operand here, so 0xFFFF becomes -1; other opcodes keep the
            // value as it is. The byte case below does the same for bipush.
            insn.value =
                op == kSipush ? static_cast<std::int16_t>(shortInst->getValue()) : shortInst->getValue();
        } else if (const auto* byteInst = asKindOf<ByteInst>(instruction)) {
            insn.value =
                op == kBipush ? static_cast<std::int8_t>(byteInst->getValue()) : byteInst->getValue();
        }
        out.push_back(std::move(insn));
    }
    return out;
}

// The instructions must come in ascending pc, because the last one sizes the pc table. With no
// instructions, or a jump to a pc where none starts, the graph is marked invalid and has no
// blocks.
FlowGraph::FlowGraph(std::vector<Insn> insns, const std::vector<ExceptionEntry>& exceptions)
    : m_insns(std::move(insns))
{
    if (m_insns.empty()) {
        m_valid = false;
        return;
    }
    const int size = m_insns.back().pc + 1;
    m_insnOfPc.assign(static_cast<std::size_t>(size), -1);
    for (std::size_t i = 0; i < m_insns.size(); ++i)
        m_insnOfPc[static_cast<std::size_t>(m_insns[i].pc)] = static_cast<int>(i);
    split(exceptions);
    if (!m_valid)
        return;
    link();
    markReachable();
}

// A pc in the middle of an instruction gives -1, just like one outside the code.
int FlowGraph::insnAt(int pc) const
{
    if (pc < 0 || static_cast<std::size_t>(pc) >= m_insnOfPc.size())
        return -1;
    return m_insnOfPc[static_cast<std::size_t>(pc)];
}

// Answers only for the pc a block starts at; a later pc inside the block gives -1.
int FlowGraph::blockAt(int pc) const
{
    if (pc < 0 || static_cast<std::size_t>(pc) >= m_blockOfPc.size())
        return -1;
    return m_blockOfPc[static_cast<std::size_t>(pc)];
}

// Marks the instructions that must start a block, then cuts the code at the marks. With
// instructions at pc 0, 1, 4 and 7 and a conditional branch at 1 to 7, the blocks cover pc 0 to 4,
// 4 to 7 and 7 to 8, each end exclusive.
void FlowGraph::split(const std::vector<ExceptionEntry>& exceptions)
{
    using namespace opcode;
    const int codeEnd = m_insns.back().pc + 1;
    std::vector<bool> leader(m_insns.size(), false);
    leader[0] = true;
    auto mark = [&](int pc) {
        const int at = insnAt(pc);
        if (at < 0)
            m_valid = false;
        else
            leader[static_cast<std::size_t>(at)] = true;
    };
    for (std::size_t i = 0; i < m_insns.size(); ++i) {
        const Insn& insn = m_insns[i];
        if (insn.target >= 0)
            mark(insn.target);
        if (insn.defaultTarget >= 0)
            mark(insn.defaultTarget);
        for (const auto& c : insn.cases)
            mark(c.second);
        // Monitor instructions end a block although control runs on, so that a locked region
        // starts and stops at block boundaries.
        if ((endsBlock(insn.op) || insn.op == kMonitorenter || insn.op == kMonitorexit) &&
            i + 1 < m_insns.size())
            leader[i + 1] = true;
    }
    for (const ExceptionEntry& e : exceptions) {
        // A range that is empty or lies outside the code protects nothing.
        if (e.start >= e.end || insnAt(e.start) < 0 || insnAt(e.handler) < 0 ||
            (e.end < codeEnd && insnAt(e.end) < 0) || e.end > codeEnd)
            continue;
        // Entries dropped above leave the graph valid, unlike a bad jump. Those kept stay in table
        // order, which decides the handler the JVM picks first. Block handlers are indexes into
        // this filtered list, not into the table passed in.
        m_exceptions.push_back(e);
        // Cutting at both ends of the range keeps every block wholly inside or outside it, which
        // lets link test a block's start alone.
        mark(e.start);
        mark(e.handler);
        if (e.end < codeEnd)
            mark(e.end);
    }
    if (!m_valid)
        return;
    m_blockOfPc.assign(static_cast<std::size_t>(codeEnd), -1);
    for (std::size_t i = 0; i < m_insns.size(); ++i) {
        if (leader[i]) {
            BasicBlock block;
            block.id = static_cast<int>(m_blocks.size());
            block.first = static_cast<int>(i);
            block.startPc = m_insns[i].pc;
            m_blockOfPc[static_cast<std::size_t>(block.startPc)] = block.id;
            m_blocks.push_back(std::move(block));
        }
        // A block always exists here because instruction 0 is marked as a leader.
        m_blocks.back().last = static_cast<int>(i);
    }
    for (BasicBlock& block : m_blocks)
        block.endPc = static_cast<std::size_t>(block.last + 1) < m_insns.size()
                          ? m_insns[static_cast<std::size_t>(block.last + 1)].pc
                          : codeEnd;
}

// Successor order carries meaning: a conditional branch lists its target before the fall-through,
// and a switch lists its default last. Cases sharing a target repeat it, in succs and in the
// target's preds alike. Exception edges are kept apart in handlers and do not appear in preds.
void FlowGraph::link()
{
    using namespace opcode;
    for (BasicBlock& block : m_blocks) {
        const Insn& last = m_insns[static_cast<std::size_t>(block.last)];
        // Blocks are numbered in code order, so the next id is the fall-through; -1 stands for
        // none after the last block.
        const int next = block.id + 1 < static_cast<int>(m_blocks.size()) ? block.id + 1 : -1;
        if (isConditionalBranch(last.op)) {
            block.succs.push_back(blockAt(last.target));
            if (next >= 0)
                block.succs.push_back(next);
        } else if (last.op == kGoto || last.op == kGotoW) {
            block.succs.push_back(blockAt(last.target));
        } else if (last.op == kTableswitch || last.op == kLookupswitch) {
            for (const auto& c : last.cases)
                block.succs.push_back(blockAt(c.second));
            block.succs.push_back(blockAt(last.defaultTarget));
        } else if (last.op == kJsr || last.op == kJsrW) {
            // Subroutines are not structured: the call goes on after it, as the subroutine's ret
            // would take it.
            if (next >= 0)
                block.succs.push_back(next);
        } else if (!isUnconditional(last.op) && next >= 0) {
            block.succs.push_back(next);
        }
        for (std::size_t e = 0; e < m_exceptions.size(); ++e)
            if (m_exceptions[e].start <= block.startPc && block.startPc < m_exceptions[e].end)
                block.handlers.push_back(static_cast<int>(e));
    }
    for (BasicBlock& block : m_blocks)
        for (const int s : block.succs)
            if (s >= 0)
                m_blocks[static_cast<std::size_t>(s)].preds.push_back(block.id);
}

// A handler counts as reachable once any block it protects is. Blocks are marked when queued, so
// none is queued twice and loops end.
void FlowGraph::markReachable()
{
    std::vector<int> pending{0};
    m_blocks[0].reachable = true;
    while (!pending.empty()) {
        const int b = pending.back();
        pending.pop_back();
        // A copy, because handler blocks are appended to it and must not end up in succs.
        std::vector<int> next = m_blocks[static_cast<std::size_t>(b)].succs;
        for (const int e : m_blocks[static_cast<std::size_t>(b)].handlers)
            next.push_back(blockAt(m_exceptions[static_cast<std::size_t>(e)].handler));
        for (const int s : next)
            if (s >= 0 && !m_blocks[static_cast<std::size_t>(s)].reachable) {
                m_blocks[static_cast<std::size_t>(s)].reachable = true;
                pending.push_back(s);
            }
    }
}

// Finds immediate dominators by repeated passes in reverse postorder until nothing changes. Nodes
// that cannot be reached from the entry keep position and idom -1, as do all nodes when the entry
// is out of range. In a diamond 0 to 1 and 2, both to 3, the predecessors 1 and 2 of node 3 meet
// at 0, so its idom is 0.
Dominators Dominators::compute(int entry, const std::vector<std::vector<int>>& succs)
{
    Dominators d;
    const std::size_t n = succs.size();
    d.position.assign(n, -1);
    d.idom.assign(n, -1);
    if (entry < 0 || static_cast<std::size_t>(entry) >= n)
        return d;
    // Postorder by an explicit stack: the graph may be as deep as the code is long.
    std::vector<int> post;
    std::vector<char> seen(n, 0);
    std::vector<std::pair<int, std::size_t>> stack{{entry, 0}};
    seen[static_cast<std::size_t>(entry)] = 1;
    while (!stack.empty()) {
        // Both names refer into the stack's top element. The push below may move the stack's
        // storage, so neither is used after it in the same round.
        auto& [node, next] = stack.back();
        const auto& out = succs[static_cast<std::size_t>(node)];
        if (next < out.size()) {
            const int s = out[next++];
            if (s >= 0 && static_cast<std::size_t>(s) < n && !seen[static_cast<std::size_t>(s)]) {
                seen[static_cast<std::size_t>(s)] = 1;
                stack.push_back({s, 0});
            }
            continue;
        }
        post.push_back(node);
        stack.pop_back();
    }
    // In reverse postorder a node stands ahead of its successors except along edges that close a
    // loop. The entry gets position 0.
    d.order.assign(post.rbegin(), post.rend());
    for (std::size_t i = 0; i < d.order.size(); ++i)
        d.position[static_cast<std::size_t>(d.order[i])] = static_cast<int>(i);
    std::vector<std::vector<int>> preds(n);
    for (const int node : d.order)
        for (const int s : succs[static_cast<std::size_t>(node)])
            if (s >= 0 && static_cast<std::size_t>(s) < n && d.position[static_cast<std::size_t>(s)] >= 0)
                preds[static_cast<std::size_t>(s)].push_back(node);
    // The entry is its own dominator while computing, so that climbing in intersect stops there.
    // It is set back to -1 at the end, which is what ends the walk in dominates.
    d.idom[static_cast<std::size_t>(entry)] = entry;
    // The node with the later position climbs, since an immediate dominator always has an earlier
    // one; the two meet at their nearest common dominator.
    auto intersect = [&](int a, int b) {
        while (a != b) {
            while (d.position[static_cast<std::size_t>(a)] > d.position[static_cast<std::size_t>(b)])
                a = d.idom[static_cast<std::size_t>(a)];
            while (d.position[static_cast<std::size_t>(b)] > d.position[static_cast<std::size_t>(a)])
                b = d.idom[static_cast<std::size_t>(b)];
        }
        return a;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 1; i < d.order.size(); ++i) {
            const int node = d.order[i];
            int chosen = -1;
            for (const int p : preds[static_cast<std::size_t>(node)]) {
                // On the first pass, a predecessor reached over a loop's closing edge has no
                // dominator yet. Skipping it is sound because a further pass takes it in.
                if (d.idom[static_cast<std::size_t>(p)] < 0)
                    continue;
                chosen = chosen < 0 ? p : intersect(p, chosen);
            }
            if (chosen >= 0 && d.idom[static_cast<std::size_t>(node)] != chosen) {
                d.idom[static_cast<std::size_t>(node)] = chosen;
                changed = true;
            }
        }
    }
    d.idom[static_cast<std::size_t>(entry)] = -1;
    return d;
}

// A reachable node dominates itself. If either node is unreachable the answer is false. Only
// negative numbers are caught, so b must be below the node count.
bool Dominators::dominates(int a, int b) const
{
    if (a < 0 || b < 0 || position[static_cast<std::size_t>(b)] < 0)
        return false;
    // Walks up from b: the tree is as deep as the graph, but each step goes to an earlier node.
    for (int x = b; x >= 0; x = idom[static_cast<std::size_t>(x)])
        if (x == a)
            return true;
    return false;
}

} // namespace olv::javaclass
