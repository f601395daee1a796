/*
 * Keeps one process-wide table of namespaces, each holding its enumerations and types by name. The
 * table has its own mutex and each namespace another for its contents. The lookups return plain
 * pointers while the maps hold the references, so a pointer from findType is only sure to last
 * until addType replaces that name.
 */
#include "Namespace.h"

#include "Throwable.h"

namespace olv {

namespace {

struct Namespaces {
    std::mutex mutex;
    std::unordered_map<std::string, Ref<Namespace>> byName;
};

Namespaces& namespaces()
{
    // Built on the first call, so declarations made during static initialization can already use
    // it.
    static Namespaces all;
    return all;
}

} // namespace

Namespace* Namespace::getNamespace(std::string_view name, bool create)
{
    Namespaces& all = namespaces();
    // Held across both the search and the insertion, so two threads asking for a new name get the
    // same namespace.
    std::lock_guard lock(all.mutex);
    auto it = all.byName.find(std::string(name));
    if (it != all.byName.end())
        return it->second.get();
    if (!create)
        return nullptr;
    auto ns = make<Namespace>(String(name));
    all.byName.emplace(std::string(name), ns);
    return ns.get();
}

Enum* Namespace::addEnum(Ref<Enum> enumeration)
{
    if (!enumeration)
        throw NullPointerException("Namespace::addEnum: no enumeration");
    std::lock_guard lock(m_mutex);
    // emplace leaves an existing entry alone, so the iterator points at the enumeration held
    // before or at the new one.
    auto [it, added] = m_enums.emplace(enumeration->getName().str(), enumeration);
    return it->second.get();
}

Enum* Namespace::getEnum(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_enums.find(std::string(name));
    return it == m_enums.end() ? nullptr : it->second.get();
}

int Namespace::getEnumCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_enums.size());
}

void Namespace::addType(Ref<TypeBase> type)
{
    if (!type)
        throw NullPointerException("Namespace::addType: no type");
    std::lock_guard lock(m_mutex);
    const std::string key = type->getName().str();
    // A name enters the order list only the first time, so a replaced type keeps its place: adding
    // A, B and A again lists A, B.
    if (m_types.find(key) == m_types.end())
        m_typeOrder.push_back(key);
    m_types[key] = std::move(type);
}

TypeBase* Namespace::findType(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_types.find(std::string(name));
    return it == m_types.end() ? nullptr : it->second.get();
}

int Namespace::getTypeCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_types.size());
}

std::vector<Ref<TypeBase>> Namespace::getTypes() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Ref<TypeBase>> types;
    // Each key in the order list is also in the map, so at() does not throw here.
    for (const auto& key : m_typeOrder)
        types.push_back(m_types.at(key));
    return types;
}

} // namespace olv

// The one instantiation that the extern template declaration in the header relies on.
template class olv::ClassRecord<olv::Namespace>;
