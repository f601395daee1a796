#include "native/CallGraphBuilder.h"

#include "native/ObjectFilePE.h"
#include "native/PagePE.h"

#include "app/actions/ObjectDependencies.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace olv::native {

namespace {

// The key a function's node is found by: its start address, unique on the image's pages.
String nodeKey(const MethodPE& method)
{
    return String::format("0x%08x", method.getOffset());
}

template <typename Visit>
void forEachMethod(const ObjectFilePE& image, Visit&& visit)
{
    for (const auto& [address, page] : image.getPages()) {
        if (!asKindOf<CodePagePE>(page.get()))
            continue;
        for (const Ref<Object>& object : page->getObjects())
            if (auto* method = asKindOf<MethodPE>(object.get()))
                visit(*method);
    }
}

} // namespace

CallTreePE::~CallTreePE()
{
    app::ObjectDepIndex::releaseNodes(m_nodes);
}

void registerCallGraphClasses()
{
    registerClass<CallTreePE>();
}

String getMethodLabel(const MethodPE& method)
{
    StringBuffer out(64);
    if (const codemodel::NamespaceC* ns = method.getNamespace())
        out.append(ns->getName()).append("::");
    const String name = method.getName();
    if (name.isEmpty())
        out.append(Integer::toHexString(static_cast<int>(method.getOffset())));
    else
        out.append(name);
    return out.toString();
}

bool CallGraphBuilder::includeMethod(const MethodPE& method) const
{
    const int kind = method.getCallType();
    if (kind == MethodPE::kCallHandler && !includeHandlers)
        return false;
    if (kind == MethodPE::kCallIrregular && !includeBlocks)
        return false;
    return includeImports || !asKindOf<MethodPEImport>(&method);
}

namespace {

// The instruction blocks a function's code jumps into.
template <typename Visit>
void forEachBlockJumpedTo(const MethodPE& method, const CallGraphBuilder& builder, Visit&& visit)
{
    const ObjectGroup* gotos = method.getExternalGotos();
    if (!gotos)
        return;
    for (const Ref<Object>& entry : gotos->items()) {
        const auto* link = asKindOf<ObjectAggregateWeak>(entry.get());
        auto* block = link ? asKindOf<MethodPE>(link->getAggregate()) : nullptr;
        if (block && block->getCallType() == MethodPE::kCallIrregular && !builder.includeMethod(*block))
            visit(*block);
    }
}

} // namespace

CallGraphBuilder::BlockOwners CallGraphBuilder::findBlockOwners(const ObjectFilePE& image) const
{
    BlockOwners owners;
    if (includeBlocks)
        return owners;
    // Each function is handed down its chains of blocks with a stack of its own; a block takes
    // each owner once and no more than kMaxOwners, which bounds the walk.
    std::vector<MethodPE*> stack;
    forEachMethod(image, [&](MethodPE& function) {
        if (!includeMethod(function))
            return;
        forEachBlockJumpedTo(function, *this, [&](MethodPE& block) { stack.push_back(&block); });
        while (!stack.empty()) {
            MethodPE* block = stack.back();
            stack.pop_back();
            std::vector<MethodPE*>& list = owners[block];
            if (list.size() >= kMaxOwners || std::find(list.begin(), list.end(), &function) != list.end())
                continue;
            list.push_back(&function);
            forEachBlockJumpedTo(*block, *this, [&](MethodPE& next) { stack.push_back(&next); });
        }
    });
    return owners;
}

std::vector<MethodPE*> CallGraphBuilder::standsFor(MethodPE& method, const BlockOwners& owners) const
{
    if (includeMethod(method))
        return {&method};
    const auto found = owners.find(&method);
    return found == owners.end() ? std::vector<MethodPE*>() : found->second;
}

MethodPE* CallGraphBuilder::target(const Object* entry) const
{
    const auto* link = asKindOf<ObjectAggregateWeak>(entry);
    auto* method = link ? asKindOf<MethodPE>(link->getAggregate()) : nullptr;
    return method && includeMethod(*method) ? method : nullptr;
}

Ref<app::GraphModel> CallGraphBuilder::buildCallGraph(const ObjectFilePE& image) const
{
    auto graph = make<app::GraphModel>();
    const BlockOwners owners = findBlockOwners(image);
    forEachMethod(image, [&](MethodPE& method) {
        const ObjectGroup* calls = method.getCalls();
        if (!calls || calls->isEmpty())
            return;
        for (MethodPE* caller : standsFor(method, owners)) {
            const String from = nodeKey(*caller);
            for (const Ref<Object>& entry : calls->items()) {
                MethodPE* callee = target(entry.get());
                if (!callee)
                    continue;
                // The caller's node comes before its first callee's.
                graph->getNode(from).caption = getMethodLabel(*caller);
                app::GraphEdge& edge = graph->addEdge(from, nodeKey(*callee), kRestLength);
                graph->node(edge.to).caption = getMethodLabel(*callee);
            }
        }
    });
    return graph;
}

namespace {

// Lists at the top, after the index's own top nodes, the first node of each ring of calls
// that nothing outside the ring reaches: the index takes every node of such a ring off the
// top, and the ring would not be shown at all. The walk keeps its own stack, as chains of
// calls can be as long as the image has functions.
void addUnreachedRings(const std::vector<Ref<ObjectVector>>& nodes, VectorObject& top)
{
    std::unordered_set<const Object*> reached;
    std::vector<const ObjectVector*> stack;
    auto walkFrom = [&](const ObjectVector* start) {
        if (!reached.insert(start).second)
            return;
        stack.push_back(start);
        while (!stack.empty()) {
            const ObjectVector* node = stack.back();
            stack.pop_back();
            for (const Ref<Object>& member : node->items())
                if (auto* child = asKindOf<ObjectVector>(member.get()); child && reached.insert(child).second)
                    stack.push_back(child);
        }
    };
    for (const Ref<Object>& node : top)
        if (auto* vector = asKindOf<ObjectVector>(node.get()))
            walkFrom(vector);
    for (const Ref<ObjectVector>& node : nodes)
        if (!reached.count(node.get())) {
            top.add(node);
            walkFrom(node.get());
        }
}

// The tree of each function above the entries of its two lists. A left-out block stands for
// its owners: on the side of the functions whose lists are walked (`ownersWalk`, the call tree)
// or on the side of the entries (the caller tree).
Ref<ObjectVector> buildTree(const CallGraphBuilder& builder, const ObjectFilePE& image, const char* title,
                            ObjectGroup* (MethodPE::*first)() const, ObjectGroup* (MethodPE::*second)() const,
                            bool ownersWalk)
{
    app::ObjectDepIndex index;
    const CallGraphBuilder::BlockOwners owners = builder.findBlockOwners(image);
    std::vector<Ref<ObjectVector>> made; // in the order of their functions' first use
    auto nodeOf = [&](MethodPE& method, bool atTop) {
        const String key = nodeKey(method);
        if (index.find(key))
            return index.getNode(key, &method);
        Ref<ObjectVector> node = atTop ? index.addTopNode(key, &method) : index.getNode(key, &method);
        made.push_back(node);
        return node;
    };
    auto entryMethods = [&](const Object* entry) {
        const auto* link = asKindOf<ObjectAggregateWeak>(entry);
        auto* method = link ? asKindOf<MethodPE>(link->getAggregate()) : nullptr;
        if (!method)
            return std::vector<MethodPE*>();
        if (ownersWalk)
            return builder.includeMethod(*method) ? std::vector<MethodPE*>{method} : std::vector<MethodPE*>();
        return builder.standsFor(*method, owners);
    };
    forEachMethod(image, [&](MethodPE& method) {
        std::vector<MethodPE*> walked;
        if (ownersWalk)
            walked = builder.standsFor(method, owners);
        else if (builder.includeMethod(method))
            walked.push_back(&method);
        for (MethodPE* from : walked) {
            Ref<ObjectVector> node;
            for (auto list : {first, second}) {
                const ObjectGroup* entries = (method.*list)();
                if (!entries)
                    continue;
                for (const Ref<Object>& entry : entries->items())
                    for (MethodPE* other : entryMethods(entry.get())) {
                        // A function already linked under a caller stays there.
                        if (!node)
                            node = nodeOf(*from, true);
                        index.link(nodeOf(*other, false).get(), node.get());
                    }
            }
        }
    });
    auto root = make<CallTreePE>(String(title), made);
    for (const Ref<Object>& top : *index.getTopNodes())
        root->add(top);
    addUnreachedRings(made, *root);
    return root;
}

} // namespace

Ref<ObjectVector> CallGraphBuilder::buildCallTree(const ObjectFilePE& image) const
{
    return buildTree(*this, image, "Call Tree", &MethodPE::getCalls, &MethodPE::getExternalGotos, true);
}

Ref<ObjectVector> CallGraphBuilder::buildCallerTree(const ObjectFilePE& image) const
{
    return buildTree(*this, image, "Caller Tree", &MethodPE::getCallers, &MethodPE::getJumps, false);
}

} // namespace olv::native

template class olv::ClassRecord<olv::native::CallTreePE>;
