// Namespaces of record types. A binary format declares its records and the enumerations of
// its coded fields once per process in its own namespace ("Png", "Res", "JavaClass"), where
// later declarations find them again by name.
#pragma once

#include "Enum.h"
#include "Types.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace olv {

// The record types and enumerations of one format, found by name. Namespaces live for the
// whole process; each exists once per name.
class Namespace : public Extends<Namespace, Object> {
public:
    static constexpr const char* s_className = "Namespace";

    explicit Namespace(String name) : m_name(std::move(name)) {}
    const String& getName() const { return m_name; }
    String toString() const override { return m_name; }

    // The namespace of that name; with `create`, made when it does not exist yet.
    static Namespace* getNamespace(std::string_view name, bool create = false);

    // Enters an enumeration under its name and answers the one the namespace holds: a second
    // enumeration of a name already taken is not added, so a field adder that runs for
    // several records leaves one copy.
    Enum* addEnum(Ref<Enum> enumeration);
    Enum* getEnum(std::string_view name) const;
    int getEnumCount() const;

    // Enters a type under its name, replacing any type of that name.
    void addType(Ref<TypeBase> type);
    TypeBase* findType(std::string_view name) const;
    int getTypeCount() const;
    std::vector<Ref<TypeBase>> getTypes() const;

private:
    String m_name;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Ref<Enum>> m_enums;
    std::unordered_map<std::string, Ref<TypeBase>> m_types;
    std::vector<std::string> m_typeOrder;
};

} // namespace olv

extern template class olv::ClassRecord<olv::Namespace>;
