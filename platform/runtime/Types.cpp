/*
 * Maps type names to shared descriptors in one process-wide table behind a mutex, and packs and
 * unpacks the bit fields of flag words. Look-up and registration use the same table, so a later
 * registration changes what following look-ups answer. A flag word is built in order: its storage
 * first, then its fields, because each new field is checked against the size set at that moment.
 */
#include "Types.h"

#include "SourceTypes.h"

#include "ObjectFields.h"
#include "Throwable.h"

#include <mutex>
#include <unordered_map>

namespace olv {

namespace {

struct BasicTypes {
    std::mutex mutex;
    std::unordered_map<std::string, Ref<TypeBase>> byName;

    BasicTypes()
    {
        const struct {
            const char* name;
            BasicType basic;
            int size;
        } rows[] = {
            {"void", BasicType::Void, 0},          {"boolean", BasicType::Boolean, 1},
            {"byte", BasicType::Byte, 1},          {"char", BasicType::Char, 1},
            {"AsciiChar", BasicType::AsciiChar, 1}, {"short", BasicType::Short, 2},
            {"word", BasicType::Word, 2},          {"int", BasicType::Integer, 4},
            {"dword", BasicType::Dword, 4},        {"long", BasicType::Long, 8},
            {"float", BasicType::Float, 4},        {"double", BasicType::Double, 8},
            {"String", BasicType::String, -1},     {"Date", BasicType::Date, 8},
            {"Time", BasicType::Time, 8},          {"Timestamp", BasicType::Timestamp, 8},
            {"Object", BasicType::Object, 8},      {"binary", BasicType::Binary, -1},
            {"Token", BasicType::Token, 4},        {"pointer", BasicType::Pointer, 8},
            {"jchar", BasicType::Char, 2},
        };
        for (const auto& r : rows)
            byName.emplace(r.name, make<TypeBase>(r.name, r.basic, r.size));
        // An alias, not a second descriptor: looking up "integer" gives the object whose name is
        // "int". The row for "int" must already be in, or operator[] would add a null entry.
        byName.emplace("integer", byName["int"]);
    }
};

BasicTypes& basicTypes()
{
    // Built on the first call, which the language makes safe between threads, so the table is
    // filled before anyone can look in it.
    static BasicTypes types;
    return types;
}

} // namespace

bool TypeBase::equals(const Object* other) const
{
    if (other == this)
        return true;
    auto* t = dynamic_cast<const TypeBase*>(other);
    // The size takes no part. The class does, so a TypeObject named "Object" differs from the
    // plain "Object" descriptor.
    return t && t->getClass() == getClass() && t->m_name == m_name && t->m_basic == m_basic;
}

Ref<TypeBase> TypeBase::getBasicType(std::string_view name)
{
    BasicTypes& types = basicTypes();
    std::lock_guard lock(types.mutex);
    auto it = types.byName.find(std::string(name));
    return it == types.byName.end() ? nullptr : it->second;
}

void TypeBase::registerBasicType(Ref<TypeBase> type)
{
    BasicTypes& types = basicTypes();
    std::lock_guard lock(types.mutex);
    // Replaces an earlier descriptor of that name. The type must not be null, as its name is read
    // here.
    types.byName[type->getName().str()] = type;
}

void TypeBase::declareFields(ObjectFields& fields)
{
    fields.addString("m_name", &TypeBase::m_name);
    fields.addInteger("m_basic", &TypeBase::m_basic);
    fields.addInteger("m_size", &TypeBase::m_size);
}

// The name tells only the kind, so lists of different classes share a name and hash code; equals
// tells them apart by m_className.
TypeObject::TypeObject(BasicType basic, String className)
    : Extends(basic == BasicType::List     ? "list"
              : basic == BasicType::Vector ? "vector"
              : basic == BasicType::Reference ? "reference"
              : basic == BasicType::Interface ? "interface"
                                              : "Object",
              basic, 8),
      m_className(std::move(className))
{
}

bool TypeObject::equals(const Object* other) const
{
    auto* t = dynamic_cast<const TypeObject*>(other);
    return TypeBase::equals(other) && t && t->m_className == m_className;
}

void TypeObject::declareFields(ObjectFields& fields)
{
    fields.addString("m_className", &TypeObject::m_className);
}

void TypeFlags::setType(std::string_view storage)
{
    if (storage == "byte")
        m_size = 1;
    else if (storage == "word")
        m_size = 2;
    else if (storage == "dword")
        m_size = 4;
    else
        throw IllegalArgumentException("flag word of type " + String(storage));
    m_name = String(storage);
}

void TypeFlags::addBitfield(String name, int width)
{
    // In a word with 11 bits taken, width 5 fits exactly (16) and width 6 throws, leaving the
    // fields unchanged.
    if (width <= 0 || m_nextBit + width > m_size * 8)
        throw IllegalArgumentException(String::format("bit field %s of width %d does not fit", name.c_str(), width));
    m_bitfields.push_back({std::move(name), m_nextBit, width, nullptr});
    m_nextBit += width;
}

void TypeFlags::addBitfieldEnum(String name, int width, Enum* enumeration)
{
    addBitfield(std::move(name), width);
    m_bitfields.back().enumeration = enumeration;
}

unsigned TypeFlags::getBits(std::uint32_t word, int index) const
{
    const Bitfield& b = m_bitfields.at(static_cast<std::size_t>(index));
    // Shifting a 32-bit value by 32 is undefined, hence the separate full mask. With shift 3 and
    // width 5, 0x1E8 gives 0x3D & 0x1F = 29.
    const std::uint32_t mask = b.width >= 32 ? 0xffffffffu : ((1u << b.width) - 1);
    return (word >> b.shift) & mask;
}

std::uint32_t TypeFlags::setBits(std::uint32_t word, int index, unsigned value) const
{
    const Bitfield& b = m_bitfields.at(static_cast<std::size_t>(index));
    // Bits of the value beyond the width are dropped: with shift 3 and width 5, setting 33 in
    // 0x1E8 stores 1 and gives 0x108.
    const std::uint32_t mask = (b.width >= 32 ? 0xffffffffu : ((1u << b.width) - 1)) << b.shift;
    return (word & ~mask) | ((value << b.shift) & mask);
}

void registerTypeClasses()
{
    registerClass<TypeBase>();
    registerClass<TypeObject>();
    registerClass<TypeFlags>();
    registerSourceTypeClasses();
}

} // namespace olv

// The header declares these instantiations extern, so their one definition has to be here.
template class olv::ClassRecord<olv::TypeBase>;
template class olv::ClassRecord<olv::TypeObject>;
template class olv::ClassRecord<olv::TypeFlags>;
