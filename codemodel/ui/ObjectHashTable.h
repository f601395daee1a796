// A hash table of a code pool shown as a tree node: "Identifiers (12)" that expands into the
// table's objects. The node holds the table; it is made afresh each time a tree asks for the
// pool's children, so it shows the table as it is then.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/HashTable.h"

namespace olv::codemodel {

class ObjectHashTable : public Extends<ObjectHashTable, ObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectHashTable";

    ObjectHashTable() = default;
    // A table keyed by objects or numbers: the object keys are listed before their values
    // (numbers are no objects and are left out).
    ObjectHashTable(String name, Ref<HashTable> table);
    // A table keyed by texts: only the values are listed.
    ObjectHashTable(String name, Ref<HashTableString> table);
    ~ObjectHashTable() override;

    const String& getName() const { return m_name; }
    int size() const;

    // The name alone for an empty table, else "name (count)".
    String toString() const override;
    bool hasChildren() override { return size() > 0; }
    // In the table's own order: the key when keys are listed and it is an object, then the
    // value when it is one.
    Ref<VectorObject> getChildren() override;

private:
    String m_name;
    Ref<HashTableHelper> m_table;
    bool m_listKeys = false;
};

void registerObjectHashTable();

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::ObjectHashTable>;
