/*
 * Describes the bytes of a type library's structures as records, so that they can be read field by
 * field. registerTlbRecordTypes runs declareAll once, and declareAll works from the inside out:
 * small structures such as TypeDesc come first, and larger ones take them in by reference or by
 * name. Enumerations go into the same namespace ahead of the records whose fields name them.
 * tlbRecord then looks up a finished record; it registers nothing itself, so registration has to
 * come first. Offsets and sizes are written out as numbers and do not depend on the pointer size
 * of the build.
 */
#include "executables/TlbRecords.h"

#include "platform/runtime/Enum.h"
#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"

#include <mutex>
#include <utility>

namespace olv::executables {

namespace {

// Declaring and looking up share this one namespace: the enumerations are added here and tlbRecord
// searches here. The name has to stay equal to the one passed to newRecord.
Namespace& tlb()
{
    return *Namespace::getNamespace("Tlb", true);
}

// Pointers are 32-bit words in these layouts; what they point at means nothing in a file.
void addPointer(ObjectFields& f, const char* name, int offset)
{
    f.addDword(name, offset);
}

// A GUID shows as its 16 bytes, as a binary block.
void addGuid(ObjectFields& f, int offset)
{
    // The block fills offset to offset + 15, which is why TypeAttr and TlibAttr, with the GUID at
    // 0, both go on with lcid at 16.
    f.addArray("guid", "byte", 16, offset);
}

// The size given to newRecord counts padding that no field covers. TypeDesc, for example, has a
// pointer in bytes 0 to 3 and a word in 4 and 5 but is 8 long, so ElemDesc puts its second half at
// 8. A changed size has to be carried into each record that embeds the changed one.
void declareAll()
{
    // Takes its own reference, so the caller's variable stays usable: bound, variant, typeDesc,
    // paramDesc, idlDesc and elemDesc are embedded in later records after they have been
    // registered.
    auto done = [](Ref<ObjectFields> f) {
        f->registerTypeRecord();
    };

    auto bound = newRecord("Tlb", "SafeArrayBound", 8);
    bound->addDword("cElements", 0);
    bound->addInteger("lLbound", 4);
    done(bound);

    auto safeArray = newRecord("Tlb", "SafeArray", 24);
    safeArray->addWord("cDims", 0);
    safeArray->addWord("fFeatures", 2);
    safeArray->addWord("cbElements", 4);
    safeArray->addWord("cLocks", 6);
    safeArray->addDword("handle", 8);
    addPointer(*safeArray, "pvData", 12);
    // One bound is declared, as in the C structure: 16 + 1 * 8 = 24. The bounds of further
    // dimensions lie behind the record and are not covered by it.
    safeArray->addArray("rgsabound", "SafeArrayBound", 1, 16);
    done(safeArray);

    auto decimal = newRecord("Tlb", "Decimal", 16);
    decimal->addWord("wReserved", 0);
    decimal->addByte("scale", 2);
    decimal->addByte("sign", 3);
    // The number is a 96-bit integer, upper 32 bits here and lower 64 in Lo64, divided by ten to
    // the power of scale: 12345 with scale 2 is 123.45.
    decimal->addDword("Hi32", 4);
    decimal->addLong("Lo64", 8);
    done(decimal);

    auto varRecord = newRecord("Tlb", "VarRecord", 8);
    addPointer(*varRecord, "pvRecord", 0);
    addPointer(*varRecord, "pRecInfo", 4);
    done(varRecord);

    // The entries from VT_VECTOR to VT_RESERVED are flag bits combined with a base type: an array
    // of VT_I4 is 0x2000 + 3 = 0x2003, which equals no single entry. VT_ILLEGALMASKED and
    // VT_TYPEMASK share 0xFFF, so the number alone does not tell them apart.
    addEnum(tlb(), "VarType",
            {{"VT_EMPTY", 0},
             {"VT_NULL", 1},
             {"VT_I2", 2},
             {"VT_I4", 3},
             {"VT_R4", 4},
             {"VT_R8", 5},
             {"VT_CY", 6},
             {"VT_DATE", 7},
             {"VT_BSTR", 8},
             {"VT_DISPATCH", 9},
             {"VT_ERROR", 10},
             {"VT_BOOL", 11},
             {"VT_VARIANT", 12},
             {"VT_UNKNOWN", 13},
             {"VT_DECIMAL", 14},
             {"VT_I1", 16},
             {"VT_UI1", 17},
             {"VT_UI2", 18},
             {"VT_UI4", 19},
             {"VT_I8", 20},
             {"VT_UI8", 21},
             {"VT_INT", 22},
             {"VT_UINT", 23},
             {"VT_VOID", 24},
             {"VT_HRESULT", 25},
             {"VT_PTR", 26},
             {"VT_SAFEARRAY", 27},
             {"VT_CARRAY", 28},
             {"VT_USERDEFINED", 29},
             {"VT_LPSTR", 30},
             {"VT_LPWSTR", 31},
             {"VT_RECORD", 36},
             {"VT_FILETIME", 64},
             {"VT_BLOB", 65},
             {"VT_STREAM", 66},
             {"VT_STORAGE", 67},
             {"VT_STREAMED_OBJECT", 68},
             {"VT_STORED_OBJECT", 69},
             {"VT_BLOB_OBJECT", 70},
             {"VT_CF", 71},
             {"VT_CLSID", 72},
             {"VT_VECTOR", 0x1000},
             {"VT_ARRAY", 0x2000},
             {"VT_BYREF", 0x4000},
             {"VT_RESERVED", 0x8000},
             {"VT_ILLEGAL", 0xFFFF},
             {"VT_ILLEGALMASKED", 0xFFF},
             {"VT_TYPEMASK", 0xFFF}});
    auto variant = newRecord("Tlb", "Variant", 16);
    variant->addWord("vt", 0);
    variant->setEnum("", "VarType");
    variant->addWord("wReserved1", 2);
    variant->addWord("wReserved2", 4);
    variant->addWord("wReserved3", 6);
    // The value part runs from 8 to 15, but only its first four bytes have a field. An 8-byte
    // value such as a VT_R8 therefore shows just its low half here.
    variant->addDword("ulVal", 8);
    done(variant);

    auto typeDesc = newRecord("Tlb", "TypeDesc", 8);
    typeDesc->addDword("lptdesc", 0);
    typeDesc->addWord("vt", 4);
    typeDesc->setEnum("", "VarType");
    done(typeDesc);

    auto arrayDesc = newRecord("Tlb", "ArrayDesc", 20);
    arrayDesc->addRecord("tdescElem", typeDesc.get(), 0);
    arrayDesc->addWord("cDims", 8);
    // The element takes 0 to 7, cDims 8 and 9, and two bytes of padding bring the first bound to
    // 12; 12 + 8 = 20. Only that first bound is covered, whatever cDims says.
    arrayDesc->addRecord("rgbounds", bound.get(), 12);
    done(arrayDesc);

    auto paramDescEx = newRecord("Tlb", "ParamDescEx", 24);
    paramDescEx->addDword("cBytes", 0);
    // A VARIANT is aligned to 8 bytes, so bytes 4 to 7 are padding and the default value starts at
    // 8, giving 8 + 16 = 24.
    paramDescEx->addRecord("varDefaultValue", variant.get(), 8);
    done(paramDescEx);

    auto paramDesc = newRecord("Tlb", "ParamDesc", 8);
    addPointer(*paramDesc, "pparamdescex", 0);
    paramDesc->addWord("wParamFlags", 4);
    done(paramDesc);

    auto idlDesc = newRecord("Tlb", "IDLDesc", 8);
    idlDesc->addDword("dwReserved", 0);
    idlDesc->addWord("wIDLFlags", 4);
    done(idlDesc);

    auto elemDesc = newRecord("Tlb", "ElemDesc", 16);
    elemDesc->addRecord("tdesc", typeDesc.get(), 0);
    // In the C structure this half is a union of IDLDESC and PARAMDESC. Both are 8 bytes with the
    // flags word at 4, so the flags are found at 12 of the element either way.
    elemDesc->addRecord("paramdesc", paramDesc.get(), 8);
    done(elemDesc);

    addEnum(tlb(), "VarKind",
            {{"VAR_PERINSTANCE", 0}, {"VAR_STATIC", 1}, {"VAR_CONST", 2}, {"VAR_DISPATCH", 3}});
    // Single bits that add up: 0x41 is a hidden, read-only variable.
    addEnum(tlb(), "VarFlags",
            {{"VARFLAG_FREADONLY", 0x1},
             {"VARFLAG_FSOURCE", 0x2},
             {"VARFLAG_FBINDABLE", 0x4},
             {"VARFLAG_FREQUESTEDIT", 0x8},
             {"VARFLAG_FDISPLAYBIND", 0x10},
             {"VARFLAG_FDEFAULTBIND", 0x20},
             {"VARFLAG_FHIDDEN", 0x40},
             {"VARFLAG_FRESTRICTED", 0x80},
             {"VARFLAG_FDEFAULTCOLLELEM", 0x100},
             {"VARFLAG_FUIDEFAULT", 0x200},
             {"VARFLAG_FNONBROWSABLE", 0x400},
             {"VARFLAG_FREPLACEABLE", 0x800},
             {"VARFLAG_FIMMEDIATEBIND", 0x1000}});
    auto varDesc = newRecord("Tlb", "VarDesc", 36);
    // Member ids are signed because the predefined ones are negative; DISPID_NEWENUM, for one, is
    // -4.
    varDesc->addInteger("memid", 0);
    varDesc->addDword("lpstrSchema", 4);
    // A union in the C structure: for VAR_CONST these four bytes are a pointer to the constant's
    // VARIANT, otherwise the offset of the field in its instance.
    varDesc->addDword("oInst", 8);
    varDesc->addRecord("elemdescVar", elemDesc.get(), 12);
    varDesc->addWord("wVarFlags", 28);
    varDesc->setEnum("", "VarFlags");
    varDesc->addDword("varkind", 32);
    varDesc->setEnum("", "VarKind");
    done(varDesc);

    addEnum(tlb(), "FuncKind",
            {{"FUNC_VIRTUAL", 0},
             {"FUNC_PUREVIRTUAL", 1},
             {"FUNC_NONVIRTUAL", 2},
             {"FUNC_STATIC", 3},
             {"FUNC_DISPATCH", 4}});
    addEnum(tlb(), "CallConv",
            {{"CC_FASTCALL", 0},
             {"CC_CDECL", 1},
             {"CC_MSCPASCAL", 2},
             {"CC_MACPASCAL", 3},
             {"CC_STDCALL", 4},
             {"CC_FPFASTCALL", 5},
             {"CC_SYSCALL", 6},
             {"CC_MPWCDECL", 7},
             {"CC_MPWPASCAL", 8},
             {"CC_MAX", 9}});
    // The first four values are separate bits, unlike FuncKind and CallConv, which count upwards.
    addEnum(tlb(), "InvokeKind",
            {{"INVOKE_FUNC", 1},
             {"INVOKE_PROPERTYGET", 2},
             {"INVOKE_PROPERTYPUT", 4},
             {"INVOKE_PROPERTYPUTREF", 8},
             {"INVOKE_FORCELONG", 0x7FFFFFFF}});
    addEnum(tlb(), "FuncFlags",
            {{"FUNCFLAG_FREADONLY", 0x1},
             {"FUNCFLAG_FSOURCE", 0x2},
             {"FUNCFLAG_FBINDABLE", 0x4},
             {"FUNCFLAG_FREQUESTEDIT", 0x8},
             {"FUNCFLAG_FDISPLAYBIND", 0x10},
             {"FUNCFLAG_FDEFAULTBIND", 0x20},
             {"FUNCFLAG_FHIDDEN", 0x40},
             {"FUNCFLAG_FUSESGETLASTERROR", 0x80},
             {"FUNCFLAG_FDEFAULTCOLLELEM", 0x100},
             {"FUNCFLAG_FUIDEFAULT", 0x200},
             {"FUNCFLAG_FNONBROWSABLE", 0x400},
             {"FUNCFLAG_FREPLACEABLE", 0x800},
             {"FUNCFLAG_FIMMEDIATEBIND", 0x1000}});
    auto funcDesc = newRecord("Tlb", "FuncDesc", 52);
    funcDesc->addInteger("memid", 0);
    addPointer(*funcDesc, "lprgscode", 4);
    addPointer(*funcDesc, "lprgelemdescParam", 8);
    funcDesc->addDword("funckind", 12);
    funcDesc->setEnum("", "FuncKind");
    funcDesc->addDword("invkind", 16);
    funcDesc->setEnum("", "InvokeKind");
    funcDesc->addDword("callconv", 20);
    funcDesc->setEnum("", "CallConv");
    funcDesc->addShort("cParams", 24);
    // Signed, as -1 has a meaning of its own: the function takes a variable number of arguments.
    funcDesc->addShort("cParamsOpt", 26);
    funcDesc->addShort("oVft", 28);
    funcDesc->addShort("cScodes", 30);
    // The 16 bytes of the return type's ElemDesc end at 48, where the flags follow; these end at
    // 50, and the record is rounded up to 52.
    funcDesc->addRecord("elemdescFunc", elemDesc.get(), 32);
    funcDesc->addWord("wFuncFlags", 48);
    funcDesc->setEnum("", "FuncFlags");
    done(funcDesc);

    addEnum(tlb(), "TypeKind",
            {{"TKIND_ENUM", 0},
             {"TKIND_RECORD", 1},
             {"TKIND_MODULE", 2},
             {"TKIND_INTERFACE", 3},
             {"TKIND_DISPATCH", 4},
             {"TKIND_COCLASS", 5},
             {"TKIND_ALIAS", 6},
             {"TKIND_UNION", 7},
             {"TKIND_MAX", 8}});
    auto typeAttr = newRecord("Tlb", "TypeAttr", 76);
    addGuid(*typeAttr, 0);
    typeAttr->addDword("lcid", 16);
    typeAttr->addDword("dwReserved", 20);
    typeAttr->addInteger("memidConstructor", 24);
    typeAttr->addInteger("memidDestructor", 28);
    typeAttr->addDword("lpstrSchema", 32);
    typeAttr->addDword("cbSizeInstance", 36);
    typeAttr->addDword("typekind", 40);
    typeAttr->setEnum("", "TypeKind");
    typeAttr->addWord("cFuncs", 44);
    typeAttr->addWord("cVars", 46);
    typeAttr->addWord("cImplTypes", 48);
    typeAttr->addWord("cbSizeVft", 50);
    typeAttr->addWord("cbAlignment", 52);
    typeAttr->addWord("wTypeFlags", 54);
    typeAttr->addWord("wMajorVerNum", 56);
    typeAttr->addWord("wMinorVerNum", 58);
    // Meaningful only when typekind is TKIND_ALIAS. The two embedded records close the layout: 60
    // + 8 = 68 and 68 + 8 = 76.
    typeAttr->addRecord("tdescAlias", typeDesc.get(), 60);
    typeAttr->addRecord("idldescType", idlDesc.get(), 68);
    done(typeAttr);

    addEnum(tlb(), "SysKind", {{"SYS_WIN16", 0}, {"SYS_WIN32", 1}, {"SYS_MAC", 2}});
    auto libAttr = newRecord("Tlb", "TlibAttr", 32);
    addGuid(*libAttr, 0);
    libAttr->addDword("lcid", 16);
    libAttr->addDword("syskind", 20);
    libAttr->setEnum("", "SysKind");
    libAttr->addWord("wMajorVerNum", 24);
    libAttr->addWord("wMinorVerNum", 26);
    // The flags end at 30; two bytes of padding make the size 32.
    libAttr->addWord("wLibFlags", 28);
    done(libAttr);
}

} // namespace

void registerTlbRecordTypes()
{
    static std::once_flag once;
    // Threads that arrive during the first run wait until it has finished. If declareAll throws,
    // the flag stays unset and the next call starts it again from the beginning.
    std::call_once(once, declareAll);
}

ObjectFields* tlbRecord(std::string_view name)
{
    // An unknown name and a type that is not a record both end as null here. The pointer returned
    // carries no ownership.
    auto* type = dynamic_cast<TypeRecord*>(tlb().findType(name));
    return type ? type->getDefinition() : nullptr;
}

} // namespace olv::executables
