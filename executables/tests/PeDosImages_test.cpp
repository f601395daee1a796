// MS-DOS, NE and LE executables assembled by nasm: the plain MS-DOS reader with its segment
// table and image model, and the new-format headers that are shown but not read further.
#include "executables/ParserPE.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace olv::executables {
namespace {

using namespace testing;

// A header whose fields are given by name; the file's bytes follow `body`.
std::string dosHeader(const std::string& fields)
{
    // The defaults stand ahead of `fields` because nasm uses the latest %define when the dw lines
    // are expanded, so a caller names only what it changes. The two dw lines fill 14 words, or
    // 0x1C bytes, the padding runs to 60, and the final dd ends the header at 0x40, which is the
    // default header size of 4 paragraphs.
    return "bits 16\n"
           "%define cb_last_page 0\n%define page_count 1\n%define relocation_count 0\n"
           "%define header_size_prgh 4\n%define initial_ip 0\n%define initial_cs 0\n"
           "%define offset_reloc_table 0x1C\n%define offset_new_header 0\n" +
           fields +
           "dw 'MZ', cb_last_page, page_count, relocation_count, header_size_prgh, 0, 0xFFFF, 0, 0xB8, 0\n"
           "dw initial_ip, initial_cs, offset_reloc_table, 0\n"
           "times 60 - ($ - $$) db 0\n"
           "dd offset_new_header\n";
}

class PeDosImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so both registrations are repeated within one process.
        registerRuntimeClasses();
        registerExecutableClasses();
    }

    Ref<native::ObjectExe> assemble(const std::string& source)
    {
        // The file names are fixed, so a second call in the same test, as in the loop of
        // NewFormatHeaders, overwrites the first source and image.
        m_dir.write("x.asm", source);
        olv::testing::runPeer({"nasm", "-f", "bin", "x.asm", "-o", "x.exe"}, m_dir.path().str());
        std::ifstream in(m_dir.path("x.exe").str(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        // The parser gets only a raw pointer, so the member holds the stream past the end of this
        // call. The next call replaces it.
        m_bytes = Ref<IByteArray>(new MemoryInputStream(std::move(bytes)));
        return ParserPE(m_bytes.get(), false).parseImage("x.exe");
    }

    olv::testing::TempDir m_dir;
    Ref<IByteArray> m_bytes;
};

TEST_F(PeDosImages, SegmentsBecomeTheImageModel)
{
    // Two relocations at 0x42, a 6-byte head and two segments, the header's end at 0x70 (the
    // room for 2 2/3 segments gives 2), then 16 bytes of code and 8 of data.
    auto exe = assemble(dosHeader("%define cb_last_page 0x88\n%define relocation_count 2\n"
                                  "%define header_size_prgh 7\n%define initial_ip 2\n"
                                  "%define offset_reloc_table 0x42\n") +
                        "times 0x42 - ($ - $$) db 0\n"
                        "dw 0x0001, 0x0000, 0x0003, 0x0000\n"
                        "db 'SEGTAB'\n"
                        "dw 0, 0, 16, 2, 0, 0\n"
                        "dw 0, 1, 8, 1, 0, 0\n"
                        "times 0x70 - ($ - $$) db 0\n"
                        "push bp\nmov bp, sp\npop bp\nret\ntimes 0x80 - ($ - $$) db 0x90\n"
                        "db 'DATADATA'\n");
    ASSERT_TRUE(exe);
    EXPECT_EQ(childTexts(*exe), (std::vector<std::string>{"MSDOSHeader", "Relocations", "Sections", "Code"}));
    EXPECT_EQ(childTexts(vectorChild(*exe, "Sections")),
              (std::vector<std::string>{"Sections", "Segment", "Segment"}));
    native::ObjectFilePE* image = exe->getImage();
    ASSERT_TRUE(image);
    // The size follows from the header: one page whose last page holds 0x88 bytes. That is also
    // the file's length, 0x70 of header plus 16 of code and 8 of data.
    EXPECT_EQ(image->getImageSize(), 0x88u) << "the file is larger than its segments";
    EXPECT_TRUE(image->isCode(0));
    // The second segment record has segment number 1, and a segment unit is 16 bytes, so the data
    // begins at image address 16 and the code covers 0 to 15.
    EXPECT_FALSE(image->isCode(16));
    ASSERT_TRUE(image->getCodeRange());
    // 0x55 is `push bp`, the instruction at file offset 0x70, so the code range must start after
    // the header and not at the start of the file.
    EXPECT_EQ(image->getCodeRange()->bytes[0], 0x55);
    std::vector<std::string> objects;
    // The entry point is expected at 2, from initial_cs 0 and initial_ip 2, and the data segment
    // at 0x10 with length 8.
    for (const auto& o : image->getPage(0, false)->getObjects())
        objects.push_back(o->toString().str());
    EXPECT_EQ(objects,
              (std::vector<std::string>{"0x0     - 0x0 fn_1()", "-1   0x000002  PEMain()", "0x10    - 8"}));
}

TEST_F(PeDosImages, LastPageZeroIsAWholePage)
{
    // The header ends where the (empty) relocation table does: no "Sections".
    auto exe = assemble(dosHeader("%define page_count 3\n%define header_size_prgh 2\n"
                                  "%define offset_reloc_table 0x20\n") +
                        "ret\n");
    ASSERT_TRUE(exe);
    EXPECT_EQ(childTexts(*exe), (std::vector<std::string>{"MSDOSHeader", "Relocations", "Code"}));
    // With cb_last_page left at 0 the third page counts in full, giving 1536 bytes, although the
    // assembled file has only 65.
    EXPECT_EQ(exe->getImage()->getImageSize(), 3u * 512);
}

TEST_F(PeDosImages, NewFormatHeaders)
{
    struct Case {
        const char* signature;
        std::vector<std::string> tree;
    };
    const Case cases[] = {
        {"NE", {"MSDOSHeader", "NEHeader"}},
        {"LE", {"MSDOSHeader"}},
        {"LX", {"MSDOSHeader"}},
    };
    for (const Case& c : cases) {
        // The signature is added to any failure message, since all three cases share the same
        // lines.
        SCOPED_TRACE(c.signature);
        // Filling up to 0x200 leaves 0x180 bytes from the signature on, enough for the NE header
        // to be read whole.
        auto exe = assemble(dosHeader("%define offset_reloc_table 0x40\n%define offset_new_header 0x80\n") +
                            "times 0x80 - ($ - $$) db 0\n"
                            "db '" +
                            c.signature + "'\ntimes 0x200 - ($ - $$) db 1\n");
        ASSERT_TRUE(exe);
        EXPECT_EQ(childTexts(*exe), c.tree);
        // Only the plain MS-DOS form gets an image model here; these files stop at their headers.
        EXPECT_FALSE(exe->getImage());
    }
}

TEST_F(PeDosImages, CutNewExecutableHeader)
{
    // The file ends at 0x100, so 124 bytes follow offset 0x84, fewer than the NE header takes.
    auto exe = assemble(dosHeader("%define offset_reloc_table 0x40\n%define offset_new_header 0x80\n") +
                        "times 0x80 - ($ - $$) db 0\ndb 'NE'\ntimes 0x100 - ($ - $$) db 1\n");
    ASSERT_TRUE(exe);
    // A cut header still yields a tree: the MS-DOS header stays and the error becomes a node
    // beside it.
    EXPECT_EQ(childTexts(*exe),
              (std::vector<std::string>{
                  "MSDOSHeader", "Error = NEHeader at 0x84 is cut by the end of the data (256 bytes)"}));
}

} // namespace
} // namespace olv::executables
