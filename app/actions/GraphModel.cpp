#include "app/actions/GraphModel.h"

#include "platform/runtime/Archive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_map>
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
// The nodes of a cell share their neighbours: each cell's list, sorted by index, is made once
// with the neighbours' positions packed beside it, which matters where a crowd of nodes stands
// in a few cells (a class diagram starts with every leaf class on its base's spot).
void GraphModel::pushByGrid()
{
    const int count = nnodes();
    std::vector<double> xs(static_cast<std::size_t>(count)), ys(static_cast<std::size_t>(count));
    struct Entry {
        std::int64_t cy, cx;
        int index;
        bool operator<(const Entry& o) const
        {
            return cy != o.cy ? cy < o.cy : cx != o.cx ? cx < o.cx : index < o.index;
        }
    };
    std::vector<Entry> cells;
    cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const GraphNode& n = node(i);
        xs[static_cast<std::size_t>(i)] = n.x;
        ys[static_cast<std::size_t>(i)] = n.y;
        cells.push_back(Entry{cellOf(n.y), cellOf(n.x), i});
    }
    std::sort(cells.begin(), cells.end());

    // Each cell's neighbours as a span of the pools: their indices and positions.
    std::vector<int> cellOfNode(static_cast<std::size_t>(count));
    std::vector<std::size_t> spanStart;
    std::vector<int> nearIndex;
    std::vector<double> nearX, nearY;
    for (std::size_t e = 0; e < cells.size();) {
        const std::int64_t cy = cells[e].cy, cx = cells[e].cx;
        const std::size_t start = nearIndex.size();
        for (std::int64_t row = cy - 1; row <= cy + 1; ++row) {
            const auto first = std::lower_bound(cells.begin(), cells.end(), Entry{row, cx - 1, -1});
            const auto last = std::lower_bound(first, cells.end(), Entry{row, cx + 2, -1});
            for (auto it = first; it != last; ++it)
                nearIndex.push_back(it->index);
        }
        std::sort(nearIndex.begin() + static_cast<std::ptrdiff_t>(start), nearIndex.end());
        for (std::size_t k = start; k < nearIndex.size(); ++k) {
            nearX.push_back(xs[static_cast<std::size_t>(nearIndex[k])]);
            nearY.push_back(ys[static_cast<std::size_t>(nearIndex[k])]);
        }
        for (; e < cells.size() && cells[e].cy == cy && cells[e].cx == cx; ++e)
            cellOfNode[static_cast<std::size_t>(cells[e].index)] = static_cast<int>(spanStart.size());
        spanStart.push_back(start);
    }
    spanStart.push_back(nearIndex.size());

    LayoutRandom::Reader draws(m_random);
    for (int i = 0; i < count; ++i) {
        const int cell = cellOfNode[static_cast<std::size_t>(i)];
        const std::size_t first = spanStart[static_cast<std::size_t>(cell)];
        const std::size_t last = spanStart[static_cast<std::size_t>(cell) + 1];
        const double ax = xs[static_cast<std::size_t>(i)], ay = ys[static_cast<std::size_t>(i)];
        double sx = 0, sy = 0;
        for (std::size_t k = first; k < last; ++k) {
            if (nearIndex[k] == i)
                continue;
            const double vx = ax - nearX[k];
            const double vy = ay - nearY[k];
            const double d2 = vx * vx + vy * vy;
            if (d2 == 0) {
                sx += draws.next();
                sy += draws.next();
            } else if (d2 < kPushRange * kPushRange) {
                sx += vx / std::sqrt(d2);
                sy += vy / std::sqrt(d2);
            }
        }
        applyPush(node(i), sx, sy);
    }
}

// Into [20, W - 20] x [10, H], or further in for a box that would not fit there whole; for a
// node or the copy of its box that separating works on.
namespace {
template <class Boxed>
void clampBox(Boxed& n, double width, double height)
{
    const double sideX = std::max(20.0, n.width / 2 + 1);
    const double top = std::max(10.0, n.height / 2 + 1);
    const double bottom = n.height > 0 ? n.height / 2 + 1 : 0;
    n.x = clampInto(n.x, sideX, width - sideX);
    n.y = clampInto(n.y, top, height - bottom);
}
} // namespace

void GraphModel::clampNode(GraphNode& n, double width, double height)
{
    clampBox(n, width, height);
}

void GraphModel::move(double width, double height)
{
    for (GraphNode& n : m_nodes) {
        if (!n.fixed) {
            n.x += stepOf(n.dx);
            n.y += stepOf(n.dy);
        }
        clampNode(n, width, height);
        n.dx /= 2;
        n.dy /= 2;
    }
}

namespace {

bool hasBox(const GraphNode& n)
{
    return n.width > 0 && n.height > 0;
}

// A boxed node as separating reads and moves it, copied out of the node so that the sweep
// reads the boxes one after the other.
struct Box {
    double left;
    int index;
    bool fixed;
    double x, y, width, height;
};

// The boxed nodes by the left edge of their boxes (the lower index first on a tie), for a
// sweep over the pairs that can meet.
std::vector<Box> boxesByLeftEdge(const std::deque<GraphNode>& nodes)
{
    std::vector<Box> boxes;
    boxes.reserve(nodes.size());
    int i = 0;
    for (const GraphNode& n : nodes) {
        if (hasBox(n))
            boxes.push_back(Box{n.x - n.width / 2, i, n.fixed, n.x, n.y, n.width, n.height});
        ++i;
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        return a.left != b.left ? a.left < b.left : a.index < b.index;
    });
    return boxes;
}

// Less than this counts as no overlap: a separation's sums may fall a rounding short.
constexpr double kOverlapSlack = 0.01;

// How far two boxes must move apart along each axis to keep the gap; both positive when they
// overlap.
std::pair<double, double> overlapOf(const Box& a, const Box& b)
{
    return {(a.width + b.width) / 2 + GraphModel::kBoxGap - std::fabs(b.x - a.x) - kOverlapSlack,
            (a.height + b.height) / 2 + GraphModel::kBoxGap - std::fabs(b.y - a.y) - kOverlapSlack};
}

} // namespace

bool GraphModel::separationRound(double width, double height)
{
    std::vector<Box> boxes = boxesByLeftEdge(m_nodes);
    bool moved = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            Box& a = boxes[i];
            Box& b = boxes[j];
            if (b.x - b.width / 2 >= a.x + a.width / 2 + kBoxGap)
                break; // every later box starts further right
            const auto [ox, oy] = overlapOf(a, b);
            if (ox <= 0 || oy <= 0 || (a.fixed && b.fixed))
                continue;
            // A pinned node stays; two free ones share the move.
            const double shareA = a.fixed ? 0 : b.fixed ? 1 : 0.5;
            const double shareB = 1 - shareA;
            // Along the axis that needs the shorter move; boxes on one spot part up and down,
            // the lower index first.
            const bool alongX = ox < oy;
            double Box::*at = alongX ? &Box::x : &Box::y;
            const double sign = b.*at > a.*at ? 1 : b.*at < a.*at ? -1 : (a.index < b.index ? 1 : -1);
            // A little over the overlap, so that the sums land clear of the slack.
            const double by = (alongX ? ox : oy) + 3 * kOverlapSlack;
            a.*at -= sign * by * shareA;
            b.*at += sign * by * shareB;
            clampBox(a, width, height);
            clampBox(b, width, height);
            // What the edge of the area kept one from moving, the other moves when it may.
            const auto left = [&] {
                return (alongX ? overlapOf(a, b).first : overlapOf(a, b).second) + 3 * kOverlapSlack;
            };
            if (const double rest = left(); rest > 0 && !b.fixed) {
                b.*at += sign * rest;
                clampBox(b, width, height);
            }
            if (const double rest = left(); rest > 0 && !a.fixed) {
                a.*at -= sign * rest;
                clampBox(a, width, height);
            }
            moved = true;
        }
    }
    for (const Box& box : boxes) {
        GraphNode& n = node(box.index);
        n.x = box.x;
        n.y = box.y;
    }
    return moved;
}

bool GraphModel::separate(double width, double height, int rounds)
{
    for (int round = 0; round < rounds; ++round)
        if (!separationRound(width, height))
            return true;
    return !hasOverlaps();
}

bool GraphModel::hasOverlaps() const
{
    const std::vector<Box> boxes = boxesByLeftEdge(m_nodes);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            if (b.x - b.width / 2 >= a.x + a.width / 2 + kBoxGap)
                break;
            const auto [ox, oy] = overlapOf(a, b);
            if (ox > 0 && oy > 0)
                return true;
        }
    return false;
}

namespace {

// The cell of the start grid: the largest box and room for an edge around it.
struct GridCell {
    double width = 0, height = 0;
};

GridCell startCell(const std::deque<GraphNode>& nodes)
{
    GridCell cell;
    for (const GraphNode& n : nodes)
        if (!n.fixed) {
            cell.width = std::max(cell.width, n.width);
            cell.height = std::max(cell.height, n.height);
        }
    cell.width += 2 * GraphModel::kBoxGap + 20;
    cell.height += 2 * GraphModel::kBoxGap + 20;
    return cell;
}

int freeCount(const std::deque<GraphNode>& nodes)
{
    return static_cast<int>(
        std::count_if(nodes.begin(), nodes.end(), [](const GraphNode& n) { return !n.fixed; }));
}

} // namespace

double GraphModel::startSide() const
{
    const GridCell cell = startCell(m_nodes);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(freeCount(m_nodes)))));
    return columns * std::max(cell.width, cell.height) + 40;
}

void GraphModel::spreadInto(double width, double height)
{
    // The free nodes in the order of their start positions, rows from the top: the start
    // positions put the classes nothing derives from at the bottom, and a derived class on the
    // spot of its base, so each lands in its base's row.
    std::vector<int> order;
    for (int i = 0; i < nnodes(); ++i)
        if (!node(i).fixed)
            order.push_back(i);
    if (order.empty())
        return;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const GraphNode& na = node(a);
        const GraphNode& nb = node(b);
        return na.y != nb.y ? na.y < nb.y : na.x < nb.x;
    });
    const GridCell cell = startCell(m_nodes);
    const int count = static_cast<int>(order.size());
    const int fit = std::max(1, static_cast<int>((width - 40) / cell.width));
    const int columns = std::min(fit, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
    for (int k = 0; k < count; ++k) {
        GraphNode& n = node(order[static_cast<std::size_t>(k)]);
        n.x = 20 + cell.width * (k % columns + 0.5);
        n.y = 10 + cell.height * (k / columns + 0.5);
        n.dx = n.dy = 0;
        clampNode(n, width, height);
    }
    // Only an area too small for the grid leaves anything to part.
    separate(width, height, 50 + count);
}

void GraphModel::relax(double width, double height)
{
    springs();
    pushByGrid();
    move(width, height);
    separate(width, height, kSeparationRoundsPerStep);
}

void GraphModel::relaxAllPairs(double width, double height)
{
    springs();
    pushAllPairs();
    move(width, height);
    separate(width, height, kSeparationRoundsPerStep);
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
        t.width = f.width, t.height = f.height;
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

int GraphModel::nearestNode(double x, double y, int skip) const
{
    int best = -1;
    double bestD2 = 0;
    for (int i = 0; i < nnodes(); ++i) {
        if (i == skip)
            continue;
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
