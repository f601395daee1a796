// Code discovery over images whose tables lie: switch tables and pointers that lead outside
// the image, a thunk run longer than a table may be, virtual and unwind tables that point at
// themselves, images without relocations, code whose bytes end before its range does, and
// thousands of relocations into one function. Each analysis ends, reads nothing outside the
// bytes held and makes nothing where nothing is mapped.
#include "native/tests/DiscoveryFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace olv::native {
namespace {

using testing::DiscoveryImage;

class PeDiscoveryHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerModel(); }
};

// Nothing on pages of the image that no section maps.
void expectNothingUnmapped(const ObjectFilePE& file)
{
    for (const auto& [number, page] : file.getPages()) {
        if (page->getObjects().empty())
            continue;
        EXPECT_TRUE(file.getSectionRanges().findRange(page->getFirstAddress()) >= 0 ||
                    file.getSectionRanges().findRange(page->getFirstAddress() + 0xFFF) >= 0)
            << std::hex << page->getFirstAddress();
    }
}

TEST_F(PeDiscoveryHostile, TablesThatLeadNowhereMakeNothing)
{
    struct Case {
        const char* name;
        std::string fragment;
    };
    const std::vector<Case> cases = {
        {"switch entries outside the image",
         "f: push ebp\nmov ebp, esp\njmp [tbl + eax*4]\nD_j:\ntbl:\nR_0: dd 0x7FFF0000\nR_1: dd 0x12345678\n"
         "pop ebp\nret\n"},
        {"switch table outside the image",
         "f: push ebp\nmov ebp, esp\njmp [0x7F000000 + eax*4]\npop ebp\nret\n"},
        {"vtable entries into unmapped bytes",
         "f: push ebp\nmov ebp, esp\nmov dword [ecx], vt\nD_1:\npop ebp\nret\n"
         "\n.rdata\nvt:\nR_1: dd 0x409000\nR_2: dd 0x40A000\nR_3: dd 0x40FFFC\n"},
        {"thunk slot outside the image", "f: ret\nt: jmp [0x7FFF0000]\nD_1:\njmp [0x409000]\nD_2:\n"},
        {"frame with an unwind map outside the image",
         "f: push ebp\nmov ebp, esp\nmov eax, frame\nD_1:\npop ebp\nret\n"
         "\n.rdata\nframe: dd 0x19930520, 3\nR_u: dd 0x7FFF0000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscoveryImage image;
        image.assemble(c.fragment);
        image.analyze();
        EXPECT_EQ(image.b.file->getAnalysisState(), 0);
        expectNothingUnmapped(*image.b.file);
    }
}

TEST_F(PeDiscoveryHostile, ThunkRunIsCutAtTheTableLimit)
{
    DiscoveryImage image;
    // 700 thunks, 4200 bytes, reach over the page into .rdata.
    image.b.file->setTextSection(image.b.section(0x1000, 0x2000, 0x1000));
    image.assemble("ret\nt: times 700 jmp [0x403000]\n");
    image.analyze();
    auto* first = image.objectAt<JumpTable>("t");
    ASSERT_TRUE(first);
    EXPECT_GE(first->getLength(), CodeDiscovery::kMaxThunkBytes);
    EXPECT_LE(first->getLength(), CodeDiscovery::kMaxThunkBytes + JumpTable::kThunkSize);
    EXPECT_EQ(first->getLength() % JumpTable::kThunkSize, 0u);
}

TEST_F(PeDiscoveryHostile, TablesThatPointAtThemselvesEnd)
{
    DiscoveryImage image;
    image.assemble(
        "f: push ebp\nmov ebp, esp\nmov dword [ecx], vt\nD_1:\nmov eax, frame\nD_2:\npop ebp\nret\n"
        "\n.rdata\nvt:\nR_v0: dd vt\nR_v1: dd vt\nframe: dd 0x19930520, 3\nR_u: dd unwind\n"
        "unwind: dd -1\nR_a: dd unwind\ndd 0\nR_b: dd unwind\nR_c: dd frame\n");
    image.analyze();
    EXPECT_EQ(image.b.file->getAnalysisState(), 0);
    // The loop pass names the unwind map's entries once more, and may split: the map itself
    // stays one object.
    EXPECT_TRUE(image.objectAt<StaticObjectPE>("unwind"));
    EXPECT_TRUE(image.objectAt<StaticObjectPE>("vt"));
}

TEST_F(PeDiscoveryHostile, ImagesWithoutRelocationsAreSweptToo)
{
    DiscoveryImage image;
    image.assemble("f: push ebp\nmov ebp, esp\ncall g\npop ebp\nret\nint3\nint3\ng: push ebp\nmov ebp, esp\n"
                   "pop ebp\nret\n",
                   false);
    image.analyze();
    EXPECT_TRUE(image.objectAt<MethodPE>("f"));
    EXPECT_TRUE(image.objectAt<MethodPE>("g"));
}

TEST_F(PeDiscoveryHostile, CodeWhoseBytesEndEarlyIsDecodedWithZeros)
{
    // The code range is a page, its bytes end in the middle of an instruction and are held
    // in a buffer of exactly their size, so a read past them is a fault the sanitizer sees.
    for (const std::vector<std::uint8_t>& tail :
         {std::vector<std::uint8_t>{0x55, 0x8B, 0xEC, 0x0F},
          std::vector<std::uint8_t>{0x90, 0x90, 0xFF, 0x25, 0x00}, std::vector<std::uint8_t>{0xE8}}) {
        auto bytes = std::make_unique<std::uint8_t[]>(tail.size());
        std::copy(tail.begin(), tail.end(), bytes.get());
        testing::ImageBuilder b;
        b.file->setTextSection(SectionRange{0x1000, 0x1000, {bytes.get(), tail.size()}, 0});
        b.file->ensureAnalyzed();
        EXPECT_EQ(b.file->getAnalysisState(), 0);
    }
}

TEST_F(PeDiscoveryHostile, ThousandsOfRelocationsIntoOneFunction)
{
    // A function of 600 relocated loads of distinct addresses, and 1000 relocated pointers to
    // its middle.
    std::string fragment = "f: push ebp\nmov ebp, esp\n";
    for (int i = 0; i < 600; ++i)
        fragment += "mov eax, [" + std::to_string(0x403000 + 4 * i) + "]\nD_l" + std::to_string(i) + ":\n";
    fragment +=
        "mid: pop ebp\nret\n\n.rdata\n%assign i 0\n%rep 1000\nR_p %+ i: dd mid\n%assign i i+1\n%endrep\n";
    DiscoveryImage image;
    image.assemble(fragment);
    image.analyze();
    EXPECT_EQ(image.b.file->getAnalysisState(), 0);
    EXPECT_TRUE(image.objectAt<MethodPE>("f"));
}

} // namespace
} // namespace olv::native
