// A tree of named things and what depends on them: which class derives from which, which
// file includes which, which class uses which type. A node lists the nodes that depend on it
// as its members; groups gather nodes of one kind; a name used before (or without) being
// defined is a placeholder until its definition arrives. ObjectDepIndex builds such a tree,
// one node per name, and knows which container (a group or the top level) lists each node,
// so that a node moves when it gets a parent.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/HashTable.h"

namespace olv::app {

// A defined, named thing; its caption is that of the thing it stands for.
class ObjectDependencies : public Extends<ObjectDependencies, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectDependencies";
    static constexpr bool s_persistable = false;
    ObjectDependencies() = default;
    explicit ObjectDependencies(Ref<Object> object) : m_object(std::move(object)) {}

    Object* getObject() const { return m_object.get(); }
    String toString() const override { return m_object ? m_object->toString() : ObjectVector::toString(); }

private:
    Ref<Object> m_object;
};

// A name that is used but not (yet) defined.
class ObjectVectorUnknown : public Extends<ObjectVectorUnknown, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectVectorUnknown";
    static constexpr bool s_persistable = false;
    using Extends::Extends;
};

// A named group of nodes ("Include", "typedef", "Types", "Inheritance" ...).
class ObjectDepGroup : public Extends<ObjectDepGroup, ObjectVector> {
public:
    static constexpr const char* s_className = "ObjectDepGroup";
    static constexpr bool s_persistable = false;
    using Extends::Extends;
};

class ObjectDepIndex {
public:
    static constexpr int kHashSize = 1009;
    ObjectDepIndex();

    Object* find(const String& name) const { return m_names->get(name); }
    Ref<VectorObject> getTopNodes() const { return m_topNodes; }

    // The node of that name whatever its class, else a new group listed at the top level.
    Ref<ObjectVector> getGroup(const String& name);
    // The node of that name, else a new placeholder listed at the top level.
    Ref<ObjectVector> getPlaceholder(const String& name);
    // The defined node of that name; a placeholder of the name is replaced by it, and its
    // members move over. The object of an existing defined node is kept.
    Ref<ObjectVector> getNode(const String& name, Object* object);
    // The same, also listed at the top level.
    Ref<ObjectVector> addTopNode(const String& name, Object* object);
    // Lists child under parent, and takes it out of the group or top level that listed it.
    void link(ObjectVector* child, ObjectVector* parent);
    // The node of that name listed under parent (an existing node is never put into a
    // group); a placeholder when the name is unknown.
    Ref<ObjectVector> addReference(const String& name, ObjectVector* parent);
    void addToGroup(ObjectVector* node, const String& groupName) { link(node, getGroup(groupName).get()); }
    // Under the node of parentName, or at the top level when the name is empty.
    void addToNamedParent(ObjectVector* node, const String& parentName);
    Ref<ObjectVector> addReferenceToGroup(const String& name, const String& groupName)
    {
        return addReference(name, getGroup(groupName).get());
    }
    // Puts next in old's place in the container that lists old (takes old out for none).
    bool replaceNode(ObjectVector* old, ObjectVector* next);
    bool detach(ObjectVector* node) { return replaceNode(node, nullptr); }

    // Every node entered by name, in no particular order.
    std::vector<Ref<ObjectVector>> getNamedNodes() const;
    // Empties every node entered by name: nodes that list each other in a ring longer than
    // two hold each other and would never be freed otherwise.
    static void releaseNodes(const std::vector<Ref<ObjectVector>>& nodes);

    // Appends child to parent's members unless it is parent itself or already there; where
    // parent is a member of child, a placeholder named after child goes in its stead.
    static bool addDependencyEdge(ObjectVector* child, ObjectVector* parent);

private:
    void listAtTop(ObjectVector* node);

    Ref<HashTableString> m_names;
    Ref<VectorObject> m_topNodes;
    Ref<HashTable> m_owners;
};

void registerObjectDependenciesClasses();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ObjectDependencies>;
extern template class olv::ClassRecord<olv::app::ObjectVectorUnknown>;
extern template class olv::ClassRecord<olv::app::ObjectDepGroup>;
