/*
 * Builds the list of fields that describes a class or record, and ties a field to the C++ member
 * it stands for. A declaration appends a field with its type, then attaches an accessor that can
 * archive the member or show it as text, given the owning object. The flag setters act on the
 * field added last, so they must directly follow the declaration they qualify. Lookups go by
 * position or by name over the same list, in the order of declaration.
 */
#include "ObjectFields.h"

#include "Throwable.h"

namespace olv {

namespace {

// The member pointer is typed on Object so that one accessor type serves the members of every
// class. Nothing here checks the owner: it must really be of the class that declares the member,
// or the access is undefined.
template <class M>
class MemberAccess : public FieldAccess {
public:
    explicit MemberAccess(M Object::*member) : m_member(member) {}
    void serialize(Archive& ar, Object* owner) const override { ar.io(owner->*m_member); }
    String toText(Object* owner) const override
    {
        const M& v = owner->*m_member;
        // The order of the tests matters: bool is also an unsigned type, so it must be caught
        // before the last branch. Small integers are widened first, so a std::uint8_t of 65 reads
        // "65" and not the letter A.
        if constexpr (std::is_same_v<M, String>)
            return v;
        else if constexpr (std::is_same_v<M, bool>)
            return String::valueOf(v);
        else if constexpr (std::is_floating_point_v<M>)
            return String::valueOf(static_cast<double>(v));
        else if constexpr (std::is_signed_v<M>)
            return String::valueOf(static_cast<long long>(v));
        else
            return String::valueOf(static_cast<unsigned long long>(v));
    }

private:
    M Object::*m_member;
};

class DateAccess : public FieldAccess {
public:
    explicit DateAccess(Ref<Date> Object::*member) : m_member(member) {}
    void serialize(Archive& ar, Object* owner) const override
    {
        Ref<Date>& d = owner->*m_member;
        // The archive call needs an object to work on, so a null date is replaced by Date(0), and
        // the owner keeps that new date afterwards.
        if (!d)
            d = make<Date>(0);
        d->serialize(ar);
    }
    String toText(Object* owner) const override
    {
        const Ref<Date>& d = owner->*m_member;
        // Unlike serialize, this leaves a null date null and shows it as empty text.
        return d ? d->toString() : String();
    }

private:
    Ref<Date> Object::*m_member;
};

} // namespace

namespace detail {

template <class M>
std::shared_ptr<const FieldAccess> memberAccess(M Object::*member)
{
    // Dates are held by Ref and may be null, so they get their own accessor; the other types are
    // plain values inside the owner.
    if constexpr (std::is_same_v<M, Ref<Date>>)
        return std::make_shared<DateAccess>(member);
    else
        return std::make_shared<MemberAccess<M>>(member);
}

// The template's body is in this source, so each member type that other sources bind needs an
// instantiation here. A new type also needs an Archive::io that takes it.
template std::shared_ptr<const FieldAccess> memberAccess(String Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(int Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(bool Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(std::uint8_t Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(std::int16_t Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(std::uint16_t Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(std::uint32_t Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(std::int64_t Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(float Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(double Object::*);
template std::shared_ptr<const FieldAccess> memberAccess(Ref<Date> Object::*);

} // namespace detail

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
    // With three fields, 0 to 2 are accepted, while -1 and 3 throw.
    if (index < 0 || index >= getFieldCount())
        throw IndexOutOfBoundsException(
            String::format("field %d of %d in %s", index, getFieldCount(), m_name.c_str()));
    return m_fields[static_cast<std::size_t>(index)].get();
}

String ObjectFields::getFieldName(int index) const
{
    return getField(index)->getName();
}

ClassFieldInfo* ObjectFields::findField(std::string_view name) const
{
    const int i = findFieldIndex(name);
    // A missing name gives null here, where getField throws for a bad index.
    return i < 0 ? nullptr : m_fields[static_cast<std::size_t>(i)].get();
}

int ObjectFields::findFieldIndex(std::string_view name) const
{
    // A linear search by exact name. Adding does not reject duplicates, so the first field
    // declared under a name hides later ones.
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
    // The reference outlives the parameter because the list now holds the field too. It also
    // survives growth of the list, which moves the Refs and not the fields.
    return *field;
}

ClassFieldInfo& ObjectFields::addField(String name, Ref<TypeBase> type)
{
    return addField(make<ClassFieldInfo>(std::move(name), std::move(type)));
}

void ObjectFields::addAllFields(const ObjectFields& other)
{
    for (const auto& f : other.m_fields) {
        // Each field is copied, so later changes to the flags, length or offset of one list leave
        // the other alone. The type and the accessor are shared between both. Copies go after the
        // fields already present, and equal names are kept.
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
    // The new bit is added to those already set, so setters can be chained: addLink followed by
    // setParent leaves both kFieldWeak and kFieldParent.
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

void ObjectFields::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &ObjectFields::m_name);
}

ClassFieldInfo& ObjectFields::bind(const char* name, const char* typeName,
                                   std::shared_ptr<const FieldAccess> access)
{
    // The type is looked up by its basic type name, whereas addHeld and addLink make a new
    // TypeObject that carries a class name.
    ClassFieldInfo& f = addField(name, TypeBase::getBasicType(typeName));
    f.setAccess(std::move(access));
    return f;
}

ObjectFields& ObjectFields::addHeld(const char* name, BasicType basic, const char* className,
                                    std::shared_ptr<const FieldAccess> access)
{
    addField(name, make<TypeObject>(basic, className)).setAccess(std::move(access));
    return *this;
}

ObjectFields& ObjectFields::addLink(const char* name, const char* className,
                                    std::shared_ptr<const FieldAccess> access)
{
    ClassFieldInfo& f = addField(name, make<TypeObject>(BasicType::Reference, className));
    // Replacing the flags outright loses nothing, as the field was made on the line above.
    f.setFlags(kFieldWeak);
    f.setAccess(std::move(access));
    return *this;
}

} // namespace olv

template class olv::ClassRecord<olv::ClassFieldInfo>;
template class olv::ClassRecord<olv::ObjectFields>;
