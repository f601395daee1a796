// The RIFF chunk tree: padding of odd chunks, lists ended early by a zero identifier, nested
// lists, the root named after the file, and the texts of lists and chunks.
#include "RiffTiffTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace rifftiff;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Parses small well-formed RIFF files built in memory and checks the tree's text, the chunks'
// offsets and bytes, and which files are refused. The trees are compared through treeLines, which
// leaves out the root and indents two blanks a level, so one list of strings covers order,
// nesting, names and sizes. The fixture runs the registration functions before each test, ahead of
// the first parse.
class Riff : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerRiffClasses();
    }
};

TEST_F(Riff, ShowsTheChunkTreeOfEachShape)
{
    const Bytes kb(1024, 7);
    const struct {
        const char* what;
        Bytes file;
        // A list's size counts the headers and pads of its sub-chunks: INFO 14 is 8 + 5 + 1, while
        // its ISFT still shows 5. hdrl 34 in the zero identifier case is 16 for avih, 4 zero bytes
        // and 14 for junk, which is stepped over to reach idx1.
        std::vector<std::string> tree;
    } cases[] = {
        {"a WAVE root holds fmt and data",
         riff("WAVE", chunk("fmt ", Bytes(16)) + chunk("data", kb)),
         {"fmt  16", "data 1024"}},
        {"an odd chunk of 3 is followed by its pad byte",
         riff("WAVE", chunk("odd ", {1, 2, 3}) + chunk("next", {4, 5})),
         {"odd  3", "next 2"}},
        {"a zero identifier ends a list, which still ends at its declared end",
         riff("AVI ", list("hdrl", chunk("avih", Bytes(8)) + Bytes(4, 0) + chunk("junk", Bytes(6))) +
                          chunk("idx1", Bytes(4))),
         {"hdrl 34", "  avih 8", "idx1 4"}},
        {"nested lists show their types and sizes",
         riff("AVI ", list("hdrl", chunk("avih", Bytes(4)) + list("strl", chunk("strh", Bytes(2)))) +
                          list("INFO", chunk("ISFT", Bytes(5))) + list("movi", chunk("00dc", Bytes(3)))),
         {"hdrl 34", "  avih 4", "  strl 10", "    strh 2", "INFO 14", "  ISFT 5", "movi 12", "  00dc 3"}},
        {"an empty RIFF has no children", riff("WAVE", {}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<ObjectRiff> root = parseRiff(c.file);
        ASSERT_TRUE(root);
        // The default name that parseRiff passes to the parser.
        EXPECT_EQ(root->toString(), "x.wav");
        EXPECT_THAT(treeLines(root.get()), ElementsAreArray(c.tree));
    }
}

TEST_F(Riff, ChunksViewTheirDataAndListsKnowWhereTheirsStarts)
{
    const Bytes file = riff("WAVE", chunk("odd ", {1, 2, 3}) + list("INFO", chunk("INAM", {'a', 'b'})));
    const Ref<ObjectRiff> root = parseRiff(file);
    ASSERT_EQ(root->size(), 2);
    const auto* odd = root->getAs<ObjectChunk>(0);
    ASSERT_TRUE(odd);
    // 12 bytes of RIFF header and form, then 8 of chunk header.
    EXPECT_EQ(odd->getOffset(), 20u);
    EXPECT_THAT(odd->getBytes(), ElementsAre(1, 2, 3));
    const auto* info = root->getAs<ObjectList>(1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getName(), "INFO");
    // The sub-chunk's header and data, 8 + 2, without the type.
    EXPECT_EQ(info->getSize(), 10);
    // Three data bytes and a pad end at 24; the LIST header and type take 12 more. The offset is
    // that of the first sub-chunk, not of the type.
    EXPECT_EQ(info->getOffset(), 36u);
    const auto* name = info->getAs<ObjectChunk>(0);
    ASSERT_TRUE(name);
    // Sub-chunk offsets count from the start of the file too, not from their list: 36 + 8.
    EXPECT_EQ(name->getOffset(), 44u);
    EXPECT_THAT(name->getBytes(), ElementsAre('a', 'b'));
}

TEST_F(Riff, OnlyFilesStartingWithRiffAreRead)
{
    Bytes notRiff = riff("WAVE", chunk("data", Bytes(4)));
    // Only the identifier changes, so nothing else in the file can be the cause of the refusal.
    // The other two inputs are too short to hold one.
    std::memcpy(notRiff.data(), "RIFX", 4);
    for (const Bytes& bytes : {notRiff, Bytes{}, Bytes{'R', 'I', 'F'}})
        EXPECT_FALSE(parseRiff(bytes));
}

TEST_F(Riff, WebpFilesReadTheSameWay)
{
    const Ref<ObjectRiff> root =
        parseRiff(riff("WEBP", chunk("VP8X", Bytes(10)) + chunk("ALPH", Bytes(5)) + chunk("VP8 ", Bytes(12))),
                  "x.webp");
    // ALPH has an odd size, so "VP8 " is found only if the pad byte is skipped. Its two blanks are
    // the identifier's own and the separator.
    EXPECT_THAT(treeLines(root.get()), ElementsAre("VP8X 10", "ALPH 5", "VP8  12"));
}

} // namespace
} // namespace olv::binformats
