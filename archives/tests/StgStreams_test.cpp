// Streams: where their bytes go by size, how rewriting and compression behave, and the
// input stream's reads, marks and skips.
#include "archives/StgLayout.h"
#include "archives/tests/StgTestFiles.h"

#include <gtest/gtest.h>

namespace olv::archives {
namespace {

using namespace stg;
using testing::Bytes;

// Passes true to the base where StgFileSetTest passes false; the tests here write at once, without
// calling setWritable(true).
class StgStreamsTest : public testing::NewStgFileTest {
protected:
    StgStreamsTest() : NewStgFileTest(true) {}
    workspace::FileSet* root() { return testing::rootOf(m_stg); }
    int entryOf(workspace::DataFile* file) { return static_cast<StgDataFile*>(file)->getEntryIndex(); }
    // Asks m_stg for the entry's stream at each call. The tests call it after writing, because a
    // rewrite can move the data to the other table.
    StgStream* streamOf(workspace::DataFile* file) { return m_stg->getStream(entryOf(file)); }
    void reopen(bool writable = true) { reopenStg(writable); }
};

struct PlacementCase {
    const char* label;
    int size;
    // Whether the chain lies in the mini FAT, with units of 64 bytes, or in the ordinary FAT, with
    // sectors of 512.
    bool mini;
    int units; // chain length after closing
};

// Sizes from 1 to 4095 go to the mini FAT: 100 bytes take 2 units and 4095 take 64. From 4096 on
// sectors are used: 5000 bytes take 10. A size that fills its last sector ends with a spare one,
// so 4096 gives 8 + 1 and 5120 gives 10 + 1.
const PlacementCase kPlacements[] = {
    {"Empty", 0, false, 0},
    {"OneByte", 1, true, 1},
    {"HundredBytes", 100, true, 2},
    {"BelowCutoff", 4095, true, 64},
    {"AtCutoff", 4096, false, 9}, // the write ended on a unit boundary: one unit to spare
    {"FiveThousand", 5000, false, 10},
    {"TenSectors", 5120, false, 11},
};

class StgPlacement : public StgStreamsTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(StgPlacement, SizeDecidesTheTable)
{
    const PlacementCase& c = GetParam();
    const Bytes data = testing::pattern(static_cast<std::size_t>(c.size));
    Ref<workspace::DataFile> file = testing::writeStream(root(), "S", data);
    StgStream* stream = streamOf(file.get());
    // Compares two truth values, so an empty stream found in the mini FAT fails just as a small
    // one outside it does.
    EXPECT_EQ(stream->getTable() == m_stg->getMiniFat(), c.mini);
    EXPECT_EQ(stream->getLength(), c.units);
    EXPECT_EQ(stream->getSize(), static_cast<std::uint32_t>(c.size));
    // An empty stream has no chain, and its entry says so with kFree. Otherwise the entry must
    // name the first unit, the one place from which a reopened file can find the chain.
    if (c.size == 0)
        EXPECT_EQ(m_stg->getEntryInt(entryOf(file.get()), kSectorStart), kFree);
    else
        EXPECT_EQ(m_stg->getEntryInt(entryOf(file.get()), kSectorStart), stream->getUnits().front());
    EXPECT_EQ(testing::readStream(file.get()), data);
    reopen(false);
    // The first read went through the file that did the writing; this one depends on what reached
    // the disk.
    EXPECT_EQ(testing::readStream(root()->findDataFile("S")), data);
}

// The label becomes part of the test's name, where googletest takes letters and digits but no
// spaces.
INSTANTIATE_TEST_SUITE_P(Sizes, StgPlacement, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.label); });

struct RewriteCase {
    const char* label;
    int first;
    int second;
};

// Growing and shrinking within one table, crossing the limit of 4096 both ways, and ending with
// nothing.
const RewriteCase kRewrites[] = {
    {"LongerInOrdinarySectors", 5000, 9000}, {"ShorterInOrdinarySectors", 9000, 5000},
    {"MiniToOrdinary", 100, 5000},           {"OrdinaryToMini", 5000, 100},
    {"MiniToShorterMini", 3000, 10},         {"ToNothing", 5000, 0},
};

class StgRewrite : public StgStreamsTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(StgRewrite, StreamEndsWithItsNewSizeInItsTable)
{
    const RewriteCase& c = GetParam();
    testing::writeStream(root(), "S", testing::pattern(static_cast<std::size_t>(c.first), 1));
    // The other second argument gives a different pattern, so bytes left over from the first write
    // would show.
    const Bytes second = testing::pattern(static_cast<std::size_t>(c.second), 2);
    Ref<workspace::DataFile> file = testing::writeStream(root(), "S", second);
    StgStream* stream = streamOf(file.get());
    EXPECT_EQ(stream->getSize(), static_cast<std::uint32_t>(c.second));
    // The table follows from the new size alone, wherever the old data was; an empty stream is not
    // in the mini FAT.
    EXPECT_EQ(stream->getTable() == m_stg->getMiniFat(), c.second > 0 && c.second < 4096);
    EXPECT_EQ(testing::readStream(file.get()), second);
    reopen(false);
    EXPECT_EQ(testing::readStream(root()->findDataFile("S")), second);
}

INSTANTIATE_TEST_SUITE_P(Rewrites, StgRewrite, ::testing::ValuesIn(kRewrites),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(StgStreamsTest, RewritingFreesTheOldUnits)
{
    testing::writeStream(root(), "A", testing::pattern(20000, 1));
    const std::int64_t size = m_stg->getDataSize();
    // 20000 bytes take 40 sectors. If a rewrite kept its old chain, the file would have to grow
    // within these rounds.
    for (int round = 0; round < 5; ++round)
        testing::writeStream(root(), "A", testing::pattern(20000, static_cast<unsigned>(round)));
    EXPECT_EQ(m_stg->getDataSize(), size);
}

TEST_F(StgStreamsTest, CompressedFileStoresZlibStreams)
{
    m_stg->setCompressed(true);
    EXPECT_TRUE(m_stg->isCompressed());
    // The setting is kept in the header: the version word, 3 in a new file, becomes 9.
    EXPECT_EQ(m_stg->getHeaderWord(kDllVersion), 9);
    Bytes data(20000, 'a');
    Ref<workspace::DataFile> file = testing::writeStream(root(), "Z", data);
    StgStream* stream = streamOf(file.get());
    // The entry carries its own mark, 8 for deflated data, so each stream can be read by its
    // entry.
    EXPECT_EQ(m_stg->getEntryInt(entryOf(file.get()), kUserFlags), 8);
    EXPECT_TRUE(stream->isCompressed());
    // The recorded size is that of the stored bytes, not of the 20000 that went in. The stream is
    // thus below 4096, and the unit read next is a mini unit.
    EXPECT_LT(stream->getSize(), 200u);
    const std::uint8_t* first = stream->getUnitData(0);
    EXPECT_EQ(first[0], 0x78); // zlib header (RFC 1950)
    EXPECT_EQ(testing::readStream(file.get()), data);
    reopen(false);
    EXPECT_EQ(testing::readStream(root()->findDataFile("Z")), data);
}

TEST_F(StgStreamsTest, ExplicitCloseThroughTheEncoderKeepsEveryByte)
{
    m_stg->setCompressed(true);
    Ref<workspace::DataFile> file = root()->getOrCreateDataFile("Z");
    const Bytes data = testing::pattern(30000);
    Ref<OutputStream> out = file->openOutputStream();
    out->write(data.data(), static_cast<int>(data.size()));
    out->close(); // the encoder's last bytes must reach the stream before it is finished
    // Read while `out` is closed but still held, so the data can't depend on the writer being
    // released.
    EXPECT_EQ(testing::readStream(file.get()), data);
    // Releasing a writer that is already closed must not finish the stream again or alter it.
    out = nullptr;
    EXPECT_EQ(testing::readStream(file.get()), data);
}

TEST_F(StgStreamsTest, TurningCompressionOnKeepsOldStreamsReadable)
{
    Ref<workspace::DataFile> plain = testing::writeStream(root(), "Plain", testing::pattern(6000));
    Ref<workspace::DataFile> small = testing::writeStream(root(), "Small", testing::pattern(300));
    m_stg->setCompressed(true);
    // The switch leaves existing entries alone: they still say 0 and are read as stored.
    EXPECT_EQ(m_stg->getEntryInt(entryOf(plain.get()), kUserFlags), 0);
    EXPECT_EQ(testing::readStream(plain.get()), testing::pattern(6000));
    EXPECT_EQ(testing::readStream(small.get()), testing::pattern(300));
    // Rewritten now, the stream is deflated and its entry says so.
    testing::writeStream(root(), "Plain", testing::pattern(7000, 3));
    EXPECT_EQ(m_stg->getEntryInt(entryOf(plain.get()), kUserFlags), 8);
    EXPECT_EQ(testing::readStream(plain.get()), testing::pattern(7000, 3));
    // And written again with compression off, it is stored and says so.
    m_stg->setCompressed(false);
    // Nor does switching off convert anything; it is this rewrite that sets the flag back to 0.
    testing::writeStream(root(), "Plain", testing::pattern(500, 4));
    EXPECT_EQ(m_stg->getEntryInt(entryOf(plain.get()), kUserFlags), 0);
    EXPECT_EQ(testing::readStream(plain.get()), testing::pattern(500, 4));
}

TEST_F(StgStreamsTest, FlagsOtherThanEightReadAsStored)
{
    const Bytes data = testing::pattern(700);
    Ref<workspace::DataFile> file = testing::writeStream(root(), "S", data);
    // 9 is 8 + 1, so a test of the single bit would take the stream for deflated. The flags must
    // equal 8 as a whole.
    m_stg->setEntryInt(entryOf(file.get()), kUserFlags, 9);
    EXPECT_FALSE(streamOf(file.get())->isCompressed());
    EXPECT_EQ(testing::readStream(file.get()), data);
}

TEST_F(StgStreamsTest, EmptyCompressedStreamReadsEmpty)
{
    m_stg->setCompressed(true);
    Ref<workspace::DataFile> file = testing::writeStream(root(), "E", {});
    // Reading must end at once with no bytes, and not fail for want of deflated data.
    EXPECT_EQ(testing::readStream(file.get()), Bytes());
}

TEST_F(StgStreamsTest, SkipMarkAndReset)
{
    const Bytes data = testing::pattern(5000);
    Ref<workspace::DataFile> file = testing::writeStream(root(), "S", data);
    Ref<InputStream> in = file->openInputStream();
    EXPECT_TRUE(in->markSupported());
    EXPECT_EQ(in->available(), 5000);
    EXPECT_EQ(in->skip(1000), 1000);
    // The limit of 0 doesn't bind: reset still works after 700 bytes have been read.
    in->mark(0);
    Bytes a(700), b(700);
    EXPECT_EQ(in->read(a.data(), 700), 700);
    in->reset();
    EXPECT_EQ(in->read(b.data(), 0, 700), 700);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), data.begin() + 1000));
    // 1000 skipped and 700 read, with the reset undoing the first read of 700, leave the position
    // at 1700.
    EXPECT_EQ(in->read(), data[1700]);
    // Now at 1701, so a skip of 100000 is cut to the 3299 bytes that remain, and that count is
    // returned.
    EXPECT_EQ(in->skip(100000), 5000 - 1701);
    EXPECT_EQ(in->read(), -1);
    EXPECT_EQ(in->read(a.data(), 10), -1);
    EXPECT_EQ(in->available(), 0);
}

TEST_F(StgStreamsTest, ReadingAStorageGivesNone)
{
    Ref<workspace::FileSet> folder = root()->getOrCreateFileSet("Folder");
    const int entry = static_cast<StgFileSet*>(folder.get())->getEntryIndex();
    // A storage has no data of its own, so both directions give none, as does an index of -1 for
    // reading.
    EXPECT_FALSE(m_stg->openInputStream(entry));
    EXPECT_FALSE(m_stg->openOutputStream(entry));
    EXPECT_FALSE(m_stg->openInputStream(-1));
    // The root entry is different: its chain holds the mini stream, and writing there would
    // overwrite the data of the small streams.
    EXPECT_THROW(m_stg->openOutputStream(0), IllegalArgumentException);
}

TEST_F(StgStreamsTest, StreamTextIsNameAndHexSize)
{
    Ref<workspace::DataFile> file = testing::writeStream(root(), "Data", testing::pattern(5000));
    // 5000 is 0x1388.
    EXPECT_EQ(streamOf(file.get())->toString(), "Data 0x1388");
}

// A new file holds only some of its pages in memory and writes the others out as it grows:
// streams larger than those pages, one rewritten over freed sectors, read back whole before
// and after the file is released.
TEST_F(StgStreamsTest, StreamsLargerThanThePagesHeldReadBackWhole)
{
    // 6, 5 and 3 MiB; the third replaces the first, so "A" ends up shorter and part of its old
    // sectors is left over.
    const Bytes first = testing::pattern(6u << 20, 1);
    const Bytes second = testing::pattern(5u << 20, 2);
    const Bytes again = testing::pattern(3u << 20, 3);
    const Bytes small = testing::pattern(300, 4);
    Ref<workspace::DataFile> a = testing::writeStream(root(), "A", first);
    testing::writeStream(root(), "B", second);
    testing::writeStream(root(), "Small", small);
    EXPECT_EQ(testing::readStream(a.get()), first);
    testing::writeStream(root(), "A", again);
    // The first pass reads through the file that wrote the streams, the second through the
    // reopened one.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(testing::readStream(root()->findDataFile("A")), again);
        EXPECT_EQ(testing::readStream(root()->findDataFile("B")), second);
        EXPECT_EQ(testing::readStream(root()->findDataFile("Small")), small);
        // Let go before the reopen, so that the test holds no file of the old tree.
        a = nullptr;
        reopen(false);
    }
}

TEST_F(StgStreamsTest, WritingNeedsAWritableFile)
{
    Ref<workspace::DataFile> file = testing::writeStream(root(), "Data", testing::pattern(50));
    m_stg->setWritable(false);
    // Here the file was opened for writing and merely switched off, and opening the stream is what
    // fails.
    EXPECT_THROW(m_stg->openOutputStream(entryOf(file.get())), IllegalStateException);
    reopen(false);
    // A file opened read-only can't be switched to writable afterwards; the switch itself throws.
    EXPECT_THROW(m_stg->setWritable(true), IOException);
}

} // namespace
} // namespace olv::archives
