/*
 * Builds the dependency tree from three shared containers: a table from names to nodes, the
 * top-level list, and a table from a node to the container that lists it. Only the top level and
 * groups are recorded as owners; a node under a plain parent has no owner entry. Linking adds the
 * edge first, then takes the child out of its recorded owner. Definitions may arrive after uses,
 * so a placeholder can be swapped for the real node later.
 */
#include "app/actions/ObjectDependencies.h"

namespace olv::app {

ObjectDepIndex::ObjectDepIndex()
    : m_names(make<HashTableString>(kHashSize)), m_topNodes(make<VectorObject>()), m_owners(make<HashTable>())
{}

void ObjectDepIndex::listAtTop(ObjectVector* node)
{
    // List and owner entry are made together, since replaceNode finds the list to change through
    // the owner entry.
    m_topNodes->add(Ref<Object>(node));
    m_owners->put(Ref<Object>(node), m_topNodes);
}

Ref<ObjectVector> ObjectDepIndex::getGroup(const String& name)
{
    if (auto* existing = dynamic_cast<ObjectVector*>(find(name)))
        return Ref<ObjectVector>(existing);
    Ref<ObjectVector> group = make<ObjectDepGroup>(name);
    listAtTop(group.get());
    m_names->put(name, group);
    return group;
}

Ref<ObjectVector> ObjectDepIndex::getPlaceholder(const String& name)
{
    if (auto* existing = dynamic_cast<ObjectVector*>(find(name)))
        return Ref<ObjectVector>(existing);
    Ref<ObjectVector> placeholder = make<ObjectVectorUnknown>(name);
    listAtTop(placeholder.get());
    m_names->put(name, placeholder);
    return placeholder;
}

Ref<ObjectVector> ObjectDepIndex::getNode(const String& name, Object* object)
{
    auto* existing = dynamic_cast<ObjectVector*>(find(name));
    // A node that is already defined is returned as it is, and the object passed in is ignored.
    if (existing && !dynamic_cast<ObjectVectorUnknown*>(existing))
        return Ref<ObjectVector>(existing);
    Ref<ObjectVector> node = make<ObjectDependencies>(Ref<Object>(object));
    node->setName(name);
    if (existing) {
        const Ref<ObjectVector> placeholder(existing);
        // The members are copied before the placeholder is emptied; the new node then takes over
        // its index in the group or top level that listed it.
        for (const Ref<Object>& member : placeholder->items())
            node->add(member);
        placeholder->clear();
        replaceNode(placeholder.get(), node.get());
    }
    m_names->put(name, node);
    return node;
}

Ref<ObjectVector> ObjectDepIndex::addTopNode(const String& name, Object* object)
{
    Ref<ObjectVector> node = getNode(name, object);
    listAtTop(node.get());
    return node;
}

bool ObjectDepIndex::addDependencyEdge(ObjectVector* child, ObjectVector* parent)
{
    // A null, self or repeated edge is refused with false, which tells link to leave the owners
    // alone.
    if (!child || !parent || child == parent || parent->indexOf(child) >= 0)
        return false;
    // Keeps two nodes from holding each other. If A already lists B, putting A under B gives B a
    // new placeholder captioned like A, which is not entered in the name table.
    if (child->indexOf(parent) < 0)
        parent->add(Ref<Object>(child));
    else
        parent->add(make<ObjectVectorUnknown>(child->toString()));
    return true;
}

void ObjectDepIndex::link(ObjectVector* child, ObjectVector* parent)
{
    if (!addDependencyEdge(child, parent))
        return;
    // The old owner must be cleared before the new one is recorded; the other way round, detach
    // would take the child out of the group it has just joined. Under a plain parent no owner is
    // recorded, so a later link adds another parent and leaves this one.
    detach(child);
    if (dynamic_cast<ObjectDepGroup*>(parent))
        m_owners->put(Ref<Object>(child), Ref<Object>(parent));
}

Ref<ObjectVector> ObjectDepIndex::addReference(const String& name, ObjectVector* parent)
{
    const bool intoGroup = dynamic_cast<ObjectDepGroup*>(parent) != nullptr;
    if (auto* existing = dynamic_cast<ObjectVector*>(find(name))) {
        if (!intoGroup)
            link(existing, parent);
        return Ref<ObjectVector>(existing);
    }
    Ref<ObjectVector> placeholder = make<ObjectVectorUnknown>(name);
    m_names->put(name, placeholder);
    if (addDependencyEdge(placeholder.get(), parent) && intoGroup)
        m_owners->put(placeholder, Ref<Object>(parent));
    return placeholder;
}

void ObjectDepIndex::addToNamedParent(ObjectVector* node, const String& parentName)
{
    if (parentName.isEmpty()) {
        // Keeps a repeated call with an empty parent name from listing the node twice.
        if (m_topNodes->indexOf(node) < 0)
            listAtTop(node);
        return;
    }
    link(node, getPlaceholder(parentName).get());
}

bool ObjectDepIndex::replaceNode(ObjectVector* old, ObjectVector* next)
{
    auto* owner = dynamic_cast<VectorObject*>(m_owners->get(old));
    if (!owner)
        return false;
    // Taking old out of the container may drop its last other reference, and old is still needed
    // as the key below.
    const Ref<Object> keep(old);
    const int at = owner->indexOf(old);
    if (at >= 0) {
        if (next)
            owner->set(at, Ref<Object>(next));
        else
            owner->remove(at);
    }
    // The owner entry may be the last thing that holds the container, so it is held across the
    // removal.
    const Ref<Object> ownerRef(owner);
    m_owners->remove(old);
    if (next)
        m_owners->put(Ref<Object>(next), ownerRef);
    return true;
}

std::vector<Ref<ObjectVector>> ObjectDepIndex::getNamedNodes() const
{
    std::vector<Ref<ObjectVector>> nodes;
    // The result holds the nodes by itself, so it can be passed to releaseNodes even after the
    // index is gone.
    m_names->forEach([&](const String&, Object* value) {
        if (auto* node = dynamic_cast<ObjectVector*>(value))
            nodes.emplace_back(node);
    });
    return nodes;
}

void ObjectDepIndex::releaseNodes(const std::vector<Ref<ObjectVector>>& nodes)
{
    // Emptying one node drops its references to others; the caller's vector keeps those alive
    // until the loop reaches them.
    for (const Ref<ObjectVector>& node : nodes)
        node->clear();
}

void registerObjectDependenciesClasses()
{
    registerClass<ObjectDependencies>();
    registerClass<ObjectVectorUnknown>();
    registerClass<ObjectDepGroup>();
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::ObjectDependencies>;
template class olv::ClassRecord<olv::app::ObjectVectorUnknown>;
template class olv::ClassRecord<olv::app::ObjectDepGroup>;
