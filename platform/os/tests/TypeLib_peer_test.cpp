// Type libraries that widl writes from an IDL corpus, read back: names, GUIDs, versions,
// kinds, counts, VARTYPEs, constants and flags agree with the IDL, and every type, member and
// GUID also appears in the IDL that genidl writes back from the same library wrapped in a DLL.
// A library importing its bases: each property function's own parameter names, as genidl
// prints them, and the imported types named.
// Every truncation and 2,000 random byte changes of the same file load to an error at worst.
#include "platform/os/TypeLib.h"
#include "platform/os/tests/TypeLibCorpus.h"
#include "platform/os/tests/TypeLibWalk.h"
#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

namespace olv::os {
namespace {

using namespace olv::os::tlbtest;

// Compares the reader's answers with libraries that widl compiles from IDL text. The tests take a
// compiled library from corpus() or importing(), load it by path, look types up by name, and hold
// names, kinds, flags and record bytes against the IDL or against genidl's text. Both libraries
// are built on first use and shared by later tests in the same process, so their bytes are altered
// only in copies. The last test passes cut and altered bytes to walkTypeLib, which absorbs
// EFormat, so another exception or a crash is what fails it.
struct TypeFacts {
    std::uint32_t kind;
    const char* guid; // empty: none
    unsigned funcs, vars, implTypes;
};

TEST(TypeLibPeer, LibraryAndTypesAgreeWithTheIdl)
{
    auto lib = loadTypeLib(corpus().tlb);
    const auto doc = lib->getDocumentation(-1);
    EXPECT_EQ(doc.name.str(), "Corpus");
    EXPECT_EQ(doc.docString.str(), "Corpus");
    EXPECT_EQ(doc.helpFile.str(), "corpus.hlp");
    EXPECT_EQ(doc.helpContext, 7u);
    const auto attr = lib->getLibAttr();
    EXPECT_EQ(attr.guid, Guid::parse("aaaaaaaa-2222-3333-4444-555555555555"));
    EXPECT_EQ(attr.wMajorVerNum, 2);
    EXPECT_EQ(attr.wMinorVerNum, 5);
    EXPECT_EQ(attr.syskind, 1u);

    // The counts hold what a type declares itself: IDual has 3 functions, the get and put of Value
    // and then Opt. Enum constants and struct fields count as variables, and so does the
    // dispinterface property Count. DEvents has 1 implemented type though its IDL names no base,
    // since a dispinterface stands on IDispatch. The test loops over these names, so the table
    // need not be complete.
    const std::map<std::string, TypeFacts> expected = {
        {"Colors", {TKIND_ENUM, "abababab-2222-3333-4444-555555555555", 0, 4, 0}},
        {"Pt", {TKIND_RECORD, "bbbbbbbb-2222-3333-4444-555555555555", 0, 3, 0}},
        {"Un", {TKIND_UNION, "bcbcbcbc-2222-3333-4444-555555555555", 0, 2, 0}},
        {"Handle", {TKIND_ALIAS, "", 0, 0, 0}},
        {"IBase", {TKIND_INTERFACE, "cdcdcdcd-2222-3333-4444-555555555555", 2, 0, 1}},
        {"IDual", {TKIND_DISPATCH, "cccccccc-2222-3333-4444-555555555555", 3, 0, 1}},
        {"DEvents", {TKIND_DISPATCH, "dddddddd-2222-3333-4444-555555555555", 1, 1, 1}},
        {"Thing", {TKIND_COCLASS, "eeeeeeee-2222-3333-4444-555555555555", 0, 0, 3}},
        {"Funcs", {TKIND_MODULE, "", 1, 0, 0}},
        {"IUnknown", {TKIND_INTERFACE, "00000000-0000-0000-C000-000000000046", 3, 0, 0}},
    };
    std::map<std::string, Ref<TypeInfo>> byName;
    for (unsigned i = 0; i < lib->getTypeInfoCount(); ++i) {
        auto ti = lib->getTypeInfo(i);
        byName[ti->getDocumentation(MEMBERID_NIL).name.str()] = ti;
        EXPECT_EQ(lib->getTypeInfoType(i), ti->getTypeAttr().typekind);
    }
    for (const auto& [name, facts] : expected) {
        SCOPED_TRACE(name);
        // The fatal check comes first because operator[] below would insert a null Ref for a
        // missing name and the next call would go through it.
        ASSERT_TRUE(byName.count(name));
        const auto a = byName[name]->getTypeAttr();
        EXPECT_EQ(a.typekind, facts.kind);
        EXPECT_EQ(a.guid, *facts.guid ? Guid::parse(facts.guid) : Guid{});
        EXPECT_EQ(a.cFuncs, facts.funcs);
        EXPECT_EQ(a.cVars, facts.vars);
        EXPECT_EQ(a.cImplTypes, facts.implTypes);
    }
    EXPECT_EQ(byName["Thing"]->getTypeAttr().wMajorVerNum, 3);
    EXPECT_EQ(byName["Thing"]->getTypeAttr().wMinorVerNum, 1);
    EXPECT_EQ(byName["Handle"]->getTypeAttr().tdescAlias.vt, VT_I4);
    EXPECT_EQ(byName["IDual"]->getDocumentation(MEMBERID_NIL).docString.str(), "dual one");
    EXPECT_EQ(byName["IDual"]->getDocumentation(MEMBERID_NIL).helpContext, 12u);
}

// Walks the library for an exact name, where MEMBERID_NIL asks a type info for its own name. A
// miss records a non-fatal failure and returns a null Ref, so the calling test keeps running.
Ref<TypeInfo> named(const Ref<TypeLib>& lib, const char* name)
{
    for (unsigned i = 0; i < lib->getTypeInfoCount(); ++i)
        if (auto ti = lib->getTypeInfo(i); ti->getDocumentation(MEMBERID_NIL).name.str() == name)
            return ti;
    ADD_FAILURE() << name;
    return nullptr;
}

TEST(TypeLibPeer, ConstantsMembersAndParameters)
{
    auto lib = loadTypeLib(corpus().tlb);
    auto colors = named(lib, "Colors");
    // Inline constants have 26 bits for the value, below the VARTYPE. Big is 0x4000000, or 2 to
    // the power 26, the first value that no longer fits, and Most is larger still, so both must
    // come from the stored form. Keyed by name, the check does not depend on the order of the
    // constants.
    const std::map<std::string, std::int64_t> values = {
        {"Zero", 0}, {"Minus", -1}, {"Most", 0x7FFFFFFF}, {"Big", 0x4000000}};
    for (unsigned i = 0; i < 4; ++i) {
        const auto v = colors->getVarDesc(i);
        const auto names = colors->getNames(v.memid, 1);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(v.varkind, VAR_CONST);
        ASSERT_TRUE(v.value);
        EXPECT_TRUE(v.value->isInteger());
        EXPECT_EQ(v.value->intVal, values.at(names[0].str())) << names[0].str();
    }

    auto base = named(lib, "IBase");
    const auto types = base->getFuncDesc(0);
    // One VARTYPE for each parameter of IBase::Types, in IDL order. long and int stay apart as
    // VT_I4 and VT_INT. BSTR, VARIANT and the two interface pointers must come back as their
    // automation types, not as references to the declarations in the corpus.
    const std::vector<std::uint16_t> vts = {VT_I1,  VT_UI1,  VT_I2,      VT_UI2,     VT_I4,
                                            VT_UI4, VT_INT,  VT_UINT,    VT_I8,      VT_R4,
                                            VT_R8,  VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH};
    ASSERT_EQ(types.lprgelemdescParam.size(), vts.size());
    for (std::size_t i = 0; i < vts.size(); ++i)
        EXPECT_EQ(types.lprgelemdescParam[i].tdesc.vt, vts[i]) << i;
    EXPECT_EQ(types.elemdescFunc.tdesc.vt, VT_HRESULT);
    // The 100 is only an upper limit: the function's name and its 15 parameters make 16, so o sits
    // at index 15.
    const auto names = base->getNames(types.memid, 100);
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[0].str(), "Types");
    EXPECT_EQ(names[15].str(), "o");

    const auto ptrs = base->getFuncDesc(1);
    // long **pp unwraps as VT_PTR, VT_PTR, VT_I4. lptdesc has meaning only for kinds that point to
    // another description, so vt is asserted before the link is followed.
    const auto& pp = ptrs.lprgelemdescParam[0].tdesc;
    ASSERT_EQ(pp.vt, VT_PTR);
    ASSERT_EQ(pp.lptdesc->vt, VT_PTR);
    EXPECT_EQ(pp.lptdesc->lptdesc->vt, VT_I4);
    ASSERT_EQ(ptrs.lprgelemdescParam[1].tdesc.vt, VT_SAFEARRAY);
    EXPECT_EQ(ptrs.lprgelemdescParam[1].tdesc.lptdesc->vt, VT_I4);
    const auto& pt = ptrs.lprgelemdescParam[2].tdesc;
    ASSERT_EQ(pt.vt, VT_PTR);
    ASSERT_EQ(pt.lptdesc->vt, VT_USERDEFINED);
    EXPECT_EQ(base->getRefTypeInfo(pt.lptdesc->hreftype)->getDocumentation(MEMBERID_NIL).name.str(), "Pt");
    EXPECT_EQ(base->getRefTypeInfo(base->getRefTypeOfImplType(0))->getDocumentation(MEMBERID_NIL).name.str(),
              "IUnknown");

    auto pointStruct = named(lib, "Pt");
    const auto grid = pointStruct->getVarDesc(2);
    ASSERT_EQ(grid.elemdescVar.tdesc.vt, VT_CARRAY);
    // short grid[2][3] keeps its bounds in the order written, 2 and then 3. Its offset is 8
    // because the two 4-byte longs x and y come before it.
    const auto& dims = grid.elemdescVar.tdesc.lpadesc->rgbounds;
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[0].cElements, 2u);
    EXPECT_EQ(dims[1].cElements, 3u);
    EXPECT_EQ(grid.elemdescVar.tdesc.lpadesc->tdescElem.vt, VT_I2);
    EXPECT_EQ(grid.oInst, 8u);
}

TEST(TypeLibPeer, DualDispatchCoclassAndDefaults)
{
    auto lib = loadTypeLib(corpus().tlb);
    auto dual = named(lib, "IDual");
    EXPECT_TRUE(dual->getTypeAttr().wTypeFlags & TYPEFLAG_FDUAL);
    // The get and the put are separate functions under one member id, told apart by invkind: 2 for
    // a get, 4 for a put. Documentation is asked for by id, so id 1 must lead to the helpstring
    // given on the get.
    const auto get = dual->getFuncDesc(0), put = dual->getFuncDesc(1);
    EXPECT_EQ(get.invkind, 2u);
    EXPECT_EQ(put.invkind, 4u);
    EXPECT_EQ(get.memid, 1);
    EXPECT_EQ(put.memid, 1);
    EXPECT_EQ(get.lprgelemdescParam[0].wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    EXPECT_EQ(dual->getDocumentation(1).docString.str(), "the value");
    // For a dual interface, index -1 gives the interface half of the type, and index 0 on that
    // half gives its base.
    auto asInterface = dual->getRefTypeInfo(dual->getRefTypeOfImplType(-1));
    EXPECT_EQ(asInterface->getTypeAttr().typekind, TKIND_INTERFACE);
    EXPECT_EQ(
        asInterface->getRefTypeInfo(asInterface->getRefTypeOfImplType(0))->getDocumentation(-1).name.str(),
        "IDispatch");

    const auto opt = dual->getFuncDesc(2);
    ASSERT_EQ(opt.lprgelemdescParam.size(), 5u);
    EXPECT_TRUE(opt.lprgelemdescParam[0].wParamFlags & PARAMFLAG_FOPT);
    // Defaults of b, c and d, at parameters 1 to 3 since a is parameter 0. 42 fits in 26 bits;
    // 100000000 is above 67108863, the largest 26-bit value, so it needs the stored form, and -3
    // must keep its sign.
    const std::int64_t ints[] = {42, -3, 100000000};
    for (int i = 0; i < 3; ++i) {
        const auto& p = opt.lprgelemdescParam[1 + i];
        EXPECT_TRUE(p.wParamFlags & PARAMFLAG_FHASDEFAULT);
        ASSERT_TRUE(p.defaultValue);
        EXPECT_EQ(p.defaultValue->intVal, ints[i]);
    }
    ASSERT_TRUE(opt.lprgelemdescParam[4].defaultValue);
    EXPECT_EQ(opt.lprgelemdescParam[4].defaultValue->vt, VT_BSTR);
    EXPECT_EQ(opt.lprgelemdescParam[4].defaultValue->strVal.str(), "hi");

    auto events = named(lib, "DEvents");
    EXPECT_EQ(events->getVarDesc(0).varkind, VAR_DISPATCH);
    EXPECT_EQ(events->getFuncDesc(0).funckind, 4u);

    auto thing = named(lib, "Thing");
    const std::pair<const char*, std::uint16_t> impls[] = {
        {"IDual", IMPLTYPEFLAG_FDEFAULT},
        {"DEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
        {"IBase", 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(thing->getRefTypeInfo(thing->getRefTypeOfImplType(i))->getDocumentation(-1).name.str(),
                  impls[i].first);
        EXPECT_EQ(thing->getImplTypeFlags(static_cast<unsigned>(i)), impls[i].second);
    }
    auto funcs = named(lib, "Funcs");
    EXPECT_EQ(funcs->getFuncDesc(0).funckind, 3u); // FUNC_STATIC
    EXPECT_EQ(funcs->getNames(funcs->getFuncDesc(0).memid, 5).size(), 2u);

    // The record layouts the views read.
    const auto attrBytes = thing->getTypeAttr().toRecord32();
    // 76 bytes is a TYPEATTR with 4-byte pointers. Byte 48 is the count of implemented types and
    // byte 56 the major version, so the two 3s below check different fields.
    ASSERT_EQ(attrBytes.size(), 76u);
    EXPECT_EQ(attrBytes[40], TKIND_COCLASS);
    EXPECT_EQ(attrBytes[48], 3);
    EXPECT_EQ(attrBytes[56], 3);
    EXPECT_EQ(lib->getLibAttr().toRecord32()[24], 2);
    EXPECT_EQ(get.toRecord32().size(), 52u);
    EXPECT_EQ(get.toRecord32()[16], 2);
    EXPECT_EQ(events->getVarDesc(0).toRecord32()[32], VAR_DISPATCH);
}

// Each function's name and parameter names as genidl prints them in the type's block:
// "HRESULT __stdcall Width (" then "[out retval] long *Width" ("argNoK" for a parameter the
// library keeps no name for, which ends the names).
std::vector<std::vector<std::string>> genidlFunctionNames(const std::string& idl, const std::string& type)
{
    std::vector<std::vector<std::string>> functions;
    // The spaces and the colon pick the declaration with its base, so a mention such as "interface
    // IShape;" does not match.
    const std::size_t start = idl.find(" " + type + " :");
    if (start == std::string::npos)
        return functions;
    std::istringstream in(idl.substr(start, idl.find("};", start) - start));
    bool inParameters = false, named = true;
    for (std::string line; std::getline(in, line);) {
        // A blank line has no first non-space, and npos would make substr throw; the line's size
        // yields an empty text instead.
        const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (text.starts_with("HRESULT __stdcall ")) {
            // 18 is the length of "HRESULT __stdcall ". In "HRESULT __stdcall Width (" the next
            // space is at 23, so 5 characters are taken.
            functions.push_back({text.substr(18, text.find(' ', 18) - 18)});
            inParameters = named = true;
        } else if (text.starts_with(");")) {
            inParameters = false;
        } else if (inParameters && text.starts_with("[")) {
            const std::string name = text.substr(text.find_last_of(" *") + 1);
            // Once a parameter is unnamed the flag stays false until the next function line, so
            // names after it are dropped too.
            named = named && !name.starts_with("argNo");
            if (named)
                functions.back().push_back(name);
        }
    }
    return functions;
}

// A property's get after its put (and the other way round) has its own parameters' names, as
// genidl prints them: widl names a get's value after its property and leaves a put's unnamed.
TEST(TypeLibPeer, PropertiesInBothOrdersKeepTheirParameterNames)
{
    auto lib = loadTypeLib(importing().tlb);
    auto shape = named(lib, "IShape");
    ASSERT_TRUE(shape);
    const auto expected = genidlFunctionNames(genidl(importing()), "IShape");
    // The parsed text is first held against a list written out here, so a parse gone wrong shows
    // before the reader is judged by it.
    EXPECT_EQ(expected, (std::vector<std::vector<std::string>>{
                            {"Width"}, {"Width", "Width"}, {"Height", "Height"}, {"Height"}}));
    ASSERT_EQ(shape->getTypeAttr().cFuncs, expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        std::vector<std::string> names;
        // Names are asked for by function index, because a get and its put share a member id that
        // could not tell them apart.
        for (const String& n : shape->getFuncNames(i, 8))
            names.push_back(n.str());
        EXPECT_EQ(names, expected[i]) << i;
        EXPECT_EQ(shape->getFuncNames(i, 1).size(), 1u);
    }
    EXPECT_THROW(shape->getFuncNames(4, 8), EFormat);
}

// Bases and parameter types of other libraries: the automation library's by their public
// names, another library's by its file and the type's GUID.
TEST(TypeLibPeer, ImportedTypesAreNamed)
{
    auto lib = loadTypeLib(importing().tlb);
    // Finds the base a type has in the IDL. A dual interface comes back as TKIND_DISPATCH, so the
    // lambda first steps to its interface half; index 0 then gives the base. A type that was not
    // found passes on as null.
    auto baseOf = [&](const char* name) {
        auto ti = named(lib, name);
        if (ti && ti->getTypeAttr().typekind == TKIND_DISPATCH)
            ti = ti->getRefTypeInfo(ti->getRefTypeOfImplType(-1));
        return ti ? ti->getRefTypeInfo(ti->getRefTypeOfImplType(0)) : nullptr;
    };
    const struct {
        const char* type;
        const char* base;
        const char* library;
        Guid guid;
    } cases[] = {
        {"IShape", "IDispatch", "stdole2.tlb", Guid::parse("00020400-0000-0000-C000-000000000046")},
        {"IPlain", "IUnknown", "stdole2.tlb", Guid::parse("00000000-0000-0000-C000-000000000046")},
        {"IDerived", "other.tlb:{BBBBBBBB-2222-3333-4444-555555555556}", "other.tlb",
         Guid::parse("bbbbbbbb-2222-3333-4444-555555555556")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto base = baseOf(c.type);
        ASSERT_TRUE(base);
        EXPECT_TRUE(base->isExternal());
        EXPECT_EQ(base->getDocumentation(MEMBERID_NIL).name.str(), c.base);
        EXPECT_EQ(base->getImportedType().library.str(), c.library);
        EXPECT_EQ(base->getImportedType().guid, c.guid);
        EXPECT_THROW(base->getTypeAttr(), EFormat) << "nothing more is known of it";
    }
    auto derived = named(lib, "IDerived");
    const auto more = derived->getFuncDesc(0);
    ASSERT_EQ(more.lprgelemdescParam.size(), 2u);
    const auto& with = more.lprgelemdescParam[1].tdesc;
    ASSERT_EQ(with.vt, VT_PTR);
    ASSERT_EQ(with.lptdesc->vt, VT_USERDEFINED);
    EXPECT_EQ(derived->getRefTypeInfo(with.lptdesc->hreftype)->getDocumentation(MEMBERID_NIL).name.str(),
              "other.tlb:{BBBBBBBB-2222-3333-4444-555555555556}");
    // The walk counts a type once its attributes and documentation were read; a fault in one
    // member does not lower the count.
    EXPECT_EQ(walkTypeLib(importing().bytes), lib->getTypeInfoCount());
}

TEST(TypeLibPeer, EveryTypeMemberAndGuidIsInGenidlsIdl)
{
    const std::string idl = lower(genidl(corpus()));
    ASSERT_FALSE(idl.empty());
    auto lib = loadTypeLib(corpus().tlb);
    for (unsigned i = 0; i < lib->getTypeInfoCount(); ++i) {
        auto ti = lib->getTypeInfo(i);
        const auto a = ti->getTypeAttr();
        const std::string name = ti->getDocumentation(MEMBERID_NIL).name.str();
        SCOPED_TRACE(name);
        EXPECT_NE(idl.find(lower(name)), std::string::npos);
        if (!a.guid.isNull()) {
            const std::string g = lower(a.guid.toString());
            // Leaves out the opening brace and keeps the GUID's 36 characters: 32 hex digits and 4
            // hyphens.
            EXPECT_NE(idl.find(g.substr(1, 36)), std::string::npos);
        }
        for (unsigned f = 0; f < a.cFuncs; ++f)
            for (const String& n : ti->getNames(ti->getFuncDesc(f).memid, 64))
                EXPECT_NE(idl.find(lower(n.str())), std::string::npos) << n.str();
        for (unsigned v = 0; v < a.cVars; ++v)
            for (const String& n : ti->getNames(ti->getVarDesc(v).memid, 1))
                EXPECT_NE(idl.find(lower(n.str())), std::string::npos) << n.str();
    }
}

TEST(TypeLibPeerHostile, EveryTruncationAndRandomByteChanges)
{
    const auto& bytes = corpus().bytes;
    EXPECT_EQ(walkTypeLib(bytes), loadTypeLib(corpus().tlb)->getTypeInfoCount());
    // Lengths run from 0 to one byte short of the file. The counts are ignored, since a cut
    // library may load in part or not at all.
    for (std::size_t n = 0; n < bytes.size(); n += 1)
        walkTypeLib(std::span(bytes.data(), n));
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 rng(113);
    for (int round = 0; round < 2000; ++round) {
        // Each round starts from a fresh copy, so at most 4 bytes differ from the real file and
        // damage does not pile up.
        auto damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
        walkTypeLib(damaged);
    }
}

} // namespace
} // namespace olv::os
