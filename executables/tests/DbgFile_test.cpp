// Separate debug files and CodeView data written from the published layouts (no tool makes
// them any more): the header, sections and exported names, MISC, FPO and NB09 entries, the
// subsection directory with a module, libraries, an unknown subsection and a public symbol
// table; then the same file cut and damaged.
#include "executables/ParseDBG.h"
#include "executables/ParserPE.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

using namespace testing;

// A .dbg file: header, one section, two exported names, four debug entries (MISC, FPO,
// CodeView NB09, type 10) and their data.
Bytes dbgFile()
{
    Bytes f;
    f.put16(0, 0x4944);
    f.put16(4, 0x014C);
    f.put32(16, 0x400000);
    f.put32(24, 1);
    f.put32(28, 11);
    f.put32(32, 4 * 28);
    f.putText(48, ".text");
    f.put32(48 + 8, 0x100);
    f.putText(88, std::string("alpha\0beta\0", 11));
    const std::size_t directory = 99;
    const std::size_t misc = 0x100, fpo = 0x140, cv = 0x180;
    auto entry = [&](int i, std::uint32_t type, std::uint32_t size, std::uint32_t pointer) {
        const std::size_t at = directory + 28 * i;
        f.put32(at + 12, type);
        f.put32(at + 16, size);
        f.put32(at + 24, pointer);
    };
    entry(0, 4, 0x20, misc);
    entry(1, 3, 32, fpo);
    entry(2, 2, 0x100, cv);
    entry(3, 10, 0, 0);
    // MISC: DataType 1, Length, Unicode 1, the name in 16-bit characters.
    f.put32(misc, 1);
    f.put32(misc + 4, 0x20);
    f.put8(misc + 8, 1);
    const std::string name = "app.exe";
    for (std::size_t i = 0; i < name.size(); ++i)
        f.put16(misc + 12 + 2 * i, static_cast<std::uint8_t>(name[i]));
    f.put16(misc + 12 + 2 * name.size(), 0);
    f.put32(fpo, 0x1000);
    f.put32(fpo + 16, 0x1040);
    // NB09 at cv; the directory at cv + 8.
    f.putText(cv, "NB09");
    f.put32(cv + 4, 8);
    f.put16(cv + 8, 16);
    f.put16(cv + 10, 12);
    f.put32(cv + 12, 4);
    auto sub = [&](int i, std::uint16_t type, std::uint32_t lfo, std::uint32_t cb) {
        const std::size_t at = cv + 8 + 16 + 12 * i;
        f.put16(at, type);
        f.put32(at + 4, lfo);
        f.put32(at + 8, cb);
    };
    sub(0, 288, 0x80, 0x1C);
    sub(1, 296, 0xA0, 10);
    sub(2, 400, 0xB0, 4);
    sub(3, 298, 0xC0, 0x30);
    // sstModule: style "CV", one segment, the name "m.c".
    f.put16(cv + 0x80 + 4, 1);
    f.putText(cv + 0x80 + 6, "CV");
    f.put16(cv + 0x80 + 8, 1);
    f.putText(cv + 0x80 + 20, "\x03m.c");
    // sstLibraries: the first name "abc", then a length of 200 with 5 bytes left.
    f.putText(cv + 0xA0, std::string("\0\x03"
                                     "abc\xC8"
                                     "defg",
                                     10));
    // sstGlobalPub: the hash header, an S_PUB_32 "hello" of reclen 0x18, then reclen 0.
    const std::size_t pub = cv + 0xC0 + 16;
    f.put16(pub, 0x18);
    f.put16(pub + 2, 0x1009);
    f.put32(pub + 4, 0x10);
    f.put32(pub + 8, 1);
    f.put8(pub + 14, 5);
    f.putText(pub + 15, "helloXYZ");
    f.put16(pub + 0x1A, 0);
    f.grow(cv + 0x100);
    return f;
}

class DbgFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableClasses();
    }
    Ref<native::ObjectExe> parse(const Bytes& bytes)
    {
        m_bytes = bytes.array();
        ParserPE parser(m_bytes.get(), false);
        return parser.parseDbgFile("app.dbg");
    }
    Ref<IByteArray> m_bytes;
};

TEST(DbgNames, TypeAndSubsectionNames)
{
    EXPECT_EQ(ParseDBG::debugTypeName(0).str(), "Unknown");
    EXPECT_EQ(ParseDBG::debugTypeName(9).str(), "Borland");
    EXPECT_EQ(ParseDBG::debugTypeName(10).str(), "");
    EXPECT_EQ(ParseDBG::debugTypeName(0xFFFFFFFF).str(), "");
    EXPECT_EQ(ParseDBG::subsectionName(288).str(), "sstModule");
    EXPECT_EQ(ParseDBG::subsectionName(308).str(), "sstStaticSym");
    EXPECT_EQ(ParseDBG::subsectionName(400).str(), "Unknown CodeView Subsection");
    EXPECT_EQ(ParseDBG::subsectionName(287).str(), "Unknown CodeView Subsection");
}

TEST_F(DbgFile, ReadsEveryPartOfAWrittenFile)
{
    auto exe = parse(dbgFile());
    ASSERT_TRUE(exe);
    EXPECT_EQ(childTexts(*exe),
              (std::vector<std::string>{"SeparateDebugHeader", "Sections", "Exported Names", "Debug"}));
    EXPECT_EQ(childTexts(vectorChild(*exe, "Sections")), std::vector<std::string>{"1 = .text"});
    EXPECT_EQ(childTexts(vectorChild(*exe, "Exported Names")), (std::vector<std::string>{"alpha", "beta"}));
    auto& debug = vectorChild(*exe, "Debug");
    EXPECT_EQ(childTexts(debug), (std::vector<std::string>{"Misc", "FPO", "CodeView", ""}));
    EXPECT_EQ(childTexts(vectorChild(debug, "Misc")),
              (std::vector<std::string>{"PEDebugDirectory", "PEDebugMisc", "app.exe"}));
    EXPECT_EQ(childTexts(vectorChild(debug, "FPO")),
              (std::vector<std::string>{"PEDebugDirectory", "PEDebugFPO", "PEDebugFPO"}));
    auto& codeView = vectorChild(debug, "CodeView");
    EXPECT_EQ(childTexts(codeView), (std::vector<std::string>{"PEDebugDirectory", "Signature = NB09",
                                                              "PEDebugCodeView", "Directory Header"}));
    auto& directory = vectorChild(codeView, "Directory Header");
    EXPECT_EQ(childTexts(directory),
              (std::vector<std::string>{"OMFDirHeader", "sstModule", "sstLibraries",
                                        "Unknown CodeView Subsection", "sstGlobalPub"}));
    const std::vector<std::string> module = childTexts(vectorChild(directory, "sstModule"));
    EXPECT_EQ(
        std::vector<std::string>(module.begin(), module.end() - 1),
        (std::vector<std::string>{"OMFDirEntry", "OMFModule", "Style = CV", "OMFSegDesc", "Name = m.c"}));
    const std::vector<std::string> libraries = childTexts(vectorChild(directory, "sstLibraries"));
    EXPECT_EQ(std::vector<std::string>(libraries.begin(), libraries.end() - 1),
              (std::vector<std::string>{"OMFDirEntry", "OMFLibrary", "abc"}));
    EXPECT_EQ(childTexts(vectorChild(directory, "Unknown CodeView Subsection")).size(), 2u);
    auto& publics = vectorChild(directory, "sstGlobalPub");
    const std::vector<std::string> symbols = childTexts(publics);
    ASSERT_GE(symbols.size(), 3u) << ::testing::PrintToString(symbols);
    EXPECT_EQ(symbols[2], "CVPublicSymbol32");
    EXPECT_EQ(field(publics.get(2), "name"), "hello");
    EXPECT_EQ(field(publics.get(2), "off"), "0x00000010 (16)");
    EXPECT_NE(symbols[3].find("Error = symbol record at"), std::string::npos) << symbols[3];
}

TEST_F(DbgFile, NotADebugFileGivesNoTree)
{
    Bytes f = dbgFile();
    f.put8(0, 'M');
    EXPECT_FALSE(parse(f));
    EXPECT_FALSE(parse(Bytes{}));
}

// Every cut of the file, and hostile counts: a tree, never a read outside the bytes.
TEST_F(DbgFile, CutAndDamagedFilesGiveTrees)
{
    const Bytes whole = dbgFile();
    for (std::size_t n = 2; n < whole.size(); n += 3) {
        Bytes cut;
        cut.b.assign(whole.b.begin(), whole.b.begin() + static_cast<std::ptrdiff_t>(n));
        auto exe = parse(cut);
        ASSERT_TRUE(exe) << n;
        treeLines(*exe);
    }
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        const char* error;
    };
    const Case cases[] = {
        {"NumberOfSections 0x7FFFFFFF", 24, 0x7FFFFFFF, "section headers claimed"},
        {"cDir 0x7FFFFFFF", 0x180 + 12, 0x7FFFFFFF, "directory entries claimed"},
        {"lfo outside", 0x180 + 24 + 4, 0x7FFFFFF0, "lie outside the data"},
        {"DebugDirectorySize huge", 32, 0x7FFFFFF0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes f = whole;
        f.put32(c.at, c.value);
        auto exe = parse(f);
        ASSERT_TRUE(exe);
        const std::vector<std::string> lines = treeLines(*exe);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("Error = ") != std::string::npos && line.find(c.error) != std::string::npos;
        })) << ::testing::PrintToString(lines);
    }
}

} // namespace
} // namespace olv::executables
