// PE images: the order of the tree, the section nodes, the optional header's two forms, the
// hand-over of sections to the image model, and which reader the dispatch picks by kind.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace olv::executables {
namespace {

using namespace testing;

// Runs small synthetic PE images, built byte by byte with the fixture helpers, through ParserPE
// and compares the result with exact expectations. A parse yields an ObjectExe whose child texts
// give the tree order and whose getImage() gives the model of sections and addresses, so tests
// check both views of the same bytes. The usual pattern is to build an image, overwrite single
// header fields at computed offsets, parse, then compare. PeDispatch derives from this fixture to
// reuse its registration, but enters through parseExecutableBytes.
class PeImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableClasses();
    }

    Ref<native::ObjectExe> parse(const Bytes& bytes)
    {
        // The member holds the byte array beyond this call, because the parser is local while an
        // unopened symbol table still has bytes to read after the parse. Another call in the same
        // test replaces the reference.
        m_bytes = bytes.array();
        // The flag false means the bytes are laid out as a file.
        // MemoryImageTakesTheHeadersImageBase passes true and therefore builds its own parser.
        ParserPE parser(m_bytes.get(), false);
        return parser.parseImage("C:\\prog.exe");
    }

    static Bytes twoSections()
    {
        // The single-quoted '\x90' with a count gives 0x30 equal bytes, so .text covers relative
        // addresses 0x1000 to 0x102F. The flags of .rdata, 0x40000040, mean initialized data plus
        // readable, without the code flag.
        Section text{".text", std::string(0x30, '\x90')};
        Section rdata{".rdata", "hello", 0x40000040};
        return peImage({text, rdata});
    }

    // The image with a symbol table of one external symbol "_main" in section 1 after it
    // (its value and type as given), and an empty string table.
    static Bytes withMainSymbol(Bytes image, std::uint32_t value, std::uint16_t type)
    {
        // A COFF symbol record is 18 bytes: name at 0, value at 8, section number at 12, type at
        // 14, storage class at 16 (2 is external). The string table follows at 18, and its length
        // field counts itself, so 4 means empty.
        const std::size_t table = image.size();
        image.putText(table, "_main");
        image.put32(table + 8, value);
        image.put16(table + 12, 1);
        image.put16(table + 14, type);
        image.put8(table + 16, 2);
        image.put32(table + 18, 4);
        // The COFF header starts at 0x84, after the signature at 0x80. Its fields at 8 and 12 are
        // the file offset of the symbol table and the number of symbols; without both, the
        // appended record would not be found.
        image.put32(0x84 + 8, static_cast<std::uint32_t>(table));
        image.put32(0x84 + 12, 1);
        return image;
    }

    Ref<IByteArray> m_bytes;
};

TEST_F(PeImage, ParametersAddedByTheImageAreRuntimeWords)
{
    const Ref<TypeBase> dword = native::ObjectFilePE::getDwordType();
    // Compares addresses, not values: both calls must hand out the same type object.
    EXPECT_EQ(dword.get(), TypeBase::getBasicType("dword").get());
    EXPECT_EQ(dword->getSize(), 4);
}

TEST_F(PeImage, TreeHoldsTheHeadersThenTheSections)
{
    // A symbol table of one symbol, as images built with debug information keep.
    Bytes image = withMainSymbol(twoSections(), 0, 0);
    auto exe = parse(image);
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->toString(), "C:\\prog.exe");
    // The expected list fixes the order. The symbol table lies at the very end of the file, yet
    // its node comes right after the COFF header that points to it.
    EXPECT_EQ(childTexts(*exe),
              (std::vector<std::string>{"MSDOSHeader", "COFFHeader", "Symbols", "StandardHeader", "Header32",
                                        "Sections", "Code", "C:\\prog.exe"}));
    EXPECT_EQ(childTexts(vectorChild(*exe, "Sections")),
              (std::vector<std::string>{"1 = .text", "2 = .rdata"}));
    EXPECT_EQ(field(child(*exe, "COFFHeader"), "Machine"), "0x014c MACHINE_I386");
}

// An image's symbol table is read when its node is opened, once, whichever thread asks first;
// the image model has the names of its functions before that. Relocations in a section header
// point at symbol nodes, so such an image has its table read with the tree.
TEST_F(PeImage, SymbolTableIsReadWhenOpened)
{
    const std::size_t table = twoSections().size();
    // Type 0x20 marks the symbol as a function. With value 4 in section 1, which starts at 0x1000,
    // its address is 0x1004, the one looked up below.
    Bytes image = withMainSymbol(twoSections(), 4, 0x20);
    auto exe = parse(image);
    ASSERT_TRUE(exe);
    auto* symbols = dynamic_cast<SymbolTablePE*>(child(*exe, "Symbols"));
    ASSERT_TRUE(symbols);
    // The model's names are read from the table on the first look-up, by either thread.
    const native::ObjectFilePE* model = exe->getImage();
    // Each thread writes its own array element and the test reads both only after join, so the
    // look-up is the only thing the threads share.
    const String* named[2] = {};
    std::thread looker([&] { named[1] = model->findSymbolName(0x1004); });
    named[0] = model->findSymbolName(0x1004);
    looker.join();
    ASSERT_TRUE(named[0]);
    // Equal pointers, not merely equal text, show that both threads got the same stored name. The
    // model drops the leading underscore of "_main", which the tree node further down keeps.
    EXPECT_EQ(named[0], named[1]);
    EXPECT_EQ(*named[0], "main");
    EXPECT_EQ(model->getFunctionSymbolStarts(), std::vector<std::uint32_t>{0x1004});
    Ref<VectorObject> seen[2];
    std::thread other([&] { seen[1] = symbols->getChildren(); });
    seen[0] = symbols->getChildren();
    other.join();
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ(seen[0].get(), seen[1].get());
    char strings[32];
    // The string table starts one 18-byte record after the symbol table. For this image of 2048
    // bytes that is 0x800 + 18 = 0x812, so the expected text is "0x0812 String Table".
    std::snprintf(strings, sizeof strings, "0x%04zx String Table", table + 18);
    EXPECT_EQ(childTexts(*seen[0]), (std::vector<std::string>{strings, "0 = _main"}));
    EXPECT_EQ(treeLines(*symbols), treeLines(*seen[0])) << "shown as the vector it holds";

    // The section table starts at 0x84 + 20 (COFF header) + 224 (PE32 optional header) = 0x178,
    // and the relocation count is at 32 in each 40-byte section header.
    image.put16(0x84 + 20 + 224 + 32, 1); // one relocation in .text
    auto eager = parse(image);
    ASSERT_TRUE(eager);
    EXPECT_TRUE(dynamic_cast<VectorObject*>(child(*eager, "Symbols")));
}

TEST_F(PeImage, SectionsGoToTheImageModel)
{
    auto exe = parse(twoSections());
    native::ObjectFilePE* image = exe->getImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getImageBase(), 0x400000u);
    EXPECT_EQ(image->getImageSize(), 0x3000u) << "SizeOfImage reaches the model";
    ASSERT_TRUE(image->getTextSection());
    // The model works with addresses relative to the image base: .text is at 0x1000, not at
    // 0x401000.
    EXPECT_EQ(image->getTextSection()->address, 0x1000u);
    EXPECT_EQ(image->getTextSection()->bytes.size(), 0x30u);
    EXPECT_EQ(image->getTextSection()->bytes[0], 0x90);
    ASSERT_TRUE(image->getRDataSection());
    EXPECT_TRUE(image->isCode(0x1010));
    EXPECT_FALSE(image->isCode(0x2000));
    EXPECT_EQ(image->getEntryPoint(), 0x1000u);
    native::PagePE* page = image->getPage(0x1000, false);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->getObjects().size(), 1u);
    EXPECT_EQ(page->getObjects()[0]->toString(), "-1   0x001000  PEMain()") << "the entry point's export";
}

TEST_F(PeImage, SizeOfImageDoesNotWidenTheReads)
{
    Bytes image = twoSections();
    // SizeOfImage is at 56 in the optional header. The next write changes the raw data offset, at
    // 20 in the second section header: 0x100000 is far beyond the 2048 bytes held but below the
    // claimed 0x7FFFFFFF, so only a limit taken from the real data length rejects it.
    image.put32(0x84 + 20 + 56, 0x7FFFFFFF);
    // The second section's data lies past the bytes held, inside the claimed image.
    image.put32(0x84 + 20 + 224 + 40 + 20, 0x100000);
    auto exe = parse(image);
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->getImage()->getImageSize(), 0x7FFFFFFFu);
    EXPECT_TRUE(exe->getImage()->getRDataSection()->bytes.empty());
    // The lines are discarded; the point is that the whole tree can be walked and printed despite
    // the false size and offset.
    treeLines(*exe);
}

TEST_F(PeImage, SectionNamesAndSizes)
{
    // ".textbss" has exactly eight characters and fills the name field, leaving no terminating
    // zero, so the reader must stop at the field's width.
    Section full{".textbss", "x"};
    Section empty{".bss", "", 0xC0000080};
    Bytes image = peImage({full, empty});
    const std::size_t second = 0x84 + 20 + 224 + 40;
    // Fields 24 and 32 of the section header are the relocation offset and count, so the empty
    // .bss claims one relocation at 0x400.
    image.put32(second + 24, 0x400);
    image.put16(second + 32, 1);
    auto exe = parse(image);
    ASSERT_TRUE(exe);
    auto& sections = vectorChild(*exe, "Sections");
    EXPECT_EQ(childTexts(sections), (std::vector<std::string>{"1 = .textbss", "2 = .bss"}));
    // A size-0 section keeps its header and relocation nodes.
    EXPECT_EQ(childTexts(vectorChild(sections, "2 = .bss")),
              (std::vector<std::string>{"SectionHeader", "Relocations"}));
    EXPECT_EQ(field(child(vectorChild(sections, "1 = .textbss"), "SectionHeader"), "Characteristics"),
              "0x60000020 SCN_CNT_CODE|SCN_MEM_EXECUTE|SCN_MEM_READ");
}

TEST_F(PeImage, Pe32PlusHasNoHeader32NorBaseOfData)
{
    auto exe = parse(peImage({Section{".text", "\xC3"}}, 0x20B));
    ASSERT_TRUE(exe);
    EXPECT_EQ(childTexts(*exe),
              (std::vector<std::string>{
                  "MSDOSHeader", "COFFHeader", "StandardHeader64",
                  "PE32+ = the optional header from ImageBase on (64-bit fields) is not shown",
                  "Data Directories = not shown for PE32+ images", "Sections", "Code", "C:\\prog.exe"}));
    auto* standard = dynamic_cast<ObjectProperties*>(child(*exe, "StandardHeader64"));
    ASSERT_TRUE(standard);
    const std::vector<std::string> fields = childTexts(*standard->getProperties());
    // The prefix test makes BaseOfCode the last field. In PE32 the next four bytes are BaseOfData,
    // but in PE32+ the 64-bit ImageBase already begins there.
    EXPECT_EQ(fields.back().rfind("BaseOfCode", 0), 0u) << "the low half of ImageBase is no BaseOfData";
    EXPECT_EQ(exe->getImage()->getImageBase(), 0u) << "a file's PE32+ image has base 0";
}

TEST_F(PeImage, MemoryImageTakesTheHeadersImageBase)
{
    Bytes image = peImage({Section{".text", "\xC3"}}, 0x20B);
    m_bytes = image.array();
    ParserPE parser(m_bytes.get(), true);
    auto exe = parser.parseImage("module");
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->getImage()->getImageBase(), 0x140000000u);
    EXPECT_TRUE(exe->getImage()->isMemoryImage());
}

// offset_reloc_table other than 0x40 is a plain MS-DOS program, unless offset_new_header
// points at "PE\0\0": the loader goes by that alone.
TEST_F(PeImage, RelocationTableOffsetAndTheNewHeader)
{
    struct Case {
        const char* name;
        std::uint16_t relocationTable;
        bool signature;
        bool pe;
    } cases[] = {{"0x40", 0x40, true, true},
                 {"0x60 with PE", 0x60, true, true},
                 {"0x3E with PE", 0x3E, true, true},
                 {"0x3E without PE", 0x3E, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = twoSections();
        image.put16(24, c.relocationTable);
        // Reads the low 16 bits of the header offset, 0x80 here, and overwrites the four signature
        // bytes there with 4C 45 00 00. The rest of the PE header stays intact, so the signature
        // alone decides the outcome.
        if (!c.signature)
            image.put32(image.b[60] | image.b[61] << 8, 0x0000454C); // "LE" at offset_new_header
        auto exe = parse(image);
        ASSERT_TRUE(exe);
        EXPECT_EQ(childTexts(*exe).at(0), "MSDOSHeader");
        EXPECT_EQ(child(*exe, "COFFHeader") != nullptr, c.pe);
        ASSERT_TRUE(exe->getImage());
        // A plain MS-DOS program still gets an image model, with base 0.
        EXPECT_EQ(exe->getImage()->getImageBase(), c.pe ? 0x400000u : 0u);
    }
}

TEST_F(PeImage, NotAnImage)
{
    Bytes bytes;
    bytes.putText(0, "ZM not an image");
    EXPECT_FALSE(parse(bytes));
}

TEST_F(PeImage, NewHeaderOffsetPastTheEndLeavesAnError)
{
    Bytes image = twoSections();
    // Adding a header size to this offset in 32 bits would wrap, for example 0xFFFFFFF0 + 24 = 8,
    // and seem to lie inside the data. The DOS header read before it stays in the tree, and the
    // error takes the place of the rest.
    image.put32(60, 0xFFFFFFF0);
    auto exe = parse(image);
    ASSERT_TRUE(exe);
    EXPECT_EQ(childTexts(*exe),
              (std::vector<std::string>{
                  "MSDOSHeader", "Error = offset_new_header 0xfffffff0 lies outside the data (2048 bytes)"}));
}

// A row has one of three outcomes: firstChild set means a tree beginning with that node, error set
// means an EFormat with that text, and neither means an empty result without an exception. The
// test looks at error first.
struct DispatchCase {
    const char* name;
    workspace::FileKind kind;
    const char* firstChild; // none: no result
    std::uint16_t machine = 0x14C;
    const char* error = nullptr; // the reader refuses the file with this message
};

class PeDispatch : public PeImage, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(PeDispatch, PicksTheReaderByKind)
{
    Section text{".text", "\x55\x89\xE5\xC3"};
    Bytes object = coffObject({text}, {Symbol{"_f"}});
    const DispatchCase& c = GetParam();
    // The machine is the first field of a COFF object, so this changes what the file claims to be
    // and leaves everything else as it was.
    object.put16(0, c.machine);
    auto bytes = object.array();
    if (c.error) {
        try {
            parseExecutableBytes(c.kind, "f.obj", bytes.get());
            // Reached only if the parse returns normally. Without it, a row that expects a refusal
            // would pass when nothing is thrown.
            ADD_FAILURE() << "no error";
        } catch (const EFormat& e) {
            EXPECT_EQ(e.getMessage(), c.error);
        }
        return;
    }
    Ref<Object> tree = parseExecutableBytes(c.kind, "f.obj", bytes.get());
    if (!c.firstChild) {
        EXPECT_FALSE(tree);
        return;
    }
    ASSERT_TRUE(tree);
    auto* root = dynamic_cast<native::ObjectExe*>(tree.get());
    ASSERT_TRUE(root);
    EXPECT_EQ(childTexts(*root).at(0), c.firstChild);
}

// Apart from the machine field, every row reads the same object bytes, so differences come from
// the kind or the machine. Known but unsupported machines are refused with a message, while 0x1234
// is not taken for COFF at all and gives an empty result.
const DispatchCase kDispatch[] = {
    {"ObjectKind", workspace::FileKind::ObjectFile, "COFFHeader"},
    {"UnknownKindFallsBackToObject", workspace::FileKind::Unknown, "COFFHeader"},
    {"ExeKindNeedsMZ", workspace::FileKind::Exe, nullptr},
    {"LibraryKindNeedsArch", workspace::FileKind::Library, nullptr},
    {"TypeLibraryKindIsNotOurs", workspace::FileKind::TypeLibrary, nullptr},
    {"X86_64ObjectIsRefused", workspace::FileKind::ObjectFile, nullptr, 0x8664,
     "COFF machine 0x8664 is not read"},
    {"Arm64ObjectIsRefusedByTheFallback", workspace::FileKind::Unknown, nullptr, 0xAA64,
     "COFF machine 0xAA64 is not read"},
    {"UnknownMachineIsNoObject", workspace::FileKind::ObjectFile, nullptr, 0x1234},
};
// The row's name becomes part of the test's name, so names must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, PeDispatch, ::testing::ValuesIn(kDispatch),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace olv::executables
