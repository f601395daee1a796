/*
 * Keeps one record per runtime class and the registry that finds records by name. A record copies
 * its base's chain when constructed, so the base record must be constructed first. Field lists are
 * built on first request, and instance memory comes from the class's own pool or the shared object
 * allocator. The registry holds plain pointers to records, which must therefore outlive their use
 * through it; lookups share its lock and registrations take it exclusively.
 */
#include "ClassHelper.h"

#include "FixedMemory.h"
#include "GlobalMemory.h"

#include "Object.h"
#include "ObjectFields.h"
#include "Throwable.h"

#include <algorithm>
#include <utility>

namespace olv {

namespace {

// The source place that the next allocation of this thread records in a tracked class pool.
struct AllocSite {
    const char* file = nullptr;
    int line = 0;
};
// Per thread, so that a site set on one thread cannot be recorded for another thread's allocation.
thread_local AllocSite t_nextSite;

} // namespace

ClassHelper::ClassHelper(const char* name, ClassHelper* base, Factory factory, std::size_t size,
                         FieldDeclarer declarer, bool persistable, ClassAllocator allocator, int schema,
                         bool isObject, InterfaceMapGetter interfaceMap)
    : m_name(name), m_base(base), m_factory(factory), m_size(size), m_declarer(declarer),
      m_persistable(persistable), m_interfaceMap(interfaceMap), m_schema(schema), m_isObject(isObject)
{
    if (m_base)
        m_chain = m_base->m_chain;
    // Taken before this record is pushed, so m_chain[m_depth] is this record. For a root, a middle
    // class and this one the depth is 2, the slot the pointer form of isKindOf compares.
    m_depth = m_chain.size();
    m_chain.push_back(this);
    // The pool outlives the record: objects of the class may still be released at exit.
    if (allocator != ClassAllocator::Shared)
        m_allocator = new FixedMemory(m_name.c_str(), size, 0, allocator == ClassAllocator::OwnTracked);
}

void ClassHelper::setNextAllocSite(const char* file, int line)
{
    t_nextSite = {file, line};
}

void* ClassHelper::allocInstance(std::size_t size)
{
    // Taking the site also clears it, even when no pool uses it; otherwise a later allocation that
    // names no site would be recorded under this one.
    const AllocSite site = std::exchange(t_nextSite, AllocSite());
    void* p = m_allocator && size == std::size_t(m_allocator->getElementDataSize())
                  ? m_allocator->alloc(site.file, site.line)
                  : globalAllocObject(size);
    m_allocCount.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void ClassHelper::freeInstance(void* p, std::size_t size)
{
    if (!p)
        return;
    m_freeCount.fetch_add(1, std::memory_order_relaxed);
    // Must be the same test as in allocInstance, with the same size, or the block goes back to an
    // allocator it did not come from.
    if (m_allocator && size == std::size_t(m_allocator->getElementDataSize()))
        m_allocator->free(p);
    else
        globalFreeObject(p, size);
}

ClassHelper::~ClassHelper() = default;

String ClassHelper::getBaseClassName() const
{
    return m_base ? m_base->m_name : String();
}

bool ClassHelper::isKindOf(std::string_view className) const
{
    for (const ClassHelper* c = this; c; c = c->m_base)
        if (c->m_name.view() == className)
            return true;
    return false;
}

Object* ClassHelper::allocObject() const
{
    // Counted by the class's operator new.
    return m_factory ? m_factory() : nullptr;
}

void ClassHelper::freeObject(Object* object) const
{
    delete object;
}

Ref<Object> ClassHelper::createObject() const
{
    return Ref<Object>(allocObject());
}

ObjectFields& ClassHelper::getFields() const
{
    // m_fields is set only after the declarer has finished. If the declarer throws, the flag stays
    // unused and the next call starts again with a new list.
    std::call_once(m_fieldsOnce, [this] {
        if (m_fields)
            return;
        auto fields = make<ObjectFields>(m_name);
        if (m_declarer)
            m_declarer(*fields);
        m_fields = fields;
    });
    return *m_fields;
}

void ClassHelper::setFields(Ref<ObjectFields> fields)
{
    // Uses up the flag, so that a later getFields cannot run the declarer over the list set here;
    // it also waits for a declarer already running.
    std::call_once(m_fieldsOnce, [] {});
    if (m_fields)
        m_retiredFields.push_back(m_fields);
    m_fields = std::move(fields);
}

const std::vector<ClassFieldInfo*>& ClassHelper::getAllFields() const
{
    std::call_once(m_allFieldsOnce, [this] {
        std::vector<const ClassHelper*> chain;
        for (const ClassHelper* c = this; c; c = c->m_base)
            chain.push_back(c);
        // The chain was gathered from this class upwards, so walking it backwards puts the root's
        // fields first. A list given to setFields after this has run does not show up here.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            ObjectFields& fields = (*it)->getFields();
            for (int i = 0; i < fields.getFieldCount(); ++i)
                m_allFields.push_back(fields.getField(i));
        }
    });
    return m_allFields;
}

// Searches from this class towards the root, so a field declared again in a derived class hides
// the base's field of that name.
ClassFieldInfo* ClassHelper::findField(std::string_view name) const
{
    for (const ClassHelper* c = this; c; c = c->m_base)
        if (ClassFieldInfo* f = c->getFields().findField(name))
            return f;
    return nullptr;
}

void ClassHelper::registerClass()
{
    globalRuntime().registerClass(*this);
}

void ObjectRuntime::registerClass(ClassHelper& helper)
{
    std::unique_lock lock(m_mutex);
    // emplace leaves an existing entry alone, so registering the same record again returns before
    // m_order gains a duplicate.
    auto [it, added] = m_classes.emplace(helper.m_name.str(), &helper);
    if (!added) {
        if (it->second != &helper)
            throw IllegalStateException("class name registered twice: " + helper.m_name);
        return;
    }
    m_order.push_back(&helper);
    helper.m_registered = true;
}

ClassHelper* ObjectRuntime::findClass(std::string_view name) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_classes.find(std::string(name));
    return it == m_classes.end() ? nullptr : it->second;
}

Ref<Object> ObjectRuntime::createObject(std::string_view className) const
{
    // findClass has released the lock by the time the factory runs, so a constructor may itself
    // use the registry.
    ClassHelper* helper = findClass(className);
    return helper ? helper->createObject() : nullptr;
}

std::vector<ClassHelper*> ObjectRuntime::getClasses() const
{
    std::shared_lock lock(m_mutex);
    return m_order;
}

std::size_t ObjectRuntime::getClassCount() const
{
    std::shared_lock lock(m_mutex);
    return m_order.size();
}

std::vector<const InterfaceMap*> ObjectRuntime::getCodeObjects() const
{
    std::vector<const InterfaceMap*> maps;
    for (const ClassHelper* cls : getClasses())
        if (const InterfaceMap* map = cls->getInterfaceMap())
            maps.push_back(map);
    return maps;
}

void ObjectRuntime::registerInterface(std::string_view name, const Guid& iid)
{
    std::unique_lock lock(m_mutex);
    // A second registration of the same identifier replaces its name.
    m_interfaceNames[iid] = String(name);
}

String ObjectRuntime::getInterfaceName(const Guid& iid) const
{
    std::shared_lock lock(m_mutex);
    auto it = m_interfaceNames.find(iid);
    return it == m_interfaceNames.end() ? String(iid.toString()) : it->second;
}

bool ObjectRuntime::findInterface(std::string_view name, Guid& iid) const
{
    std::shared_lock lock(m_mutex);
    // The map is keyed by identifier, so a name takes a linear search; iid is left untouched when
    // nothing matches.
    for (const auto& [id, n] : m_interfaceNames)
        if (n.view() == name) {
            iid = id;
            return true;
        }
    return false;
}

std::vector<std::pair<String, Guid>> ObjectRuntime::getInterfaces() const
{
    std::shared_lock lock(m_mutex);
    std::vector<std::pair<String, Guid>> list;
    for (const auto& [id, n] : m_interfaceNames)
        list.emplace_back(n, id);
    // The hash map has no useful order; sorting by name gives callers a steady list.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return list;
}

ObjectRuntime& globalRuntime()
{
    // Constructed on first use, so a static RegisterIIDHelper in another source can register
    // before main, whatever the initialisation order.
    static ObjectRuntime runtime;
    return runtime;
}

} // namespace olv
