#include "ObjectFields.h"

#include "Throwable.h"

namespace olv {

void ClassFieldInfo::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &ClassFieldInfo::m_name);
    fields.addObject("m_type", "TypeBase", &ClassFieldInfo::m_type);
    fields.addInteger("m_flags", &ClassFieldInfo::m_flags);
    fields.addInteger("m_length", &ClassFieldInfo::m_length);
    fields.addInteger("m_offset", &ClassFieldInfo::m_offset);
}

ClassFieldInfo* ObjectFields::getField(int index) const
{
    if (index < 0 || index >= getFieldCount())
        throw IndexOutOfBoundsException(String::format("field %d of %d in %s", index, getFieldCount(), m_name.c_str()));
    return m_fields[static_cast<std::size_t>(index)].get();
}

String ObjectFields::getFieldName(int index) const
{
    return getField(index)->getName();
}

ClassFieldInfo* ObjectFields::findField(std::string_view name) const
{
    const int i = findFieldIndex(name);
    return i < 0 ? nullptr : m_fields[static_cast<std::size_t>(i)].get();
}

int ObjectFields::findFieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->getName().view() == name)
            return static_cast<int>(i);
    return -1;
}

ClassFieldInfo& ObjectFields::addField(Ref<ClassFieldInfo> field)
{
    if (!field)
        throw NullPointerException("ObjectFields::addField: no field");
    m_fields.push_back(field);
    return *field;
}

ClassFieldInfo& ObjectFields::addField(String name, Ref<TypeBase> type)
{
    return addField(make<ClassFieldInfo>(std::move(name), std::move(type)));
}

void ObjectFields::addAllFields(const ObjectFields& other)
{
    for (const auto& f : other.m_fields) {
        auto copy = make<ClassFieldInfo>(f->getName(), Ref<TypeBase>(f->getType()), f->getFlags());
        copy->setLength(f->getLength());
        copy->setOffset(f->getOffset());
        copy->setEnum(f->getEnumName(), f->getEnum());
        copy->setAccess(f->shareAccess());
        m_fields.push_back(copy);
    }
}

ClassFieldInfo& ObjectFields::last()
{
    if (m_fields.empty())
        throw IllegalStateException("no field declared yet in " + m_name);
    return *m_fields.back();
}

ObjectFields& ObjectFields::setTransient()
{
    last().setFlags(last().getFlags() | kFieldTransient);
    return *this;
}

ObjectFields& ObjectFields::setParent()
{
    last().setFlags(last().getFlags() | kFieldParent);
    return *this;
}

ObjectFields& ObjectFields::setWeakReference()
{
    last().setFlags(last().getFlags() | kFieldWeak);
    return *this;
}

ObjectFields& ObjectFields::setPrimaryKey()
{
    last().setFlags(last().getFlags() | kFieldPrimary);
    return *this;
}

ObjectFields& ObjectFields::setUniqueReference()
{
    last().setFlags(last().getFlags() | kFieldUnique);
    return *this;
}

ObjectFields& ObjectFields::setNotNull()
{
    last().setFlags(last().getFlags() | kFieldNotNull);
    return *this;
}

void ObjectFields::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &ObjectFields::m_name);
}

} // namespace olv
