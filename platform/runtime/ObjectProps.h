// Small value objects that the generic viewers show: texts, byte blobs, addresses, named
// properties, items with properties, and aggregates that join an object to an inner one.
#pragma once

#include "Collections.h"
#include "Date.h"

#include <cstdint>
#include <vector>

namespace olv {

// A text as an object. Equality and hash both come from the text alone, so two objects with the
// same text are equal and have the same hash.
class ObjectString : public Extends<ObjectString, DataObject> {
public:
    static constexpr const char* s_className = "ObjectString";
    ObjectString() = default;
    explicit ObjectString(String value) : m_value(std::move(value)) {}
    const String& getString() const { return m_value; }
    // Changes the hash as well, so an object should not be altered while a container keeps it by
    // hash.
    void setString(String value) { m_value = std::move(value); }
    String toString() const override { return m_value; }
    bool equals(const Object* other) const override;
    int hashCode() const override { return m_value.hashCode(); }
    static void declareFields(ObjectFields& fields);

private:
    String m_value;
};

// A blob of bytes, shown as a hex dump.
class ObjectBinary : public Extends<ObjectBinary, DataObject> {
public:
    static constexpr const char* s_className = "ObjectBinary";
    ObjectBinary() = default;
    // Takes the vector by value and moves it, so a caller that hands over a temporary or a moved
    // vector pays for no copy of the bytes.
    explicit ObjectBinary(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const std::vector<std::uint8_t>& getBytes() const { return m_bytes; }
    // The count is narrowed to int, so it is exact only up to INT_MAX bytes; getBytes().size() has
    // the full range.
    int size() const { return static_cast<int>(m_bytes.size()); }
    // Sixteen bytes a line: offset, hex bytes, then the printable characters.
    static String format(const std::uint8_t* data, std::size_t size, std::size_t baseOffset = 0);
    String toString() const override;
    // Writes the bytes directly, since the field list has no kind of field for a byte vector.
    void serialize(Archive& ar) override;

private:
    std::vector<std::uint8_t> m_bytes;
};

// An address shown as text ("0x..." or "null"); it holds nothing.
class ObjectReference : public Extends<ObjectReference, DataObject> {
public:
    static constexpr const char* s_className = "ObjectReference";
    ObjectReference() = default;
    explicit ObjectReference(std::uintptr_t address) : m_address(address) {}
    // Keeps only the number of the pointer. The object there is neither held nor read, so the
    // address may outlive it.
    explicit ObjectReference(const void* p) : m_address(reinterpret_cast<std::uintptr_t>(p)) {}
    std::uintptr_t getAddress() const { return m_address; }
    String toString() const override;
    void serialize(Archive& ar) override;

private:
    // Zero is the null address and is shown as "null".
    std::uintptr_t m_address = 0;
};

// A named value; subclasses hold the value and its text.
class ObjectProp : public Extends<ObjectProp, DataObject> {
public:
    static constexpr const char* s_className = "ObjectProp";
    ObjectProp() = default;
    explicit ObjectProp(String name) : m_name(std::move(name)) {}
    const String& getName() const { return m_name; }
    // The hook that subclasses override. The base has no value, so a plain ObjectProp shows its
    // name followed by " = " and nothing else.
    virtual String getValueText() const { return String(); }
    // "name = value".
    String toString() const override;
    // Covers the name for all the subclasses here, whose own lists add only their m_value.
    static void declareFields(ObjectFields& fields);

protected:
    String m_name;
};

class ObjectPropInt : public Extends<ObjectPropInt, ObjectProp> {
public:
    static constexpr const char* s_className = "ObjectPropInt";
    ObjectPropInt() = default;
    // Extends passes the name on to the ObjectProp constructor, as in the other named properties.
    ObjectPropInt(String name, int value) : Extends(std::move(name)), m_value(value) {}
    int getValue() const { return m_value; }
    void setValue(int v) { m_value = v; }
    // The text is made from the value at each call, so a value changed by setValue shows the next
    // time it is asked for.
    String getValueText() const override { return String::valueOf(m_value); }
    static void declareFields(ObjectFields& fields);

private:
    int m_value = 0;
};

// A 64-bit value: file sizes of 2 GiB and more.
class ObjectPropLong : public Extends<ObjectPropLong, ObjectProp> {
public:
    static constexpr const char* s_className = "ObjectPropLong";
    ObjectPropLong() = default;
    ObjectPropLong(String name, std::int64_t value) : Extends(std::move(name)), m_value(value) {}
    std::int64_t getValue() const { return m_value; }
    // int64_t is long on some platforms and long long on others; the cast picks the same valueOf
    // overload on all of them.
    String getValueText() const override { return String::valueOf(static_cast<long long>(m_value)); }
    static void declareFields(ObjectFields& fields);

private:
    std::int64_t m_value = 0;
};

// An unsigned 32-bit value, padded to eight hex digits so that values line up: 255 shows as
// "0x000000ff".
class ObjectPropDword : public Extends<ObjectPropDword, ObjectProp> {
public:
    static constexpr const char* s_className = "ObjectPropDword";
    ObjectPropDword() = default;
    ObjectPropDword(String name, std::uint32_t value) : Extends(std::move(name)), m_value(value) {}
    std::uint32_t getValue() const { return m_value; }
    // Dwords read best in hex: "0x0000002a".
    String getValueText() const override { return String::format("0x%08x", m_value); }
    static void declareFields(ObjectFields& fields);

private:
    std::uint32_t m_value = 0;
};

class ObjectPropString : public Extends<ObjectPropString, ObjectProp> {
public:
    static constexpr const char* s_className = "ObjectPropString";
    ObjectPropString() = default;
    ObjectPropString(String name, String value) : Extends(std::move(name)), m_value(std::move(value)) {}
    const String& getValue() const { return m_value; }
    // The value is given back as it is, without quotes or escapes, so an empty text and a missing
    // one look the same.
    String getValueText() const override { return m_value; }
    static void declareFields(ObjectFields& fields);

private:
    String m_value;
};

class ObjectPropDate : public Extends<ObjectPropDate, ObjectProp> {
public:
    static constexpr const char* s_className = "ObjectPropDate";
    // A property made without arguments holds a Date built from 0, not a null. The other
    // constructor stores what it is given, and a null there shows as an empty text.
    ObjectPropDate() : m_value(make<Date>(0)) {}
    ObjectPropDate(String name, Ref<Date> value) : Extends(std::move(name)), m_value(std::move(value)) {}
    // The property keeps ownership; the pointer is good only while the property holds that date.
    Date* getValue() const { return m_value.get(); }
    String getValueText() const override { return m_value ? m_value->toString() : String(); }
    static void declareFields(ObjectFields& fields);

private:
    Ref<Date> m_value;
};

// Holds its object, which stays alive as long as the property does. The text is the object's own
// toString at the time of the call, so later changes to the object show.
class ObjectPropObject : public Extends<ObjectPropObject, ObjectProp> {
public:
    static constexpr const char* s_className = "ObjectPropObject";
    ObjectPropObject() = default;
    ObjectPropObject(String name, Ref<Object> value) : Extends(std::move(name)), m_value(std::move(value)) {}
    Object* getValue() const { return m_value.get(); }
    // A missing object shows as "null" here, while a missing date in ObjectPropDate shows as
    // nothing.
    String getValueText() const override { return m_value ? m_value->toString() : String("null"); }
    static void declareFields(ObjectFields& fields);

private:
    Ref<Object> m_value;
};

// A caption with a vector of properties.
class ObjectItem : public Extends<ObjectItem, ObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectItem";
    ObjectItem() = default;
    explicit ObjectItem(String name) : m_name(std::move(name)) {}
    String toString() const override { return m_name; }
    void addProperty(Ref<Object> property);
    // False both before the first addProperty, when there is no vector, and for a vector that is
    // empty.
    bool hasProperties() override { return m_properties && !m_properties->isEmpty(); }
    // Gives out the item's own vector, so changes made through it change the item. It is null
    // until a property was added, so ask hasProperties first.
    Ref<VectorObject> getProperties() override { return m_properties; }
    static void declareFields(ObjectFields& fields);

private:
    String m_name;
    // Null until the first addProperty, which makes it.
    Ref<VectorObject> m_properties;
};

// The generic view of a data object: its class's declared fields, each as "name = value".
class ObjectDataObject : public Extends<ObjectDataObject, ObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectDataObject";
    ObjectDataObject() = default;
    // Holds the object for as long as the view lives, but copies none of its fields; their values
    // are read when getProperties is called.
    explicit ObjectDataObject(Ref<DataObject> object) : m_object(std::move(object)) {}
    DataObject* getObject() const { return m_object.get(); }
    // The class name of the object shown.
    String toString() const override;
    // Tells only that there is an object. The vector from getProperties can still be empty, when
    // no field of its class has an accessor.
    bool hasProperties() override { return m_object != nullptr; }
    // One property per declared field along the class chain, read now.
    Ref<VectorObject> getProperties() override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<DataObject> m_object;
};

// Joins an object to an aggregated inner object whose interfaces and children it passes on.
// The strong form holds the inner object; the weak form only links to it.
class ObjectAggregate : public Extends<ObjectAggregate, ObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectAggregate";
    // The base joins nothing; each form overrides this to give its inner object, which may be
    // null.
    virtual Object* getAggregate() const { return nullptr; }
    // Not virtual: it forwards to getAggregate, so a subclass has one method to override and both
    // calls agree.
    Object* getAggregateObject() const { return getAggregate(); }
};

// Keeps the inner object alive. An inner object that in turn holds this one would form a cycle in
// which each keeps the other, and the weak form avoids that.
class ObjectAggregateStrong : public Extends<ObjectAggregateStrong, ObjectAggregate> {
public:
    static constexpr const char* s_className = "ObjectAggregateStrong";
    ObjectAggregateStrong() = default;
    explicit ObjectAggregateStrong(Ref<Object> inner) : m_inner(std::move(inner)) {}
    Object* getAggregate() const override { return m_inner.get(); }
    // Shows under the inner object's text, so the joined pair reads as that object; with no inner
    // object the text is empty.
    String toString() const override { return m_inner ? m_inner->toString() : String(); }
    static void declareFields(ObjectFields& fields);

private:
    Ref<Object> m_inner;
};

// Does not keep the inner object alive, so something else has to hold it for as long as it is to
// be reached from here.
class ObjectAggregateWeak : public Extends<ObjectAggregateWeak, ObjectAggregate> {
public:
    static constexpr const char* s_className = "ObjectAggregateWeak";
    ObjectAggregateWeak() = default;
    // Takes a plain pointer, since no ownership passes to the aggregate.
    explicit ObjectAggregateWeak(Object* inner) : m_inner(inner) {}
    Object* getAggregate() const override { return m_inner.get(); }
    // Tests the link before using it, so an aggregate without an inner object shows an empty text.
    String toString() const override { return m_inner ? m_inner->toString() : String(); }
    static void declareFields(ObjectFields& fields);

private:
    Weak<Object> m_inner;
};

// Registers the classes of this header together with ObjectStringLiteral. A class added here needs
// its line in that function, and a pair of ClassRecord lines: the extern one below and the
// definition in the source file.
void registerObjectPropClasses();

} // namespace olv

// Keeps each file that includes this header from instantiating these records again; the one copy
// of each is made in ObjectProps.cpp.
extern template class olv::ClassRecord<olv::ObjectString>;
extern template class olv::ClassRecord<olv::ObjectBinary>;
extern template class olv::ClassRecord<olv::ObjectReference>;
extern template class olv::ClassRecord<olv::ObjectProp>;
extern template class olv::ClassRecord<olv::ObjectPropInt>;
extern template class olv::ClassRecord<olv::ObjectPropLong>;
extern template class olv::ClassRecord<olv::ObjectPropDword>;
extern template class olv::ClassRecord<olv::ObjectPropString>;
extern template class olv::ClassRecord<olv::ObjectPropDate>;
extern template class olv::ClassRecord<olv::ObjectPropObject>;
extern template class olv::ClassRecord<olv::ObjectItem>;
extern template class olv::ClassRecord<olv::ObjectDataObject>;
extern template class olv::ClassRecord<olv::ObjectAggregate>;
extern template class olv::ClassRecord<olv::ObjectAggregateStrong>;
extern template class olv::ClassRecord<olv::ObjectAggregateWeak>;
