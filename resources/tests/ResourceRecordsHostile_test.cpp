// Every cut and many random changes of resources made by windres, viewed through their
// records: each view shows what fits or names why it stops, and nothing past the bytes is
// read (run under the asan preset: each view gets a copy of exactly its bytes).
#include "resources/ResRecords.h"
#include "resources/tests/PeerResources.h"
#include "resources/tests/RecordView.h"

#include "platform/os/ResourceFile.h"
#include "platform/runtime/ObjectProperties.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace olv::resources {
namespace {

using R = ResRecord;

struct Viewed {
    std::uint16_t type;
    std::uint16_t id;
    ObjectFields* record;
    std::size_t offset; // where the record starts in the resource
};

std::vector<Viewed> viewedResources()
{
    registerResRecords();
    ObjectFields* bitmap = bmpRecord(BmpRecord::BitmapInfoHeader);
    return {
        {os::ResourceType::Dialog, 100, resRecord(R::DialogTemplateObject), 0},
        {os::ResourceType::Dialog, 101, resRecord(R::DialogTemplateObject), 0},
        {os::ResourceType::Dialog, 200, resRecord(R::DialogTemplateObject), 0},
        {os::ResourceType::Menu, 300, resRecord(R::MenuHeader), 0},
        {os::ResourceType::Menu, 300, resRecord(R::PopupMenuItem), 4},
        {os::ResourceType::Menu, 300, resRecord(R::MenuItem), 18},
        {os::ResourceType::Version, 1, resRecord(R::Version), 0},
        {os::ResourceType::GroupIcon, 1, resRecord(R::CursorIconHeader), 0},
        {os::ResourceType::GroupIcon, 1, resRecord(R::IconResDir), 6},
        {os::ResourceType::GroupIcon, 1, resRecord(R::CursorIcon), 6},
        {os::ResourceType::GroupCursor, 2, resRecord(R::CursorDir), 6},
        {os::ResourceType::Cursor, 1, resRecord(R::HotSpot), 0},
        {os::ResourceType::Cursor, 1, bitmap, 4},
        {os::ResourceType::Icon, 2, bitmap, 0},
        {os::ResourceType::Bitmap, 3, bitmap, 0},
        {11, 1, resRecord(R::ResourceMessageTable), 0},
    };
}

// Views a copy of exactly these bytes; answers whether the view ran to its end.
bool view(ObjectFields* record, const std::vector<std::uint8_t>& bytes)
{
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    const std::span<const std::uint8_t> exact(copy.get(), bytes.size());
    auto node = make<ObjectVector>("hostile");
    const bool whole = appendRecordView(node.get(), record, exact) >= 0;
    testing::viewLines(*node);
    try {
        VariableObject(*record, RecordData(exact, false)).getSize();
    } catch (const EFormat&) {
        EXPECT_FALSE(whole); // a view that ran to its end also measures
    }
    return whole;
}

class ResourceRecordsHostile : public ::testing::Test {
protected:
    void SetUp() override { m_file = std::make_unique<os::ResourceFile>(testing::peerResources().res); }
    std::vector<std::uint8_t> bytesOf(const Viewed& v) const
    {
        const os::ResourceEntry* e = m_file->find(v.type, v.id);
        EXPECT_NE(e, nullptr);
        return e ? std::vector<std::uint8_t>(e->data.begin() + static_cast<std::ptrdiff_t>(v.offset),
                                             e->data.end())
                 : std::vector<std::uint8_t>();
    }
    std::unique_ptr<os::ResourceFile> m_file;
};

TEST_F(ResourceRecordsHostile, EveryCutShowsAPartialViewOrAnError)
{
    for (const Viewed& v : viewedResources()) {
        SCOPED_TRACE(v.record->getName().str() + " of " + std::to_string(v.type) + " " +
                     std::to_string(v.id));
        const std::vector<std::uint8_t> good = bytesOf(v);
        ASSERT_TRUE(view(v.record, good));
        // Only the first bytes of a bitmap belong to its header; the rest are pixels.
        const std::size_t upTo = std::min<std::size_t>(good.size(), 512);
        for (std::size_t n = 0; n < upTo; ++n)
            view(v.record,
                 std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    }
}

TEST_F(ResourceRecordsHostile, RandomChangesShowAPartialViewOrAnError)
{
    std::mt19937 random(34);
    for (const Viewed& v : viewedResources()) {
        SCOPED_TRACE(v.record->getName().str());
        const std::vector<std::uint8_t> good = bytesOf(v);
        const std::size_t span = std::min<std::size_t>(good.size(), 512);
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bad = good;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes; ++c) {
                const std::size_t at = random() % span;
                // Counts and signals are where a view goes wrong: often 0xFF, else any byte.
                bad[at] = random() % 3 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
            }
            view(v.record, bad);
        }
    }
}

} // namespace
} // namespace olv::resources
