// The FAT and the mini FAT: where units come from, how chains grow and shrink, where new FAT
// sectors go, and the mini stream.
#include "archives/StgLayout.h"
#include "archives/tests/StgTestFiles.h"

#include "platform/runtime/FileBytes.h"

#include <gtest/gtest.h>

namespace olv::archives {
namespace {

using namespace stg;
using testing::Bytes;

class StgAllocation : public testing::NewStgFileTest {
protected:
    StgAllocation() : NewStgFileTest(true) {}
    StgFat& fat() { return *m_stg->getFat(); }
};

TEST_F(StgAllocation, NewFileAllocatesFromSectorThree)
{
    // Sector 2 went to the mini FAT when the root entry was made.
    EXPECT_EQ(m_stg->getMiniFatOffset(), 512 + 2 * 512);
    EXPECT_EQ(fat().allocate(-1), 3);
    EXPECT_EQ(fat().allocate(-1), 4);
    EXPECT_EQ(fat().getEntry(3), kEndOfChain);
    EXPECT_EQ(m_stg->getDataSize(), 512 + 5 * 512);
}

TEST_F(StgAllocation, FullFatSectorAddsTheNextAtSector128)
{
    for (int unit = 3; unit < 128; ++unit)
        ASSERT_EQ(fat().allocate(-1), unit);
    EXPECT_EQ(fat().allocate(-1), 129);
    EXPECT_EQ(fat().getFatSectorCount(), 2);
    EXPECT_EQ(fat().getFatSector(1), 128);
    EXPECT_EQ(fat().getEntry(128), kFatSector);
    EXPECT_EQ(m_stg->getHeaderInt(kFatCount), 2);
    EXPECT_EQ(m_stg->getHeaderInt(kFatChain + 4), 128);
    for (int unit = 130; unit < 256; ++unit)
        ASSERT_EQ(fat().allocate(-1), unit);
    EXPECT_EQ(fat().allocate(-1), 257);
    EXPECT_EQ(fat().getFatSector(2), 256);
}

TEST_F(StgAllocation, FreedUnitsAreTakenAgainLastFreedFirst)
{
    std::vector<std::int32_t> chain{fat().allocate(-1)};
    for (int i = 0; i < 4; ++i)
        chain.push_back(fat().extendChain(chain.back()));
    EXPECT_EQ(chain, (std::vector<std::int32_t>{3, 4, 5, 6, 7}));
    const std::int32_t other = fat().allocate(-1);
    EXPECT_EQ(other, 8);
    fat().freeUnits(chain, 2); // frees 5, 6, 7; 4 ends the chain now
    EXPECT_EQ(fat().getEntry(4), kEndOfChain);
    EXPECT_EQ(fat().getEntry(5), kFree);
    EXPECT_EQ(fat().extendChain(other), 7);
    EXPECT_EQ(fat().allocate(-1), 6);
    EXPECT_EQ(fat().allocate(-1), 5);
    EXPECT_EQ(fat().allocate(-1), 9);
}

TEST_F(StgAllocation, FreeingKeepsTheOtherFreeEntriesOfASectorKnown)
{
    // Reopened, the free lists are not built yet; freeing one unit must not hide the rest.
    std::vector<std::int32_t> chain{fat().allocate(-1), 0};
    chain[1] = fat().extendChain(chain[0]);
    m_stg = nullptr;
    m_stg = testing::openStg(m_path, true);
    fat().freeUnits(chain, 1);
    EXPECT_EQ(fat().allocate(-1), 4);
    EXPECT_EQ(fat().allocate(-1), 5);
    EXPECT_EQ(fat().allocate(-1), 6);
}

TEST_F(StgAllocation, ChainsFromEndMarksAreEmpty)
{
    for (std::int32_t start : {kFree, kEndOfChain}) {
        std::vector<std::int32_t> chain;
        fat().buildChain(start, chain, nullptr, "test");
        EXPECT_TRUE(chain.empty());
    }
    std::vector<std::int32_t> chain;
    fat().buildChain(1, chain, nullptr, "directory");
    EXPECT_EQ(chain, std::vector<std::int32_t>{1});
}

TEST_F(StgAllocation, ExtendingAChainThatDoesNotEndThereFails)
{
    const std::int32_t a = fat().allocate(-1);
    fat().extendChain(a);
    EXPECT_EQ(fat().extendChain(a), -1);
    EXPECT_EQ(fat().extendChain(kFree), -1);
}

TEST_F(StgAllocation, HundredByteStreamMovesIntoTwoMiniSectors)
{
    auto* root = testing::rootOf(m_stg);
    Ref<workspace::DataFile> file = root->getOrCreateDataFile("Small");
    const Bytes data = testing::pattern(100);
    Ref<OutputStream> out = file->openOutputStream();
    out->write(data.data(), 100);
    StgStream* first = m_stg->getStream(1);
    ASSERT_EQ(first->getUnits(), std::vector<std::int32_t>{3});
    out->close();

    StgStream* stream = m_stg->getStream(1);
    EXPECT_EQ(stream->getTable(), m_stg->getMiniFat());
    EXPECT_EQ(stream->getUnits(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(stream->getSize(), 100u);
    EXPECT_EQ(fat().getEntry(3), kFree); // the ordinary sector went back
    // The first mini sector gave the root entry a one-sector chain, and its size.
    StgStream* mini = m_stg->getStream(0);
    EXPECT_EQ(mini->getUnits(), std::vector<std::int32_t>{4});
    EXPECT_EQ(m_stg->getEntryInt(0, kSectorStart), 4);
    EXPECT_EQ(m_stg->getEntryInt(0, kStreamSize), 512);
    // The two mini sectors hold the first 128 bytes that were written to sector 3.
    const std::uint8_t* bytes = m_stg->bytesAt(m_stg->sectorOffset(4), 128, "test");
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes));
    EXPECT_EQ(testing::readStream(file.get()), data);
}

TEST_F(StgAllocation, MiniStreamGrowsAndKeepsTheRootSizeTrue)
{
    auto* root = testing::rootOf(m_stg);
    for (int i = 0; i < 20; ++i)
        testing::writeStream(root, String::format("s%02d", i), testing::pattern(1000, i));
    // 20 streams of 16 mini sectors: 320 mini sectors, 40 sectors of mini stream.
    EXPECT_EQ(m_stg->getStream(0)->getLength(), 40);
    EXPECT_EQ(m_stg->getEntryInt(0, kStreamSize), 40 * 512);
    EXPECT_EQ(m_stg->getMiniFat()->getFatSectorCount(), 3);
    EXPECT_EQ(m_stg->getHeaderInt(kMiniFatCount), 3);
    m_stg = nullptr;
    Ref<ObjectStg> again = testing::openStg(m_path, false);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(testing::readStream(testing::rootOf(again)->findDataFile(String::format("s%02d", i))),
                  testing::pattern(1000, i));
}

TEST_F(StgAllocation, GrowsPastTheHeadersFatSectorsThroughExtensionSectors)
{
    // 109 FAT sectors describe 13,952 sectors; 8 MB need more.
    auto* root = testing::rootOf(m_stg);
    const Bytes big = testing::pattern(8u << 20, 7);
    testing::writeStream(root, "Big", big);
    EXPECT_GT(fat().getFatSectorCount(), 109);
    EXPECT_EQ(fat().getExtensionSectors(), std::vector<std::int32_t>{109 * 128 + 1});
    EXPECT_EQ(m_stg->getHeaderInt(kDiFatStart), 109 * 128 + 1);
    EXPECT_EQ(m_stg->getHeaderInt(kDiFatCount), 1);
    EXPECT_EQ(fat().getEntry(109 * 128 + 1), kDifatSector);
    m_stg = nullptr;
    Ref<ObjectStg> again = testing::openStg(m_path, false);
    EXPECT_EQ(testing::readStream(testing::rootOf(again)->findDataFile("Big")), big);
}

} // namespace
} // namespace olv::archives
