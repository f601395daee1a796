/*
 * Implements the root object: its reference count, its weak links and its interface lookup.
 * Release deletes the object when the count reaches zero, after marking the weak block dead.
 * QueryInterface passes the request to the class's InterfaceMap, which searches the chain of base
 * maps and then any aggregated inner objects.
 */
#include "Object.h"

#include "Archive.h"
#include "Assert.h"
#include "ObjectFields.h"

#include <cstdio>

namespace olv {

Interface* InterfaceMap::find(Object* object, const Guid& iid) const
{
    // Searches from the derived class towards the base, so a derived entry for an interface wins
    // over a base one. The whole chain is tried before any aggregate.
    for (const InterfaceMap* map = this; map; map = map->m_base)
        for (const InterfaceEntry& e : map->m_entries)
            if (e.iid == iid)
                return e.cast(object);
    for (const InterfaceMap* map = this; map; map = map->m_base) {
        if (!map->m_aggregate)
            continue;
        // An inner object equal to the outer one is skipped, as asking it would recurse without
        // end. Otherwise the answer of the inner object is final, even when it is null.
        Object* inner = map->m_aggregate(object);
        if (inner && inner != object)
            return inner->QueryInterface(iid);
    }
    return nullptr;
}

std::vector<String> InterfaceMap::getInterfaceNames() const
{
    std::vector<String> names;
    for (const InterfaceMap* map = this; map; map = map->m_base)
        for (const InterfaceEntry& e : map->m_entries)
            names.push_back(*e.name ? String(e.name) : globalRuntime().getInterfaceName(e.iid));
    return names;
}

Object::~Object()
{
    OLV_ASSERT(getRefCount() == 0 && "an object was destroyed while a Ref held it: an object on the stack or "
                                     "inside another must never be held by a Ref");
    // Objects that end without Release, such as those on the stack, have their weak links cut
    // here; after Release the flag is already false.
    if (WeakBlock* block = m_weak.load(std::memory_order_acquire)) {
        block->alive.store(false, std::memory_order_release);
        block->release();
    }
}

Object::WeakBlock* Object::weakBlock() const
{
    WeakBlock* block = m_weak.load(std::memory_order_acquire);
    if (block)
        return block;
    auto* fresh = new WeakBlock;
    // Two threads may both get here with a new block. The exchange lets one win; on failure it
    // stores the winner's block in `block`, so the loser deletes its own and returns the shared
    // one.
    if (m_weak.compare_exchange_strong(block, fresh, std::memory_order_acq_rel))
        return fresh;
    delete fresh;
    return block;
}

Interface* Object::QueryInterface(const Guid& iid)
{
    // Answered before the map is consulted, and without taking a reference.
    if (iid == IID_IUnknown)
        return this;
    const InterfaceMap* map = getInterfaceMap();
    return map ? map->find(this, iid) : nullptr;
}

long Object::AddRef()
{
    // Relaxed order is enough because the caller must already have the object alive.
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

long Object::Release()
{
    // The ordering makes writes by threads that released earlier visible to the one that deletes.
    const long n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    OLV_ASSERT(n >= 0 && "Release of an object that holds no reference");
    if (n == 0) {
        // Weak links read as none from here on, while the derived destructors still run, so
        // that nothing they notify can take a new reference to the dying object.
        if (WeakBlock* block = m_weak.load(std::memory_order_acquire))
            block->alive.store(false, std::memory_order_release);
        // The object must come from new. Only the local n may be used after this.
        delete this;
    }
    return n;
}

ClassHelper* Object::getClass() const
{
    return &staticClass();
}

const InterfaceMap* Object::getInterfaceMap() const
{
    return staticInterfaceMap();
}

const InterfaceMap* Object::staticInterfaceMap()
{
    static const InterfaceMap map("Object", nullptr, {});
    return &map;
}

int Object::hashCode() const
{
    const auto p = reinterpret_cast<std::uintptr_t>(this);
    // Folds the upper half of the address into the lower: 0x7F0012345678 gives 0x12345678 ^ 0x7F00
    // = 0x12342978.
    return static_cast<int>(p ^ (p >> 32));
}

bool Object::equals(const Object* other) const
{
    // Equality is identity, in step with hashCode; a class that overrides one needs to override
    // the other to match.
    return this == other;
}

String Object::toString() const
{
    return getClass()->getClassName();
}

void Object::serialize(Archive&) {}

ClassHelper& Object::staticClass()
{
    static ClassHelper helper("Object", nullptr, nullptr, sizeof(Object), nullptr, false);
    return helper;
}

} // namespace olv
