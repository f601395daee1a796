// Field lists: the declared fields of a class (name, type, flags and, for fields bound to a
// member, the way to reach it). They drive serialisation and the generic inspectors, and
// describe the records of binary formats.
#pragma once

#include "Archive.h"
#include "DataObject.h"
#include "Date.h"
#include "Types.h"

#include <concepts>
#include <memory>

namespace olv {

// Flag bits of a field.
inline constexpr int kFieldNotNull = 0x01;
inline constexpr int kFieldUnique = 0x02;
inline constexpr int kFieldTransient = 0x04;
inline constexpr int kFieldWeak = 0x08;
inline constexpr int kFieldParent = 0x10;
inline constexpr int kFieldPrimary = 0x20;

// How a declared field reaches the member that holds its value.
class FieldAccess {
public:
    virtual ~FieldAccess() = default;
    virtual void serialize(Archive& ar, Object* owner) const = 0;
    // The value as text, for inspectors and dialogs.
    virtual String toText(Object* owner) const = 0;
    // The object an object-valued field holds, or none.
    virtual Object* getObject(Object*) const { return nullptr; }
    // Lets go of a held object (used to break cycles of a failed load).
    virtual void clear(Object*) const {}
};

class ClassFieldInfo : public Extends<ClassFieldInfo, DataObject> {
public:
    static constexpr const char* s_className = "ClassFieldInfo";

    ClassFieldInfo() = default;
    ClassFieldInfo(String name, Ref<TypeBase> type, int flags = 0)
        : m_name(std::move(name)), m_type(std::move(type)), m_flags(flags)
    {}

    const String& getName() const { return m_name; }
    void setName(String name) { m_name = std::move(name); }
    TypeBase* getType() const { return m_type.get(); }
    void setType(Ref<TypeBase> type) { m_type = std::move(type); }
    int getFlags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }
    bool isTransient() const { return (m_flags & kFieldTransient) != 0; }
    // The declared length of a string field, or the element count of an array.
    int getLength() const { return m_length; }
    void setLength(int length) { m_length = length; }
    // Byte offset inside a binary record, -1 when not placed.
    int getOffset() const { return m_offset; }
    void setOffset(int offset) { m_offset = offset; }
    // The enumeration through which a record field's value shows: bound directly, or named and
    // found in the record's namespace when read (the enumeration may be declared later).
    Enum* getEnum() const { return m_enum.get(); }
    const String& getEnumName() const { return m_enumName; }
    void setEnum(String name, Enum* enumeration)
    {
        m_enumName = std::move(name);
        m_enum = enumeration;
    }
    const FieldAccess* getAccess() const { return m_access.get(); }
    std::shared_ptr<const FieldAccess> shareAccess() const { return m_access; }
    void setAccess(std::shared_ptr<const FieldAccess> access) { m_access = std::move(access); }

    String toString() const override { return m_name; }
    static void declareFields(ObjectFields& fields);

protected:
    String m_name;
    Ref<TypeBase> m_type;
    int m_flags = 0;
    int m_length = 0;
    int m_offset = -1;
    String m_enumName;
    Ref<Enum> m_enum;
    std::shared_ptr<const FieldAccess> m_access;
};

namespace detail {

// The accessors hold a field's member as a member of Object, which it is on the objects of the
// class that declares it (the only objects its field is read on): one accessor type then serves
// every class with a field of that type, and each class's field list instantiates nothing new.
template <class C, class M>
M Object::*asObjectMember(M C::*member)
{
    static_assert(std::is_base_of_v<Object, C>);
    return static_cast<M Object::*>(member);
}

// The accessor of a member of one of the basic types or a date (owned by its object and written
// inline by the date's own record), made in ObjectFields.cpp for each of those types.
template <class M>
std::shared_ptr<const FieldAccess> memberAccess(M Object::*member);

template <class T>
class ObjectAccess : public FieldAccess {
public:
    ObjectAccess(Ref<T> Object::*member, String className)
        : m_member(member), m_className(std::move(className))
    {}
    void serialize(Archive& ar, Object* owner) const override
    {
        ar.ioObject(owner->*m_member, m_className.view());
    }
    String toText(Object* owner) const override
    {
        Object* o = getObject(owner);
        return o ? o->toString() : String();
    }
    Object* getObject(Object* owner) const override { return toObject((owner->*m_member).get()); }
    void clear(Object* owner) const override { (owner->*m_member).reset(); }

private:
    static Object* toObject(T* p)
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return p;
        else
            return objectOf(p);
    }
    Ref<T> Object::*m_member;
    String m_className;
};

template <class T>
class WeakAccess : public FieldAccess {
public:
    WeakAccess(Weak<T> Object::*member, String className)
        : m_member(member), m_className(std::move(className))
    {}
    void serialize(Archive& ar, Object* owner) const override
    {
        ar.ioObject(owner->*m_member, m_className.view());
    }
    String toText(Object* owner) const override
    {
        Object* o = getObject(owner);
        return o ? o->toString() : String();
    }
    Object* getObject(Object* owner) const override { return (owner->*m_member).get(); }

private:
    Weak<T> Object::*m_member;
    String m_className;
};

} // namespace detail

class Namespace;

// Record flags: a variable record is measured over its data; the fields of a union record are
// alternatives that all start at its first byte.
inline constexpr int kRecordVariable = 0x08;
inline constexpr int kRecordUnion = 0x10;

class ObjectFields : public Extends<ObjectFields, DataObject> {
public:
    static constexpr const char* s_className = "ObjectFields";

    ObjectFields() = default;
    explicit ObjectFields(String name) : m_name(std::move(name)) {}

    const String& getName() const { return m_name; }
    void setName(String name) { m_name = std::move(name); }
    String toString() const override { return m_name; }

    int getFieldCount() const { return static_cast<int>(m_fields.size()); }
    ClassFieldInfo* getField(int index) const;
    String getFieldName(int index) const;
    ClassFieldInfo* findField(std::string_view name) const;
    // Index of the named field, or -1.
    int findFieldIndex(std::string_view name) const;
    ClassFieldInfo& addField(Ref<ClassFieldInfo> field);
    ClassFieldInfo& addField(String name, Ref<TypeBase> type);
    // Appends copies of every field of another list, each at its own offset.
    void addAllFields(const ObjectFields& other);
    // The last field added, for the modifiers below.
    ClassFieldInfo& last();

    // Fields bound to members of class C.
    template <class C>
    ObjectFields& addString(const char* name, int length, String C::*member)
    {
        bind(name, "String", detail::memberAccess(detail::asObjectMember(member))).setLength(length);
        return *this;
    }
    template <class C>
    ObjectFields& addString(const char* name, String C::*member)
    {
        return addString(name, 0, member);
    }
    template <class C>
    ObjectFields& addInteger(const char* name, int C::*member)
    {
        bind(name, "int", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    template <class C>
    ObjectFields& addBoolean(const char* name, bool C::*member)
    {
        bind(name, "boolean", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    template <class C>
    ObjectFields& addByte(const char* name, std::uint8_t C::*member)
    {
        bind(name, "byte", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    template <class C>
    ObjectFields& addShort(const char* name, std::int16_t C::*member)
    {
        bind(name, "short", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    template <class C>
    ObjectFields& addWord(const char* name, std::uint16_t C::*member)
    {
        bind(name, "word", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    template <class C>
    ObjectFields& addDword(const char* name, std::uint32_t C::*member)
    {
        bind(name, "dword", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    template <class C>
    ObjectFields& addLong(const char* name, std::int64_t C::*member)
    {
        bind(name, "long", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    template <class C>
    ObjectFields& addFloat(const char* name, float C::*member)
    {
        bind(name, "float", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    template <class C>
    ObjectFields& addDouble(const char* name, double C::*member)
    {
        bind(name, "double", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    // A date owned by the object, written inline.
    template <class C>
    ObjectFields& addTimestamp(const char* name, Ref<Date> C::*member)
    {
        bind(name, "Timestamp", detail::memberAccess(detail::asObjectMember(member)));
        return *this;
    }
    // An object of the named class (or a subclass), held by the field.
    template <class C, class T>
    ObjectFields& addObject(const char* name, const char* className, Ref<T> C::*member)
    {
        return addHeld(name, BasicType::Object, className, member);
    }
    // A link to an object of the named class that does not hold it.
    template <class C, class T>
    ObjectFields& addObject(const char* name, const char* className, Weak<T> C::*member)
    {
        return addLink(name, className,
                       std::make_shared<detail::WeakAccess<T>>(detail::asObjectMember(member), className));
    }
    // A list object whose elements are of the named class.
    template <class C, class T>
    ObjectFields& addList(const char* name, const char* elementClass, Ref<T> C::*member)
    {
        return addHeld(name, BasicType::List, elementClass, member, "VectorObject");
    }
    // A vector object whose elements are of the named class.
    template <class C, class T>
    ObjectFields& addVector(const char* name, const char* elementClass, Ref<T> C::*member)
    {
        return addHeld(name, BasicType::Vector, elementClass, member, "VectorObject");
    }
    // An object reached through one of its interfaces.
    template <class C, class I>
    ObjectFields& addInterface(const char* name, Ref<I> C::*member)
    {
        return addHeld(name, BasicType::Interface, "Object", member);
    }

    // Modifiers of the last field added.
    ObjectFields& setTransient();
    ObjectFields& setParent();
    ObjectFields& setWeakReference();
    ObjectFields& setPrimaryKey();
    ObjectFields& setUniqueReference();
    void compact() { m_fields.shrink_to_fit(); }

    // Binary records (RecordTypes.h reads them). A record is declared with its namespace
    // first, then its size (-1 when variable), then its fields, each at a byte offset from
    // the record's first byte; offset -1 places a field right after the previous one.
    void setNamespace(String name);
    const String& getNamespaceName() const { return m_namespace; }
    // The namespace named by setNamespace, or none.
    Namespace* getNamespace() const;
    void setSize(int size) { m_size = size; }
    int getSize() const { return m_size; }
    void setRecordFlags(int flags) { m_recordFlags = flags; }
    int getRecordFlags() const { return m_recordFlags; }
    void setVariableSize(bool on) { setFlag(kRecordVariable, on); }
    bool isVariableSize() const { return (m_recordFlags & kRecordVariable) != 0; }
    void setUnion(bool on) { setFlag(kRecordUnion, on); }
    bool isUnion() const { return (m_recordFlags & kRecordUnion) != 0; }

    ObjectFields& addByte(const String& name, int offset);
    ObjectFields& addWord(const String& name, int offset);
    ObjectFields& addShort(const String& name, int offset);
    ObjectFields& addDword(const String& name, int offset);
    ObjectFields& addInteger(const String& name, int offset);
    ObjectFields& addLong(const String& name, int offset);
    // `count` elements of a type found by name: a type of the namespace, else a basic type.
    ObjectFields& addArray(const String& name, std::string_view elementType, int count, int offset);
    ObjectFields& addRecord(const String& name, ObjectFields* record, int offset);
    // A field of a constructed type (flag set, variable array, string, padding, union).
    ClassFieldInfo& addField(String name, Ref<TypeBase> type, int offset);
    // Ties a field (the one declared last for an empty name) to an enumeration of the namespace.
    ObjectFields& setEnum(std::string_view fieldName, const String& enumName);
    // The type of that name in the namespace, else the basic type of that name, else none.
    TypeBase* findType(std::string_view name) const;
    // Enters this record into its namespace under its name.
    void registerTypeRecord();

    static void declareFields(ObjectFields& fields);

private:
    ClassFieldInfo& bind(const char* name, const char* typeName, std::shared_ptr<const FieldAccess> access);
    // `readClass` is the class the archive insists on: the object's own, or for lists and
    // vectors the container's (their type names the elements).
    template <class C, class T>
    ObjectFields& addHeld(const char* name, BasicType basic, const char* className, Ref<T> C::*member,
                          const char* readClass = nullptr)
    {
        return addHeld(name, basic, className,
                       std::make_shared<detail::ObjectAccess<T>>(detail::asObjectMember(member),
                                                                 readClass ? readClass : className));
    }
    ObjectFields& addHeld(const char* name, BasicType basic, const char* className,
                          std::shared_ptr<const FieldAccess> access);
    ObjectFields& addLink(const char* name, const char* className, std::shared_ptr<const FieldAccess> access);

    void setFlag(int flag, bool on) { m_recordFlags = on ? (m_recordFlags | flag) : (m_recordFlags & ~flag); }
    ObjectFields& addBasic(const String& name, const char* typeName, int offset);

    String m_name;
    std::vector<Ref<ClassFieldInfo>> m_fields;
    String m_namespace;
    int m_size = 0;
    int m_recordFlags = 0;
};

} // namespace olv

extern template class olv::ClassRecord<olv::ClassFieldInfo>;
extern template class olv::ClassRecord<olv::ObjectFields>;
