// Separate debug files and CodeView data written from the published layouts (no tool makes
// them any more): the header, sections and exported names, MISC, FPO and NB09 entries, the
// subsection directory with a module, libraries, an unknown subsection and a public symbol
// table.
#include "executables/ParseDBG.h"
#include "executables/ParserPE.h"
#include "executables/tests/DirectoryFixtures.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

namespace olv::executables {
namespace {

using namespace testing;

// Turns a written file image into a tree through ParserPE. Both registrations run before each test
// that uses the fixture, ahead of any parsing.
class DbgFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableClasses();
    }
    // Gives a null reference when the bytes are not a debug file, which the tests check before
    // they look into the tree.
    Ref<native::ObjectExe> parse(const Bytes& bytes)
    {
        m_bytes = bytes.array();
        ParserPE parser(m_bytes.get(), false);
        return parser.parseDbgFile("app.dbg");
    }
    // ParserPE is handed a plain pointer, so the fixture holds the bytes. They stay alive after
    // the parser is gone, while a test reads the tree, until the next parse replaces them.
    Ref<IByteArray> m_bytes;
};

TEST(DbgNames, TypeAndSubsectionNames)
{
    // The two look-ups treat unknown numbers differently: a debug type past the named ones gives
    // an empty string, a subsection gives a fixed text. 9 and 10 stand on both sides of the last
    // type name, and 287 is just below the first subsection tested.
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
    // The tree is checked from the top down, and each list must match in full and in order, so an
    // added or moved node fails here.
    EXPECT_EQ(childTexts(*exe),
              (std::vector<std::string>{"SeparateDebugHeader", "Sections", "Exported Names", "Debug"}));
    EXPECT_EQ(childTexts(vectorChild(*exe, "Sections")), std::vector<std::string>{"1 = .text"});
    EXPECT_EQ(childTexts(vectorChild(*exe, "Exported Names")), (std::vector<std::string>{"alpha", "beta"}));
    auto& debug = vectorChild(*exe, "Debug");
    // The fourth entry has an empty caption but still keeps its place in the list.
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
    // The last child of this subsection, and of sstLibraries below, is left out of the comparison
    // by the end() - 1; the ones before it must match exactly.
    const std::vector<std::string> module = childTexts(vectorChild(directory, "sstModule"));
    EXPECT_EQ(
        std::vector<std::string>(module.begin(), module.end() - 1),
        (std::vector<std::string>{"OMFDirEntry", "OMFModule", "Style = CV", "OMFSegDesc", "Name = m.c"}));
    const std::vector<std::string> libraries = childTexts(vectorChild(directory, "sstLibraries"));
    EXPECT_EQ(std::vector<std::string>(libraries.begin(), libraries.end() - 1),
              (std::vector<std::string>{"OMFDirEntry", "OMFLibrary", "abc"}));
    // A subsection of unknown kind still gets its node, and just the number of its children is
    // compared.
    EXPECT_EQ(childTexts(vectorChild(directory, "Unknown CodeView Subsection")).size(), 2u);
    auto& publics = vectorChild(directory, "sstGlobalPub");
    const std::vector<std::string> symbols = childTexts(publics);
    ASSERT_GE(symbols.size(), 3u) << ::testing::PrintToString(symbols);
    EXPECT_EQ(symbols[2], "CVPublicSymbol32");
    EXPECT_EQ(field(publics.get(2), "name"), "hello");
    // A number is shown in hexadecimal and then in decimal, so the offset 16 reads 0x00000010
    // (16).
    EXPECT_EQ(field(publics.get(2), "off"), "0x00000010 (16)");
    EXPECT_NE(symbols[3].find("Error = symbol record at"), std::string::npos) << symbols[3];
}

TEST_F(DbgFile, NotADebugFileGivesNoTree)
{
    Bytes f = dbgFile();
    // One changed byte at the start spoils the file's signature while all the rest stays valid, so
    // the refusal can come from nothing else. The empty input must also give a null tree, without
    // an exception.
    f.put8(0, 'M');
    EXPECT_FALSE(parse(f));
    EXPECT_FALSE(parse(Bytes{}));
}

} // namespace
} // namespace olv::executables
