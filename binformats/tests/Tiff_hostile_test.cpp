// The TIFF reader on hostile files: directory chains that loop, entry counts the file cannot
// hold, a first directory past the end, strips past the end, value sizes that overflow 32
// bits, too many directories, every truncation and random changes of a small file. Each
// gives a finite tree that says what was wrong, and reads nothing outside the bytes.
#include "RiffTiffTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::binformats {
namespace {

using namespace rifftiff;
using ::testing::HasSubstr;

// Feeds the TIFF parser files with broken offsets, counts and chains, and checks that it reports
// the damage in the tree and stays inside the bytes. TiffWriter lays out a file field by field,
// parseTiff reads it, and directories picks the directory nodes from the root, on whose children
// the tests look up "error" and "value" through prop. Unlike the RIFF tests, these dereference the
// root without a check in most places: they rely on the parser giving a tree even for empty input.
// The fixture runs the registration functions before each test.
class TiffHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerTiffClasses();
    }
};

// The pointers are borrowed from the root, so the caller must keep it alive while using them. The
// name is checked because the root has other children too, such as blocks and properties.
std::vector<const ObjectVector*> directories(const ObjectTiff& root)
{
    std::vector<const ObjectVector*> out;
    for (const auto& child : root)
        if (const auto* v = dynamic_cast<const ObjectVector*>(child.get()); v && v->getName() == "Directory")
            out.push_back(v);
    return out;
}

// Every block and entry lies inside the bytes, and every record view reads.
void checkInside(const ObjectTiff& root, std::size_t size)
{
    for (const auto& child : root)
        if (const auto* block = dynamic_cast<const ObjectBinaryVector*>(child.get())) {
            // Widened to size_t before adding, so that a large offset cannot wrap on a 64-bit
            // build.
            EXPECT_LE(std::size_t(block->getOffset()) + block->getLength(), size);
        }
    // The entries are pointers into the root's bytes. An entry takes 12 bytes: tag 2, type 2,
    // count 4 and value 4.
    for (const std::uint8_t* entry : root.getEntries())
        EXPECT_LE(std::size_t(entry - root.getData()) + 12, size);
}

TEST_F(TiffHostile, DirectoryLoopsEndTheChainWithAnError)
{
    const struct {
        const char* what;
        Bytes file;
        // How many directories must be shown: each one once, with the link back not followed. In
        // the second case 8 leads to 40, and 40 back to 8.
        std::size_t directories;
    } cases[] = {
        {"to itself", TiffWriter(false).header(8).directory(8, {{256, 3, 1, 1}}, 8).done(), 1},
        {"to an earlier one",
         TiffWriter(true)
             .header(8)
             .directory(8, {{256, 3, 1, 1}}, 40)
             .directory(40, {{257, 3, 1, 1}}, 8)
             .done(),
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<ObjectTiff> root = parseTiff(c.file);
        const auto dirs = directories(*root);
        ASSERT_EQ(dirs.size(), c.directories);
        // The error belongs to the last directory read, the one whose next offset closes the loop.
        EXPECT_THAT(prop(dirs.back(), "error"), HasSubstr("the chain loops"));
    }
}

TEST_F(TiffHostile, ReadsOnlyTheEntriesThatFit)
{
    // The last put overwrites the count of 2 after the directory is laid out. The file has 38
    // bytes, so 28 follow the count: room for two entries of 12, with 4 left over.
    const Bytes file =
        TiffWriter(false).header(8).directory(8, {{256, 3, 1, 1}, {257, 3, 1, 2}}).put(8, 65535, 2).done();
    const Ref<ObjectTiff> root = parseTiff(file);
    const auto dirs = directories(*root);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(root->getEntries().size(), 2u);
    EXPECT_EQ(prop(dirs[0], "error"), "65535 entries declared, only 2 fit in the file");
    checkInside(*root, file.size());
}

TEST_F(TiffHostile, AFirstDirectoryOutsideTheFileIsReported)
{
    // The two large offsets wrap to 1 and 0 if the 2 bytes of the count are added in 32 bits. 64
    // is the end of the file, and 63 leaves one byte where the count needs two.
    for (const std::uint32_t offset : {0xFFFFFFFFu, 0xFFFFFFFEu, 64u, 63u}) {
        SCOPED_TRACE(offset);
        const Ref<ObjectTiff> root = parseTiff(TiffWriter(true).header(offset).size(64).done());
        EXPECT_TRUE(directories(*root).empty());
        EXPECT_THAT(prop(root.get(), "error"), HasSubstr("the first directory at offset"));
        EXPECT_FALSE(root->getDirectory());
    }
}

TEST_F(TiffHostile, StripsAndTilesPastTheEndAreNamed)
{
    const struct {
        const char* what;
        std::vector<TiffWriter::Entry> entries;
        // The expected text, or "" where no error may appear, which is also what prop gives when
        // there is no such property.
        const char* error;
    } cases[] = {
        {"a strip past the end",
         {{273, 4, 1, 100}, {279, 4, 1, 1000}},
         "strip 0 (1000 bytes at offset 100) reaches past the end of the file (200 bytes)"},
        {"the second of two strips",
         {{273, 4, 3, 120}, {279, 3, 3, 160}},
         "strip 1 (80 bytes at offset 150) reaches past the end of the file (200 bytes)"},
        {"a tile whose end overflows 32 bits",
         {{324, 4, 1, 0xFFFFFFF0}, {325, 4, 1, 0x20}},
         "tile 0 (32 bytes at offset 4294967280) reaches past the end of the file (200 bytes)"},
        {"strips inside the file", {{273, 4, 1, 100}, {279, 4, 1, 100}}, ""},
        {"offsets without counts", {{273, 4, 1, 1000}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TiffWriter w(false);
        // The directory ends at 38, clear of the arrays at 120 and 160, and the size is set to 200
        // before they are filled in.
        w.header(8).directory(8, c.entries).size(200);
        // Three offsets as LONGs (10, 150, 20) and three counts as SHORTs (50, 80, 1), used by the
        // second case. Strip 0 ends at 60 and fits; strip 1 ends at 230, past 200. In the tile
        // case 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits.
        w.put(120, 10, 4).put(124, 150, 4).put(128, 20, 4).put(160, 50, 2).put(162, 80, 2).put(164, 1, 2);
        const Ref<ObjectTiff> root = parseTiff(w.done());
        // The entries start at child 1 of the directory. The error hangs on the entry with the
        // offsets, not on the one with the counts.
        const ObjectVector* offsets = directories(*root).at(0)->getAs<ObjectVector>(1);
        EXPECT_EQ(prop(offsets, "error"), c.error);
    }
}

TEST_F(TiffHostile, CountsWhoseSizeOverflows32BitsAreOutsideTheFile)
{
    // 0x40000001 LONGs are 0x100000004 bytes: four, were it computed in 32 bits.
    const Bytes file =
        TiffWriter(false)
            .header(8)
            .directory(8, {{273, 4, 0x40000001, 0}, {279, 5, 0x20000001, 0}, {270, 12, 0x20000000, 0}})
            .done();
    const Ref<ObjectTiff> root = parseTiff(file);
    const ObjectVector* dir = directories(*root).at(0);
    // The other two overflow as well: at 8 bytes a value, 0x20000001 RATIONALs would come to 8
    // bytes in 32 bits and 0x20000000 DOUBLEs to 0.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(prop(dir->getAs<ObjectVector>(i), "value"), "outside the file") << i;
    // With the offsets themselves out of reach there are no strips to check, so no strip error is
    // added.
    EXPECT_EQ(prop(dir->getAs<ObjectVector>(1), "error"), "");
}

TEST_F(TiffHostile, TheChainEndsAfterItsLimitOfDirectories)
{
    constexpr std::uint32_t kDirectories = ParserTiff::kMaxDirectories + 3;
    TiffWriter w(false);
    w.header(8);
    // An empty directory takes 6 bytes, a count of 2 and a next offset of 4, so number i lies at 8
    // + 6 * i. The chain never loops and ends with 0, which leaves the limit as the only reason to
    // stop early.
    for (std::uint32_t i = 0; i < kDirectories; ++i)
        w.directory(8 + 6 * i, {}, i + 1 < kDirectories ? 8 + 6 * (i + 1) : 0);
    const Ref<ObjectTiff> root = parseTiff(w.done());
    const auto dirs = directories(*root);
    ASSERT_EQ(dirs.size(), std::size_t(ParserTiff::kMaxDirectories));
    // The last directory kept carries the error; the three beyond the limit are not shown.
    EXPECT_THAT(prop(dirs.back(), "error"), HasSubstr("more than 65536 directories"));
}

TEST_F(TiffHostile, EveryTruncationAndRandomChangeStaysInsideTheBytes)
{
    // The sample mixes values held in the entry (33432 is "AB" and a zero, high byte first) with
    // arrays elsewhere in the file. The first directory ends at 98 and the second, at 100, ends at
    // 142, both below the values from 200 on.
    TiffWriter w(true);
    w.header(8)
        .directory(8,
                   {{256, 3, 1, 4},
                    {258, 3, 3, 200},
                    {270, 2, 6, 208},
                    {273, 4, 2, 216},
                    {279, 3, 2, 224},
                    {282, 5, 1, 228},
                    {33432, 2, 3, 0x41420000}},
                   100)
        .directory(100, {{256, 4, 1, 2}, {324, 4, 1, 240}, {325, 4, 1, 8}}, 0);
    w.put(200, 8, 2).put(202, 8, 2).put(204, 8, 2);
    w.bytes(208, {'h', 'e', 'l', 'l', 'o', 0});
    // Strip offsets 236 and 240, strip sizes 4 and 4, and the fraction 72/1. The strips end at 244
    // and the tile of 8 bytes at 240 ends at 248, exactly the file's size, so cutting one byte
    // already puts the tile past the end.
    w.put(216, 236, 4).put(220, 240, 4).put(224, 4, 2).put(226, 4, 2).put(228, 72, 4).put(232, 1, 4);
    w.size(248);
    const Bytes whole = w.done();
    // Makes sure the intact file reads as two directories before it is damaged.
    ASSERT_EQ(directories(*parseTiff(whole)).size(), 2u);
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        // n starts at 0, so the empty file must give a tree as well.
        checkInside(*parseTiff(cut), cut.size());
    }
    std::mt19937 random(108);
    for (int round = 0; round < 3000; ++round) {
        Bytes changed = whole;
        // Any byte may change here, the byte order mark and magic number included, since a tree is
        // expected even then.
        for (int k = 0; k < 4; ++k)
            changed[random() % changed.size()] = static_cast<std::uint8_t>(random());
        checkInside(*parseTiff(changed), changed.size());
    }
}

} // namespace
} // namespace olv::binformats
