// The record types as views show them: enumeration names, signed fields, flag words cut into
// bit fields and counted arrays.
#include "executables/ExecutableRecords.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "binformats/ParserByteArray.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

using namespace testing;

class PeRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableRecordTypes();
    }
    // Lays the record over the bytes and returns one text per field in record order, so an index
    // into the result is the field's position: in the COFF header 1 is NumberOfSections and 6 is
    // Characteristics.
    static std::vector<std::string> fields(ExeRecord record, const Bytes& bytes)
    {
        auto node = binformats::createRecordVector(exeRecord(record), bytes.b, false);
        return childTexts(*node);
    }
};

TEST_F(PeRecords, DeclaredOnceWithTheirSizes)
{
    // SetUp has registered the types already; this second call must leave the lookups and sizes
    // below as they were.
    registerExecutableRecordTypes();
    struct Case {
        ExeRecord record;
        const char* space;
        int size;
    };
    const Case cases[] = {{ExeRecord::MSDOSHeader, "MSDOS", 64},
                          {ExeRecord::NEHeader, "NE", 256},
                          {ExeRecord::ArhiveMemberHeader, "COFF", 60},
                          {ExeRecord::ImportHeader, "COFF", 21},
                          {ExeRecord::Header32, "PE", 196},
                          {ExeRecord::StandardHeader64, "PE", 24},
                          {ExeRecord::SymbolAuxSection, "PE", 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(exeRecordName(c.record));
        ObjectFields* type = exeRecord(c.record);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->getSize(), c.size);
        EXPECT_TRUE(Namespace::getNamespace(c.space)->findType(exeRecordName(c.record)));
    }
    const Enum* types = Namespace::getNamespace("PE")->getEnum("RelocationEntryType");
    ASSERT_TRUE(types);
    std::vector<std::string> nine;
    // The enumeration holds types of several machines, so a value may have more than one name.
    // Both names of 9 must survive, in this order.
    for (const auto& v : types->getValues())
        if (v.value == 9)
            nine.push_back(v.name.str());
    EXPECT_EQ(nine, (std::vector<std::string>{"MIPS_JMPADDR16", "IA64_IMM64"}));
    EXPECT_EQ(Namespace::getNamespace("PE")->getEnum("Characteristics")->getCount(), 41);
}

TEST_F(PeRecords, ViewsNameTheirValues)
{
    Bytes entry;
    // The word holds the type in its top four bits and the offset in the other twelve: 0xA010 is
    // type 0xA and offset 0x010, shown as 16.
    entry.put16(0, 0xA010);
    EXPECT_EQ(fields(ExeRecord::RelocationEntry, entry),
              (std::vector<std::string>{"wType = 0xa010 (Offset=16, Type=DIR64)"}));

    Bytes coff;
    coff.put16(0, 0x14C);
    // Read as signed 16 bits, 0x8001 is 32769 - 65536 = -32767. The flags 0x2102 are 0x0002,
    // 0x0100 and 0x2000, and the view names them from the lowest bit up.
    coff.put16(2, 0x8001);
    coff.put16(18, 0x2102);
    EXPECT_EQ(fields(ExeRecord::COFFHeader, coff).at(0), "Machine = 0x014c MACHINE_I386");
    EXPECT_EQ(fields(ExeRecord::COFFHeader, coff).at(1), "NumberOfSections = 0x8001 (-32767)");
    EXPECT_EQ(fields(ExeRecord::COFFHeader, coff).at(6),
              "Characteristics = 0x2102 EXECUTABLE_IMAGE|_32BIT_MACHINE|DLL");

    Bytes import;
    import.put16(2, 0xFFFF);
    import.put16(18, 0x0009); // data, by name without prefix
    import.grow(21);
    // 0x0009 is binary 01001: the low two bits give type 1, the next three give name type 2, and
    // the rest is Reserved.
    EXPECT_EQ(fields(ExeRecord::ImportHeader, import).back(),
              "wType = 0x0009 (Type=IMPORT_DATA, NameType=IMPORT_NAME_NOPREFIX, Reserved=0)");

    Bytes bound;
    // The count at offset 6 sets the length of the array that follows the eight-byte descriptor:
    // two forwarders of eight bytes at 8 and 16, hence grow(24).
    bound.put16(6, 2);
    bound.put32(8, 0x11);
    bound.put32(16, 0x22);
    bound.grow(24);
    auto node = binformats::createRecordVector(exeRecord(ExeRecord::BoundImportDescriptor), bound.b, false);
    auto& forwarders = vectorChild(*node, "BoundForwarder");
    EXPECT_EQ(forwarders.size(), 2);
}

} // namespace
} // namespace olv::executables
