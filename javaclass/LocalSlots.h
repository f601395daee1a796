// The variables of a method's local slots. A slot the code reuses for several purposes is split
// into webs: the stores and loads that reach one another, by reaching definitions over the
// flow graph, handlers included. Each web is one variable; with a local variable table
// (javac -g), webs of one table entry are one variable with the entry's name and type.
#pragma once

#include "javaclass/DecompilerIR.h"
#include "javaclass/FlowGraph.h"

#include <memory>
#include <vector>

namespace olv::javaclass {

class LocalSlots {
public:
    // `paramTypes` are the descriptors of the parameters, without `this`.
    LocalSlots(const FlowGraph& graph, const std::vector<LocalVariableEntry>& table, bool isStatic,
               const std::vector<std::string>& paramTypes,
               std::vector<std::unique_ptr<jir::Variable>>& owner);

    // The variable an instruction loads, stores or increments; none for other instructions.
    jir::Variable* at(int insnIndex) const;
    jir::Variable* thisVariable() const { return m_this; }
    const std::vector<jir::Variable*>& parameters() const { return m_params; }

    // Beyond this many slots times blocks, each slot is one variable: a hostile method would
    // otherwise cost time in its square.
    static constexpr long long kMaxWork = 4'000'000;

private:
    struct Site {
        int insn; // -1: the method's entry
        int slot;
    };
    void findSites(const FlowGraph& graph);
    void joinWebs(const FlowGraph& graph, int slot, const std::vector<int>& defs);
    int find(int site);
    void unite(int a, int b);
    void nameFromTable(const FlowGraph& graph, const std::vector<LocalVariableEntry>& table);

    std::vector<Site> m_sites;
    std::vector<int> m_parent;
    std::vector<int> m_siteOfInsn; // -1 for instructions that touch no slot
    std::vector<jir::Variable*> m_varOfSite;
    // The local variable table's entry of each web's root; empty without a table.
    std::vector<int> m_tableEntry;
    jir::Variable* m_this = nullptr;
    std::vector<jir::Variable*> m_params;
};

} // namespace olv::javaclass
