// The record declarations of ObjectFields: namespaces, sizes and fields placed at byte offsets.
#include "Namespace.h"
#include "ObjectFields.h"
#include "RecordTypes.h"
#include "Throwable.h"

namespace olv {

// Ties the record to a namespace by its name only. The record stores the text, and getNamespace
// looks the object up again at each call.
void ObjectFields::setNamespace(String name)
{
    // The lookup has to come before the move below, after which name can no longer be relied on to
    // hold the text.
    Namespace::getNamespace(name, true);
    m_namespace = std::move(name);
}

Namespace* ObjectFields::getNamespace() const
{
    return Namespace::getNamespace(m_namespace);
}

ObjectFields& ObjectFields::addBasic(const String& name, const char* typeName, int offset)
{
    // If getBasicType finds no type of that name, addField throws with the field's and the
    // record's name in the message.
    addField(name, TypeBase::getBasicType(typeName), offset);
    return *this;
}

ObjectFields& ObjectFields::addByte(const String& name, int offset)
{
    return addBasic(name, "byte", offset);
}

ObjectFields& ObjectFields::addWord(const String& name, int offset)
{
    return addBasic(name, "word", offset);
}

ObjectFields& ObjectFields::addShort(const String& name, int offset)
{
    return addBasic(name, "short", offset);
}

ObjectFields& ObjectFields::addDword(const String& name, int offset)
{
    return addBasic(name, "dword", offset);
}

ObjectFields& ObjectFields::addInteger(const String& name, int offset)
{
    return addBasic(name, "int", offset);
}

ObjectFields& ObjectFields::addLong(const String& name, int offset)
{
    return addBasic(name, "long", offset);
}

ObjectFields& ObjectFields::addArray(const String& name, std::string_view elementType, int count, int offset)
{
    // The namespace is searched before the basic types, so a type declared there under a basic
    // type's name wins.
    TypeBase* element = findType(elementType);
    if (!element)
        throw IllegalArgumentException("no type " + String(elementType) + " for array " + name + " of " +
                                       m_name);
    addField(name, make<TypeArray>(Ref<TypeBase>(element), count), offset);
    return *this;
}

ObjectFields& ObjectFields::addRecord(const String& name, ObjectFields* record, int offset)
{
    // Checked before the TypeRecord is built, because addField below would only see a type that is
    // not null.
    if (!record)
        throw NullPointerException("no record type for field " + name + " of " + m_name);
    addField(name, make<TypeRecord>(record), offset);
    return *this;
}

// Checks everything before it appends, so a declaration refused by these checks leaves the field
// list as it was.
ClassFieldInfo& ObjectFields::addField(String name, Ref<TypeBase> type, int offset)
{
    if (!type)
        throw NullPointerException("no type for field " + name + " of " + m_name);
    // -1 is accepted and stored as it is; -2 and below throw.
    if (offset < -1)
        throw IllegalArgumentException(
            String::format("field %s of %s at offset %d", name.c_str(), m_name.c_str(), offset));
    // A counted array takes its count from a field read before it.
    if (auto* array = dynamic_cast<TypeVarArray*>(type.get()))
        if (array->getCountField() < 0 || array->getCountField() >= getFieldCount())
            throw IllegalArgumentException("the count of " + name + " is not an earlier field of " + m_name);
    // The new field is not in the list during the check above. With three fields declared, a count
    // field may have index 0 to 2, and 3, the array itself, is refused. The messages above use
    // name, so the move waits until here.
    ClassFieldInfo& field = addField(std::move(name), std::move(type));
    field.setOffset(offset);
    return field;
}

ObjectFields& ObjectFields::setEnum(std::string_view fieldName, const String& enumName)
{
    ClassFieldInfo* field = fieldName.empty() ? &last() : findField(fieldName);
    if (!field)
        throw IllegalArgumentException("no field " + String(fieldName) + " in " + m_name);
    Namespace* ns = getNamespace();
    // The name is stored even when the namespace or the enumeration is not found, which leaves the
    // pointer null and the name for a later lookup.
    field->setEnum(enumName, ns ? ns->getEnum(enumName) : nullptr);
    return *this;
}

TypeBase* ObjectFields::findType(std::string_view name) const
{
    if (Namespace* ns = getNamespace())
        if (TypeBase* type = ns->findType(name))
            return type;
    return TypeBase::getBasicType(name).get();
}

void ObjectFields::registerTypeRecord()
{
    // Uses the namespace name held at this moment, so setNamespace has to be called first.
    Namespace::getNamespace(m_namespace, true)->addType(make<TypeRecord>(this));
}

} // namespace olv
