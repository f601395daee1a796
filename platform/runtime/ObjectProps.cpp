/*
 * Implements the text, comparison and stored form of the small value objects. Most classes name
 * their members in declareFields, while byte blobs and addresses write themselves to the archive
 * in serialize. A property builds its line from its name and the value text that its subclass
 * supplies. The generic view of a data object walks the fields of the object's class and turns
 * each one that has an accessor into such a property.
 */
#include "ObjectProps.h"
#include "ObjectStringLiteral.h"

#include "Archive.h"
#include "ObjectFields.h"

namespace olv {

bool ObjectString::equals(const Object* other) const
{
    // The cast gives null for a null argument or an object of another class, and both compare as
    // unequal.
    auto* s = dynamic_cast<const ObjectString*>(other);
    return s && s->m_value == m_value;
}

void ObjectString::declareFields(ObjectFields& fields)
{
    fields.addString("m_value", &ObjectString::m_value);
}

String ObjectBinary::format(const std::uint8_t* data, std::size_t size, std::size_t baseOffset)
{
    // The factor of four comes from a full line: 9 characters of offset, 48 of hex, 2 spaces, 16
    // of text and a newline make 76 for 16 bytes.
    StringBuffer out(static_cast<int>(size * 4 + 16));
    // Twenty bytes give two lines, at 0 and 16, the second with 4 bytes and 12 blanks. No bytes
    // give an empty text.
    for (std::size_t line = 0; line < size; line += 16) {
        // baseOffset changes only the printed offset; data is still indexed from its own start.
        out.append(String::format("%08zx ", baseOffset + line));
        for (std::size_t i = 0; i < 16; ++i) {
            // Past the end, three spaces stand for the three characters of a hex byte, so the text
            // column of a short last line stays aligned.
            if (line + i < size)
                out.append(String::format(" %02x", data[line + i]));
            else
                out.append("   ");
        }
        out.append("  ");
        for (std::size_t i = 0; i < 16 && line + i < size; ++i) {
            const std::uint8_t c = data[line + i];
            // The cast makes both branches char. Without it the expression would be an int, and
            // append would not be given a character.
            out.append(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.');
        }
        out.append('\n');
    }
    return out.toString();
}

String ObjectBinary::toString() const
{
    return format(m_bytes.data(), m_bytes.size());
}

void ObjectBinary::serialize(Archive& ar)
{
    ar.io(m_bytes);
}

String ObjectReference::toString() const
{
    return m_address ? String::format("0x%zx", static_cast<std::size_t>(m_address)) : String("null");
}

void ObjectReference::serialize(Archive& ar)
{
    // The address passes through a 64-bit local, so its stored width does not depend on the
    // pointer size. Storing it back afterwards is what makes the same code serve loading.
    std::uint64_t address = m_address;
    ar.io(address);
    m_address = static_cast<std::uintptr_t>(address);
}

String ObjectProp::toString() const
{
    const String value = getValueText();
    std::string text;
    // The 3 is the length of " = ": name "size" with value "42" reserves 4 + 3 + 2 = 9 characters.
    text.reserve(m_name.view().size() + 3 + value.view().size());
    text.append(m_name.view()).append(" = ").append(value.view());
    return String(std::move(text));
}

void ObjectProp::declareFields(ObjectFields& fields)
{
    // Only the name is declared here; each subclass with a value declares its own m_value.
    fields.addString("m_name", &ObjectProp::m_name);
}

void ObjectPropInt::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_value", &ObjectPropInt::m_value);
}

void ObjectPropLong::declareFields(ObjectFields& fields)
{
    fields.addLong("m_value", &ObjectPropLong::m_value);
}

void ObjectPropDword::declareFields(ObjectFields& fields)
{
    fields.addDword("m_value", &ObjectPropDword::m_value);
}

void ObjectPropString::declareFields(ObjectFields& fields)
{
    fields.addString("m_value", &ObjectPropString::m_value);
}

void ObjectPropDate::declareFields(ObjectFields& fields)
{
    fields.addTimestamp("m_value", &ObjectPropDate::m_value);
}

void ObjectPropObject::declareFields(ObjectFields& fields)
{
    fields.addObject("m_value", "Object", &ObjectPropObject::m_value);
}

void ObjectItem::addProperty(Ref<Object> property)
{
    // The vector is made with the first property, so an item without any holds none.
    if (!m_properties)
        m_properties = make<VectorObject>();
    m_properties->add(std::move(property));
}

void ObjectItem::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &ObjectItem::m_name);
    fields.addVector("m_properties", "Object", &ObjectItem::m_properties);
}

void ObjectAggregateStrong::declareFields(ObjectFields& fields)
{
    fields.addObject("m_inner", "Object", &ObjectAggregateStrong::m_inner);
}

void ObjectAggregateWeak::declareFields(ObjectFields& fields)
{
    // m_inner is a Weak here, which selects the addObject overload that makes a link; the strong
    // form's Ref selects the one that holds the object.
    fields.addObject("m_inner", "Object", &ObjectAggregateWeak::m_inner);
}

String ObjectDataObject::toString() const
{
    return m_object ? m_object->getClass()->getClassName() : String();
}

Ref<VectorObject> ObjectDataObject::getProperties()
{
    auto properties = make<VectorObject>();
    if (!m_object)
        return properties;
    for (ClassFieldInfo* field : m_object->getClass()->getAllFields()) {
        const FieldAccess* access = field->getAccess();
        // Fields without an accessor, such as those of binary records placed by offset, have no
        // member to read.
        if (!access)
            continue;
        // An object found in the field is shared with the property, not copied. Plain values, and
        // object fields that are empty, take the text branch, so an empty object field shows as
        // "name = " and not as "name = null".
        if (Object* held = access->getObject(m_object.get()))
            properties->add(make<ObjectPropObject>(field->getName(), Ref<Object>(held)));
        else
            properties->add(make<ObjectPropString>(field->getName(), access->toText(m_object.get())));
    }
    return properties;
}

void ObjectDataObject::declareFields(ObjectFields& fields)
{
    fields.addObject("m_object", "DataObject", &ObjectDataObject::m_object);
}

void registerObjectPropClasses()
{
    registerClass<ObjectString>();
    registerClass<ObjectStringLiteral>();
    registerClass<ObjectBinary>();
    registerClass<ObjectReference>();
    registerClass<ObjectProp>();
    registerClass<ObjectPropInt>();
    registerClass<ObjectPropLong>();
    registerClass<ObjectPropDword>();
    registerClass<ObjectPropString>();
    registerClass<ObjectPropDate>();
    registerClass<ObjectPropObject>();
    registerClass<ObjectItem>();
    registerClass<ObjectDataObject>();
    registerClass<ObjectAggregate>();
    registerClass<ObjectAggregateStrong>();
    registerClass<ObjectAggregateWeak>();
}

} // namespace olv

// These definitions match the extern template lines of the header, which keep other files from
// instantiating the records themselves. A class listed there but not here would fail to link where
// its record is used.
template class olv::ClassRecord<olv::ObjectString>;
template class olv::ClassRecord<olv::ObjectBinary>;
template class olv::ClassRecord<olv::ObjectReference>;
template class olv::ClassRecord<olv::ObjectProp>;
template class olv::ClassRecord<olv::ObjectPropInt>;
template class olv::ClassRecord<olv::ObjectPropLong>;
template class olv::ClassRecord<olv::ObjectPropDword>;
template class olv::ClassRecord<olv::ObjectPropString>;
template class olv::ClassRecord<olv::ObjectPropDate>;
template class olv::ClassRecord<olv::ObjectPropObject>;
template class olv::ClassRecord<olv::ObjectItem>;
template class olv::ClassRecord<olv::ObjectDataObject>;
template class olv::ClassRecord<olv::ObjectAggregate>;
template class olv::ClassRecord<olv::ObjectAggregateStrong>;
template class olv::ClassRecord<olv::ObjectAggregateWeak>;
