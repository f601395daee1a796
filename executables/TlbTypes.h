// The data types of the automation world that a type library's code model needs beside the
// runtime's own descriptors, and the table that gives the descriptor of a VARTYPE.
#pragma once

#include "platform/runtime/SourceTypes.h"

#include <cstdint>

namespace olv::executables {

// A 32-bit status word.
class TypeHRESULT : public Extends<TypeHRESULT, TypeBase> {
public:
    static constexpr const char* s_className = "TypeHRESULT";
    TypeHRESULT() : Extends("HRESULT", BasicType::Dword, 4) {}
};

class TypeSCODE : public Extends<TypeSCODE, TypeBase> {
public:
    static constexpr const char* s_className = "TypeSCODE";
    TypeSCODE() : Extends("SCODE", BasicType::Dword, 4) {}
};

// A user-defined type whose description could not be opened.
class TypeUserDefined : public Extends<TypeUserDefined, TypeBinary> {
public:
    static constexpr const char* s_className = "TypeUserDefined";
    TypeUserDefined() { setClass("UserDefined"); }
};

class TypeIUnknown : public Extends<TypeIUnknown, TypeInterface> {
public:
    static constexpr const char* s_className = "TypeIUnknown";
    TypeIUnknown() : Extends("IUnknown") {}
};

class TypeIDispatch : public Extends<TypeIDispatch, TypeInterface> {
public:
    static constexpr const char* s_className = "TypeIDispatch";
    TypeIDispatch() : Extends("IDispatch") {}
};

class TypeVariant : public Extends<TypeVariant, TypeBinary> {
public:
    static constexpr const char* s_className = "TypeVariant";
    TypeVariant() { setClass("Variant", 16); }
};

// A 64-bit integer scaled by 10,000.
class TypeCurrency : public Extends<TypeCurrency, TypeBinary> {
public:
    static constexpr const char* s_className = "TypeCurrency";
    TypeCurrency() { setClass("Currency", 8); }
};

class TypeSafeArray : public Extends<TypeSafeArray, TypeBinary> {
public:
    static constexpr const char* s_className = "TypeSafeArray";
    TypeSafeArray() { setClass("SafeArray"); }
};

// A record passed with its record-info interface.
class TypeVarRecord : public Extends<TypeVarRecord, TypeBinary> {
public:
    static constexpr const char* s_className = "TypeVarRecord";
    TypeVarRecord() { setClass("Record"); }
};

// Registers the nine descriptor classes, and the Java dictionary and code-model classes the
// model of a library is made of; a second call changes nothing.
void registerTlbTypeClasses();

// A new descriptor for a VARTYPE (masked with 0xFFF) that is no pointer, C array or
// user-defined type, or the runtime's shared one for the basic types; none for a VARTYPE
// without a type (0, 1, 15, 26, 28, 29, 32-35, 37-63, above 72).
Ref<TypeBase> typeOfVarType(std::uint16_t vt);

} // namespace olv::executables

extern template class olv::ClassRecord<olv::executables::TypeHRESULT>;
extern template class olv::ClassRecord<olv::executables::TypeSCODE>;
extern template class olv::ClassRecord<olv::executables::TypeUserDefined>;
extern template class olv::ClassRecord<olv::executables::TypeIUnknown>;
extern template class olv::ClassRecord<olv::executables::TypeIDispatch>;
extern template class olv::ClassRecord<olv::executables::TypeVariant>;
extern template class olv::ClassRecord<olv::executables::TypeCurrency>;
extern template class olv::ClassRecord<olv::executables::TypeSafeArray>;
extern template class olv::ClassRecord<olv::executables::TypeVarRecord>;
