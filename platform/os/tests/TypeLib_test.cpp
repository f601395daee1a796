// Type libraries written byte by byte with the published layout: the shapes a reader must get
// right (aliases of aliases, nested pointers, fixed arrays, constants packed inline and stored
// apart, a dual interface, a coclass's flags), then damaged ones: offsets that point at
// themselves, counts of 0xFFFF, loops, names running past their table, one bad type among
// good ones.
#include "platform/os/TypeLib.h"
#include "platform/os/tests/TlbWriter.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace olv::os {
namespace {

using namespace olv::os::tlbtest;

// Builds small type libraries in memory and checks what the reader makes of them. A test fills a
// TlbWriter with names, GUIDs, type descriptions and types, turns it into a file image with
// bytes(), and loads that under the name hand.tlb, which error messages quote. What the writer's
// calls return is passed to later ones, so a thing is usually written before whatever refers to
// it. The hostile tests break a record or patch the finished image, then use errorOf to check
// which fault is reported and how far it reaches.
Ref<TypeLib> load(const std::vector<std::uint8_t>& bytes)
{
    return loadTypeLib(bytes, "hand.tlb");
}

TEST(TypeLib, EmptyLibrary)
{
    TlbWriter w;
    const auto libName = w.name("Empty");
    w.guid("01234567-89ab-cdef-0123-456789abcdef");
    auto lib = load(w.bytes(libName));
    EXPECT_EQ(lib->getTypeInfoCount(), 0u);
    EXPECT_EQ(lib->getDocumentation(-1).name.str(), "Empty");
    const auto a = lib->getLibAttr();
    EXPECT_EQ(a.guid, Guid::parse("01234567-89ab-cdef-0123-456789abcdef"));
    EXPECT_EQ(a.wMajorVerNum, 1);
    EXPECT_EQ(a.wMinorVerNum, 2);
    const auto rec = a.toRecord32();
    ASSERT_EQ(rec.size(), 32u);
    EXPECT_EQ(rec[0], 0x67);
    EXPECT_EQ(rec[16], 0x09); // lcid 0x409
    EXPECT_EQ(rec[20], 1);    // syskind
    EXPECT_EQ(rec[26], 2);    // minor version
    EXPECT_THROW(lib->getTypeInfo(0), EFormat);
}

TEST(TypeLib, EnumWithInlineAndStoredConstants)
{
    TlbWriter w;
    TlbWriter::Type e{TKIND_ENUM, w.name("Consts")};
    // The top bit marks an inline constant, the VARTYPE starts at bit 26 and the value fills the
    // bits below. With VT_I4 as 3 that is 0x80000000 + 0x0C000000 + 1 = 0x8C000001.
    const std::int32_t inlineOne = static_cast<std::int32_t>(0x80000000u | (VT_I4 << 26) | 1);
    std::vector<std::uint8_t> minus{0xFF, 0xFF, 0xFF, 0xFF};
    // A stored string is a 4-byte length, low byte first, then that many characters with no
    // terminator.
    std::vector<std::uint8_t> text{3, 0, 0, 0, 'a', 'b', 'c'};
    std::vector<std::uint8_t> real(8);
    const double r = 2.5;
    std::memcpy(real.data(), &r, 8);
    // vars, ids and names run in parallel: entry 2 of each makes up Abc, which is why id 12 finds
    // that name below.
    e.vars = {TlbWriter::var(base(VT_I4), VAR_CONST, inlineOne),
              TlbWriter::var(base(VT_I4), VAR_CONST, w.value(VT_I4, minus)),
              TlbWriter::var(base(VT_BSTR), VAR_CONST, w.value(VT_BSTR, text)),
              TlbWriter::var(base(VT_R8), VAR_CONST, w.value(VT_R8, real))};
    e.ids = {10, 11, 12, 13};
    e.names = {w.name("One"), w.name("Minus"), w.name("Abc"), w.name("Half")};
    w.add(e);
    // The library's Ref and the byte vector are temporaries that end with this statement, so the
    // type info must itself keep alive what it reads later.
    auto ti = load(w.bytes())->getTypeInfo(0);
    EXPECT_EQ(ti->getTypeAttr().typekind, TKIND_ENUM);
    EXPECT_EQ(ti->getTypeAttr().cVars, 4);
    const auto one = ti->getVarDesc(0), minusOne = ti->getVarDesc(1), abc = ti->getVarDesc(2),
               half = ti->getVarDesc(3);
    EXPECT_EQ(one.value->vt, VT_I4);
    EXPECT_EQ(one.value->intVal, 1);
    EXPECT_EQ(minusOne.value->intVal, -1);
    EXPECT_EQ(abc.value->vt, VT_BSTR);
    EXPECT_EQ(abc.value->strVal.str(), "abc");
    EXPECT_EQ(half.value->realVal, 2.5);
    EXPECT_EQ(ti->getNames(12, 4).at(0).str(), "Abc");
    EXPECT_EQ(ti->getDocumentation(13).name.str(), "Half");
    const auto rec = one.toRecord32();
    ASSERT_EQ(rec.size(), 36u);
    EXPECT_EQ(rec[0], 10);         // memid
    EXPECT_EQ(rec[16], VT_I4);     // elemdescVar.tdesc.vt
    EXPECT_EQ(rec[32], VAR_CONST); // varkind
}

TEST(TypeLib, TypeDescriptionShapes)
{
    TlbWriter w;
    const auto ptrPtr = w.typeDesc(VT_PTR, w.typeDesc(VT_PTR, base(VT_I4)));
    const auto array = w.typeDesc(VT_CARRAY, w.arrayDesc(base(VT_I2), {2, 3}));
    // -1 takes the place of a GUID the type does not have; the last value is the type the alias
    // stands for.
    const auto first = w.add({TKIND_ALIAS, w.name("First"), -1, base(VT_R8)});
    const auto user = w.typeDesc(VT_USERDEFINED, static_cast<std::int32_t>(first));
    w.add({TKIND_ALIAS, w.name("Second"), -1, user});
    TlbWriter::Type s{TKIND_RECORD, w.name("S")};
    s.vars = {TlbWriter::var(ptrPtr, VAR_PERINSTANCE, 0), TlbWriter::var(array, VAR_PERINSTANCE, 4)};
    s.ids = {1, 2};
    s.names = {w.name("pp"), w.name("grid")};
    w.add(s);
    auto lib = load(w.bytes());

    // An alias of an alias: the second names the first, whose own alias is a double.
    auto second = lib->getTypeInfo(1);
    const auto alias = second->getTypeAttr().tdescAlias;
    ASSERT_EQ(alias.vt, VT_USERDEFINED);
    auto firstInfo = second->getRefTypeInfo(alias.hreftype);
    EXPECT_EQ(firstInfo->getDocumentation(-1).name.str(), "First");
    EXPECT_EQ(firstInfo->getTypeAttr().tdescAlias.vt, VT_R8);
    const auto rec = second->getTypeAttr().toRecord32();
    ASSERT_EQ(rec.size(), 76u);
    EXPECT_EQ(rec[40], TKIND_ALIAS);
    EXPECT_EQ(rec[60], first);          // the alias's href in the lptdesc word
    EXPECT_EQ(rec[64], VT_USERDEFINED); // its vt

    auto st = lib->getTypeInfo(2);
    const auto pp = st->getVarDesc(0).elemdescVar.tdesc;
    ASSERT_EQ(pp.vt, VT_PTR);
    ASSERT_EQ(pp.lptdesc->vt, VT_PTR);
    EXPECT_EQ(pp.lptdesc->lptdesc->vt, VT_I4);
    const auto grid = st->getVarDesc(1);
    ASSERT_EQ(grid.elemdescVar.tdesc.vt, VT_CARRAY);
    const auto& ad = *grid.elemdescVar.tdesc.lpadesc;
    EXPECT_EQ(ad.tdescElem.vt, VT_I2);
    ASSERT_EQ(ad.rgbounds.size(), 2u);
    EXPECT_EQ(ad.rgbounds[0].cElements, 2u);
    EXPECT_EQ(ad.rgbounds[1].cElements, 3u);
    EXPECT_EQ(grid.oInst, 4u);
}

// A dual interface (stored as its dispatch half), a plain dispinterface, and a coclass
// implementing both, the second as [default, source].
struct DualLibrary {
    TlbWriter w;
    std::uint32_t dual = 0, events = 0, iunknown = 0;
    std::vector<std::uint8_t> bytes;
    // Adds each type before the ones that refer to it, which also fixes the indexes the test uses:
    // 0 IUnknown, 1 IDual, 2 DEvents, 3 Thing.
    DualLibrary()
    {
        TlbWriter::Type unk{TKIND_INTERFACE, w.name("IUnknown")};
        iunknown = w.add(unk);
        TlbWriter::Type d{TKIND_DISPATCH, w.name("IDual"), w.guid("cccccccc-2222-3333-4444-555555555555"),
                          static_cast<std::int32_t>(iunknown)};
        d.flags = TYPEFLAG_FDUAL;
        const auto retval = w.typeDesc(VT_PTR, base(VT_I4));
        // The second argument packs funckind in the low 3 bits, invkind from bit 3 and the calling
        // convention from bit 8: 1 | 2 << 3 | 4 << 8 is 0x411, a property get. Parameter flags 0xA
        // are out and retval; 0x31 is in, optional and with a default. A name of -1 means the
        // parameter has none.
        d.funcs = {TlbWriter::func(base(VT_HRESULT), 1 | (2 << 3) | (4 << 8), {{retval, -1, 0xA}}),
                   TlbWriter::func(base(VT_HRESULT), 1 | (1 << 3) | (4 << 8),
                                   {{base(VT_I4), w.name("count"), 0x31}, {base(VT_BSTR), -1, 0x31}},
                                   {static_cast<std::int32_t>(0x80000000u | (VT_I4 << 26) | 7), -1})};
        d.ids = {1, 2};
        d.names = {w.name("Value"), w.name("Run")};
        dual = w.add(d);
        TlbWriter::Type e{TKIND_DISPATCH, w.name("DEvents")};
        events = w.add(e);
        TlbWriter::Type c{TKIND_COCLASS, w.name("Thing")};
        // The implemented types form a chain in which each reference gives the position of the
        // next and -1 ends it, so the second must be written before the first.
        const auto second = w.ref(events, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, -1);
        c.dataType1 = w.ref(dual, IMPLTYPEFLAG_FDEFAULT, second);
        c.implTypes = 2;
        w.add(c);
        bytes = w.bytes();
    }
};

TEST(TypeLib, DualInterfaceAndCoclass)
{
    DualLibrary d;
    auto lib = load(d.bytes);
    auto dual = lib->getTypeInfo(1);
    EXPECT_EQ(dual->getTypeAttr().typekind, TKIND_DISPATCH);
    const auto value = dual->getFuncDesc(0);
    // The record stores funckind 1, yet the dispatch half must answer 4, FUNC_DISPATCH; the
    // interface half further down gives the 1 back.
    EXPECT_EQ(value.funckind, 4u);
    EXPECT_EQ(value.invkind, 2u);
    EXPECT_EQ(value.lprgelemdescParam.at(0).wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    // Parameters without names end the list getNames gives.
    EXPECT_EQ(dual->getNames(1, 10).size(), 1u);
    const auto run = dual->getFuncDesc(1);
    ASSERT_TRUE(run.lprgelemdescParam[0].defaultValue);
    EXPECT_EQ(run.lprgelemdescParam[0].defaultValue->intVal, 7);
    EXPECT_EQ(dual->getNames(2, 10).size(), 2u);
    const auto rec = run.toRecord32();
    ASSERT_EQ(rec.size(), 52u);
    EXPECT_EQ(rec[0], 2);           // memid
    EXPECT_EQ(rec[12], 4);          // funckind
    EXPECT_EQ(rec[24], 2);          // cParams
    EXPECT_EQ(rec[36], VT_HRESULT); // elemdescFunc.tdesc.vt

    auto asInterface = dual->getRefTypeInfo(dual->getRefTypeOfImplType(-1));
    EXPECT_EQ(asInterface->getTypeAttr().typekind, TKIND_INTERFACE);
    EXPECT_EQ(asInterface->getFuncDesc(0).funckind, 1u);
    EXPECT_EQ(
        asInterface->getRefTypeInfo(asInterface->getRefTypeOfImplType(0))->getDocumentation(-1).name.str(),
        "IUnknown");
    // DEvents lacks TYPEFLAG_FDUAL, so it has no interface half for index -1 to give.
    EXPECT_THROW(lib->getTypeInfo(2)->getRefTypeOfImplType(-1), EFormat);

    auto thing = lib->getTypeInfo(3);
    EXPECT_EQ(thing->getTypeAttr().cImplTypes, 2);
    EXPECT_EQ(thing->getRefTypeOfImplType(0), d.dual);
    EXPECT_EQ(thing->getImplTypeFlags(0), IMPLTYPEFLAG_FDEFAULT);
    EXPECT_EQ(thing->getRefTypeOfImplType(1), d.events);
    EXPECT_EQ(thing->getImplTypeFlags(1), IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    EXPECT_EQ(thing->getRefTypeInfo(d.events)->getDocumentation(-1).name.str(), "DEvents");
    EXPECT_TRUE(thing->getTypeComp());
}

// A type of another library is named by the name table, else by the automation library's
// public GUIDs, else by its library's file and its GUID (or index); an entry that leads
// outside its tables is an error.
TEST(TypeLib, TypesOfAnotherLibrary)
{
    TlbWriter w;
    const std::int32_t file = w.importFile("stdole2.tlb");
    const std::int32_t other = w.importFile("other.tlb");
    // With 0x10000 the last argument is the offset of a GUID, with 0 it is a type index. The fifth
    // entry's GUID offset and the sixth's file offset, both 0x7000, lie past the end of their
    // tables.
    const std::uint32_t imports[] = {
        w.import(0x10000, file, w.guid("12345678-0000-0000-0000-000000000000")),
        w.import(0x10000, file, w.guid("00020400-0000-0000-C000-000000000046")),
        w.import(0x10000, other, w.guid("bbbbbbbb-2222-3333-4444-555555555556")),
        w.import(0, other, 3),
        w.import(0x10000, file, 0x7000),
        w.import(0x10000, 0x7000, w.guid("bbbbbbbb-2222-3333-4444-555555555556")),
    };
    // The first GUID is not one of the public ones, so the name INamed can only come from the name
    // table.
    w.importedName(imports[0], "INamed");
    // Each import becomes the base of an interface of its own, so type i tests import i and the
    // bad entries stay apart from the good ones.
    for (const std::uint32_t href : imports)
        w.add({TKIND_INTERFACE, w.name("I" + std::to_string(href)), -1, static_cast<std::int32_t>(href)});
    auto lib = load(w.bytes());
    const struct {
        const char* name; // empty: an error
        const char* library;
    } cases[] = {
        {"INamed", "stdole2.tlb"},
        {"IDispatch", "stdole2.tlb"},
        {"other.tlb:{BBBBBBBB-2222-3333-4444-555555555556}", "other.tlb"},
        {"other.tlb:#3", "other.tlb"},
        {"", ""},
        {"", ""},
    };
    for (unsigned i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The type itself must load even when its base is a bad entry; the error belongs to the
        // step that resolves the base.
        auto info = lib->getTypeInfo(i);
        if (!*cases[i].name) {
            EXPECT_THROW(info->getRefTypeInfo(info->getRefTypeOfImplType(0)), EFormat);
            continue;
        }
        auto base = info->getRefTypeInfo(info->getRefTypeOfImplType(0));
        EXPECT_TRUE(base->isExternal());
        EXPECT_EQ(base->getDocumentation(MEMBERID_NIL).name.str(), cases[i].name);
        EXPECT_EQ(base->getImportedType().library.str(), cases[i].library);
        EXPECT_THROW(base->getTypeAttr(), EFormat);
    }
}

// Turns the failure of a call into text to search. Only EFormat is caught, so another exception
// leaves the test and fails it. "no error" contains none of the fragments the tests look for, so a
// call that succeeds fails the check too.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EFormat& e) {
        return e.getMessage().str();
    }
    return "no error";
}

TEST(TypeLibHostile, HeaderFaultsNameTheFileOffsetAndFault)
{
    EXPECT_NE(errorOf([] {
                  load({'S', 'L', 'T', 'G', 0, 0, 0, 0});
              }).find("unsupported type-library format (SLTG)"),
              std::string::npos);
    EXPECT_NE(errorOf([] {
                  load({'M', 'Z', 0, 0});
              }).find("hand.tlb: offset 0x0: not a type library"),
              std::string::npos);
    EXPECT_NE(errorOf([] { load({}); }).find("hand.tlb"), std::string::npos);
    EXPECT_THROW(loadTypeLib(String("/nonexistent/x.tlb")), IOException);

    TlbWriter w;
    auto bytes = w.bytes();
    set32(bytes, 0x20, 0xFFFF); // 65,535 type infos claimed in a file of a few hundred bytes
    EXPECT_NE(errorOf([&] { load(bytes); }).find("type-info offsets"), std::string::npos);
    bytes = w.bytes();
    // With no types the segment directory starts right at 0x54. Its entries take 16 bytes, offset
    // first and then length, so entry 7 lies at 0x54 + 112 = 0xC4.
    set32(bytes, 0x54 + 7 * 16, 0x10);       // name table at offset 0x10 ...
    set32(bytes, 0x54 + 7 * 16 + 4, 0xFFFF); // ... running far past the end
    EXPECT_NE(errorOf([&] { load(bytes); }).find("name table"), std::string::npos);
}

TEST(TypeLibHostile, DamagedTypesFailAloneAndLoopsEnd)
{
    TlbWriter w;
    const auto longName = w.name("Victim");
    // This is the first description written, so it lies at offset 0, the very offset it gives as
    // its target.
    const auto selfTd = w.typeDesc(VT_PTR, 0); // points at itself
    w.add({TKIND_ALIAS, w.name("Good"), -1, base(VT_I4)});
    w.add({TKIND_ALIAS, longName, -1, base(VT_I4)});
    w.add({TKIND_ALIAS, w.name("Cycle"), -1, selfTd});
    TlbWriter::Type c{TKIND_COCLASS, w.name("Loop")};
    c.dataType1 = w.ref(0, 0, 0); // its next reference is itself
    for (int k = 0; k < 5; ++k)
        w.ref(0, 0, -1); // room in the table for six, so the count is taken as six
    // The claim of 65,535 implemented types is cut to the 6 references the table has room for,
    // which is what cImplTypes gives below.
    c.implTypes = 0xFFFF;
    w.add(c);
    TlbWriter::Type many{TKIND_ENUM, w.name("Many")};
    w.add(many);
    // "SelfRef" is an alias of itself through a user-defined type: the reader hands back the
    // reference, and following it is the caller's walk to bound.
    w.add({TKIND_ALIAS, w.name("SelfRef"), -1, w.typeDesc(VT_USERDEFINED, 500)});
    auto bytes = w.bytes();
    // The directory follows one 4-byte offset for each of the 6 types: 0x54 + 24 = 0x6C.
    const std::size_t dir = 0x54 + 4 * 6;
    auto segOffset = [&](int seg) {
        return bytes[dir + 16 * seg] | bytes[dir + 16 * seg + 1] << 8;
    };
    // The victim's name length runs past the name table.
    set32(bytes, segOffset(TlbWriter::Names) + longName + 8, 0xFF);
    // "Many" claims 0xFFFF functions and 0xFFFF variables.
    set32(bytes, segOffset(TlbWriter::TypeInfo) + 4 * 100 + 0x18, 0xFFFFFFFF);
    // Loading succeeds although several types are broken: their faults come up when the type, its
    // attributes or its references are asked for.
    auto lib = load(bytes);
    ASSERT_EQ(lib->getTypeInfoCount(), 6u);
    EXPECT_EQ(lib->getTypeInfo(0)->getDocumentation(-1).name.str(), "Good");
    EXPECT_NE(errorOf([&] { lib->getTypeInfo(1); }).find("name"), std::string::npos);
    EXPECT_NE(errorOf([&] { lib->getTypeInfo(2)->getTypeAttr(); }).find("deeper than 64"), std::string::npos);
    auto loop = lib->getTypeInfo(3);
    EXPECT_EQ(loop->getTypeAttr().cImplTypes, 6);
    EXPECT_EQ(loop->getImplTypeFlags(0), 0);
    // Index 5 is within the 6 counted, so the error is about the chain: the first reference leads
    // back to itself and the walk cannot reach a sixth.
    EXPECT_NE(errorOf([&] { loop->getImplTypeFlags(5); }).find("loops"), std::string::npos);
    EXPECT_NE(errorOf([&] { lib->getTypeInfo(4); }).find("members"), std::string::npos);
    auto selfRef = lib->getTypeInfo(5);
    // Type-info records are 100 bytes long and a reference is an offset among them, so 500 is type
    // 5, SelfRef itself.
    EXPECT_EQ(
        selfRef->getRefTypeInfo(selfRef->getTypeAttr().tdescAlias.hreftype)->getDocumentation(-1).name.str(),
        "SelfRef");
}

TEST(TypeLibHostile, MemberRecordsThatDoNotFit)
{
    TlbWriter w;
    TlbWriter::Type t{TKIND_INTERFACE, w.name("I")};
    auto f = TlbWriter::func(base(VT_HRESULT), 1, {{base(VT_I4), w.name("a"), 1}});
    set32(f, 20, 0x7FFF); // 32,767 parameters in a 36-byte record
    auto g = TlbWriter::func(base(VT_HRESULT), 1, {});
    // The intact function comes first, so index 0 must still be read while index 1 fails.
    t.funcs = {g, f};
    t.ids = {1, 2};
    t.names = {w.name("Fine"), w.name("Bad")};
    w.add(t);
    TlbWriter::Type u{TKIND_INTERFACE, w.name("J")};
    auto rec = TlbWriter::func(base(VT_HRESULT), 1, {});
    set32(rec, 0, 0xFFFF); // record size past the records
    u.funcs = {rec};
    u.ids = {1};
    u.names = {w.name("Over")};
    w.add(u);
    auto lib = load(w.bytes());
    auto i = lib->getTypeInfo(0);
    EXPECT_EQ(i->getFuncDesc(0).cParams, 0);
    EXPECT_NE(errorOf([&] { i->getFuncDesc(1); }).find("parameters"), std::string::npos);
    EXPECT_NE(errorOf([&] { i->getNames(2, 5); }).find("parameters"), std::string::npos);
    EXPECT_THROW(i->getFuncDesc(2), EFormat);
    EXPECT_NE(errorOf([&] { lib->getTypeInfo(1); }).find("member record"), std::string::npos);
}

} // namespace
} // namespace olv::os
