// "GraphModel": a directed graph of named nodes whose edges have a preferred length, laid out
// by springs along the edges and a push between nodes closer than 100. The model carries a
// lock for its users: the viewer's layout thread relaxes it while painting and dragging read
// and move the same nodes, and each of them holds the lock for a whole step.
#pragma once

#include "app/actions/LayoutRandom.h"

#include "platform/runtime/DataObject.h"
#include "platform/runtime/Thread.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace olv::app {

struct GraphNode {
    double x = 200, y = 200;
    double dx = 0, dy = 0;
    bool fixed = false;
    std::uint16_t outCount = 0;
    std::uint16_t inCount = 0;
    String name;
    // What the viewer shows, when it differs from the name the node is found by.
    String caption;
    const String& shownText() const { return caption.isEmpty() ? name : caption; }
    // The box the viewer draws around the position; 0 by 0 for a node drawn as a point (or
    // not at all), which keeps no other node away.
    double width = 0, height = 0;
};

struct GraphEdge {
    int from = 0;
    int to = 0;
    double restLength = 0;
};

class GraphModel : public Extends<GraphModel, DataObject> {
public:
    static constexpr const char* s_className = "GraphModel";
    static constexpr const char* kHubName = "...";
    static constexpr double kDefaultRestLength = 50;
    // Nodes push each other only when closer than this; it is also the side of a cell of the
    // grid the push pass looks up neighbours in.
    static constexpr double kPushRange = 100;
    // The least space between two boxes, and the rounds of separation a step may take.
    static constexpr double kBoxGap = 6;
    static constexpr int kSeparationRoundsPerStep = 4;

    GraphModel();

    int nnodes() const { return static_cast<int>(m_nodes.size()); }
    int nedges() const { return static_cast<int>(m_edges.size()); }
    GraphNode& node(int index) { return m_nodes[static_cast<std::size_t>(index)]; }
    const GraphNode& node(int index) const { return m_nodes[static_cast<std::size_t>(index)]; }
    const GraphEdge& edge(int index) const { return m_edges[static_cast<std::size_t>(index)]; }

    // The index of the node of that name, or -1.
    int findNode(const String& name) const;
    // The node of that name, appended when missing.
    int addNode(const String& name);
    GraphNode& getNode(const String& name) { return node(addNode(name)); }
    // Both nodes are found or made (`from` first); duplicate edges are kept.
    GraphEdge& addEdge(const String& from, const String& to, double restLength);
    GraphEdge& addDefaultEdge(const String& from, const String& to)
    {
        return addEdge(from, to, kDefaultRestLength);
    }

    // Links isolated nodes to a fixed hub, scatters the free nodes over a square of side
    // nnodes x 10 and sets every edge's rest length from the degrees of its ends.
    void prepareLayout();
    // Places the free nodes on a grid of cells of their largest box, in the order of their
    // start positions (scattered over a square of a few pixels a node), from the top-left of
    // the area: the first picture has no box on another.
    void spreadInto(double width, double height);
    // The side of the square that grid needs.
    double startSide() const;
    // Moves the free nodes apart, in at most `rounds` passes, until no two boxes come closer
    // than kBoxGap, staying in the area as far as it allows; answers whether none does.
    bool separate(double width, double height, int rounds);
    // Whether two boxes overlap (closer than kBoxGap counts as overlapping too).
    bool hasOverlaps() const;
    // One step of the layout inside an area of width by height: springs, pushes, moves, and a
    // few rounds of separating boxes.
    void relax(double width, double height);
    // The same step with the push pass comparing every pair: the reference the grid pass
    // must equal, kept for tests and benchmarks.
    void relaxAllPairs(double width, double height);
    // The node nearest to the point (the lower index on a tie), or -1 without nodes; the node
    // `skip` is never taken.
    int nearestNode(double x, double y, int skip = -1) const;

    // A model with the same nodes and edges, for a layout step run apart from this one.
    Ref<GraphModel> copyForLayout() const;
    // Takes the positions of the nodes from a copy, and the same for the way back, except for
    // nodes moved or pinned here since the copy was taken (`before`): a node the user drags
    // while a step runs stays where the user put it.
    void readPositions(const GraphModel& from);
    void takePositions(const GraphModel& from, const GraphModel& before);

    // The random source of the layout, for runs that must repeat.
    void setSeed(std::uint64_t seed) { m_random.seed(seed); }
    double random() { return m_random.next(); }

    // Held by whoever reads or moves nodes while another thread may relax the model.
    SyncObject& sync() { return m_sync; }

    // The counts and then the nodes and edges themselves; a record whose lists do not match
    // its counts, or whose edges name missing nodes, is refused.
    void serialize(Archive& ar) override;

private:
    void countDegrees();
    void springs();
    void pushAllPairs();
    void pushByGrid();
    void applyPush(GraphNode& node, double sx, double sy);
    void move(double width, double height);
    void clampNode(GraphNode& node, double width, double height);
    // One pass over the pairs of overlapping boxes; answers whether it moved a node.
    bool separationRound(double width, double height);

    std::deque<GraphNode> m_nodes; // a deque keeps handed-out records in place as it grows
    std::deque<GraphEdge> m_edges;
    std::unordered_map<std::string, int> m_index;
    LayoutRandom m_random;
    SyncObject m_sync;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::GraphModel>;
