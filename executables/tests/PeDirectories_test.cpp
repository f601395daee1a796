// The data directories of small PE32 images built byte by byte: exports with a forwarder and
// names shared through the ordinal table, imports by ordinal and by name (with and without a
// lookup table), delay imports with virtual addresses, relocation blocks and their entries'
// texts, the debug directory, the entries shown as they stand and entry 15.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "executables/tests/DirectoryFixtures.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "native/PEModelObjects.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

using namespace testing;

// The tests share one path: fill a DirectoryImage at section addresses, point data directories at
// the filled places, hand the built bytes to parse(), then walk the resulting tree from the
// ".rdata" section node down.
class PeDirectories : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableClasses();
    }

    // The fixture keeps the array because the parser gets a raw pointer to it; a second call in
    // the same test replaces the array of the first. A failed parse gives a null result, which
    // skips the comparison of the two reading ways, so the callers assert on the result before
    // using it.
    Ref<native::ObjectExe> parse(const Bytes& bytes)
    {
        m_bytes = bytes.array();
        ParserPE parser(m_bytes.get(), false);
        Ref<native::ObjectExe> exe = parser.parseImage("C:\\lib.dll");
        // Read where the reader looks, the image gives the same tree.
        if (exe)
            EXPECT_EQ(imageLinesReadInParts(bytes.b, "C:\\lib.dll"), placeFreeLines(*exe));
        return exe;
    }
    // The node of a directory below the ".rdata" section node.
    static VectorObject& directoryNode(native::ObjectExe& exe, const std::string& name)
    {
        // Section nodes are labelled with a number and the section's name, so the lookup depends
        // on ".rdata" being the second section of the fixture's image.
        return vectorChild(vectorChild(vectorChild(exe, "Sections"), "2 = .rdata"), name);
    }
    // A node that is null or no block gives an empty list, because the failed cast ends the loop
    // at once. The caller then sees a failed comparison instead of a crash.
    static std::vector<std::string> blockTexts(const Object* block)
    {
        std::vector<std::string> texts;
        const auto* b = dynamic_cast<const codemodel::ObjectBlock*>(block);
        for (int i = 0; b && i < b->getChildCount(); ++i)
            texts.push_back(b->getChild(i)->toString().str());
        return texts;
    }
    // Children of other classes are skipped, so the descriptor row that blockTexts() returns first
    // does not appear here.
    static std::vector<std::string> importNames(const Object* table)
    {
        std::vector<std::string> names;
        const auto* b = dynamic_cast<const codemodel::ObjectBlock*>(table);
        for (int i = 0; b && i < b->getChildCount(); ++i)
            if (auto* import = dynamic_cast<native::MethodPEImport*>(b->getChild(i)))
                names.push_back(import->getName().str());
        return names;
    }

    // Holds the bytes for the whole test, beyond the parser that read them.
    Ref<IByteArray> m_bytes;
};

TEST_F(PeDirectories, ExportsListEveryNameOnceWithForwardersAsText)
{
    DirectoryImage d;
    // Base 1, six functions, three names: HeapAlloc (function 5, forwarded), run and go (both 0).
    d.at(0x2000, {0, 0, 0, 0x2300, 1, 6, 3, 0x2040, 0x2060, 0x2070});
    // The function table has six slots. Slots 0 and 2 point into code, and slot 5 holds 0x2080,
    // which lies inside the export directory (0x2000 to 0x20FF) and is therefore a forwarder's
    // text and not code. The zero slots 1, 3 and 4 must give no row.
    d.at(0x2040, {0x1000, 0, 0x1010, 0, 0, 0x2080});
    d.at(0x2060, {0x20A0, 0x20B0, 0x20B8});
    // Runs parallel to the name table: the first name takes function 5, the other two both take
    // function 0. The values are indexes into the function table, not ordinals, so the base is not
    // yet added.
    d.text16(0x2070, {5, 0, 0});
    d.str(0x2080, "NTDLL.RtlAllocateHeap");
    d.str(0x20A0, "HeapAlloc");
    d.str(0x20B0, "run");
    d.str(0x20B8, "go");
    d.str(0x2300, "lib.dll");
    d.directory(0, 0x2000, 0x100);
    auto exe = parse(d.build());
    ASSERT_TRUE(exe);
    const std::vector<std::string> texts = childTexts(directoryNode(*exe, "Exports"));
    // One descriptor row, two names for function 0, the nameless function 2 and the forwarder make
    // five.
    ASSERT_EQ(texts.size(), 5u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "ExportDirectory");
    // The ordinal shown is the index plus the base: 5 + 1 = 6.
    EXPECT_EQ(texts[4], "HeapAlloc = 6 NTDLL.RtlAllocateHeap");
    auto& exports = directoryNode(*exe, "Exports");
    std::vector<std::string> names;
    // Rows 1 to 3 lie between the descriptor and the forwarder. A row of another class would be
    // left out and make the list too short.
    for (int i = 1; i <= 3; ++i)
        if (auto* method = dynamic_cast<native::MethodPEExport*>(exports.get(i)))
            names.push_back(method->getExportName().str() + "@" + std::to_string(method->getOrdinal()));
    // Function 2 has no name, so its name is made from its ordinal, 2 + 1 = 3.
    EXPECT_EQ(names, (std::vector<std::string>{"run@1", "go@1", "export_3@3"}));
}

TEST_F(PeDirectories, ImportsByOrdinalAndNameEndAtTheZeroDescriptor)
{
    DirectoryImage d;
    // A descriptor is 20 bytes long, so the three start at 0x2100, 0x2114 and 0x2128. The
    // untouched one at 0x213C stays zero and ends the list; the directory's 0x50 bytes cover these
    // four.
    d.at(0x2100, {0x2200, 0, 0, 0x2300, 0x2240}); // WSOCK32.dll with a lookup table
    d.at(0x2114, {0, 0, 0, 0x2310, 0x2280});      // KERNEL: no lookup table, walked by its slots
    d.at(0x2128, {0x2290, 0, 0, 0x2318, 0x22A0}); // MSVCRT.dll: a name below nothing held
    // The top bit marks an import by ordinal: 0x80000011 is ordinal 0x11 = 17. Without that bit
    // the value is the address of a hint and name, here 0x2320, and zero ends the table.
    d.at(0x2200, {0x80000011, 0x2320, 0});
    d.at(0x2240, {0x80000011, 0x2320, 0});
    d.at(0x2280, {0x80000007, 0});
    // The top bit is clear, so this counts as a name's address, yet nothing lies there. The import
    // is still listed, with the value itself in its name.
    d.at(0x2290, {0x7FFFFFF0, 0});
    d.at(0x22A0, {0x7FFFFFF0, 0});
    d.str(0x2300, "WSOCK32.dll");
    d.str(0x2310, "KERNEL");
    d.str(0x2318, "MSVCRT.dll");
    // Offsets into d.rdata count from the section's start at 0x2000, so this is the 16-bit hint at
    // 0x2320, and the name follows at 0x2322.
    d.rdata.put16(0x320, 5);
    d.str(0x2322, "send");
    d.directory(1, 0x2100, 0x50);
    auto exe = parse(d.build());
    ASSERT_TRUE(exe);
    auto& imports = directoryNode(*exe, "Imports");
    ASSERT_EQ(imports.size(), 3);
    EXPECT_EQ(importNames(imports.get(0)), (std::vector<std::string>{"WSOCK32_17", "send"}));
    EXPECT_EQ(importNames(imports.get(1)), (std::vector<std::string>{"KERNEL_7"}));
    EXPECT_EQ(importNames(imports.get(2)), (std::vector<std::string>{"MSVCRT_0x7ffffff0"}));
    const std::vector<std::string> first = blockTexts(imports.get(0));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], "ImportDescriptor");
    // Child 0 is the descriptor and child 1 the import by ordinal, which leaves child 2 for
    // "send".
    const auto* send = dynamic_cast<native::MethodPEImport*>(
        dynamic_cast<codemodel::ObjectBlock*>(imports.get(0))->getChild(2));
    ASSERT_TRUE(send);
    EXPECT_EQ(send->getHint(), 5);
    // "send" is the second entry of both tables: 0x2200 + 4 and 0x2240 + 4.
    EXPECT_EQ(blockTexts(send),
              (std::vector<std::string>{"send", "OriginalThunk32 = 0x00002204", "Thunk32 = 0x00002244"}));
    ASSERT_TRUE(exe->getImage()->getImportTables());
    EXPECT_EQ(exe->getImage()->getImportTables()->size(), 3);
    // The lookup by slot address must give the very object shown in the tree, not an equal one.
    EXPECT_EQ(exe->getImage()->getImportAt(0x2244), send);
}

TEST_F(PeDirectories, DelayImportsWithVirtualAddressesAreReadLessTheImageBase)
{
    DirectoryImage d;
    // The first field is zero, which marks the addresses as virtual ones: 0x402310 less the base
    // 0x400000 is 0x2310, where the name lies. A descriptor takes 32 bytes, so the directory's
    // 0x40 bytes hold this one and a zero one that ends the list.
    d.at(0x2500, {0, 0x402310, 0, 0x402600, 0x402620, 0, 0, 0});
    d.at(0x2600, {0x80000003, 0});
    d.at(0x2620, {0x80000003, 0});
    d.str(0x2310, "KERNEL32.dll");
    d.directory(13, 0x2500, 0x40);
    auto exe = parse(d.build());
    ASSERT_TRUE(exe);
    auto& delay = directoryNode(*exe, "Delay Import");
    ASSERT_EQ(delay.size(), 1);
    EXPECT_EQ(delay.get(0)->toString(), "KERNEL32.dll");
    EXPECT_EQ(importNames(delay.get(0)), (std::vector<std::string>{"KERNEL32_3"}));
    EXPECT_EQ(blockTexts(delay.get(0)).at(0), "DelayImport");
}

TEST_F(PeDirectories, RelocationBlocksCountTheirEntriesAndShowTheirTargets)
{
    DirectoryImage d;
    d.text.put32(0x123, 0x401010);
    d.text.put32(0x004, 0x401020);
    d.text.put32(0x008, 0x402000);
    // The block's size includes its 8-byte header: (16 - 8) / 2 = 4 entries. The second block has
    // (12 - 8) / 2 = 2, and both together fill the directory's 0x1C bytes.
    d.at(0x2700, {0x1000, 16});
    // The top four bits are the type and the lower twelve the offset in the page: 0x3123 is type
    // 3, HIGHLOW, at 0x1000 + 0x123. The closing 0x0000 is padding; it counts in the block's title
    // "1000 - 4" but gets no row of its own.
    d.text16(0x2708, {0x3123, 0x3004, 0x3008, 0x0000});
    d.at(0x2710, {0x1000, 12});
    d.text16(0x2718, {0x3010, 0x3014});
    d.directory(5, 0x2700, 0x1C);
    auto exe = parse(d.build());
    ASSERT_TRUE(exe);
    auto& relocations = directoryNode(*exe, "Base Relocation");
    ASSERT_EQ(relocations.size(), 2);
    EXPECT_EQ(relocations.get(0)->toString(), "1000 - 4");
    const std::vector<std::string> entries = childTexts(*dynamic_cast<VectorObject*>(relocations.get(0)));
    ASSERT_GE(entries.size(), 4u) << ::testing::PrintToString(entries);
    EXPECT_EQ(entries[0], "BaseRelocation");
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& e) { return e.starts_with("0x"); }),
              3);
    EXPECT_EQ(entries.back().substr(0, 16), "0x  8 HIGHLOW - ");
    EXPECT_EQ(relocations.get(1)->toString(), "1000 - 2");

    // The entry's text is checked without an image here. The target is a plain pointer, so the
    // references declared below must outlive the cases.
    struct Case {
        std::uint16_t word;
        Object* target;
        std::uint32_t address;
        const char* text;
    };
    auto named = make<ObjectString>("fn_7");
    // An exported variable's object pads its columns from where its own text starts.
    auto variable = make<native::VariablePEExport>();
    variable->setName("counter");
    variable->setExport(6, "counter");
    auto data = make<native::StaticObjectPE>(nullptr, 0x3010, 0, variable);
    // A target's own text is preferred to the address. Without a target the address is shown, and
    // with neither the text ends after the type's name. 0xA010 splits into type 10 and offset
    // 0x010.
    const Case cases[] = {
        {0x3123, named.get(), 0, "0x123 HIGHLOW - fn_7"},
        {0x3123, data.get(), 0x3010, "0x123 HIGHLOW - 0x3010  - 0     : 6    -- Empty Data Type -- counter"},
        {0x3123, nullptr, 0x1500, "0x123 HIGHLOW - 0x1500"},
        {0x1005, nullptr, 0, "0x  5 HIGH"},
        {0xA010, nullptr, 0, "0x 10 DIR64"}};
    for (const Case& c : cases)
        EXPECT_EQ(ObjectPERelocationEntry(0x1000, c.word, c.target, c.address).toString().str(), c.text);
}

TEST_F(PeDirectories, RecordDirectoriesShowTheirRecordsAndEntryFifteenIsNeverRead)
{
    DirectoryImage d;
    d.at(0x2800, {0x402810, 0x402814, 0x402818, 0x40281C, 0, 0});
    d.directory(9, 0x2800, 24);
    d.directory(10, 0x2840, 64);
    // The structure's own size field says 64 bytes, or sixteen dwords. Two of them hold pairs of
    // 16-bit fields, which gives the 18 rows expected below.
    d.at(0x2840, {64});
    d.directory(4, 0x2900, 0x30);
    d.directory(15, 0x2A00, 8);
    auto exe = parse(d.build());
    ASSERT_TRUE(exe);
    auto& rdata = vectorChild(vectorChild(*exe, "Sections"), "2 = .rdata");
    const std::vector<std::string> texts = childTexts(rdata);
    // Entry 15 has an address and a size in this image, so its absence shows that it was skipped
    // and not merely empty.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Reserved"), 0);
    EXPECT_EQ(field(child(rdata, "TLS"), "AddressOfIndex"), "0x00402818 (4204568)");
    // A structure of 64 bytes by its own size shows the fields it holds and none beyond them.
    EXPECT_EQ(field(child(rdata, "Load Config"), "Size"), "0x00000040 (64)");
    EXPECT_EQ(field(child(rdata, "Load Config"), "EditList"), "0x00000000 (0)");
    const std::vector<std::string> config =
        childTexts(*dynamic_cast<VectorObject*>(child(rdata, "Load Config")));
    EXPECT_EQ(config.size(), 18u);
    EXPECT_EQ(config.back(), "SecurityCookie = 0x00000000 (0)");
    // The Security entry's address is a file offset: the entry itself is shown.
    EXPECT_EQ(field(child(rdata, "Security"), "VirtualAddress"), "0x00002900 (10496)");
    EXPECT_EQ(field(child(rdata, "Security"), "Size"), "0x00000030 (48)");
}

// The directory entry's size is not the structure's: the fields follow the structure's own.
TEST_F(PeDirectories, LoadConfigShowsTheSafeExceptionHandlerFields)
{
    DirectoryImage d;
    std::vector<std::uint32_t> config(18, 0);
    // 18 dwords make 72 bytes. Reading by the directory's 64 would stop after the sixteenth dword,
    // SecurityCookie, and lose the two handler fields.
    config[0] = 72;
    config[15] = 0x402900; // SecurityCookie
    config[16] = 0x402910; // SEHandlerTable
    config[17] = 2;        // SEHandlerCount
    d.at(0x2840, config);
    d.directory(10, 0x2840, 64);
    auto exe = parse(d.build());
    ASSERT_TRUE(exe);
    Object* view = child(vectorChild(vectorChild(*exe, "Sections"), "2 = .rdata"), "Load Config");
    EXPECT_EQ(field(view, "Size"), "0x00000048 (72)");
    EXPECT_EQ(field(view, "SecurityCookie"), "0x00402900 (4204800)");
    EXPECT_EQ(field(view, "SEHandlerTable"), "0x00402910 (4204816)");
    EXPECT_EQ(field(view, "SEHandlerCount"), "0x00000002 (2)");
}

// A file of no known kind (a driver's .sys, an .efi) lies on disk as any image does: its
// directories are read at their file offsets, as those of an .exe are.
TEST_F(PeDirectories, AFileOfNoKnownKindIsReadByItsFileOffsets)
{
    DirectoryImage d;
    d.at(0x2800, {0x402810, 0x402814, 0x402818, 0x40281C, 0, 0});
    d.directory(9, 0x2800, 24);
    m_bytes = d.build().array();
    Ref<Object> tree = parseExecutableBytes(workspace::FileKind::Unknown, "driver.sys", m_bytes.get());
    // A plain pointer into the tree, valid while the reference above holds it.
    auto* exe = dynamic_cast<native::ObjectExe*>(tree.get());
    ASSERT_TRUE(exe);
    EXPECT_EQ(field(child(vectorChild(vectorChild(*exe, "Sections"), "2 = .rdata"), "TLS"), "AddressOfIndex"),
              "0x00402818 (4204568)");
}

TEST_F(PeDirectories, DebugEntriesShowTheirDataAtTheirFilePointers)
{
    DirectoryImage d;
    // The record is found by its position in the file, which differs from its address 0x2900 in
    // memory; the entry below carries both.
    const std::uint32_t rsds = static_cast<std::uint32_t>(kRdataFile + 0x900);
    d.at(0x2800, {0, 0, 0, 2, 24, 0x2900, rsds});
    // Entries are 28 bytes long, so the second starts at 0x281C. It has a type but no data, and
    // must show its descriptor row alone.
    d.at(0x281C, {0, 0, 0, 10, 0, 0, 0});
    // Four bytes of signature, sixteen of GUID and four of age make the 24 bytes the entry states,
    // so nothing is left for the PDB path.
    d.rdata.putText(0x900, "RSDS0123456789abcdef\x01\0\0\0");
    d.directory(6, 0x2800, 56);
    auto exe = parse(d.build());
    ASSERT_TRUE(exe);
    auto& debug = directoryNode(*exe, "Debug");
    ASSERT_EQ(debug.size(), 2);
    EXPECT_EQ(debug.get(0)->toString(), "CodeView");
    // The GUID's first three fields are little-endian: the bytes "0123" (30 31 32 33) read as
    // 33323130. The last eight bytes keep their order.
    EXPECT_EQ(childTexts(*dynamic_cast<VectorObject*>(debug.get(0))),
              (std::vector<std::string>{"PEDebugDirectory", "Signature = RSDS",
                                        "GUID = {33323130-3534-3736-3839-616263646566}", "Age = 1",
                                        "PDB = ", "RSDS, 24 bytes"}));
    EXPECT_EQ(debug.get(1)->toString(), "");
    EXPECT_EQ(childTexts(*dynamic_cast<VectorObject*>(debug.get(1))),
              std::vector<std::string>{"PEDebugDirectory"});
}

} // namespace
} // namespace olv::executables
