// A reader of binary type-library files (the "MSFT" layout that `widl -t` writes), behind small
// type-library and type-info interfaces. Linux has no automation runtime to load them: this
// reader stands in for it, and never registers a library anywhere.
//
// Every offset, count and length taken from the file is checked before use; a file that does
// not fit throws EFormat naming the file, the offset and what is wrong. A damaged type info
// spoils only itself: getTypeInfo of that entry throws, the others still load.
#pragma once

#include "platform/runtime/Guid.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/String.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace olv::os {

enum VarTypeCode : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_FILETIME = 64,
    VT_CLSID = 72,
    VT_TYPEMASK = 0xFFF,
};

enum TypeKindCode : std::uint32_t {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
    TKIND_MAX = 8,
};

enum VarKindCode : std::uint32_t { VAR_PERINSTANCE = 0, VAR_STATIC = 1, VAR_CONST = 2, VAR_DISPATCH = 3 };

inline constexpr std::int32_t MEMBERID_NIL = -1;
inline constexpr std::uint16_t TYPEFLAG_FDUAL = 0x40;
inline constexpr std::uint16_t IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr std::uint16_t IMPLTYPEFLAG_FSOURCE = 0x2;
inline constexpr std::uint16_t PARAMFLAG_FIN = 0x1;
inline constexpr std::uint16_t PARAMFLAG_FOUT = 0x2;
inline constexpr std::uint16_t PARAMFLAG_FRETVAL = 0x8;
inline constexpr std::uint16_t PARAMFLAG_FOPT = 0x10;
inline constexpr std::uint16_t PARAMFLAG_FHASDEFAULT = 0x20;
// The href of a dual dispatch interface's interface half (GetRefTypeOfImplType(-1)).
inline constexpr std::uint32_t kDualInterfaceHref = 0xFFFFFFFE;

// A constant or default value: the runtime has no variant type, so this small one carries
// the integer, real or string a type library can hold.
struct Variant {
    std::uint16_t vt = VT_EMPTY;
    std::int64_t intVal = 0; // every integer type, VT_BOOL, VT_ERROR, VT_CY's scaled value
    double realVal = 0;      // VT_R4, VT_R8, VT_DATE
    String strVal;           // VT_BSTR
    bool isInteger() const;
};

struct ArrayDesc;

struct TypeDesc {
    std::uint16_t vt = VT_EMPTY;
    std::shared_ptr<const TypeDesc> lptdesc;      // VT_PTR, VT_SAFEARRAY
    std::shared_ptr<const ArrayDesc> lpadesc;     // VT_CARRAY
    std::uint32_t hreftype = 0;                   // VT_USERDEFINED
    std::vector<std::uint8_t> toRecord32() const; // 8 bytes
};

struct SafeArrayBound {
    std::uint32_t cElements = 0;
    std::int32_t lLbound = 0;
};

struct ArrayDesc {
    TypeDesc tdescElem;
    std::vector<SafeArrayBound> rgbounds;
};

struct ElemDesc {
    TypeDesc tdesc;
    std::uint16_t wParamFlags = 0;
    std::optional<Variant> defaultValue;        // with PARAMFLAG_FHASDEFAULT
    void writeRecord32(std::uint8_t* at) const; // 16 bytes
};

struct TypeAttr {
    Guid guid;
    std::uint32_t lcid = 0;
    std::uint32_t dwReserved = 0;
    std::int32_t memidConstructor = MEMBERID_NIL;
    std::int32_t memidDestructor = MEMBERID_NIL;
    std::uint32_t cbSizeInstance = 0;
    std::uint32_t typekind = TKIND_ENUM;
    std::uint16_t cFuncs = 0;
    std::uint16_t cVars = 0;
    std::uint16_t cImplTypes = 0;
    std::uint16_t cbSizeVft = 0;
    std::uint16_t cbAlignment = 0;
    std::uint16_t wTypeFlags = 0;
    std::uint16_t wMajorVerNum = 0;
    std::uint16_t wMinorVerNum = 0;
    TypeDesc tdescAlias;
    std::uint32_t idlReserved = 0;
    std::uint16_t wIDLFlags = 0;
    std::vector<std::uint8_t> toRecord32() const; // 76 bytes
};

struct FuncDesc {
    std::int32_t memid = 0;
    std::vector<ElemDesc> lprgelemdescParam;
    std::uint32_t funckind = 0;
    std::uint32_t invkind = 0;
    std::uint32_t callconv = 0;
    std::int16_t cParams = 0;
    std::int16_t cParamsOpt = 0;
    std::int16_t oVft = 0;
    std::int16_t cScodes = 0;
    ElemDesc elemdescFunc;
    std::uint16_t wFuncFlags = 0;
    String entry; // a module function's entry name, if any
    std::optional<std::uint16_t> entryOrdinal;
    std::vector<std::uint8_t> toRecord32() const; // 52 bytes
};

struct VarDesc {
    std::int32_t memid = 0;
    std::uint32_t oInst = 0;      // VAR_PERINSTANCE
    std::optional<Variant> value; // VAR_CONST
    ElemDesc elemdescVar;
    std::uint16_t wVarFlags = 0;
    std::uint32_t varkind = VAR_PERINSTANCE;
    std::vector<std::uint8_t> toRecord32() const; // 36 bytes
};

struct TLibAttr {
    Guid guid;
    std::uint32_t lcid = 0;
    std::uint32_t syskind = 0;
    std::uint16_t wMajorVerNum = 0;
    std::uint16_t wMinorVerNum = 0;
    std::uint16_t wLibFlags = 0;
    std::vector<std::uint8_t> toRecord32() const; // 32 bytes
};

struct Documentation {
    String name;
    String docString;
    std::uint32_t helpContext = 0;
    String helpFile;
};

// A type of another library, as the importing file knows it: the library's file name and the
// type's GUID, or its index in that library when the file gives no GUID.
struct ImportedType {
    String library;
    std::optional<Guid> guid;
    std::uint32_t index = 0;
    // The name of a type of the automation library (stdole2.tlb), whose GUIDs are public and
    // fixed, or none.
    static const char* automationTypeName(const Guid& guid);
    // Its name as the library's own entry gives it, or "library:{GUID}" ("library:#index").
    String displayName() const;
};

class TypeLibData;

// Answered by getTypeComp; the reader's users only release it.
class TypeComp : public Extends<TypeComp, Object> {
public:
    static constexpr const char* s_className = "TypeComp";
};

class TypeInfo : public Extends<TypeInfo, Object> {
public:
    static constexpr const char* s_className = "TypeInfo";
    TypeInfo(std::shared_ptr<const TypeLibData> lib, std::size_t index, bool dualInterface);
    // A type of another library: only its name and where it comes from are known.
    TypeInfo(std::shared_ptr<const TypeLibData> lib, String externalName, ImportedType imported = {});

    // memid -1 documents the type itself (a type of another library by its name alone).
    Documentation getDocumentation(std::int32_t memid) const;
    TypeAttr getTypeAttr() const;
    FuncDesc getFuncDesc(unsigned index) const;
    VarDesc getVarDesc(unsigned index) const;
    // The member's name, then its parameters' names, at most `maxNames`.
    std::vector<String> getNames(std::int32_t memid, unsigned maxNames) const;
    // The same for the function at the index: a property's get and put share one member id,
    // and each has parameters of its own; the second of the pair may keep no name of its own.
    std::vector<String> getFuncNames(unsigned index, unsigned maxNames) const;
    std::uint16_t getImplTypeFlags(unsigned index) const;
    std::uint32_t getRefTypeOfImplType(int index) const;
    Ref<TypeInfo> getRefTypeInfo(std::uint32_t hreftype) const;
    Ref<TypeComp> getTypeComp() const;
    bool isExternal() const { return m_index == kExternal; }
    // Where a type of another library comes from (empty for the library's own types).
    const ImportedType& getImportedType() const { return m_imported; }

private:
    static constexpr std::size_t kExternal = ~std::size_t(0);
    struct Member;
    struct Members;
    const Members& members() const;
    // The names of the function's parameters up to the first without one, while `out` holds
    // fewer than `maxNames`.
    void appendParameterNames(const Member& m, unsigned maxNames, std::vector<String>& out) const;
    void checkLocal(const char* call) const;
    std::int32_t baseHref(std::int32_t dataType1) const;
    struct ImplRef {
        std::uint32_t href;
        std::uint16_t flags;
    };
    struct ImplRefs {
        std::vector<ImplRef> refs;
        String error; // why the chain ended before the count
    };
    const ImplRefs& implRefs(std::size_t count) const;
    const ImplRef& implRef(unsigned index, unsigned count) const;

    std::shared_ptr<const TypeLibData> m_lib;
    std::size_t m_index = kExternal;
    bool m_dualInterface = false;
    String m_externalName;
    ImportedType m_imported;
    mutable std::shared_ptr<const Members> m_members;
    mutable std::shared_ptr<const ImplRefs> m_implRefs;
};

class TypeLib : public Extends<TypeLib, Object> {
public:
    static constexpr const char* s_className = "TypeLib";
    explicit TypeLib(std::shared_ptr<const TypeLibData> data) : m_data(std::move(data)) {}

    // index -1 documents the library itself.
    Documentation getDocumentation(int index) const;
    TLibAttr getLibAttr() const;
    unsigned getTypeInfoCount() const;
    std::uint32_t getTypeInfoType(unsigned index) const;
    Ref<TypeInfo> getTypeInfo(unsigned index) const;

private:
    std::shared_ptr<const TypeLibData> m_data;
};

// Loads a type library; throws EFormat naming the file, the offset and the fault.
Ref<TypeLib> loadTypeLib(const String& path);
// The same from bytes already in memory; `name` stands for the file in messages.
Ref<TypeLib> loadTypeLib(std::span<const std::uint8_t> bytes, const String& name);

} // namespace olv::os
