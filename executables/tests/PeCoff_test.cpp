// COFF object files: symbols with their auxiliary records, the string table, symbol lookup,
// relocations and line numbers with their symbols, long section names and ".drectve".
#include "executables/ExecutableRecords.h"
#include "executables/ParserPE.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

using namespace testing;

class PeCoff : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableClasses();
    }

    // The parser is given a bare pointer to the bytes, so the fixture holds both: the FindSymbol
    // test asks m_parser again after the parse has returned. A second call in one test replaces
    // both.
    Ref<native::ObjectExe> parse(const Bytes& bytes)
    {
        m_bytes = bytes.array();
        m_parser = make<ParserPE>(m_bytes.get(), false);
        return m_parser->parseObjectFile("a.obj");
    }

    Ref<IByteArray> m_bytes;
    Ref<ParserPE> m_parser;
};

// .file with a name over three auxiliary records, a section symbol, then two functions.
std::vector<Symbol> symbols()
{
    // The 32 characters of the name do not fit one 18-byte auxiliary record. Symbol indexes count
    // auxiliary records as well, so the four symbols with their 3 + 1 auxiliary records take
    // indexes 0 to 7.
    Symbol file{".file", 0, -2, 103, 3, "a_rather_long_source_file_name.c"};
    // The explicit length 8 keeps the NUL bytes, which would otherwise end the string after its
    // first byte. Little-endian, the record says length 8, 1 relocation, 2 line numbers.
    Symbol section{".text", 0, 1, 3, 1, std::string("\x08\0\0\0\x01\0\x02\0", 8)};
    Symbol main{"_main", 0, 1, 2};
    // At 18 characters the name is too long for the 8-byte name field and goes to the string
    // table, the only one of the four that does.
    Symbol helper{"_a_helper_function", 4, 1, 2};
    return {file, section, main, helper};
}

Section text()
{
    Section s{".text", "\x55\x89\xE5\xE8\0\0\0\0\xC3"};
    // Each entry is address, symbol index, type. Index 7 is _a_helper_function; index 3 falls
    // inside the auxiliary records of .file, so it names no symbol.
    s.relocations = {{4, 7, 20}, {0, 3, 6}};
    s.lines = {{6, 0}, {3, 12}};
    return s;
}

TEST_F(PeCoff, SymbolsWithAuxiliaryRecords)
{
    auto exe = parse(coffObject({text()}, symbols()));
    ASSERT_TRUE(exe);
    EXPECT_EQ(childTexts(*exe), (std::vector<std::string>{"COFFHeader", "Symbols", "Sections"}));
    auto& symbolsNode = vectorChild(*exe, "Symbols");
    // Three auxiliary records after .file: the next symbol's index is 4 higher.
    // The string table stands at 0xf0, right after the 14 records.
    EXPECT_EQ(childTexts(symbolsNode),
              (std::vector<std::string>{"0x00f0 String Table", "0 = .file", "4 = .text", "6 = _main",
                                        "7 = _a_helper_function"}));
    EXPECT_EQ(childTexts(vectorChild(symbolsNode, "0 = .file")),
              (std::vector<std::string>{".file", "Symbol", "a_rather_long_source_file_name.c"}));
    auto& section = vectorChild(symbolsNode, "4 = .text");
    EXPECT_EQ(childTexts(section), (std::vector<std::string>{".text", "Symbol", "SymbolAuxSection"}));
    EXPECT_EQ(field(child(section, "SymbolAuxSection"), "Length"), "0x00000008 (8)");
    EXPECT_EQ(field(child(section, "Symbol"), "StorageClass"), "0x03 CLASS_STATIC");
    auto& strings = vectorChild(symbolsNode, "0x00f0 String Table");
    // The size counts its own four bytes, so the first string stands at offset 4: 4 + 18
    // characters + 1 NUL = 23.
    EXPECT_EQ(childTexts(strings),
              (std::vector<std::string>{"Count = 1", "Size = 23", "0x0004 _a_helper_function"}));
}

TEST_F(PeCoff, FindSymbol)
{
    auto exe = parse(coffObject({text()}, symbols()));
    ASSERT_TRUE(exe);
    struct Case {
        int index;
        const char* text;
    };
    // Four nodes: the middle one is 6; 4 stands just before it; 1 and 5 are auxiliary records.
    const Case cases[] = {{0, "0 = .file"}, {4, "4 = .text"}, {6, "6 = _main"}, {7, "7 = _a_helper_function"},
                          {1, nullptr},     {5, nullptr},     {8, nullptr},     {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SymbolVectorPE* found = m_parser->findSymbol(c.index);
        // A symbol not found and a case without text both turn into the empty string, so one
        // comparison serves hits and misses.
        EXPECT_EQ(found ? found->toString().str() : std::string(), c.text ? c.text : "");
    }
}

TEST_F(PeCoff, SectionsHoldRelocationsLineNumbersAndTheirSymbols)
{
    auto exe = parse(coffObject({text()}, symbols()));
    ASSERT_TRUE(exe);
    auto& section = vectorChild(vectorChild(*exe, "Sections"), "1 = .text");
    // The section also lists the symbols whose section number is 1; .file, with section number -2,
    // is not among them.
    EXPECT_EQ(childTexts(section),
              (std::vector<std::string>{"SectionHeader", "Relocations", "Line Numbers", "4 = .text",
                                        "6 = _main", "7 = _a_helper_function"}));
    auto& relocations = vectorChild(section, "Relocations");
    ASSERT_EQ(relocations.size(), 2);
    auto* first = relocations.getAs<VectorObject>(0);
    EXPECT_EQ(childTexts(*first), (std::vector<std::string>{
                                      "VirtualAddress = 0x00000004 (4)", "SymbolTableIndex = 0x00000007 (7)",
                                      "Type = 0x0014 I386_REL32", "7 = _a_helper_function"}));
    // Index 3 is an auxiliary record of .file: no symbol node.
    EXPECT_EQ(relocations.getAs<VectorObject>(1)->size(), 3);
    // Both entries lie flat in one list: three items for the first, which refers to a symbol, and
    // two for the second, which holds an address.
    EXPECT_EQ(
        childTexts(vectorChild(section, "Line Numbers")),
        (std::vector<std::string>{"SymbolTableIndex = 0x00000006 (6)", "Linenumber = 0x0000 (0)", "6 = _main",
                                  "VirtualAddress = 0x00000003 (3)", "Linenumber = 0x000c (12)"}));
}

TEST_F(PeCoff, SectionNames)
{
    // The number after the slash is a decimal offset into the string table. "_f" fits the name
    // field and adds no string, so .debug_info comes first, at offset 4, right after the table's
    // size.
    Section debug{"/4", "\x01\x02"};
    Section exact{".textabc", "x"};
    Section directives{".drectve", " -export:f", 0x100A00};
    auto exe = parse(coffObject({debug, exact, directives}, {Symbol{"_f"}}, {".debug_info"}));
    ASSERT_TRUE(exe);
    auto& sections = vectorChild(*exe, "Sections");
    // "/4" shows the long name at offset 4 of the string table; 8-byte names need no end.
    EXPECT_EQ(childTexts(sections).at(0), "1 = .debug_info");
    EXPECT_EQ(childTexts(sections).at(1), "2 = .textabc");
    // Item 0 is the section header; the directive text follows it.
    EXPECT_EQ(childTexts(vectorChild(sections, "3 = .drectve")).at(1), " -export:f");
}

TEST_F(PeCoff, ObjectWithoutSymbols)
{
    auto exe = parse(coffObject({Section{".data", "abcd", 0xC0000040}}, {}));
    ASSERT_TRUE(exe);
    EXPECT_EQ(childTexts(*exe), (std::vector<std::string>{"COFFHeader", "Sections"}));
    // A bare object file has a tree but no image, so callers must test getImage() before using it.
    EXPECT_FALSE(exe->getImage());
}

TEST_F(PeCoff, DamagedSymbolTableLeavesAnError)
{
    Bytes object = coffObject({text()}, symbols());
    // Offset 12 of the COFF header is NumberOfSymbols. 2147483647 records of 18 bytes come to
    // about 38 billion bytes, more than 32-bit arithmetic can hold.
    object.put32(12, 0x7FFFFFFF);
    auto exe = parse(object);
    ASSERT_TRUE(exe);
    const auto texts = childTexts(*exe);
    ASSERT_EQ(texts.size(), 3u);
    // rfind with position 0 matches at the start only; the file offset that ends the message is
    // left open.
    EXPECT_EQ(texts[1].rfind("Error = Symbols: symbol table: 2147483647 records of 18 bytes at", 0), 0u)
        << texts[1];
    // Relocations find no symbols, and nothing else is lost.
    EXPECT_EQ(childTexts(vectorChild(*exe, "Sections")), (std::vector<std::string>{"1 = .text"}));
}

TEST_F(PeCoff, StringTableSizePastTheEnd)
{
    Bytes object = coffObject({text()}, symbols());
    // The string table is the last 23 bytes of the file, and its first four are the size that gets
    // overwritten.
    const std::size_t strings = object.size() - 23;
    object.put32(strings, 0x10000000);
    auto exe = parse(object);
    ASSERT_TRUE(exe);
    auto& table = vectorChild(vectorChild(*exe, "Symbols"), "0x00f0 String Table");
    EXPECT_EQ(childTexts(table).at(2).rfind("Error = the string table's size 268435456", 0), 0u);
    EXPECT_TRUE(child(vectorChild(*exe, "Symbols"), "7 = _a_helper_function")) << "names still resolve";
}

TEST_F(PeCoff, SectionNumberIsSignedInTheView)
{
    Bytes object = coffObject({text()}, {});
    // Offset 2 of the header is the 16-bit NumberOfSections. 0x8001 is 32769 unsigned and 32769 -
    // 65536 = -32767 signed; read as signed, it leaves the Sections node present but empty.
    object.put16(2, 0x8001);
    auto exe = parse(object);
    ASSERT_TRUE(exe);
    EXPECT_EQ(field(child(*exe, "COFFHeader"), "NumberOfSections"), "0x8001 (-32767)");
    EXPECT_EQ(vectorChild(*exe, "Sections").size(), 0);
}

} // namespace
} // namespace olv::executables
