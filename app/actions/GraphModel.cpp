#include "app/actions/GraphModel.h"

#include "platform/runtime/Archive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace olv::app {

namespace {

void bump(std::uint16_t& count)
{
    if (count < std::numeric_limits<std::uint16_t>::max())
        ++count;
}

// The displacement a node moves by: clamped to [-5, 5] and truncated; a move of one pixel
// or less is no move.
double stepOf(double displacement)
{
    const double m = std::trunc(std::clamp(displacement, -5.0, 5.0));
    return m > 1 || m < -1 ? m : 0;
}

double clampInto(double v, double low, double high)
{
    if (v < low)
        return low;
    if (v > high)
        return high;
    return v;
}

// The cell of the push grid a coordinate falls in; far-off values share the outermost cells,
// which only adds candidates the distance test then drops.
std::int64_t cellOf(double v)
{
    constexpr double limit = 1e15;
    const double c = std::floor(v / GraphModel::kPushRange);
    return static_cast<std::int64_t>(std::clamp(c, -limit, limit));
}

} // namespace

GraphModel::GraphModel() : m_random(std::random_device{}()) {}

int GraphModel::findNode(const String& name) const
{
    const auto found = m_index.find(name.str());
    return found == m_index.end() ? -1 : found->second;
}

int GraphModel::addNode(const String& name)
{
    const auto [at, added] = m_index.try_emplace(name.str(), nnodes());
    if (added) {
        m_nodes.emplace_back();
        m_nodes.back().name = name;
    }
    return at->second;
}

GraphEdge& GraphModel::addEdge(const String& from, const String& to, double restLength)
{
    const int f = addNode(from);
    const int t = addNode(to);
    m_edges.push_back(GraphEdge{f, t, restLength});
    return m_edges.back();
}

void GraphModel::countDegrees()
{
    for (GraphNode& n : m_nodes)
        n.outCount = n.inCount = 0;
    for (const GraphEdge& e : m_edges) {
        bump(node(e.from).outCount);
        bump(node(e.to).inCount);
    }
}

void GraphModel::prepareLayout()
{
    countDegrees();
    int hub = -1;
    // The walk reaches the hub too once it is appended, and links it to itself.
    for (int i = 0; i < nnodes(); ++i) {
        if (node(i).outCount != 0 || node(i).inCount != 0)
            continue;
        if (hub < 0) {
            hub = addNode(kHubName);
            node(hub).x = node(hub).y = 200;
            node(hub).fixed = true;
        }
        m_edges.push_back(GraphEdge{i, hub, 100});
    }
    countDegrees();

    const double side = nnodes() * 10.0;
    for (GraphNode& n : m_nodes) {
        if (n.fixed)
            continue;
        n.x = random() * (side - 50) + 50;
        if (n.outCount == 0 && n.inCount < 4)
            n.y = side - 10;
        else
            n.y = random() * (side - 50) + 50;
    }
    for (const GraphEdge& e : m_edges) {
        GraphNode& to = node(e.to);
        GraphNode& from = node(e.from);
        if (to.outCount == 0 && !from.fixed) {
            from.x = to.x;
            from.y = to.y;
        }
    }
    for (GraphEdge& e : m_edges) {
        const int in = node(e.to).inCount;
        e.restLength = (node(e.from).inCount / 4) * 150.0 + (in < 5    ? 50
                                                             : in < 10 ? 75
                                                             : in < 15 ? 100
                                                                       : 150);
    }
}

void GraphModel::springs()
{
    for (const GraphEdge& e : m_edges) {
        GraphNode& from = node(e.from);
        GraphNode& to = node(e.to);
        const double vx = to.x - from.x;
        const double vy = to.y - from.y;
        double len = std::sqrt(vx * vx + vy * vy);
        if (len == 0)
            len = 0.0001;
        const double f = (e.restLength - len) / (3 * len);
        to.dx += f * vx;
        to.dy += f * vy;
        from.dx -= f * vx;
        from.dy -= f * vy;
    }
}

void GraphModel::applyPush(GraphNode& n, double sx, double sy)
{
    const double s2 = sx * sx + sy * sy;
    if (s2 > 0) {
        n.dx += sx * 2 / std::sqrt(s2);
        n.dy += sy * 2 / std::sqrt(s2);
    }
}

void GraphModel::pushAllPairs()
{
    for (int i = 0; i < nnodes(); ++i) {
        GraphNode& a = node(i);
        double sx = 0, sy = 0;
        for (int j = 0; j < nnodes(); ++j) {
            if (j == i)
                continue;
            const double vx = a.x - node(j).x;
            const double vy = a.y - node(j).y;
            const double d2 = vx * vx + vy * vy;
            if (d2 == 0) {
                sx += random();
                sy += random();
            } else if (d2 < kPushRange * kPushRange) {
                sx += vx / std::sqrt(d2);
                sy += vy / std::sqrt(d2);
            }
        }
        applyPush(a, sx, sy);
    }
}

// The same sums as pushAllPairs, with each node meeting only the nodes of its own and the
// eight surrounding cells, taken in index order so that the additions (and the random draws
// for nodes on the same spot) come in the same order. Positions do not change in this pass.
void GraphModel::pushByGrid()
{
    struct Entry {
        std::int64_t cy, cx;
        int index;
        bool operator<(const Entry& o) const
        {
            return cy != o.cy ? cy < o.cy : cx != o.cx ? cx < o.cx : index < o.index;
        }
    };
    std::vector<Entry> cells;
    cells.reserve(m_nodes.size());
    for (int i = 0; i < nnodes(); ++i)
        cells.push_back(Entry{cellOf(node(i).y), cellOf(node(i).x), i});
    std::sort(cells.begin(), cells.end());

    std::vector<int> near;
    for (int i = 0; i < nnodes(); ++i) {
        GraphNode& a = node(i);
        const std::int64_t cx = cellOf(a.x), cy = cellOf(a.y);
        near.clear();
        for (std::int64_t row = cy - 1; row <= cy + 1; ++row) {
            const auto first = std::lower_bound(cells.begin(), cells.end(), Entry{row, cx - 1, -1});
            const auto last = std::lower_bound(first, cells.end(), Entry{row, cx + 2, -1});
            for (auto it = first; it != last; ++it)
                near.push_back(it->index);
        }
        std::sort(near.begin(), near.end());
        double sx = 0, sy = 0;
        for (int j : near) {
            if (j == i)
                continue;
            const double vx = a.x - node(j).x;
            const double vy = a.y - node(j).y;
            const double d2 = vx * vx + vy * vy;
            if (d2 == 0) {
                sx += random();
                sy += random();
            } else if (d2 < kPushRange * kPushRange) {
                sx += vx / std::sqrt(d2);
                sy += vy / std::sqrt(d2);
            }
        }
        applyPush(a, sx, sy);
    }
}

void GraphModel::move(double width, double height)
{
    for (GraphNode& n : m_nodes) {
        if (!n.fixed) {
            n.x += stepOf(n.dx);
            n.y += stepOf(n.dy);
        }
        n.x = clampInto(n.x, 20, width - 20);
        n.y = clampInto(n.y, 10, height);
        n.dx /= 2;
        n.dy /= 2;
    }
}

void GraphModel::relax(double width, double height)
{
    springs();
    pushByGrid();
    move(width, height);
}

void GraphModel::relaxAllPairs(double width, double height)
{
    springs();
    pushAllPairs();
    move(width, height);
}

Ref<GraphModel> GraphModel::copyForLayout() const
{
    auto copy = make<GraphModel>();
    copy->m_nodes = m_nodes;
    copy->m_edges = m_edges;
    copy->m_index = m_index;
    return copy;
}

void GraphModel::readPositions(const GraphModel& from)
{
    const std::size_t n = std::min(m_nodes.size(), from.m_nodes.size());
    for (std::size_t i = 0; i < n; ++i) {
        const GraphNode& f = from.m_nodes[i];
        GraphNode& t = m_nodes[i];
        t.x = f.x, t.y = f.y, t.dx = f.dx, t.dy = f.dy, t.fixed = f.fixed;
    }
}

void GraphModel::takePositions(const GraphModel& from, const GraphModel& before)
{
    const std::size_t n = std::min({m_nodes.size(), from.m_nodes.size(), before.m_nodes.size()});
    for (std::size_t i = 0; i < n; ++i) {
        GraphNode& t = m_nodes[i];
        const GraphNode& b = before.m_nodes[i];
        if (t.x != b.x || t.y != b.y || t.fixed != b.fixed)
            continue;
        const GraphNode& f = from.m_nodes[i];
        t.x = f.x, t.y = f.y, t.dx = f.dx, t.dy = f.dy;
    }
}

int GraphModel::nearestNode(double x, double y) const
{
    int best = -1;
    double bestD2 = 0;
    for (int i = 0; i < nnodes(); ++i) {
        const double vx = node(i).x - x, vy = node(i).y - y;
        const double d2 = vx * vx + vy * vy;
        if (best < 0 || d2 < bestD2) {
            best = i;
            bestD2 = d2;
        }
    }
    return best;
}

void GraphModel::serialize(Archive& ar)
{
    std::int32_t nodeCount = nnodes(), edgeCount = nedges();
    ar.io(nodeCount);
    ar.io(edgeCount);
    if (ar.IsStoring()) {
        for (GraphNode& n : m_nodes) {
            ar.io(n.x), ar.io(n.y), ar.io(n.dx), ar.io(n.dy);
            ar.io(n.fixed), ar.io(n.outCount), ar.io(n.inCount), ar.io(n.name);
        }
        for (GraphEdge& e : m_edges)
            ar.io(e.from), ar.io(e.to), ar.io(e.restLength);
        return;
    }
    // A node takes at least 38 bytes and an edge 16: counts the record cannot hold are refused
    // before anything is allocated.
    if (nodeCount < 0 || edgeCount < 0 || static_cast<std::size_t>(nodeCount) > ar.remaining() / 38 ||
        static_cast<std::size_t>(edgeCount) > ar.remaining() / 16)
        throw ArchiveException("GraphModel: " + std::to_string(nodeCount) + " nodes and " +
                               std::to_string(edgeCount) + " edges claimed, " +
                               std::to_string(ar.remaining()) + " bytes left");
    std::deque<GraphNode> nodes(static_cast<std::size_t>(nodeCount));
    std::unordered_map<std::string, int> index;
    for (int i = 0; i < nodeCount; ++i) {
        GraphNode& n = nodes[static_cast<std::size_t>(i)];
        ar.io(n.x), ar.io(n.y), ar.io(n.dx), ar.io(n.dy);
        ar.io(n.fixed), ar.io(n.outCount), ar.io(n.inCount), ar.io(n.name);
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.dx) || !std::isfinite(n.dy))
            throw ArchiveException("GraphModel: node " + std::to_string(i) + " has no finite position");
        if (!index.try_emplace(n.name.str(), i).second)
            throw ArchiveException("GraphModel: node name \"" + n.name.str() + "\" given twice");
    }
    std::deque<GraphEdge> edges(static_cast<std::size_t>(edgeCount));
    for (int i = 0; i < edgeCount; ++i) {
        GraphEdge& e = edges[static_cast<std::size_t>(i)];
        ar.io(e.from), ar.io(e.to), ar.io(e.restLength);
        if (e.from < 0 || e.from >= nodeCount || e.to < 0 || e.to >= nodeCount ||
            !std::isfinite(e.restLength))
            throw ArchiveException("GraphModel: edge " + std::to_string(i) + " joins nodes " +
                                   std::to_string(e.from) + " and " + std::to_string(e.to) + " of " +
                                   std::to_string(nodeCount));
    }
    m_nodes = std::move(nodes);
    m_edges = std::move(edges);
    m_index = std::move(index);
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::GraphModel>;
