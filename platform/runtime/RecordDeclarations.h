// What the formats' record declarations share: a record of a namespace, the enumerations of
// its coded fields, flag fields and arrays counted by an earlier field.
#pragma once

#include "Enum.h"
#include "Namespace.h"
#include "ObjectFields.h"
#include "RecordTypes.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace olv {

using EnumConstants = std::initializer_list<std::pair<const char*, std::int64_t>>;

// A record of the namespace `space`: `size` bytes, or measured over its data when `size` is
// negative.
inline Ref<ObjectFields> newRecord(const char* space, const char* name, int size)
{
    auto record = make<ObjectFields>(name);
    record->setNamespace(space);
    record->setSize(size);
    record->setVariableSize(size < 0);
    return record;
}

// The enumeration of the constants, in their order.
inline Ref<Enum> newEnum(const char* name, EnumConstants constants)
{
    auto enumeration = make<Enum>(name);
    for (const auto& [constant, value] : constants)
        enumeration->addValue(constant, value);
    return enumeration;
}

// Declares the enumeration in the namespace; answers the one the namespace holds.
inline Enum* addEnum(Namespace& space, const char* name, EnumConstants constants)
{
    return space.addEnum(newEnum(name, constants));
}

// Declares the enumeration in the record's namespace.
inline Enum* addEnum(const ObjectFields& record, const char* name, EnumConstants constants)
{
    return addEnum(*record.getNamespace(), name, constants);
}

// A `type` word of flags whose constants are the bit masks of the named enumeration.
inline void addFlagsField(ObjectFields& record, const char* name, int offset, const char* type,
                          const char* enumeration)
{
    auto flags = make<TypeFlags>();
    flags->setType(type);
    record.addField(name, flags, offset);
    record.setEnum("", enumeration);
}

// A `type` word cut into named bit fields, listed from the least significant bit with their
// widths.
inline void addBitfields(ObjectFields& record, const char* name, int offset, const char* type,
                         std::initializer_list<std::pair<const char*, int>> fields)
{
    auto flags = make<TypeFlags>();
    flags->setType(type);
    for (const auto& [field, width] : fields)
        flags->addBitfield(field, width);
    record.addField(name, flags, offset);
}

// Elements of the named type counted by the field `countField` declared before, placed right
// after the previous field.
inline void addCountedArray(ObjectFields& record, const char* name, const char* element,
                            const char* countField)
{
    record.addField(name, TypeVarArray::create(record, element, countField), -1);
}

} // namespace olv
