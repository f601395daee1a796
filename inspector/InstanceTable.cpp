/*
 * Builds the titles and rows of the instance table. instanceRow first settles whether an element
 * is a live object of the class or only an address; fields of an object are then read through
 * their accessors, those of an address from a copied byte buffer. Titles and rows both take their
 * columns from instanceFields and put the allocation site last, so a change of order in one must
 * be made in the other.
 */
#include "inspector/InstanceTable.h"

#include "inspector/MemoryMapNodes.h"
#include "inspector/MemoryRange.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace olv::inspector {

namespace {

// The bytes of an element, copied with a checked read: as far as they can be read.
std::vector<std::uint8_t> elementBytes(std::uintptr_t address, std::size_t size)
{
    return readOwnMemory({address, size});
}

bool isSigned(BasicType kind)
{
    return kind == BasicType::Short || kind == BasicType::Integer || kind == BasicType::Long;
}

bool isAddress(BasicType kind)
{
    return kind == BasicType::Pointer || kind == BasicType::Interface || kind == BasicType::Object ||
           kind == BasicType::Reference;
}

// An enumeration's name for the value wins; a value without a name, or with an empty one, is shown
// in decimal.
Ref<Object> numberCell(const ClassFieldInfo& field, std::int64_t value)
{
    if (Enum* enumeration = field.getEnum())
        if (const String* name = enumeration->findName(value); name && !name->isEmpty())
            return make<ObjectString>(*name);
    return make<ObjectString>(String::valueOf(static_cast<long long>(value)));
}

// A field placed at an offset, read from the element's bytes when it lies inside them and
// inside the class's objects.
Ref<Object> placedCell(const ClassFieldInfo& field, const std::vector<std::uint8_t>& bytes,
                       std::size_t objectSize)
{
    const TypeBase* type = field.getType();
    const int offset = field.getOffset();
    const int size = type ? type->getSize() : -1;
    const std::size_t limit = std::min(bytes.size(), objectSize);
    // The sign tests come first, so the cast cannot turn a negative offset into a huge one. A
    // 4-byte field at offset 6 of an 8-byte object ends at 10, past the limit of 8, and shows as
    // unreadable.
    if (!type || offset < 0 || size <= 0 || static_cast<std::size_t>(offset) + size > limit)
        return make<ObjectString>(kUnreadableCell);
    const BasicType kind = type->getBasicKind();
    const std::uint8_t* p = bytes.data() + offset;
    if (kind == BasicType::Float && size == 4) {
        float v;
        // Copied with memcpy because a declared offset need not be aligned for the type.
        std::memcpy(&v, p, 4);
        return make<ObjectString>(Double::toString(v));
    }
    if (kind == BasicType::Double && size == 8) {
        double v;
        std::memcpy(&v, p, 8);
        return make<ObjectString>(Double::toString(v));
    }
    // Other widths have no integer reading here, and more than 8 bytes would overrun raw.
    if (size != 1 && size != 2 && size != 4 && size != 8)
        return make<ObjectString>(kUnreadableCell);
    std::uint64_t raw = 0;
    std::memcpy(&raw, p, static_cast<std::size_t>(size)); // the runtime's own byte order
    if (isAddress(kind))
        return make<ObjectReference>(static_cast<std::uintptr_t>(raw));
    // Only printable ASCII is shown: 0x41 gives "A", while 0x0a gives an empty cell.
    if (kind == BasicType::AsciiChar || kind == BasicType::Char)
        return make<ObjectString>(raw >= 0x20 && raw < 0x7f ? String(1, static_cast<char>(raw)) : String());
    std::int64_t value = static_cast<std::int64_t>(raw);
    if (isSigned(kind) && size < 8) {
        // Moves the field's sign bit to bit 63 and back down: a 2-byte 0xfffe is shifted by 48
        // each way and becomes -2 instead of 65534.
        const int shift = 64 - 8 * size;
        value = static_cast<std::int64_t>(raw << shift) >> shift;
    }
    return numberCell(field, value);
}

// A field bound to a member of a live object.
Ref<Object> memberCell(const ClassFieldInfo& field, Object* object)
{
    // The caller must have checked that the field has an access; it is used here without a test.
    const FieldAccess* access = field.getAccess();
    if (Object* held = access->getObject(object))
        return Ref<Object>(held);
    const String text = access->toText(object);
    if (field.getEnum() && !text.isEmpty()) {
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        // Only a text that is a number to its end is looked up in the enumeration: "3" can become
        // a name, "3x" stays as it is.
        if (end && *end == '\0')
            return numberCell(field, value);
    }
    return make<ObjectString>(text);
}

String instanceText(const ClassHelper& cls, Object* object, std::uintptr_t address,
                    const std::vector<std::uint8_t>& bytes)
{
    if (object)
        return object->toString();
    // string8Class is recognised by identity, so its one shared instance must be the class passed
    // in.
    if (&cls == &string8Class())
        return string8Text(bytes.data(), bytes.size());
    return ObjectReference(address).toString();
}

} // namespace

std::vector<ClassFieldInfo*> instanceFields(const ClassHelper& cls)
{
    std::vector<ClassFieldInfo*> fields;
    for (const ClassHelper* c = &cls; c; c = c->getBaseClass()) {
        const ObjectFields& declared = c->getFields();
        for (int i = 0; i < declared.getFieldCount(); ++i)
            fields.push_back(declared.getField(i));
    }
    return fields;
}

bool recordsSites(const ClassHelper& cls, const MemorySource& memory)
{
    PoolHandle pool = memory.classPool(cls);
    // Asked without an element, trackData answers for the pool as a whole.
    return pool && memory.trackData(pool, nullptr, nullptr, nullptr);
}

Ref<VectorString> instanceTitles(const ClassHelper& cls, const MemorySource& memory)
{
    auto titles = make<VectorString>();
    titles->add("Object");
    for (const ClassFieldInfo* field : instanceFields(cls))
        titles->add(field->getName());
    if (recordsSites(cls, memory)) {
        titles->add("File Name");
        titles->add("Line");
        titles->add("Pointer");
    }
    return titles;
}

Ref<VectorObject> instanceRow(const ClassHelper* cls, Object* element, const MemorySource& memory,
                              PoolHandle pool)
{
    auto cells = make<VectorObject>();
    if (!element)
        return cells;
    if (!cls)
        cls = element->getClass();
    // An address stands for the element unless it is the class's own object.
    Object* object = element;
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(element);
    if (auto* reference = dynamic_cast<ObjectReference*>(element); reference && cls != element->getClass()) {
        object = nullptr;
        address = reference->getAddress();
    }
    // An object of some other class is not read through this class's accessors; its bytes are read
    // at its own address instead.
    if (object && !object->isKindOf(cls))
        object = nullptr;
    if (!pool)
        pool = memory.classPool(*cls);
    // A raw element is read as far as its pool's elements reach (string buffers are longer
    // than their record), never past them.
    std::vector<std::uint8_t> bytes;
    if (!object) {
        std::size_t size = cls->getObjectSize();
        // A negative element size becomes 0, since the cast to size_t would otherwise ask for an
        // enormous read.
        if (pool)
            size = static_cast<std::size_t>(std::max(0, memory.poolCounters(pool).elementDataSize));
        bytes = elementBytes(address, size);
    }
    cells->add(make<ObjectString>(instanceText(*cls, object, address, bytes)));

    for (const ClassFieldInfo* field : instanceFields(*cls)) {
        // For an object the byte buffer stays empty, so a field without an access cannot fall back
        // to its offset.
        if (object && field->getAccess())
            cells->add(memberCell(*field, object));
        else if (object)
            cells->add(make<ObjectString>(kUnreadableCell));
        else
            cells->add(placedCell(*field, bytes, cls->getObjectSize()));
    }

    String file;
    int line = 0;
    // The address is checked to be an element of the pool before its site is asked for. When a
    // test fails, the row ends with its field cells and is shorter than a title row that has site
    // columns.
    if (pool && memory.trackData(pool, nullptr, nullptr, nullptr) &&
        memory.isElement(pool, reinterpret_cast<const void*>(address)) &&
        memory.trackData(pool, reinterpret_cast<const void*>(address), &file, &line)) {
        cells->add(make<ObjectString>(Path::getFileName(file)));
        cells->add(make<Integer>(line));
        cells->add(make<ObjectReference>(address));
    }
    return cells;
}

} // namespace olv::inspector
