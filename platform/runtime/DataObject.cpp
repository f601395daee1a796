/*
 * Saves, loads and clears objects by walking the field list of their class, and keeps a table of
 * shared equal instances. Members are reached through each field's access object, so a field
 * without one takes no part. saveObject fills the archive completely before it touches the file.
 */
#include "DataObject.h"

#include "Archive.h"
#include "FileBytes.h"
#include "ObjectFields.h"

#include <mutex>
#include <unordered_map>

namespace olv {

void DataObject::serialize(Archive& ar)
{
    serializeClass(ar, getClass());
}

void DataObject::serializeClass(Archive& ar, const ClassHelper* cls)
{
    for (ClassFieldInfo* field : cls->getAllFields()) {
        if (field->isTransient() || !field->getAccess())
            continue;
        field->getAccess()->serialize(ar, this);
    }
}

void DataObject::clearReferences()
{
    // Transient fields are cleared too, unlike in serializeClass, since they can hold references
    // that close a cycle.
    for (ClassFieldInfo* field : getClass()->getAllFields())
        if (const FieldAccess* access = field->getAccess())
            access->clear(this);
}

void DataObject::saveObject(const String& fileName)
{
    Archive ar(fileName);
    ar.writeObject(this);
    writeFileAtomically(fileName, ar.takeBytes());
}

Ref<DataObject> DataObject::loadObject(const String& fileName, std::string_view className)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(fileName);
    Archive ar(fileName, bytes);
    Ref<Object> object = ar.readObject(className);
    if (ar.remaining() != 0)
        ar.fail(String::format("%zu bytes after the object", ar.remaining()));
    auto data = ref_cast<DataObject>(object);
    // A null top object passes and is returned as null.
    if (object && !data)
        ar.fail("the object is not a data object");
    return data;
}

Ref<Object> DataObject::getUnique(Object* value)
{
    static std::mutex mutex;
    static std::unordered_multimap<int, Ref<Object>> table;
    if (!value)
        return nullptr;
    // hashCode and equals run under this lock, so neither may call getUnique. The table never
    // drops an instance, so a held value must keep its hash unchanged.
    std::lock_guard lock(mutex);
    const int hash = value->hashCode();
    auto [first, last] = table.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (it->second->equals(value))
            return it->second;
    Ref<Object> held(value);
    table.emplace(hash, held);
    return held;
}

} // namespace olv

template class olv::ClassRecord<olv::DataObject>;
