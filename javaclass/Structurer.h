// Turns the simulated blocks into nested Java statements. Each try statement of the exception
// table becomes one node holding its body and handlers as regions of their own, innermost
// first. A region is written by walking its dominator tree: a loop header opens a loop, a node
// that several branches reach follows a labelled block that those branches leave with `break`,
// a back edge is a `continue`, and a node only one branch reaches is written in that branch.
// Any reducible flow comes out as Java this way; the clean-up passes then turn the labelled
// blocks and endless loops into the if/else chains and loops the source had.
#pragma once

#include "javaclass/BlockSimulator.h"

#include <map>
#include <memory>
#include <vector>

namespace olv::javaclass {

class Structurer {
public:
    Structurer(FlowGraph& graph, std::vector<SimBlock>& sim,
               std::vector<std::unique_ptr<jir::Variable>>& variables,
               std::vector<std::unique_ptr<jir::Label>>& labels);

    jir::Block run();
    // Jumps that no structure could express, written as comments: not Java that runs alike.
    int unstructured() const { return m_unstructured; }

    // Regions nest no deeper than this: deeper code is written flat with its jumps as comments.
    static constexpr int kMaxDepth = 200;

private:
    struct Handler {
        std::vector<std::string> types;
        int region = -1;
    };
    struct Node {
        bool isTry = false;
        int block = -1; // a basic node's block
        int region = 0; // the region holding the node
        int body = -1;  // a try's body region
        std::vector<Handler> handlers;
        std::vector<int> succs; // blocks the node goes on to
    };
    struct Region {
        int entry = -1;
        int owner = -1; // the try node, -1 for the method
        std::vector<int> members;
    };
    // What a region's walk knows of its nodes.
    struct Layout {
        std::map<int, std::vector<int>> succs; // inside the region
        std::map<int, int> forwardPreds;
        std::map<int, std::vector<int>> children; // in the dominator tree, by order
        std::map<int, int> idom;
        std::map<int, int> order;
        std::map<int, std::vector<int>> loopBody; // by header
    };
    enum class Exit { Block, LoopHead, LoopEnd, SwitchEnd, NextCase };
    struct Scope {
        Exit kind;
        int region;
        int node;
        jir::Label* label;
    };
    using Context = std::vector<Scope>;

    void threadJumps();
    int resolve(int block) const;
    void makeTries();
    int topIn(int region, int block) const;
    // A block that only loads locals and returns: it cannot throw.
    bool onlyReturns(int block) const;
    int topOfRoot(int block) const;
    const Layout& layout(int region);
    jir::Block emitTree(int region, int node, Context& ctx);
    // Writes one node into `out`; answers the node that follows it at the same level (-1: none).
    int emitStep(int region, int node, Context& ctx, jir::Block& out);
    // Writes a loop and, around it, labelled blocks for the nodes outside it that follow them.
    int emitLoop(int region, int node, std::vector<int> merges, std::vector<int> outside, int follow,
                 Context& ctx, jir::Block& out);
    jir::Block nodeWithin(int region, int node, std::vector<int> merges, Context& ctx, int& next);
    jir::Block nodeCode(int region, int node, Context& ctx, int& next);
    jir::Block emitEdge(int region, int from, int block, Context& ctx);
    jir::Block emitSwitch(int region, int node, Context& ctx, int follow);
    jir::Block emitTry(int region, int node, Context& ctx);
    int loopFollow(int region, int header);
    int switchFollow(int region, int node);
    jir::Label* newLabel();
    jir::Block unstructuredJump(int block);

    FlowGraph& m_graph;
    std::vector<SimBlock>& m_sim;
    std::vector<std::unique_ptr<jir::Variable>>& m_variables;
    std::vector<std::unique_ptr<jir::Label>>& m_labels;
    std::vector<Node> m_nodes;
    std::vector<Region> m_regions;
    std::map<int, Layout> m_layouts;
    // Nodes written after the loop or switch they leave, not where their dominator is.
    std::vector<bool> m_placed;
    std::vector<bool> m_emitted;
    // Where a block that only jumps on leads; -1 for every other block.
    std::vector<int> m_redirect;
    int m_depth = 0;
    int m_unstructured = 0;
};

} // namespace olv::javaclass
