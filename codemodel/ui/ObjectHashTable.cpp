/*
 * Shows either of two kinds of hash table as one tree node, held through their common base. The
 * constructor chosen decides whether keys are listed; the listing then finds the table's real kind
 * by a cast and walks it.
 */
#include "codemodel/ui/ObjectHashTable.h"

namespace olv::codemodel {

ObjectHashTable::ObjectHashTable(String name, Ref<HashTable> table)
    : m_name(std::move(name)), m_table(std::move(table)), m_listKeys(true)
{}

ObjectHashTable::ObjectHashTable(String name, Ref<HashTableString> table)
    : m_name(std::move(name)), m_table(std::move(table))
{}

ObjectHashTable::~ObjectHashTable() = default;

int ObjectHashTable::size() const
{
    // A default-made node has no table and counts as empty, so it has no children either.
    return m_table ? m_table->size() : 0;
}

String ObjectHashTable::toString() const
{
    const int count = size();
    return count == 0 ? m_name : m_name + " (" + String::valueOf(count) + ")";
}

Ref<VectorObject> ObjectHashTable::getChildren()
{
    std::vector<Ref<Object>> items;
    // An upper bound, as null keys and values are skipped: 12 entries reserve 24 slots with keys
    // listed, 12 without.
    items.reserve(static_cast<std::size_t>(size()) * (m_listKeys ? 2 : 1));
    if (auto* table = dynamic_cast<HashTable*>(m_table.get())) {
        table->forEach([&](Object* key, int, Object* value) {
            if (m_listKeys && key)
                items.emplace_back(key);
            if (value)
                items.emplace_back(value);
        });
    } else if (auto* texts = dynamic_cast<HashTableString*>(m_table.get())) {
        texts->forEach([&](const String&, Object* value) {
            if (value)
                items.emplace_back(value);
        });
    }
    return make<VectorObject>(std::move(items));
}

void registerObjectHashTable()
{
    registerClass<ObjectHashTable>();
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::ObjectHashTable>;
