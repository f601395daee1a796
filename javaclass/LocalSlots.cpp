/*
 * Splits the local slots of a method's bytecode into variables. Sites, meaning the method's entry
 * and the instructions that touch a slot, are the elements of a union-find, and sites that share a
 * variable end up under one root. The constructor collects the sites, joins reads with the
 * definitions that reach them, joins what the local variable table calls one variable, and then
 * creates a Variable per root. The joins must be finished by then, since each can change a root.
 */
#include "javaclass/LocalSlots.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace olv::javaclass {

namespace {

using Bits = std::vector<std::uint64_t>;

// Needs the opcodes from iload to aload to be consecutive, as the JVM numbers them. Compact forms
// such as iload_0 lie outside the range and are not recognised.
bool isLoad(int op)
{
    return op >= opcode::kIload && op <= opcode::kAload;
}

bool isStore(int op)
{
    return op >= opcode::kIstore && op <= opcode::kAstore;
}

bool touchesSlot(int op)
{
    return isLoad(op) || isStore(op) || op == opcode::kIinc || op == opcode::kRet;
}

// The descriptor the instruction works on: iload I, lload J, fload F, dload D, aload a reference.
std::string typeOfAccess(int op)
{
    // In opcode order, so the distance from iload or istore is the index: fstore is istore + 2 and
    // gives F.
    static const char* const kTypes[] = {"I", "J", "F", "D", "Ljava/lang/Object;"};
    if (isLoad(op))
        return kTypes[op - opcode::kIload];
    if (isStore(op))
        return kTypes[op - opcode::kIstore];
    return "I";
}

void setBit(Bits& bits, int i)
{
    bits[static_cast<std::size_t>(i) / 64] |= std::uint64_t(1) << (i % 64);
}

// Tells whether the first set grew, which keeps the loop in joinWebs going. Both sets must have
// the same number of words.
bool mergeInto(Bits& into, const Bits& from)
{
    bool changed = false;
    for (std::size_t i = 0; i < into.size(); ++i) {
        const std::uint64_t merged = into[i] | from[i];
        changed |= merged != into[i];
        into[i] = merged;
    }
    return changed;
}

} // namespace

LocalSlots::LocalSlots(const FlowGraph& graph, const std::vector<LocalVariableEntry>& table, bool isStatic,
                       const std::vector<std::string>& paramTypes,
                       std::vector<std::unique_ptr<jir::Variable>>& owner)
{
    // The entry defines `this` and the parameters, a long or double taking two slots.
    int slot = 0;
    std::vector<int> paramSites;
    if (!isStatic) {
        // Entry sites precede the instruction sites, with `this` at index 0. As unite keeps the
        // lowest index as root, variableOf(0) below finds it.
        m_sites.push_back({-1, 0});
        slot = 1;
    }
    for (const std::string& type : paramTypes) {
        paramSites.push_back(static_cast<int>(m_sites.size()));
        m_sites.push_back({-1, slot});
        // An instance method taking (int, long, String) has `this` in slot 0 and its parameters in
        // 1, 2 and 4.
        slot += jir::isWideType(type) ? 2 : 1;
    }
    findSites(graph);
    m_parent.resize(m_sites.size());
    for (std::size_t i = 0; i < m_parent.size(); ++i)
        m_parent[i] = static_cast<int>(i);

    std::map<int, std::vector<int>> sitesBySlot;
    for (std::size_t i = 0; i < m_sites.size(); ++i)
        sitesBySlot[m_sites[i].slot].push_back(static_cast<int>(i));
    const long long work =
        static_cast<long long>(sitesBySlot.size()) * static_cast<long long>(graph.blocks().size());
    for (const auto& [s, sites] : sitesBySlot) {
        std::vector<int> defs;
        for (const int site : sites) {
            const int insn = m_sites[static_cast<std::size_t>(site)].insn;
            if (insn < 0 || !isLoad(graph.insns()[static_cast<std::size_t>(insn)].op))
                defs.push_back(site);
        }
        // With at most one definition the reads have nothing else to belong to, so the slot
        // becomes one web without any dataflow. Very large methods take the same path, and their
        // reused slots stay merged.
        if (defs.size() <= 1 || work > kMaxWork) {
            for (const int site : sites)
                unite(sites.front(), site);
            continue;
        }
        joinWebs(graph, s, defs);
    }
    nameFromTable(graph, table);

    // One variable per web, numbered in the order the code first names them.
    std::map<int, jir::Variable*> byRoot;
    int locals = 0;
    // Creates a web's variable on the first request and returns the same one afterwards. The owner
    // holds it by pointer, so its address survives the vector's growth.
    auto variableOf = [&](int site) {
        const int root = find(site);
        jir::Variable*& var = byRoot[root];
        if (!var) {
            owner.push_back(std::make_unique<jir::Variable>());
            var = owner.back().get();
            var->id = static_cast<int>(owner.size());
            var->slot = m_sites[static_cast<std::size_t>(site)].slot;
        }
        return var;
    };
    m_varOfSite.assign(m_sites.size(), nullptr);
    if (!isStatic) {
        m_this = variableOf(0);
        m_this->isThis = true;
        m_this->name = "this";
    }
    for (std::size_t i = 0; i < paramSites.size(); ++i) {
        jir::Variable* var = variableOf(paramSites[i]);
        var->isParameter = true;
        var->type = paramTypes[i];
        var->name = "param_" + std::to_string(i + 1);
        m_params.push_back(var);
    }
    for (std::size_t i = 0; i < m_sites.size(); ++i) {
        jir::Variable* var = variableOf(static_cast<int>(i));
        m_varOfSite[i] = var;
        if (var->name.empty()) {
            var->name = "var_" + std::to_string(++locals);
            const int insn = m_sites[i].insn;
            // The web's lowest site decides the type. An int stays open to all int kinds, because
            // the bytecode loads and stores boolean, byte, char, short and int locals with the
            // same instructions.
            var->type = typeOfAccess(insn >= 0 ? graph.insns()[static_cast<std::size_t>(insn)].op : 0);
            if (var->type == "I")
                var->intKinds = jir::kIntAll;
        }
    }
    // The table's names and types.
    for (std::size_t i = 0; i < m_sites.size(); ++i) {
        const int entry =
            m_tableEntry.empty() ? -1 : m_tableEntry[static_cast<std::size_t>(find(static_cast<int>(i)))];
        if (entry < 0)
            continue;
        const LocalVariableEntry& e = table[static_cast<std::size_t>(entry)];
        jir::Variable* var = m_varOfSite[i];
        // The first site of a web to get here settles the name, and a parameter swaps its param_
        // name for the table's. A declared descriptor leaves no int kinds to choose from.
        if (var->named || var->isThis)
            continue;
        var->named = true;
        var->name = e.name;
        var->type = e.descriptor;
        var->signature = e.signature;
        var->intKinds = 0;
    }
}

// Null for an index out of range, an instruction that touches no slot, and one in an unreachable
// block, where findSites records nothing.
jir::Variable* LocalSlots::at(int insnIndex) const
{
    if (insnIndex < 0 || static_cast<std::size_t>(insnIndex) >= m_siteOfInsn.size())
        return nullptr;
    const int site = m_siteOfInsn[static_cast<std::size_t>(insnIndex)];
    return site < 0 ? nullptr : m_varOfSite[static_cast<std::size_t>(site)];
}

void LocalSlots::findSites(const FlowGraph& graph)
{
    const std::vector<Insn>& insns = graph.insns();
    m_siteOfInsn.assign(insns.size(), -1);
    for (const BasicBlock& block : graph.blocks()) {
        if (!block.reachable)
            continue;
        for (int i = block.first; i <= block.last; ++i)
            if (touchesSlot(insns[static_cast<std::size_t>(i)].op)) {
                m_siteOfInsn[static_cast<std::size_t>(i)] = static_cast<int>(m_sites.size());
                m_sites.push_back({i, insns[static_cast<std::size_t>(i)].index});
            }
    }
}

// Computes reaching definitions for one slot, then joins each read with those that reach it. Bit d
// stands for defs[d], and in[b] holds what may reach the start of block b.
void LocalSlots::joinWebs(const FlowGraph& graph, int slot, const std::vector<int>& defs)
{
    const std::vector<Insn>& insns = graph.insns();
    const std::vector<BasicBlock>& blocks = graph.blocks();
    std::vector<int> defIndex(m_sites.size(), -1);
    for (std::size_t d = 0; d < defs.size(); ++d)
        defIndex[static_cast<std::size_t>(defs[d])] = static_cast<int>(d);
    const std::size_t words = (defs.size() + 63) / 64;
    std::vector<Bits> in(blocks.size(), Bits(words, 0));
    for (std::size_t d = 0; d < defs.size(); ++d)
        if (m_sites[static_cast<std::size_t>(defs[d])].insn < 0)
            setBit(in[0], static_cast<int>(d));
    // The definitions a block leaves behind, and all it makes (what reaches its handlers).
    auto transfer = [&](const BasicBlock& block, Bits state, Bits* all) {
        for (int i = block.first; i <= block.last; ++i) {
            const int site = m_siteOfInsn[static_cast<std::size_t>(i)];
            if (site < 0 || m_sites[static_cast<std::size_t>(site)].slot != slot ||
                defIndex[static_cast<std::size_t>(site)] < 0)
                continue;
            // A new definition hides the earlier ones, so the state shrinks to this single bit,
            // while `all` keeps gathering.
            std::fill(state.begin(), state.end(), 0);
            setBit(state, defIndex[static_cast<std::size_t>(site)]);
            if (all)
                setBit(*all, defIndex[static_cast<std::size_t>(site)]);
        }
        return state;
    };
    // A loop's back edge can bring definitions to a block already visited, hence the repetition.
    // Sets only gain bits, so it ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const BasicBlock& block : blocks) {
            if (!block.reachable)
                continue;
            // An exception can leave the block midway, so a handler receives what came in plus
            // each definition made inside. Of two stores in one block, both reach the handler, but
            // only the second reaches the successors.
            Bits all = in[static_cast<std::size_t>(block.id)];
            const Bits out = transfer(block, in[static_cast<std::size_t>(block.id)], &all);
            for (const int s : block.succs)
                if (s >= 0)
                    changed |= mergeInto(in[static_cast<std::size_t>(s)], out);
            for (const int e : block.handlers) {
                const int h = graph.blockAt(graph.exceptions()[static_cast<std::size_t>(e)].handler);
                if (h >= 0)
                    changed |= mergeInto(in[static_cast<std::size_t>(h)], all);
            }
        }
    }
    for (const BasicBlock& block : blocks) {
        if (!block.reachable)
            continue;
        Bits state = in[static_cast<std::size_t>(block.id)];
        for (int i = block.first; i <= block.last; ++i) {
            const int site = m_siteOfInsn[static_cast<std::size_t>(i)];
            if (site < 0 || m_sites[static_cast<std::size_t>(site)].slot != slot)
                continue;
            const int op = insns[static_cast<std::size_t>(i)].op;
            // Reads are joined before the site's own definition takes over. In istore 1, iinc 1,
            // iload 1 the iinc joins the store and the load joins the iinc, which makes one web of
            // the three.
            if (isLoad(op) || op == opcode::kIinc || op == opcode::kRet)
                for (std::size_t d = 0; d < defs.size(); ++d)
                    if (state[d / 64] & (std::uint64_t(1) << (d % 64)))
                        unite(site, defs[d]);
            if (defIndex[static_cast<std::size_t>(site)] >= 0) {
                std::fill(state.begin(), state.end(), 0);
                setBit(state, defIndex[static_cast<std::size_t>(site)]);
            }
        }
    }
}

int LocalSlots::find(int site)
{
    while (m_parent[static_cast<std::size_t>(site)] != site) {
        m_parent[static_cast<std::size_t>(site)] =
            m_parent[static_cast<std::size_t>(m_parent[static_cast<std::size_t>(site)])];
        site = m_parent[static_cast<std::size_t>(site)];
    }
    return site;
}

void LocalSlots::unite(int a, int b)
{
    a = find(a);
    b = find(b);
    // The lower index becomes the root, so a web with an entry site is rooted at one. Parents
    // never point to a higher index, which rules out cycles.
    if (a != b)
        m_parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
}

void LocalSlots::nameFromTable(const FlowGraph& graph, const std::vector<LocalVariableEntry>& table)
{
    if (table.empty())
        return;
    const std::vector<Insn>& insns = graph.insns();
    // The range is half open: start 4 and length 6 cover pc 4 to 9. The first entry that fits
    // wins.
    auto entryAt = [&](int slot, int pc) {
        for (std::size_t e = 0; e < table.size(); ++e)
            if (table[e].slot == slot && table[e].start <= pc && pc < table[e].start + table[e].length)
                return static_cast<int>(e);
        return -1;
    };
    std::vector<int> entryOfSite(m_sites.size(), -1);
    for (std::size_t i = 0; i < m_sites.size(); ++i) {
        const Site& site = m_sites[i];
        if (site.insn < 0) {
            entryOfSite[i] = entryAt(site.slot, 0);
            continue;
        }
        const Insn& insn = insns[static_cast<std::size_t>(site.insn)];
        // A store's variable comes into scope with the next instruction.
        const int next = static_cast<std::size_t>(site.insn + 1) < insns.size()
                             ? insns[static_cast<std::size_t>(site.insn + 1)].pc
                             : insn.pc + 1;
        entryOfSite[i] = isStore(insn.op) ? entryAt(site.slot, next) : entryAt(site.slot, insn.pc);
        // Tries the other pc. With a range of 4 to 9, a store at 9 followed by an instruction at
        // 10 misses first and is then found by its own pc.
        if (entryOfSite[i] < 0)
            entryOfSite[i] = entryAt(site.slot, isStore(insn.op) ? insn.pc : next);
    }
    // Webs of one entry are one variable.
    std::vector<int> firstSiteOfEntry(table.size(), -1);
    for (std::size_t i = 0; i < m_sites.size(); ++i) {
        const int e = entryOfSite[i];
        if (e < 0)
            continue;
        if (firstSiteOfEntry[static_cast<std::size_t>(e)] < 0)
            firstSiteOfEntry[static_cast<std::size_t>(e)] = static_cast<int>(i);
        else
            unite(firstSiteOfEntry[static_cast<std::size_t>(e)], static_cast<int>(i));
    }
    // Filled after the joins above, since entries are kept at the final roots. If a web's sites
    // fall under different entries, the lowest site that has one decides.
    m_tableEntry.assign(m_sites.size(), -1);
    for (std::size_t i = 0; i < m_sites.size(); ++i)
        if (entryOfSite[i] >= 0 && m_tableEntry[static_cast<std::size_t>(find(static_cast<int>(i)))] < 0)
            m_tableEntry[static_cast<std::size_t>(find(static_cast<int>(i)))] = entryOfSite[i];
}

} // namespace olv::javaclass
