// The type-library records as views show them: the 32-bit layouts the reader writes, read back
// field by field with their enumeration names, nested records and the GUID block.
#include "executables/TlbRecords.h"
#include "executables/tests/PeTree.h"

#include "binformats/ParserByteArray.h"
#include "platform/os/TypeLib.h"
#include "platform/runtime/Namespace.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

using namespace testing;

// Registers the runtime classes and then the record types before each test, so that the records
// can be looked up by name.
class TlbRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerTlbRecordTypes();
    }
    // Shows a record's bytes through its registered type and returns the texts of its fields.
    // Fatal assertions need a function returning void, so a missing type is reported with
    // EXPECT_TRUE and an empty result. The size check ties the bytes written by toRecord32 to the
    // registered layout.
    static std::vector<std::string> view(const char* record, const std::vector<std::uint8_t>& bytes)
    {
        ObjectFields* type = tlbRecord(record);
        EXPECT_TRUE(type) << record;
        if (!type)
            return {};
        EXPECT_EQ(type->getSize(), static_cast<int>(bytes.size())) << record;
        return childTexts(*binformats::createRecordVector(type, bytes, false));
    }
};

TEST_F(TlbRecords, FifteenRecordsWithTheirSizesAndEnumerations)
{
    registerTlbRecordTypes(); // a second call changes nothing
    // Sizes of the 32-bit layouts, whatever the platform of the test. Nested records add up:
    // ElemDesc is a TypeDesc of 8 and a ParamDesc of 8, which makes 16.
    const std::pair<const char*, int> sizes[] = {
        {"SafeArrayBound", 8}, {"SafeArray", 24}, {"Decimal", 16},     {"VarRecord", 8}, {"Variant", 16},
        {"TypeDesc", 8},       {"ArrayDesc", 20}, {"ParamDescEx", 24}, {"ParamDesc", 8}, {"IDLDesc", 8},
        {"ElemDesc", 16},      {"VarDesc", 36},   {"FuncDesc", 52},    {"TypeAttr", 76}, {"TlibAttr", 32}};
    for (const auto& [name, size] : sizes) {
        ASSERT_TRUE(tlbRecord(name)) << name;
        EXPECT_EQ(tlbRecord(name)->getSize(), size) << name;
    }
    // The enumerations must be in the "Tlb" namespace, as the record views show their values by
    // name.
    for (const char* e : {"VarType", "VarKind", "VarFlags", "FuncKind", "CallConv", "InvokeKind", "FuncFlags",
                          "TypeKind", "SysKind"})
        EXPECT_TRUE(Namespace::getNamespace("Tlb")->getEnum(e)) << e;
}

TEST_F(TlbRecords, ReaderLayoutsReadBack)
{
    // Only a few fields are set; the others keep their defaults. The search below is for the
    // enumeration name of the kind and for field names from different places in the record.
    os::TypeAttr a;
    a.guid = Guid::parse("eeeeeeee-2222-3333-4444-555555555555");
    a.typekind = os::TKIND_COCLASS;
    a.cImplTypes = 2;
    a.wMajorVerNum = 3;
    a.tdescAlias.vt = os::VT_USERDEFINED;
    a.tdescAlias.hreftype = 0x12C;
    const auto attr = view("TypeAttr", a.toRecord32());
    std::string all;
    for (const auto& t : attr)
        all += t + "\n";
    SCOPED_TRACE(all);
    EXPECT_NE(all.find("TKIND_COCLASS"), std::string::npos);
    EXPECT_NE(all.find("cImplTypes"), std::string::npos);
    EXPECT_NE(all.find("memidConstructor"), std::string::npos);

    os::FuncDesc f;
    // The numbers must come back as names. The kind and the calling convention both hold 4 yet
    // give FUNC_DISPATCH and CC_STDCALL, so each field has to be read through its own enumeration.
    f.invkind = 2;
    f.funckind = 4;
    f.callconv = 4;
    f.elemdescFunc.tdesc.vt = os::VT_HRESULT;
    std::string funcs;
    for (const auto& t : view("FuncDesc", f.toRecord32()))
        funcs += t + "\n";
    EXPECT_NE(funcs.find("INVOKE_PROPERTYGET"), std::string::npos) << funcs;
    EXPECT_NE(funcs.find("FUNC_DISPATCH"), std::string::npos) << funcs;
    EXPECT_NE(funcs.find("CC_STDCALL"), std::string::npos) << funcs;

    os::VarDesc v;
    // The constant is the C++ side's name for the kind, and the view must show the same name from
    // the stored number.
    v.varkind = os::VAR_CONST;
    std::string vars;
    for (const auto& t : view("VarDesc", v.toRecord32()))
        vars += t + "\n";
    EXPECT_NE(vars.find("VAR_CONST"), std::string::npos) << vars;

    os::TLibAttr l;
    // System kind 1 is shown as SYS_WIN32.
    l.syskind = 1;
    std::string lib;
    for (const auto& t : view("TlibAttr", l.toRecord32()))
        lib += t + "\n";
    EXPECT_NE(lib.find("SYS_WIN32"), std::string::npos) << lib;
}

} // namespace
} // namespace olv::executables
