/*
 * Turns a VARTYPE number into a type descriptor by way of a fixed table. The table holds recipes,
 * either the name of a basic type or a class helper, and typeOfVarType resolves them on each call.
 * Registration runs ahead of the lookup, because the descriptor classes and the basic type
 * "Decimal" have to exist by then.
 */
#include "executables/TlbTypes.h"

#include "codemodel/CodeModelClasses.h"
#include "parsing/ParsingClasses.h"
#include "platform/os/TypeLib.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/RecordTypes.h"

#include <mutex>

namespace olv::executables {

void registerTlbTypeClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        parsing::registerParsingClasses();
        codemodel::registerCodeModel();
        registerClass<TypeHRESULT>();
        registerClass<TypeSCODE>();
        registerClass<TypeUserDefined>();
        registerClass<TypeIUnknown>();
        registerClass<TypeIDispatch>();
        registerClass<TypeVariant>();
        registerClass<TypeCurrency>();
        registerClass<TypeSafeArray>();
        registerClass<TypeVarRecord>();
        // The runtime has no decimal type of its own; the languages that have one share this.
        if (!TypeBase::getBasicType("Decimal"))
            TypeBase::registerBasicType(make<TypeBase>("Decimal", BasicType::Other, 16));
    });
}

namespace {

// A VARTYPE's descriptor: a shared basic type by name, or a class whose record makes it.
struct VarTypeEntry {
    // At most one of the two is set; both null means that the VARTYPE has no descriptor. The name
    // is kept as a bare pointer, so it has to be a string literal or live as long.
    const char* basicName = nullptr;
    ClassHelper* cls = nullptr;
};

template <class T>
VarTypeEntry byClass()
{
    return {nullptr, &ClassRecord<T>::helper()};
}

VarTypeEntry basic(const char* name)
{
    return {name, nullptr};
}

// Indexed by VARTYPE up to VT_CLSID; empty entries have no type.
const VarTypeEntry* varTypeTable()
{
    // Filled once, on first use. VT_PTR, VT_CARRAY and VT_USERDEFINED stay empty because the
    // number alone does not say what they point at, contain or refer to.
    static const auto* table = [] {
        static VarTypeEntry t[os::VT_CLSID + 1];
        t[os::VT_I2] = basic("short");
        t[os::VT_I4] = basic("int");
        t[os::VT_R4] = basic("float");
        t[os::VT_R8] = basic("double");
        t[os::VT_CY] = byClass<TypeCurrency>();
        t[os::VT_DATE] = basic("Date");
        t[os::VT_BSTR] = basic("String");
        t[os::VT_DISPATCH] = byClass<TypeIDispatch>();
        t[os::VT_ERROR] = byClass<TypeSCODE>();
        t[os::VT_BOOL] = basic("boolean");
        t[os::VT_VARIANT] = byClass<TypeVariant>();
        t[os::VT_UNKNOWN] = byClass<TypeIUnknown>();
        t[os::VT_DECIMAL] = basic("Decimal");
        t[os::VT_I1] = basic("char"); // the 8-bit signed character of C
        t[os::VT_UI1] = basic("byte");
        t[os::VT_UI2] = basic("word");
        t[os::VT_UI4] = basic("dword");
        t[os::VT_I8] = basic("long");
        // Same descriptor as VT_I8, so the model does not tell signed from unsigned at this width.
        t[os::VT_UI8] = basic("long");
        t[os::VT_INT] = basic("int");
        t[os::VT_UINT] = basic("dword");
        t[os::VT_VOID] = basic("void");
        t[os::VT_HRESULT] = byClass<TypeHRESULT>();
        t[os::VT_SAFEARRAY] = byClass<TypeSafeArray>();
        t[os::VT_LPSTR] = basic("String");
        t[os::VT_LPWSTR] = basic("String");
        t[os::VT_RECORD] = byClass<TypeVarRecord>();
        t[os::VT_FILETIME] = byClass<TypeWinNTFiletime>();
        // This loop and the next one together fill 65 to 72 without a gap.
        for (int vt : {65, 70, 71, int(os::VT_CLSID)}) // blobs, clipboard formats, class ids
            t[vt] = byClass<TypeBinary>();
        for (int vt = 66; vt <= 69; ++vt) // streams and storages
            t[vt] = byClass<TypeInterface>();
        return t;
    }();
    return table;
}

} // namespace

Ref<TypeBase> typeOfVarType(std::uint16_t vt)
{
    // Flag bits have to be masked off by the caller: 0x2003 is above the limit and gives none,
    // while 0x2003 & 0xFFF = 3 gives "int". The check also keeps the index inside the table.
    if (vt > os::VT_CLSID)
        return nullptr;
    registerTlbTypeClasses();
    const VarTypeEntry& entry = varTypeTable()[vt];
    // This descriptor is shared, so a change to it would reach its other users; the class branch
    // below creates an object for each call.
    if (entry.basicName)
        return TypeBase::getBasicType(entry.basicName);
    if (entry.cls)
        return ref_cast<TypeBase>(entry.cls->createObject());
    return nullptr;
}

} // namespace olv::executables

// These match the extern template declarations in the header, which keep other sources from
// instantiating the records themselves. A new descriptor class needs a line in both places and a
// registerClass call.
template class olv::ClassRecord<olv::executables::TypeHRESULT>;
template class olv::ClassRecord<olv::executables::TypeSCODE>;
template class olv::ClassRecord<olv::executables::TypeUserDefined>;
template class olv::ClassRecord<olv::executables::TypeIUnknown>;
template class olv::ClassRecord<olv::executables::TypeIDispatch>;
template class olv::ClassRecord<olv::executables::TypeVariant>;
template class olv::ClassRecord<olv::executables::TypeCurrency>;
template class olv::ClassRecord<olv::executables::TypeSafeArray>;
template class olv::ClassRecord<olv::executables::TypeVarRecord>;
