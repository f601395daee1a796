/*
 * Checks a graph layout that treats edges as springs with rest lengths and pushes close nodes
 * apart, one step at a time and without a viewer. Most tests build a model by name, seed its
 * random draws, and either place the nodes by hand or let prepareLayout set the start, since it
 * may add a hub and sets the rest lengths. Then relax, spreadInto or separate moves the nodes and
 * the positions are compared with worked numbers, or with a slower or standard way to the same
 * result. The last tests write a model to an archive, read it back, and damage its bytes to see
 * them refused.
 */
#include "app/actions/GraphModel.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/Collections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace olv::app {
namespace {

// A model whose nodes sit where the test puts them, with no layout run.
Ref<GraphModel> placed(std::initializer_list<std::pair<double, double>> points)
{
    // The nodes are named n0, n1 and so on in the order of the points, so a node's index is the
    // place of its point in the list.
    auto model = make<GraphModel>();
    int i = 0;
    for (const auto& [x, y] : points) {
        GraphNode& n = model->getNode(std::string("n").append(std::to_string(i++)));
        n.x = x;
        n.y = y;
    }
    return model;
}

TEST(GraphModel, NodesAreFoundByNameAndEdgesMakeTheirEnds)
{
    auto model = make<GraphModel>();
    EXPECT_EQ(model->findNode("a"), -1);
    EXPECT_EQ(model->addNode("a"), 0);
    EXPECT_EQ(model->addNode("a"), 0);
    // Node a holds index 0, so the missing ends are made in the order from, to: b gets 1 and c
    // gets 2. The reference is read before another edge is added, so nothing here depends on it
    // outliving that.
    const GraphEdge& e = model->addEdge("b", "c", 70);
    EXPECT_EQ(e.from, 1);
    EXPECT_EQ(e.to, 2);
    model->addDefaultEdge("b", "c");
    EXPECT_EQ(model->nedges(), 2); // duplicates stay
    EXPECT_EQ(model->edge(1).restLength, 50);
    // A node starts at (200, 200) until a layout or the caller moves it.
    EXPECT_EQ(model->node(0).x, 200);
    EXPECT_EQ(model->node(0).y, 200);
    EXPECT_EQ(model->findNode("c"), 2);
}

TEST(GraphModel, IsolatedNodesShareExactlyOneFixedHub)
{
    struct Case {
        const char* name;
        bool isolated;
        int hubs;
    };
    for (const Case& c : {Case{"all linked", false, 0}, Case{"some isolated", true, 1}}) {
        auto model = make<GraphModel>();
        model->setSeed(1);
        model->addDefaultEdge("a", "b");
        if (c.isolated) {
            model->addNode("lonely");
            model->addNode("alone");
        }
        model->prepareLayout();
        // The hub appears only when prepareLayout finds a node without edges; otherwise the lookup
        // gives -1 and the case ends here.
        const int hub = model->findNode(GraphModel::kHubName);
        EXPECT_EQ(hub >= 0 ? 1 : 0, c.hubs) << c.name;
        if (hub < 0)
            continue;
        EXPECT_TRUE(model->node(hub).fixed);
        EXPECT_EQ(model->node(hub).x, 200);
        EXPECT_EQ(model->node(hub).y, 200);
        // Both isolated nodes and the hub itself are tied to the hub.
        int toHub = 0;
        for (int i = 0; i < model->nedges(); ++i)
            toHub += model->edge(i).to == hub;
        // One edge each from lonely and alone, and one from the hub to itself; a and b have their
        // own edge and get none.
        EXPECT_EQ(toHub, 3);
    }
}

TEST(GraphModel, RestLengthsFollowTheDegreesOfBothEnds)
{
    auto model = make<GraphModel>();
    model->setSeed(2);
    // "hub" gets 5 incoming edges; "hub" itself points at "top".
    for (const char* leaf : {"a", "b", "c", "d", "e"})
        model->addDefaultEdge(leaf, "hub");
    model->addDefaultEdge("hub", "top");
    model->prepareLayout();
    // Edges keep the order in which they were added: 0 is a to hub, 5 is hub to top.
    EXPECT_EQ(model->edge(0).restLength, 75);       // into a node with 5 incoming
    EXPECT_EQ(model->edge(5).restLength, 150 + 50); // from a node with 5 incoming (5 / 4 = 1)
}

TEST(GraphModel, MovesAreClampedTruncatedAndIgnoredBelowTwo)
{
    struct Case {
        double displacement;
        double moved;
    };
    for (const Case& c : {Case{1.9, 0}, Case{2.7, 2}, Case{12, 5}, Case{-2.7, -2}, Case{-40, -5}}) {
        // A lone node in the middle of a large area meets no neighbour, edge or border, so the
        // displacement set here is all that moves it. The move is cut towards zero and limited to
        // 5 either way: 2.7 moves 2, -2.7 moves -2, and 12 moves 5.
        auto model = placed({{500, 500}});
        model->node(0).dx = c.displacement;
        model->relax(1000, 1000);
        EXPECT_EQ(model->node(0).x, 500 + c.moved) << c.displacement;
        // What is halved is the full displacement, not the move made from it: 12 moves the node by
        // 5 and leaves 6, and 1.9 moves nothing and leaves 0.95.
        EXPECT_EQ(model->node(0).dx, c.displacement / 2);
    }
}

TEST(GraphModel, NodesOutsideTheAreaAreClampedBackEvenWhenFixed)
{
    auto model = placed({{-50, 5000}, {5000, -3}});
    model->node(1).fixed = true;
    // In an area of 400 by 300, x is held between 20 and 380 and y between 10 and 300, so (-50,
    // 5000) becomes (20, 300). Being fixed does not exempt node 1 from this.
    model->relax(400, 300);
    EXPECT_EQ(model->node(0).x, 20);
    EXPECT_EQ(model->node(0).y, 300);
    EXPECT_EQ(model->node(1).x, 380);
    EXPECT_EQ(model->node(1).y, 10);
}

TEST(GraphModel, NodesOnOneSpotArePushedApartByRandomAmounts)
{
    auto model = placed({{300, 300}, {300, 300}});
    model->setSeed(3);
    model->relax(1000, 1000);
    // Each got a push of length 2 in a random direction of the positive quarter.
    for (int i = 0; i < 2; ++i) {
        const GraphNode& n = model->node(i);
        EXPECT_NEAR(std::hypot(n.dx, n.dy), 1.0, 1e-9); // halved after the move
        EXPECT_GT(n.dx, 0);
        EXPECT_GT(n.dy, 0);
    }
}

TEST(GraphModel, NearestNodeTakesTheLowerIndexOnATie)
{
    EXPECT_EQ(make<GraphModel>()->nearestNode(0, 0), -1);
    auto model = placed({{100, 100}, {300, 100}, {200, 400}});
    // The point (200, 100) lies 100 away from both node 0 and node 1, so the lower index wins. An
    // empty model has no nearest node and gives -1.
    EXPECT_EQ(model->nearestNode(200, 100), 0);
    EXPECT_EQ(model->nearestNode(290, 120), 1);
    EXPECT_EQ(model->nearestNode(200, 390), 2);
}

// A random graph with clusters, coincident nodes and nodes far outside the area.
Ref<GraphModel> randomGraph(int nodes, std::uint64_t seed)
{
    auto model = make<GraphModel>();
    model->setSeed(seed);
    // This generator is apart from the model's own, and both start from the same seed, so two
    // calls with equal arguments build equal graphs.
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> pick(0, nodes - 1);
    for (int i = 0; i < nodes; ++i)
        model->addNode(std::string("n").append(std::to_string(i)));
    // An edge may join a node to itself or repeat another. C++ leaves open which argument is drawn
    // first, so compare these graphs with each other, not with fixed numbers.
    for (int i = 0; i < nodes; ++i)
        model->addDefaultEdge(std::string("n").append(std::to_string(pick(random))),
                              std::string("n").append(std::to_string(pick(random))));
    model->prepareLayout();
    // The range is wider than the area the test relaxes in: for 300 nodes it runs from -300 to
    // 3600, against a side of about 3000, so some nodes have to be clamped back.
    std::uniform_real_distribution<double> coordinate(-300, nodes * 12.0);
    for (int i = 0; i < model->nnodes(); i += 7) {
        model->node(i).x = coordinate(random);
        model->node(i).y = coordinate(random);
    }
    // Runs after the scattering, which could otherwise part the pairs again: node 4 goes onto node
    // 3, node 15 onto node 14, and so on.
    for (int i = 3; i + 1 < model->nnodes(); i += 11)
        model->node(i + 1).x = model->node(i).x, model->node(i + 1).y = model->node(i).y;
    return model;
}

TEST(GraphModel, TheGridPassEqualsTheAllPairsPassToTheLastBit)
{
    for (const int size : {1, 2, 40, 300, 1200}) {
        for (const std::uint64_t seed : {11u, 12u}) {
            auto grid = randomGraph(size, seed);
            auto pairs = randomGraph(size, seed);
            const double side = grid->nnodes() * 10.0;
            // Each step starts from the result of the one before, so a difference in an early step
            // is carried into the later ones.
            for (int step = 0; step < 15; ++step) {
                grid->relax(side, side);
                pairs->relaxAllPairs(side, side);
            }
            ASSERT_EQ(grid->nnodes(), pairs->nnodes());
            for (int i = 0; i < grid->nnodes(); ++i) {
                const GraphNode& a = grid->node(i);
                const GraphNode& b = pairs->node(i);
                // The bytes are compared, not the values, so even 0.0 and -0.0 count as different.
                // Floating-point sums depend on their order, so the grid pass must add up each
                // node's forces in the same order as the pass over all pairs.
                ASSERT_EQ(std::memcmp(&a.x, &b.x, sizeof a.x), 0) << size << " node " << i;
                ASSERT_EQ(std::memcmp(&a.y, &b.y, sizeof a.y), 0) << size << " node " << i;
                ASSERT_EQ(std::memcmp(&a.dx, &b.dx, sizeof a.dx), 0) << size << " node " << i;
                ASSERT_EQ(std::memcmp(&a.dy, &b.dy, sizeof a.dy), 0) << size << " node " << i;
            }
            // The random draws for coincident nodes came in the same order too.
            EXPECT_EQ(grid->random(), pairs->random());
        }
    }
}

// The layout's draws are those of the standard generator and distribution, so that a seeded
// layout stays what it was; 1,000 draws cross several of the generator's blocks.
TEST(GraphModel, DrawsAreThoseOfTheStandardGeneratorToTheLastBit)
{
    // The last seed has its top bit set, which would be lost if the seed were cut to 32 bits on
    // its way in.
    for (const std::uint64_t seed : {0ULL, 1ULL, 42ULL, 0x8000000000000005ULL}) {
        auto model = make<GraphModel>();
        model->setSeed(seed);
        std::mt19937_64 engine(seed);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int i = 0; i < 1000; ++i) {
            const double ours = model->random(), theirs = uniform(engine);
            ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << seed << " draw " << i;
        }
    }
}

// Whether the boxes of two nodes, as the viewer draws them, intersect.
bool boxesMeet(const GraphNode& a, const GraphNode& b)
{
    // A node's position is the centre of its box. Boxes that only touch do not meet: two of width
    // 60 may stand exactly 60 apart.
    return std::fabs(a.x - b.x) < (a.width + b.width) / 2 && std::fabs(a.y - b.y) < (a.height + b.height) / 2;
}

std::string firstMeeting(const GraphModel& model)
{
    // Names the first pair that meets, or gives an empty text, so a failed comparison says which
    // boxes are at fault. Nodes of width 0 are skipped, as a point inside a box would otherwise
    // count as meeting it.
    for (int i = 0; i < model.nnodes(); ++i)
        for (int j = i + 1; j < model.nnodes(); ++j)
            if (model.node(i).width > 0 && model.node(j).width > 0 && boxesMeet(model.node(i), model.node(j)))
                return model.node(i).name.str() + " on " + model.node(j).name.str();
    return {};
}

// A class diagram as a folder's classes make it: a base with derived classes (which the start
// positions put on the base's spot), a class of its own and the hub. Its first picture has no
// box on another, every box whole inside the view, and relaxing keeps it so.
TEST(GraphModel, ADiagramStartsWithoutOverlapsAndStaysSo)
{
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        for (const int derived : {2, 12}) {
            SCOPED_TRACE(std::to_string(seed) + " " + std::to_string(derived));
            auto model = make<GraphModel>();
            model->setSeed(seed);
            for (int i = 0; i < derived; ++i)
                model->addEdge("Derived" + std::to_string(i), "Shape", 100);
            model->addNode("Point");
            // Must come before the sizes are set: Point has no edge, so this call adds the hub,
            // which then gets width 0 below. "Shape" becomes 8 * 5 + 10 = 50 wide.
            model->prepareLayout();
            for (int i = 0; i < model->nnodes(); ++i) {
                GraphNode& n = model->node(i);
                n.width = n.name == GraphModel::kHubName ? 0 : 8.0 * n.name.length() + 10;
                n.height = 20;
            }
            model->spreadInto(500, 370);
            EXPECT_EQ(firstMeeting(*model), "");
            // The model's own answer is checked beside firstMeeting, which works from the
            // positions and sizes alone.
            EXPECT_FALSE(model->hasOverlaps());
            for (int i = 0; i < model->nnodes(); ++i) {
                const GraphNode& n = model->node(i);
                EXPECT_GE(n.x - n.width / 2, 0) << n.name.str();
                EXPECT_LE(n.x + n.width / 2, 500) << n.name.str();
                EXPECT_GE(n.y - n.height / 2, 0) << n.name.str();
                EXPECT_LE(n.y + n.height / 2, 370) << n.name.str();
            }
            for (int step = 0; step < 60; ++step) // six seconds of the viewer's thread
                model->relax(500, 370);
            EXPECT_EQ(firstMeeting(*model), "");
        }
    }
}

TEST(GraphModel, SeparatingMovesFreeBoxesAndLeavesPinnedOnes)
{
    auto model = placed({{100, 100}, {100, 100}, {110, 104}});
    for (int i = 0; i < 3; ++i)
        model->node(i).width = 60, model->node(i).height = 20;
    model->node(0).fixed = true;
    EXPECT_TRUE(model->hasOverlaps());
    // Nodes 0 and 1 share a spot, and node 2 is only (10, 4) away, far less than the 60 by 20 of a
    // box. Node 0 is pinned, so the other two have to give way.
    EXPECT_TRUE(model->separate(400, 300, 20));
    EXPECT_FALSE(model->hasOverlaps());
    EXPECT_EQ(model->node(0).x, 100);
    EXPECT_EQ(model->node(0).y, 100);
    // Nodes without a box are points, which keep nothing away.
    auto points = placed({{100, 100}, {100, 100}});
    EXPECT_FALSE(points->hasOverlaps());
    EXPECT_TRUE(points->separate(400, 300, 1));
}

TEST(GraphModel, AStepOnACopyKeepsWhatTheUserMovedMeanwhile)
{
    auto model = placed({{100, 100}, {300, 300}, {500, 500}});
    Ref<GraphModel> work = model->copyForLayout();
    // A second copy records where the nodes stood when the step began. Comparing the model with it
    // shows which nodes were moved meanwhile.
    Ref<GraphModel> before = model->copyForLayout();
    for (int i = 0; i < 3; ++i)
        work->node(i).x += 7;
    model->node(1).x = 42;       // dragged while the step ran
    model->node(2).fixed = true; // pinned while the step ran
    model->takePositions(*work, *before);
    // Node 0 still stood where the step found it, so it takes the step's 107. Node 1 had left 300
    // and keeps 42, and node 2 is pinned, so it stays at 500 instead of going to 507.
    EXPECT_EQ(model->node(0).x, 107);
    EXPECT_EQ(model->node(1).x, 42);
    EXPECT_EQ(model->node(2).x, 500);
    EXPECT_EQ(work->findNode("n2"), 2);
}

std::vector<std::uint8_t> saved(GraphModel& model)
{
    Archive out("graph");
    out.writeObject(&model);
    return out.takeBytes();
}

TEST(GraphModel, ALoadedModelHasItsNodesAndEdges)
{
    registerClass<GraphModel>();
    auto model = make<GraphModel>();
    // Changed after the edge is made, so the 81 read back can only come from the stored rest
    // length and not from the 80 given here.
    model->addEdge("a", "b", 80).restLength = 81;
    model->getNode("a").fixed = true;
    model->getNode("c").x = 12.5;
    const std::vector<std::uint8_t> bytes = saved(*model);
    Archive in("graph", bytes);
    const Ref<GraphModel> loaded = ref_cast<GraphModel>(in.readObject("GraphModel"));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->nnodes(), 3);
    ASSERT_EQ(loaded->nedges(), 1);
    EXPECT_TRUE(loaded->node(0).fixed);
    EXPECT_EQ(loaded->node(2).x, 12.5);
    EXPECT_EQ(loaded->edge(0).restLength, 81);
    EXPECT_EQ(loaded->findNode("b"), 1);
}

// The offset of a run of bytes in a saved record.
std::size_t find(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& run)
{
    // Gives the first match, so the run must be long enough not to occur earlier in the record by
    // chance.
    const auto at = std::search(bytes.begin(), bytes.end(), run.begin(), run.end());
    return at == bytes.end() ? std::string::npos : static_cast<std::size_t>(at - bytes.begin());
}

std::vector<std::uint8_t> le32(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> out;
    // Lowest byte first: 2 and 1 become 02 00 00 00 01 00 00 00.
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

TEST(GraphModel, HostileRecordsAreRefused)
{
    registerClass<GraphModel>();
    auto model = make<GraphModel>();
    model->addEdge("a", "b", 80);
    const std::vector<std::uint8_t> good = saved(*model);
    // The node count and the edge count stand next to each other, 2 nodes and 1 edge, so the edge
    // count is at counts + 4.
    const std::size_t counts = find(good, le32({2, 1}));
    std::vector<std::uint8_t> edge = le32({0, 1});
    const double rest = 80;
    // An edge is stored as its two ends, four bytes each, and then the rest length as an
    // eight-byte double, which makes a run of 16 bytes to search for.
    edge.resize(16);
    std::memcpy(edge.data() + 8, &rest, 8);
    const std::size_t ends = find(good, edge);
    // Both offsets must be found before the cases use them, as a patch at a missing offset would
    // write outside the bytes.
    ASSERT_NE(counts, std::string::npos);
    ASSERT_NE(ends, std::string::npos);
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    };
    // Read as signed numbers, 0xffffffff is -1 and 0x80000000 is the lowest value there is. With
    // two nodes the valid ends are 0 and 1, so 9 names no node.
    const Case cases[] = {
        {"node count beyond the record", counts, 0x7fffffff},
        {"negative edge count", counts + 4, 0xffffffff},
        {"more nodes than stored", counts, 3},
        {"edge to a missing node", ends + 4, 9},
        {"edge from a negative node", ends, 0x80000000},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so exactly one value is wrong at a time.
        std::vector<std::uint8_t> damaged = good;
        const std::vector<std::uint8_t> value = le32({c.value});
        std::copy(value.begin(), value.end(), damaged.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_THROW(
            {
                Archive in("graph", damaged);
                in.readObject("GraphModel");
            },
            Throwable)
            << c.name;
    }
    // No value is altered here; the record merely ends six bytes early, and reading past the end
    // must throw as well.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 6);
    EXPECT_THROW(
        {
            Archive in("graph", truncated);
            in.readObject("GraphModel");
        },
        Throwable);
}

} // namespace
} // namespace olv::app
