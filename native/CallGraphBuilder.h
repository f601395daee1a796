// The call graph, call tree and caller tree of an analysed image, built from the calls,
// callers, jumps and external gotos code discovery recorded on its functions. Nodes are keyed
// by the function's start address and captioned by its label, so that two functions of one
// label (overloads, one name in two classes) stay two nodes.
#pragma once

#include "app/actions/GraphModel.h"

#include "platform/runtime/Collections.h"

#include <unordered_map>
#include <vector>

namespace olv::native {

class MethodPE;
class ObjectFilePE;

// The function's namespace and "::" when it has one, then its name, or its start address in
// hexadecimal when it has none. Long names are kept whole.
String getMethodLabel(const MethodPE& method);

// A tree's root: it holds every node of the tree and empties them all when dropped, as
// functions that call each other in a ring hold each other, and a chain of calls as long as
// the image would otherwise be freed by one node's release calling the next.
class CallTreePE : public Extends<CallTreePE, ObjectVector> {
public:
    static constexpr const char* s_className = "CallTreePE";
    static constexpr bool s_persistable = false;
    CallTreePE() = default;
    CallTreePE(String name, std::vector<Ref<ObjectVector>> nodes)
        : Extends(std::move(name)), m_nodes(std::move(nodes))
    {}
    ~CallTreePE() override;

private:
    std::vector<Ref<ObjectVector>> m_nodes;
};

void registerCallGraphClasses();

class CallGraphBuilder {
public:
    // All off in the image's views.
    bool includeImports = false;
    bool includeHandlers = false; // call type 5
    bool includeBlocks = false;   // call type 6
    static constexpr double kRestLength = 100;

    bool includeMethod(const MethodPE& method) const;
    // An edge from each included function to each included function it calls, once per call;
    // a left-out block's calls are drawn from its owners.
    Ref<app::GraphModel> buildCallGraph(const ObjectFilePE& image) const;
    // "Call Tree": each function above what it calls and jumps to by external goto (a left-out
    // block's under its owners); at the top the functions no included function calls.
    Ref<ObjectVector> buildCallTree(const ObjectFilePE& image) const;
    // "Caller Tree": each function above its callers and the functions that jump into it (the
    // owners of a left-out block among them).
    Ref<ObjectVector> buildCallerTree(const ObjectFilePE& image) const;

    // The functions each left-out instruction block belongs to: the included functions whose
    // code jumps into it, through other blocks (a switch's cases, code after an instruction the
    // decoder does not know), at most kMaxOwners of them. A block's calls are its function's.
    using BlockOwners = std::unordered_map<const MethodPE*, std::vector<MethodPE*>>;
    static constexpr std::size_t kMaxOwners = 4;
    BlockOwners findBlockOwners(const ObjectFilePE& image) const;
    // The included functions a function stands for: itself when included, else a block's owners.
    std::vector<MethodPE*> standsFor(MethodPE& method, const BlockOwners& owners) const;

private:
    // The included function a list entry leads to, or null.
    MethodPE* target(const Object* entry) const;
};

} // namespace olv::native

extern template class olv::ClassRecord<olv::native::CallTreePE>;
