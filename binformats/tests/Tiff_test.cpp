// The TIFF reader: both byte orders, the header and directory records, entries named after
// their tags and showing their values, the chain of directories, and files that are not TIFF.
#include "RiffTiffTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace rifftiff;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using E = TiffWriter::Entry;

// Makes the classes known before each test; the tests share no other state.
class Tiff : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerTiffClasses();
    }
};

// Lists a node's children by their text and leaves out plain properties such as "entry_count". The
// node must be a VectorObject, as the cast is dereferenced at once.
std::vector<std::string> childNames(const Object* node)
{
    std::vector<std::string> out;
    for (const auto& child : *dynamic_cast<const VectorObject*>(node))
        if (!dynamic_cast<const ObjectProp*>(child.get()))
            out.push_back(child->toString().str());
    return out;
}

TEST_F(Tiff, NamesTheTagsOfTiff6)
{
    // An empty name means the tag is not named. The cases sit on both sides of gaps, such as 342
    // and 343 or 532 and 533, and include -1 and 65535 to show that extreme numbers also give an
    // empty name.
    const std::pair<int, const char*> cases[] = {
        {254, "NewSubfileType"},
        {256, "ImageWidth"},
        {260, ""},
        {263, "Threshholding"},
        {273, "StripOffsets"},
        {320, "ColorMap"},
        {330, ""},
        {332, "InkSet"},
        {342, "TransferRange"},
        {343, ""},
        {511, ""},
        {512, "JPEGProc"},
        {516, ""},
        {530, "YCbCrSubSampling"},
        {532, "ReferenceBlackWhite"},
        {533, ""},
        {700, ""},
        {33432, "Copyright"},
        {-1, ""},
        {65535, ""},
    };
    for (const auto& [tag, name] : cases)
        EXPECT_EQ(tiffTagName(tag), name) << tag;
}

TEST_F(Tiff, ABigEndianFileShowsItsHeaderDirectoryAndTrailingBlock)
{
    // The directory takes 2 bytes of count, three entries of 12 and 4 bytes of next offset: 2 + 36
    // + 4 = 42, starting at 8, which is the "42 bytes at 0x8" expected below. Tags 700 and 260
    // have no name and so appear as "ImageEntry".
    const Bytes file =
        TiffWriter(true).header(8).directory(8, {{256, 3, 1, 64}, {700, 4, 1, 5}, {260, 3, 1, 2}}).done();
    const Ref<ObjectTiff> root = parseTiff(file);
    ASSERT_TRUE(root);
    EXPECT_THAT(childNames(root.get()), ElementsAre("FileHeader", "Directory", "42 bytes at 0x8"));
    const auto* header = root->getAs<ObjectVector>(0);
    EXPECT_EQ(prop(header, "first_idf"), "0x00000008 (8)");
    const auto* directory = root->getAs<ObjectVector>(1);
    EXPECT_THAT(childNames(directory), ElementsAre("ImageWidth", "ImageEntry", "ImageEntry"));
    // Index 1 is the first entry, because the "entry_count" property takes index 0.
    const auto* width = directory->getAs<ObjectVector>(1);
    // The raw field holds the SHORT in its first two bytes; the value reads it as the file means it.
    EXPECT_EQ(prop(width, "value_offset"), "0x00400000 (4194304)");
    EXPECT_EQ(prop(width, "value"), "64");
    const auto* trailing = root->getAs<ObjectBinaryVector>(2);
    ASSERT_TRUE(trailing);
    // The block spans everything after the 8-byte header, so it covers the directory's bytes as
    // well.
    EXPECT_EQ(trailing->getOffset(), 8u);
    EXPECT_EQ(trailing->getLength(), file.size() - 8);
    EXPECT_EQ(root->getHeader(), root->getData());
    // These are pointers into the root's own data. Entries start after the 2-byte count and lie 12
    // bytes apart: 10, 22 and 34.
    EXPECT_EQ(root->getDirectory(), root->getData() + 8);
    EXPECT_THAT(root->getEntries(),
                ElementsAre(root->getData() + 10, root->getData() + 22, root->getData() + 34));
}

TEST_F(Tiff, FilesThatAreNotTiffAreOneBlock)
{
    // Wrong in turn are the magic number, 43 in place of 42, in each byte order, then the length,
    // too short for a header, and last the signature.
    const Bytes cases[] = {
        TiffWriter(false).header(8, 43).directory(8, {{256, 3, 1, 1}}).done(),
        TiffWriter(true).header(8, 43).size(64).done(),
        Bytes{'I', 'I', 42},
        Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0},
    };
    for (const Bytes& file : cases) {
        const Ref<ObjectTiff> root = parseTiff(file);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->size(), 1);
        const auto* block = root->getAs<ObjectBinaryVector>(0);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->getLength(), file.size());
        EXPECT_FALSE(root->getHeader());
    }
    // With no bytes there is not even a block to show.
    EXPECT_EQ(parseTiff({})->size(), 0);
}

TEST_F(Tiff, EntriesShowTheirValuesInTheFilesByteOrder)
{
    // The same expected texts serve both byte orders, so a value read in the wrong order fails in
    // one of the two rounds.
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TiffWriter w(big);
        // The last number is the value itself when it fits in four bytes, otherwise the offset of
        // the values. Three SHORTs need 6 bytes and lie at 200, while the two signed shorts of tag
        // 339 fit inline. Tag 301 points to 4000, past the end of the data, 0x3FC00000 is 1.5 as a
        // float, tag 290 has no values, and 99 is no known type.
        w.header(8).directory(8, {{258, 3, 3, 200},
                                  {282, 5, 1, 208},
                                  {270, 2, 6, 216},
                                  {273, 4, 20, 224},
                                  {339, 8, 2, 0xFFFE},
                                  {301, 3, 1000, 4000},
                                  {286, 11, 1, 0x3FC00000},
                                  {287, 12, 1, 304},
                                  {290, 3, 0, 0},
                                  {291, 99, 1, 0}});
        w.put(200, 8, 2).put(202, 16, 2).put(204, 32, 2);
        w.put(208, 300, 4).put(212, 2, 4);
        // The closing zero is dropped, the inner one is shown as \0, and the quote inside the text
        // is not escaped.
        w.bytes(216, {'h', 'i', 0, 'x', '"', 0});
        // Twenty values are written but the reader lists 16 and then "...".
        for (std::uint32_t i = 0; i < 20; ++i)
            w.put(224 + 4 * i, i * 10, 4);
        // 3.14 as a double is 0x40091EB851EB851F. It is written as two 4-byte words, so the high
        // word goes first in a big-endian file and the low word first in a little-endian one.
        w.put(304, big ? 0x40091EB8 : 0x51EB851F, 4).put(308, big ? 0x51EB851F : 0x40091EB8, 4);
        const Ref<ObjectTiff> root = parseTiff(w.done());
        const auto* directory = root->getAs<ObjectVector>(1);
        ASSERT_TRUE(directory);
        std::vector<std::string> values;
        // Keeps the entries and passes over the directory's own properties.
        for (const auto& child : *directory)
            if (dynamic_cast<const ObjectVector*>(child.get()))
                values.push_back(prop(child.get(), "value"));
        EXPECT_THAT(values, ElementsAre("8 16 32", "300/2", "\"hi\\0x\"\"",
                                        "0 10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 ...", "-2 0",
                                        "outside the file", "1.5", "3.14", "", "unknown field type 99"));
    }
}

TEST_F(Tiff, FollowsTheChainOfDirectories)
{
    // The last argument is the offset of the next directory. The first one fills 8 to 38 and the
    // second 40 to 58, so neither runs into its successor; the third names no successor and ends
    // the chain.
    const Bytes file = TiffWriter(false)
                           .header(8)
                           .directory(8, {{256, 3, 1, 10}, {257, 3, 1, 20}}, 40)
                           .directory(40, {{256, 3, 1, 30}}, 60)
                           .directory(60, {{297, 4, 1, 7}})
                           .done();
    const Ref<ObjectTiff> root = parseTiff(file);
    EXPECT_THAT(childNames(root.get()),
                ElementsAre("FileHeader", "Directory", "Directory", "Directory", HasSubstr("at 0x8")));
    EXPECT_EQ(root->getEntries().size(), 2u) << "the model keeps the first directory's entries";
    EXPECT_EQ(prop(root->getAs<ObjectVector>(2)->getAs<ObjectVector>(1), "value"), "30");
    EXPECT_EQ(prop(root->getAs<ObjectVector>(3)->getAs<ObjectVector>(1), "value"), "7");
    // Children 1 to 3 are the directories, after the header at 0. A chain that ends properly
    // leaves no error on them.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(prop(root->getAs<ObjectVector>(i), "error"), "");
}

// A file of thousands of pages shows them all at once: a directory's entries are read when
// it is first looked at, and come out as the parse would have made them, an error found on
// the chain after them.
TEST_F(Tiff, DirectoriesReadTheirEntriesWhenFirstLookedAt)
{
    // The second directory, at 40, names itself as the next one, which makes the shortest possible
    // loop.
    const Bytes file = TiffWriter(false)
                           .header(8)
                           .directory(8, {{256, 3, 1, 10}, {257, 3, 1, 20}}, 40)
                           .directory(40, {{256, 3, 1, 30}}, 40)
                           .done();
    const Ref<ObjectTiff> root = parseTiff(file);
    // Fetching the directories from the root must not read their entries, as the next expectations
    // check.
    auto* first = root->getAs<TiffDirectory>(1);
    auto* second = root->getAs<TiffDirectory>(2);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->hasPendingElements());
    EXPECT_TRUE(second->hasPendingElements());
    // Listing the second directory's lines makes it read its entries. The loop error comes last,
    // after the entry.
    EXPECT_THAT(treeLines(second),
                ElementsAre("entry_count = 0x0001 (1)", "ImageWidth", "  tag = 0x0100 (256)",
                            "  field_type = 0x0003 typeWord", "  value_count = 0x00000001 (1)",
                            "  value_offset = 0x0000001e (30)", "  value = 30",
                            "error = the next directory at offset 40 was read before: the chain loops"));
    EXPECT_TRUE(first->hasPendingElements()) << "looking at one page reads no other";
    // Walking the first directory's children now reads its two entries; the loop further down the
    // chain adds nothing here.
    EXPECT_THAT(childNames(first), ElementsAre("ImageWidth", "ImageLength"));
}

} // namespace
} // namespace olv::binformats
