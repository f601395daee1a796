/*
 * Turns a method's flow graph, whose blocks already carry their simulated statements, into nested
 * Java statements. run() first skips blocks that only jump, makeTries() then folds protected
 * blocks and handlers into try nodes with their own regions, and emitTree() writes each region
 * along its dominator tree. Loops come out as while (true), and nodes where branches meet as the
 * code after a labelled block. A context stack holds the places a break or continue can reach;
 * m_placed marks nodes promised to one and m_emitted nodes already written. Jumps that fit nowhere
 * become counted goto notes.
 */
#include "javaclass/Structurer.h"

#include <algorithm>
#include <climits>
#include <set>

namespace olv::javaclass {

using namespace jir;

namespace {

// Try statements beyond this many in one method are not made: each costs a pass over the
// method's nodes.
constexpr std::size_t kMaxTries = 256;

bool contains(const std::vector<int>& v, int x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

ExprP trueLiteral()
{
    return makeInt(1, "Z");
}

// Runs once the clause's body is complete. A nested try has by then replaced the caught exceptions
// of its own clauses, so the ones left belong to this clause.
void replaceCaught(Block& block, Variable* var)
{
    forEachExpr(block, [var](ExprP& e) {
        if (e->kind == ExprKind::Caught)
            e = makeLocal(var);
    });
}

} // namespace

// Keeps references, so the four objects must outlive the structurer. They are also changed:
// threadJumps() rewrites successors and marks blocks dead, and emitTry() removes statements and
// adds variables.
Structurer::Structurer(FlowGraph& graph, std::vector<SimBlock>& sim,
                       std::vector<std::unique_ptr<Variable>>& variables,
                       std::vector<std::unique_ptr<Label>>& labels)
    : m_graph(graph), m_sim(sim), m_variables(variables), m_labels(labels)
{}

// The caller's list owns the label on the heap, so the returned pointer stays good while the list
// grows. Ids start at 1, as the size is read after the push.
Label* Structurer::newLabel()
{
    m_labels.push_back(std::make_unique<Label>());
    m_labels.back()->id = static_cast<int>(m_labels.size());
    return m_labels.back().get();
}

// Leaves a visible note in the output instead of dropping the jump, and counts it. A block index
// out of range gives goto -1.
Block Structurer::unstructuredJump(int block)
{
    ++m_unstructured;
    StmtP note = makeStmt(StmtKind::Unexpressed);
    const int pc = block >= 0 && static_cast<std::size_t>(block) < m_graph.blocks().size()
                       ? m_graph.blocks()[static_cast<std::size_t>(block)].startPc
                       : -1;
    note->text = "goto " + std::to_string(pc) + " /* a jump no Java statement expresses */";
    return {note};
}

// Climbs through the try nodes that own the regions until it finds the node lying directly in the
// given region. If block 5 is in body region 1 of try node 12 in the root, topIn(1, 5) is 5 and
// topIn(0, 5) is 12. The result is -1 for a dead block or one that is not below the region.
int Structurer::topIn(int region, int block) const
{
    int n = block;
    if (n < 0 || static_cast<std::size_t>(n) >= m_nodes.size())
        return -1;
    while (m_nodes[static_cast<std::size_t>(n)].region != region) {
        if (m_nodes[static_cast<std::size_t>(n)].region < 0)
            return -1;
        const int owner =
            m_regions[static_cast<std::size_t>(m_nodes[static_cast<std::size_t>(n)].region)].owner;
        if (owner < 0)
            return -1;
        n = owner;
    }
    return n;
}

int Structurer::topOfRoot(int block) const
{
    return topIn(0, block);
}

void Structurer::threadJumps()
{
    // A block that only jumps on (javac's goto to a loop's update or past an else) is its
    // target: branches to it go straight there.
    auto& blocks = m_graph.blocks();
    m_redirect.assign(blocks.size(), -1);
    for (BasicBlock& b : blocks) {
        SimBlock& s = m_sim[static_cast<std::size_t>(b.id)];
        // Block 0 is the method's entry and stays. Statements, values left on the stack or a
        // second successor would be lost with the block, so only an empty one with a single way
        // out, and not to itself, is passed over.
        if (b.id == 0 || !b.reachable || s.dead || !s.simulated || !s.stmts.empty() || !s.stackOut.empty() ||
            (s.exit != BlockExit::Goto && s.exit != BlockExit::Fall) || b.succs.size() != 1 ||
            b.succs[0] == b.id || b.succs[0] < 0)
            continue;
        // The exception table names a handler by its start pc, and makeTries() looks that block up
        // without resolving it, so it must stay alive.
        bool handlerStart = false;
        for (const ExceptionEntry& e : m_graph.exceptions())
            handlerStart |= e.handler == b.startPc;
        if (handlerStart)
            continue;
        m_redirect[static_cast<std::size_t>(b.id)] = b.succs[0];
    }
    for (BasicBlock& b : blocks) {
        if (m_redirect[static_cast<std::size_t>(b.id)] >= 0)
            continue;
        for (int& t : b.succs)
            t = resolve(t);
    }
    for (BasicBlock& b : blocks)
        if (m_redirect[static_cast<std::size_t>(b.id)] >= 0 && resolve(b.id) != b.id)
            m_sim[static_cast<std::size_t>(b.id)].dead = true;
}

// Follows redirects to their end: with 3 going to 5 and 5 to 8, resolve(3) is 8. An index out of
// range, such as -1 for no block, comes back as it is.
int Structurer::resolve(int block) const
{
    // Chains end: each step goes to a block that is not redirected, or around a cycle of
    // jumps, which the bound stops.
    for (std::size_t steps = 0; block >= 0 && static_cast<std::size_t>(block) < m_redirect.size() &&
                                m_redirect[static_cast<std::size_t>(block)] >= 0 && steps < m_redirect.size();
         ++steps)
        block = m_redirect[static_cast<std::size_t>(block)];
    return block;
}

// The order matters: jumps are threaded before the nodes copy the successors, and the tries are
// made before m_placed and m_emitted get their size, since try nodes are added past the block
// nodes.
Block Structurer::run()
{
    threadJumps();
    const auto& blocks = m_graph.blocks();
    // A block's node has the block's own index, which is what lets block ids and node ids be used
    // for one another below.
    m_nodes.resize(blocks.size());
    m_regions.push_back(Region{});
    for (const BasicBlock& b : blocks) {
        Node& n = m_nodes[static_cast<std::size_t>(b.id)];
        n.block = b.id;
        const SimBlock& s = m_sim[static_cast<std::size_t>(b.id)];
        if (!b.reachable || s.dead || !s.simulated) {
            n.region = -2; // not part of any region
            continue;
        }
        for (const int t : b.succs)
            if (t >= 0 && !contains(n.succs, t))
                n.succs.push_back(t);
        m_regions[0].members.push_back(b.id);
    }
    m_regions[0].entry = 0;
    makeTries();
    m_placed.assign(m_nodes.size(), false);
    m_emitted.assign(m_nodes.size(), false);
    Context ctx;
    Block out = emitTree(0, m_regions[0].entry, ctx);
    // Live blocks whose statements were not written would vanish without a trace, so each adds to
    // the count of what could not be expressed.
    for (std::size_t n = 0; n < blocks.size(); ++n)
        if (m_nodes[n].region >= 0 && !m_emitted[n] && !m_sim[n].stmts.empty())
            ++m_unstructured;
    return out;
}

void Structurer::makeTries()
{
    // Gathers the exception table by handler, groups handlers that guard the same ranges into one
    // try, and folds the groups into nodes one at a time. A group that does not fit a Java try is
    // counted and passed over.
    const auto& exceptions = m_graph.exceptions();
    struct HandlerInfo {
        std::set<std::pair<int, int>> ranges;
        std::vector<std::string> types;
    };
    std::map<int, HandlerInfo> handlers;
    std::vector<int> handlerOrder;
    for (ExceptionEntry e : exceptions) {
        // javac lets a range run into its own handler (the handler's store of the exception,
        // or the release of a monitor): the handler protects only what comes before it.
        if (e.start <= e.handler && e.handler < e.end)
            e.end = e.handler;
        if (e.start >= e.end)
            continue;
        if (!handlers.count(e.handler))
            handlerOrder.push_back(e.handler);
        HandlerInfo& h = handlers[e.handler];
        h.ranges.insert({e.start, e.end});
        if (std::find(h.types.begin(), h.types.end(), e.catchType) == h.types.end())
            h.types.push_back(e.catchType);
    }
    std::map<std::set<std::pair<int, int>>, std::vector<int>> groups;
    std::vector<std::set<std::pair<int, int>>> groupOrder;
    for (const int pc : handlerOrder) {
        // Handlers with exactly the same ranges are the catch clauses of one try. They keep the
        // order of the exception table, which the JVM searches from the top, so the clause that
        // matches first stays first.
        auto& g = groups[handlers[pc].ranges];
        if (g.empty())
            groupOrder.push_back(handlers[pc].ranges);
        g.push_back(pc);
    }
    auto size = [](const std::set<std::pair<int, int>>& ranges) {
        long long total = 0;
        for (const auto& [s, e] : ranges)
            total += e - s;
        return total;
    };
    // Inner tries before the tries around them, and a later try before an earlier one: a try
    // that follows another's catch in the code lies in that catch, which must hold it whole.
    std::stable_sort(groupOrder.begin(), groupOrder.end(), [&](const auto& a, const auto& b) {
        const int startA = a.begin()->first;
        const int startB = b.begin()->first;
        return startA != startB ? startA > startB : size(a) < size(b);
    });
    if (groupOrder.size() > kMaxTries) {
        m_unstructured += static_cast<int>(groupOrder.size() - kMaxTries);
        groupOrder.resize(kMaxTries);
    }
    const auto& blocks = m_graph.blocks();
    auto covered = [&](const std::set<std::pair<int, int>>& ranges, int block) {
        const int pc = blocks[static_cast<std::size_t>(block)].startPc;
        for (const auto& [s, e] : ranges)
            if (s <= pc && pc < e)
                return true;
        return false;
    };
    // The basic blocks inside each node, for the handler edges of the groups still to make.
    std::vector<std::vector<int>> blocksOf(m_nodes.size());
    for (const int b : m_regions[0].members)
        blocksOf[static_cast<std::size_t>(b)] = {b};

    for (std::size_t g = 0; g < groupOrder.size(); ++g) {
        const auto& ranges = groupOrder[g];
        std::vector<int> body;
        int entryBlock = -1;
        // One covered block is enough to take the whole node, so a try made earlier goes into this
        // body in one piece. The covered block with the lowest pc gives the entry.
        for (const int b : m_regions[0].members)
            for (const int inner : blocksOf[static_cast<std::size_t>(b)])
                if (covered(ranges, inner)) {
                    if (!contains(body, b))
                        body.push_back(b);
                    if (entryBlock < 0 || blocks[static_cast<std::size_t>(inner)].startPc <
                                              blocks[static_cast<std::size_t>(entryBlock)].startPc)
                        entryBlock = inner;
                }
        if (body.empty())
            continue;
        // javac ends a range before the return that ends its code (try { return f(); }): the
        // value was made inside, the return cannot throw, so it belongs to the body.
        for (bool grew = true; grew;) {
            grew = false;
            for (const int b : m_regions[0].members) {
                if (contains(body, b) || m_nodes[static_cast<std::size_t>(b)].isTry || !onlyReturns(b))
                    continue;
                const auto& preds = blocks[static_cast<std::size_t>(b)].preds;
                if (preds.size() == 1 && contains(body, topOfRoot(preds[0]))) {
                    body.push_back(b);
                    grew = true;
                }
            }
        }
        const int entry = topOfRoot(entryBlock);
        // The root's graph with an edge from every protected node to the handlers of the groups
        // not made yet.
        std::vector<std::vector<int>> succs(m_nodes.size());
        for (const int n : m_regions[0].members) {
            for (const int t : m_nodes[static_cast<std::size_t>(n)].succs)
                if (const int s = topOfRoot(t); s >= 0)
                    succs[static_cast<std::size_t>(n)].push_back(s);
            // Starting at g puts in the handlers of this very group, which normal flow does not
            // reach. Handlers of tries already made need no edge, as they lie inside their try
            // node.
            for (std::size_t later = g; later < groupOrder.size(); ++later)
                for (const int inner : blocksOf[static_cast<std::size_t>(n)])
                    if (covered(groupOrder[later], inner)) {
                        for (const int pc : groups[groupOrder[later]])
                            if (const int h = topOfRoot(m_graph.blockAt(pc)); h >= 0)
                                succs[static_cast<std::size_t>(n)].push_back(h);
                        break;
                    }
        }
        const Dominators dom = Dominators::compute(m_regions[0].entry, succs);
        std::vector<std::vector<int>> handlerNodes;
        bool ok = contains(body, entry);
        std::set<int> taken(body.begin(), body.end());
        for (const int pc : groups[ranges]) {
            const int h = topOfRoot(m_graph.blockAt(pc));
            std::vector<int> region;
            if (h < 0 || taken.count(h)) {
                ok = false;
                break;
            }
            // A handler's region is what can be reached only through it. Code after the try that
            // the body reaches too is not dominated by the handler and stays outside.
            for (const int n : m_regions[0].members)
                if (dom.dominates(h, n))
                    region.push_back(n);
            // A node claimed twice, by two handlers or by a handler and the body, cannot be
            // nested, so the group is refused.
            for (const int n : region)
                ok &= taken.insert(n).second;
            handlerNodes.push_back(std::move(region));
        }
        // One way in: every branch into the body from outside goes to its first node.
        for (const int n : m_regions[0].members)
            if (ok && !taken.count(n))
                for (const int t : m_nodes[static_cast<std::size_t>(n)].succs)
                    if (const int s = topOfRoot(t); s != entry && contains(body, s))
                        ok = false;
        if (!ok) {
            ++m_unstructured;
            continue;
        }
        // The try node takes the body and the handlers out of the root.
        const int tryNode = static_cast<int>(m_nodes.size());
        m_nodes.push_back(Node{});
        blocksOf.emplace_back();
        Node& t = m_nodes.back();
        t.isTry = true;
        t.region = 0;
        // Moves the members into a new region owned by the try node. From here on topIn(0, b)
        // gives the try node for a block b inside, which the code below relies on.
        auto makeRegion = [&](int regionEntry, const std::vector<int>& members) {
            const int r = static_cast<int>(m_regions.size());
            m_regions.push_back(Region{regionEntry, tryNode, members});
            for (const int n : members) {
                m_nodes[static_cast<std::size_t>(n)].region = r;
                auto& inner = blocksOf[static_cast<std::size_t>(n)];
                blocksOf[static_cast<std::size_t>(tryNode)].insert(
                    blocksOf[static_cast<std::size_t>(tryNode)].end(), inner.begin(), inner.end());
            }
            return r;
        };
        m_nodes[static_cast<std::size_t>(tryNode)].body = makeRegion(entry, body);
        const auto& handlerPcs = groups[ranges];
        for (std::size_t h = 0; h < handlerPcs.size(); ++h) {
            Handler handler;
            handler.types = handlers[handlerPcs[h]].types;
            handler.region = makeRegion(
                topOfRoot(m_graph.blockAt(handlerPcs[h])) >= 0 ? m_graph.blockAt(handlerPcs[h]) : -1,
                handlerNodes[h]);
            // The entry can be looked up only now that the members have their region: a handler
            // that begins with a nested try has that try node as its entry, not the block.
            m_regions[static_cast<std::size_t>(handler.region)].entry =
                handlerNodes[h].empty() ? -1 : topIn(handler.region, m_graph.blockAt(handlerPcs[h]));
            m_nodes[static_cast<std::size_t>(tryNode)].handlers.push_back(std::move(handler));
        }
        // Where the try goes on to: the targets of its members outside it.
        Node& made = m_nodes[static_cast<std::size_t>(tryNode)];
        // Successors are kept as block ids, not nodes, so that layout() can lift them to whatever
        // node holds the target once all tries are made.
        for (const int inner : blocksOf[static_cast<std::size_t>(tryNode)])
            for (const int s : m_nodes[static_cast<std::size_t>(inner)].succs)
                if (topIn(0, s) != tryNode && !contains(made.succs, s))
                    made.succs.push_back(s);
        auto& root = m_regions[0].members;
        root.erase(std::remove_if(root.begin(), root.end(), [&](int n) { return taken.count(n) > 0; }),
                   root.end());
        root.push_back(tryNode);
        if (taken.count(m_regions[0].entry))
            m_regions[0].entry = tryNode;
    }
}

bool Structurer::onlyReturns(int block) const
{
    const BasicBlock& b = m_graph.blocks()[static_cast<std::size_t>(block)];
    const SimBlock& s = m_sim[static_cast<std::size_t>(block)];
    if (s.exit != BlockExit::Return || s.stmts.size() != 1 || s.stmts[0]->kind != StmtKind::Return)
        return false;
    // Loads of locals, returns and nops are let through. A field read or a call in the block could
    // throw, and moving it into the try would change which handler sees it.
    for (int i = b.first; i <= b.last; ++i) {
        const int op = m_graph.insns()[static_cast<std::size_t>(i)].op;
        if (!opcode::isReturn(op) && !(op >= opcode::kIload && op <= opcode::kAload) && op != opcode::kNop)
            return false;
    }
    return true;
}

// Computed once for each region and kept, so it may be asked for only after makeTries() has
// finished moving nodes. Callers hold the reference while other regions are laid out, so the
// entries must not move.
const Structurer::Layout& Structurer::layout(int region)
{
    auto found = m_layouts.find(region);
    if (found != m_layouts.end())
        return found->second;
    Layout& l = m_layouts[region];
    const Region& r = m_regions[static_cast<std::size_t>(region)];
    // Dominators gets indexes from 0 without gaps, so node ids are mapped to dense ones and back.
    // Members 4, 9 and 12, in that order, become 0, 1 and 2.
    std::map<int, int> dense;
    for (const int n : r.members)
        dense.emplace(n, static_cast<int>(dense.size()));
    std::vector<int> nodeOf(dense.size());
    for (const auto& [n, i] : dense)
        nodeOf[static_cast<std::size_t>(i)] = n;
    std::vector<std::vector<int>> succs(dense.size());
    for (const int n : r.members) {
        auto& out = l.succs[n];
        for (const int t : m_nodes[static_cast<std::size_t>(n)].succs) {
            const int s = topIn(region, t);
            if (s >= 0 && !contains(out, s)) {
                out.push_back(s);
                succs[static_cast<std::size_t>(dense[n])].push_back(dense[s]);
            }
        }
    }
    if (r.entry < 0 || !dense.count(r.entry))
        return l;
    const Dominators dom = Dominators::compute(dense[r.entry], succs);
    for (std::size_t i = 0; i < dom.order.size(); ++i)
        l.order[nodeOf[static_cast<std::size_t>(dom.order[i])]] = static_cast<int>(i);
    for (const int i : dom.order) {
        const int n = nodeOf[static_cast<std::size_t>(i)];
        const int d = dom.idom[static_cast<std::size_t>(i)];
        l.idom[n] = d >= 0 ? nodeOf[static_cast<std::size_t>(d)] : -1;
        if (d >= 0)
            l.children[nodeOf[static_cast<std::size_t>(d)]].push_back(n);
    }
    // emitStep() builds its merges in this order, and the last of them gets the outermost labelled
    // block.
    for (auto& [n, kids] : l.children)
        std::sort(kids.begin(), kids.end(), [&](int a, int b) { return l.order[a] < l.order[b]; });
    for (const int i : dom.order) {
        const int n = nodeOf[static_cast<std::size_t>(i)];
        for (const int s : l.succs[n]) {
            if (!l.order.count(s))
                continue;
            if (dom.dominates(dense[s], i)) {
                // A back edge: the loop's body is what reaches it without passing the header.
                auto& body = l.loopBody[s];
                if (!contains(body, s))
                    body.push_back(s);
                // Walks back from the source of the edge to the header, which is already in body
                // and so stops the walk. Further back edges to the same header add to the same
                // body.
                std::vector<int> pending{n};
                while (!pending.empty()) {
                    const int x = pending.back();
                    pending.pop_back();
                    if (contains(body, x))
                        continue;
                    body.push_back(x);
                    for (const int p : r.members)
                        if (l.order.count(p) && contains(l.succs[p], x) && dom.dominates(dense[s], dense[p]))
                            pending.push_back(p);
                }
            } else {
                // Back edges are not counted, so a loop header with one way in has 1. When an if
                // and its else join at node 3, each branch adds one, and a count of 2 or more
                // marks a node that needs a labelled block.
                ++l.forwardPreds[s];
            }
        }
    }
    return l;
}

// Picks the node to write right after the loop, or -1 when none suits, as for an endless loop. An
// exit from the header comes first, as in a while loop, then one from a node that jumps back, as
// in a do-while, and last the exit furthest along in order.
int Structurer::loopFollow(int region, int header)
{
    const Layout& l = layout(region);
    const std::vector<int>& body = l.loopBody.at(header);
    auto dominated = [&](int n) {
        for (int x = n; x >= 0; x = l.idom.count(x) ? l.idom.at(x) : -1)
            if (x == header)
                return true;
        return false;
    };
    auto exitOf = [&](int n) {
        // A node already placed is promised to a construct further out, which will write it;
        // taking it here would write it twice.
        for (const int s : l.succs.at(n))
            if (!contains(body, s) && dominated(s) && !m_placed[static_cast<std::size_t>(s)])
                return s;
        return -1;
    };
    if (const int e = exitOf(header); e >= 0)
        return e;
    for (const int n : body)
        if (contains(l.succs.at(n), header))
            if (const int e = exitOf(n); e >= 0)
                return e;
    int best = -1;
    for (const int n : body)
        for (const int s : l.succs.at(n))
            if (!contains(body, s) && dominated(s) && !m_placed[static_cast<std::size_t>(s)] &&
                (best < 0 || l.order.at(s) > l.order.at(best)))
                best = s;
    return best;
}

int Structurer::switchFollow(int region, int node)
{
    const Layout& l = layout(region);
    const auto found = l.children.find(node);
    if (found == l.children.end())
        return -1;
    // A try node has no block of its own, so its pc is that of its body's entry, through as many
    // nested tries as it takes.
    auto pcOf = [&](int n) {
        while (m_nodes[static_cast<std::size_t>(n)].isTry)
            n = m_regions[static_cast<std::size_t>(m_nodes[static_cast<std::size_t>(n)].body)].entry;
        return m_graph.blocks()[static_cast<std::size_t>(n)].startPc;
    };
    int best = -1;
    for (const int c : found->second)
        if (!m_placed[static_cast<std::size_t>(c)] && (best < 0 || pcOf(c) > pcOf(best)))
            best = c;
    if (best < 0)
        return -1;
    const BasicBlock& b =
        m_graph.blocks()[static_cast<std::size_t>(m_nodes[static_cast<std::size_t>(node)].block)];
    const Insn& insn = m_graph.insns()[static_cast<std::size_t>(b.last)];
    // The last node is the code after the switch when several branches meet there or no case
    // names it (the switch has no default); else it is the last case's own code.
    const auto preds = l.forwardPreds.find(best);
    // With cases at pc 20 and 30 that both go on to 40, the node at 40 has two forward edges and
    // is the code after the switch.
    if ((preds != l.forwardPreds.end() && preds->second >= 2) ||
        topIn(region, resolve(m_graph.blockAt(insn.defaultTarget))) == best)
        return best;
    for (const auto& c : insn.cases)
        if (topIn(region, resolve(m_graph.blockAt(c.second))) == best)
            return -1;
    return best;
}

Block Structurer::emitTree(int region, int node, Context& ctx)
{
    // What follows a node (the code after its labelled blocks, its loop or its switch) is
    // written by this loop, not one call deeper: a method of thousands of statements in a row
    // nests no deeper than its code does.
    Block out;
    struct Deeper {
        int& depth;
        explicit Deeper(int& d) : depth(d) { ++depth; }
        ~Deeper() { --depth; }
    } deeper(m_depth);
    if (node < 0)
        return unstructuredJump(-1);
    for (int next = node; next >= 0;) {
        // A node met a second time or nested past the limit ends here with a goto note, which
        // keeps the recursion bounded and the code from being written twice.
        if (m_emitted[static_cast<std::size_t>(next)] || m_depth > kMaxDepth) {
            Block jump = unstructuredJump(m_nodes[static_cast<std::size_t>(next)].block);
            out.insert(out.end(), jump.begin(), jump.end());
            break;
        }
        next = emitStep(region, next, ctx, out);
    }
    return out;
}

int Structurer::emitStep(int region, int node, Context& ctx, Block& out)
{
    m_emitted[static_cast<std::size_t>(node)] = true;
    const Layout& l = layout(region);
    std::vector<int> merges;
    const bool isSwitch =
        !m_nodes[static_cast<std::size_t>(node)].isTry &&
        m_sim[static_cast<std::size_t>(m_nodes[static_cast<std::size_t>(node)].block)].exit ==
            BlockExit::Switch;
    std::vector<int> caseNodes;
    if (isSwitch) {
        for (const int s : l.succs.at(node))
            caseNodes.push_back(s);
        // The node after the switch is written after it, not after a block of its own.
        if (const int follow = switchFollow(region, node); follow >= 0)
            caseNodes.push_back(follow);
    }
    if (const auto kids = l.children.find(node); kids != l.children.end())
        for (const int c : kids->second) {
            // A child reached by one forward edge is written in place by emitEdge(); one with two
            // or more needs a labelled block the branches can break out of. After a try every
            // unplaced child gets a block, because the edges to it start in the try's own regions,
            // where emitEdge() cannot write it in place.
            if (m_placed[static_cast<std::size_t>(c)])
                continue;
            const auto preds = l.forwardPreds.find(c);
            const bool merge = preds != l.forwardPreds.end() && preds->second >= 2;
            if (isSwitch ? !contains(caseNodes, c) : (merge || m_nodes[static_cast<std::size_t>(node)].isTry))
                merges.push_back(c);
        }
    int next = -1;
    if (!l.loopBody.count(node)) {
        Block code = nodeWithin(region, node, merges, ctx, next);
        out.insert(out.end(), code.begin(), code.end());
        return next;
    }
    // A node several branches meet at that lies outside the loop (a break out of the loop
    // and the code after it both reach it) follows a labelled block around the loop.
    const int follow = loopFollow(region, node);
    std::vector<int> outside;
    for (const int m : merges)
        if (m != follow && !contains(l.loopBody.at(node), m))
            outside.push_back(m);
    merges.erase(std::remove_if(merges.begin(), merges.end(), [&](int m) { return contains(outside, m); }),
                 merges.end());
    return emitLoop(region, node, merges, outside, follow, ctx, out);
}

int Structurer::emitLoop(int region, int node, std::vector<int> merges, std::vector<int> outside, int follow,
                         Context& ctx, Block& out)
{
    // Peels off one outside node at a time, the last first, so the latest code follows the
    // outermost block. The loop itself is written once none is left.
    if (!outside.empty()) {
        const int last = outside.back();
        outside.pop_back();
        Label* label = newLabel();
        ctx.push_back({Exit::Block, region, last, label});
        // Set before the inner code is written, so no inner loop or switch picks this node as its
        // own follow.
        m_placed[static_cast<std::size_t>(last)] = true;
        Block inner;
        const int after = emitLoop(region, node, merges, outside, follow, ctx, inner);
        if (after >= 0) {
            Block rest = emitTree(region, after, ctx);
            inner.insert(inner.end(), rest.begin(), rest.end());
        }
        ctx.pop_back();
        StmtP block = makeStmt(StmtKind::Block);
        block->body = std::move(inner);
        block->label = label;
        out.push_back(block);
        return last;
    }
    int next = -1;
    Label* label = newLabel();
    // Head and end share one label: reaching the head gives a continue, reaching the follow a
    // break. The pops below must match these pushes.
    ctx.push_back({Exit::LoopHead, region, node, label});
    if (follow >= 0) {
        ctx.push_back({Exit::LoopEnd, region, follow, label});
        m_placed[static_cast<std::size_t>(follow)] = true;
        merges.erase(std::remove(merges.begin(), merges.end(), follow), merges.end());
    }
    Block body = nodeWithin(region, node, merges, ctx, next);
    if (next >= 0) {
        // A node the loop's own code goes on to stays inside the loop.
        Block rest = emitTree(region, next, ctx);
        body.insert(body.end(), rest.begin(), rest.end());
    }
    ctx.pop_back();
    if (follow >= 0)
        ctx.pop_back();
    // The condition stays true. The tests that leave the loop are in its body, and jumps back to
    // the head are explicit continues.
    StmtP loop = makeStmt(StmtKind::While, trueLiteral());
    loop->body = std::move(body);
    loop->label = label;
    out.push_back(loop);
    return follow;
}

Block Structurer::nodeWithin(int region, int node, std::vector<int> merges, Context& ctx, int& next)
{
    if (merges.empty())
        return nodeCode(region, node, ctx, next);
    // Wraps the node in one labelled block for each merge. With merges 4 and 7, the outer block
    // holds the inner block and then node 4, and next is 7. A break out of the inner block lands
    // on 4, one out of the outer block on 7.
    const int last = merges.back();
    merges.pop_back();
    Label* label = newLabel();
    ctx.push_back({Exit::Block, region, last, label});
    m_placed[static_cast<std::size_t>(last)] = true;
    int inside = -1;
    Block inner = nodeWithin(region, node, merges, ctx, inside);
    if (inside >= 0) {
        Block rest = emitTree(region, inside, ctx);
        inner.insert(inner.end(), rest.begin(), rest.end());
    }
    ctx.pop_back();
    StmtP block = makeStmt(StmtKind::Block);
    block->body = std::move(inner);
    block->label = label;
    next = last;
    return {block};
}

Block Structurer::nodeCode(int region, int node, Context& ctx, int& next)
{
    next = -1;
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    if (n.isTry)
        return emitTry(region, node, ctx);
    SimBlock& s = m_sim[static_cast<std::size_t>(n.block)];
    const BasicBlock& b = m_graph.blocks()[static_cast<std::size_t>(n.block)];
    Block out = s.stmts;
    switch (s.exit) {
    case BlockExit::Fall:
    case BlockExit::Goto:
        if (!b.succs.empty()) {
            // This next is a local block that hides the parameter, which keeps its -1.
            Block next = emitEdge(region, node, b.succs[0], ctx);
            out.insert(out.end(), next.begin(), next.end());
        }
        break;
    case BlockExit::Cond: {
        if (b.succs.size() != 2)
            break;
        // s.value is the condition for going to succs[0]. Negating it puts the succs[1] code
        // first: a jump away on i >= n reads as if (i < n).
        StmtP test = makeStmt(StmtKind::If, negate(s.value));
        test->body = emitEdge(region, node, b.succs[1], ctx);
        test->elseBody = emitEdge(region, node, b.succs[0], ctx);
        out.push_back(test);
        break;
    }
    case BlockExit::Switch: {
        const int follow = switchFollow(region, node);
        if (follow >= 0)
            m_placed[static_cast<std::size_t>(follow)] = true;
        Block sw = emitSwitch(region, node, ctx, follow);
        out.insert(out.end(), sw.begin(), sw.end());
        next = follow;
        break;
    }
    default:
        break;
    }
    return out;
}

Block Structurer::emitEdge(int region, int from, int block, Context& ctx)
{
    // Searched from the innermost place outwards. Each entry is compared in its own region, so a
    // jump from inside a try can match a place outside it.
    for (auto it = ctx.rbegin(); it != ctx.rend(); ++it) {
        const int t = topIn(it->region, block);
        if (t < 0 || t != it->node)
            continue;
        StmtP jump = makeStmt(it->kind == Exit::LoopHead ? StmtKind::Continue : StmtKind::Break);
        jump->label = it->label;
        ++it->label->uses;
        return {jump};
    }
    const int t = topIn(region, block);
    const Layout& l = layout(region);
    // Code is written in place only under its immediate dominator, in the same region and not
    // written before; otherwise another path could need it as well.
    if (t >= 0 && !m_emitted[static_cast<std::size_t>(t)] && l.idom.count(t) && l.idom.at(t) == from)
        return emitTree(region, t, ctx);
    return unstructuredJump(block);
}

Block Structurer::emitSwitch(int region, int node, Context& ctx, int follow)
{
    const Node& n = m_nodes[static_cast<std::size_t>(node)];
    SimBlock& s = m_sim[static_cast<std::size_t>(n.block)];
    const BasicBlock& b = m_graph.blocks()[static_cast<std::size_t>(n.block)];
    const Insn& insn = m_graph.insns()[static_cast<std::size_t>(b.last)];
    const Layout& l = layout(region);
    // The distinct targets in code order, each with its keys.
    struct Target {
        int block;
        int node;
        std::vector<std::int32_t> keys;
        bool isDefault = false;
    };
    std::vector<Target> targets;
    // Keys that end at the same block share one case: 1 and 2 both leading to block 6 give case 1:
    // case 2:. The target is resolved because the table still names blocks that threadJumps()
    // passed over.
    auto targetFor = [&](int pc) -> Target& {
        const int blk = resolve(m_graph.blockAt(pc));
        for (Target& t : targets)
            if (t.block == blk)
                return t;
        targets.push_back({blk, topIn(region, blk), {}, false});
        return targets.back();
    };
    for (const auto& [key, pc] : insn.cases)
        targetFor(pc).keys.push_back(key);
    targetFor(insn.defaultTarget).isDefault = true;
    // A target outside the code (hostile code: no block) goes last, as a jump nothing expresses.
    auto startOf = [&](const Target& t) {
        return t.block >= 0 ? m_graph.blocks()[static_cast<std::size_t>(t.block)].startPc : INT_MAX;
    };
    std::stable_sort(targets.begin(), targets.end(),
                     [&](const Target& a, const Target& c) { return startOf(a) < startOf(c); });
    Label* label = newLabel();
    StmtP sw = makeStmt(StmtKind::Switch, s.value);
    sw->label = label;
    if (follow >= 0)
        ctx.push_back({Exit::SwitchEnd, region, follow, label});
    for (std::size_t i = 0; i < targets.size(); ++i) {
        Target& t = targets[i];
        SwitchCase c;
        for (const std::int32_t key : t.keys)
            c.labels.push_back(makeInt(key, "I"));
        const bool toFollow = t.node == follow && follow >= 0;
        // A default that goes straight to the code after the switch is left out, as a switch
        // without a default does the same.
        c.isDefault = t.isDefault && !toFollow;
        if (c.labels.empty() && !c.isDefault)
            continue;
        // Keys that go to the follow still get a case with a break; without it they would run the
        // default, if there is one.
        if (toFollow) {
            StmtP jump = makeStmt(StmtKind::Break);
            jump->label = label;
            ++label->uses;
            c.body.push_back(jump);
        } else {
            int next = -1;
            for (std::size_t k = i + 1; k < targets.size(); ++k)
                if (targets[k].node != follow) {
                    next = targets[k].node;
                    break;
                }
            Label* fall = nullptr;
            if (next >= 0) {
                fall = newLabel();
                fall->name = "fallthrough";
                // While this case is written, reaching the next one's node gives a break to the
                // fallthrough label, not a second copy of its code.
                ctx.push_back({Exit::NextCase, region, next, fall});
            }
            // A target that the switch does not immediately dominate, or that has no node, goes
            // through emitEdge(), which finds a jump for it or leaves a note.
            c.body = t.node >= 0 && l.idom.count(t.node) && l.idom.at(t.node) == node
                         ? emitTree(region, t.node, ctx)
                         : emitEdge(region, node, t.block, ctx);
            if (next >= 0)
                ctx.pop_back();
        }
        sw->cases.push_back(std::move(c));
    }
    if (follow >= 0)
        ctx.pop_back();
    return {sw};
}

Block Structurer::emitTry(int region, int node, Context& ctx)
{
    (void)region;
    Node& n = m_nodes[static_cast<std::size_t>(node)];
    StmtP tryStmt = makeStmt(StmtKind::Try);
    const Region& body = m_regions[static_cast<std::size_t>(n.body)];
    // The body is written in its own region but with the same context, so breaks and continues
    // inside the try still reach the places around it.
    tryStmt->body = emitTree(n.body, body.entry, ctx);
    for (const Handler& h : n.handlers) {
        const Region& r = m_regions[static_cast<std::size_t>(h.region)];
        CatchClause clause;
        clause.types = h.types;
        if (r.entry < 0) {
            ++m_unstructured;
            continue;
        }
        // The handler's first store of what it caught is the clause's variable.
        SimBlock& first = m_sim[static_cast<std::size_t>(
            m_nodes[static_cast<std::size_t>(r.entry)].isTry
                ? m_regions[static_cast<std::size_t>(m_nodes[static_cast<std::size_t>(r.entry)].body)].entry
                : m_nodes[static_cast<std::size_t>(r.entry)].block)];
        if (!first.stmts.empty() && first.stmts[0]->kind == StmtKind::Expression &&
            first.stmts[0]->expr->kind == ExprKind::Assign &&
            first.stmts[0]->expr->args[0]->kind == ExprKind::Local &&
            first.stmts[0]->expr->args[1]->kind == ExprKind::Caught) {
            clause.var = first.stmts[0]->expr->args[0]->var;
            // Must happen before emitTree() copies the block's statements, or the store would be
            // written again in the clause's body.
            first.stmts.erase(first.stmts.begin());
        } else {
            // With no store to name it, the clause still needs a variable in Java, so one is made,
            // and m_variables owns it.
            m_variables.push_back(std::make_unique<Variable>());
            clause.var = m_variables.back().get();
            clause.var->id = static_cast<int>(m_variables.size());
            clause.var->synthetic = true;
            clause.var->name = "ex";
        }
        // One named type gives its descriptor, so java/io/IOException becomes
        // Ljava/io/IOException;. Several types, or the empty one that catches anything, use
        // Throwable, the superclass of whatever can be thrown.
        clause.var->type =
            h.types.size() == 1 && !h.types[0].empty() ? "L" + h.types[0] + ";" : "Ljava/lang/Throwable;";
        clause.body = emitTree(h.region, r.entry, ctx);
        replaceCaught(clause.body, clause.var);
        tryStmt->catches.push_back(std::move(clause));
    }
    return {tryStmt};
}

} // namespace olv::javaclass
