// The memory managers' counters, pools, blocks and section heap after known patterns, the
// routing of objects through their class, and frees that must be refused.
#include "platform/runtime/AddressSanitizer.h"
#include "platform/runtime/GlobalMemory.h"
#include "platform/runtime/Object.h"
#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace olv {
namespace {

// Has its own pool that also records where each object was made, and a schema number for the class
// tests to read back.
class TrackedThing : public Extends<TrackedThing, Object> {
public:
    static constexpr const char* s_className = "TestTrackedThing";
    static constexpr ClassAllocator s_allocator = ClassAllocator::OwnTracked;
    static constexpr int s_schema = 7;
    char payload[40] = {};
};

// Has its own pool as well, but one without tracking.
class PooledThing : public Extends<PooledThing, Object> {
public:
    static constexpr const char* s_className = "TestPooledThing";
    static constexpr ClassAllocator s_allocator = ClassAllocator::Own;
    int value = 0;
};

// Names no allocator, so getAllocator answers null and the objects go to the size class of
// sizeof(SharedThing).
class SharedThing : public Extends<SharedThing, Object> {
public:
    static constexpr const char* s_className = "TestSharedThing";
    double values[5] = {};
};

// Adds no fields and so has its parent's size; only the per-class counts tell the two apart.
class SharedThingChild : public Extends<SharedThingChild, SharedThing> {
public:
    static constexpr const char* s_className = "TestSharedThingChild";
};

// Declares no schema of its own although its parent has 7, to show that the number is not passed
// down.
class SchemaChild : public Extends<SchemaChild, TrackedThing> {
public:
    static constexpr const char* s_className = "TestSchemaChild";
};

GlobalMemory& gm()
{
    return globalMemory();
}

// The two families whose sum the peak is compared with: general allocations, and the blocks that
// pools take to serve them.
long totalInUse()
{
    return gm().getBytesInUse(GlobalMemory::GlobalFamily) + gm().getBytesInUse(GlobalMemory::BlockFamily);
}

// N object allocations of one size move the object family and that size class's pool exactly.
TEST(GlobalMemory, ObjectAllocationsMoveTheirFamilyAndSizeClass)
{
    struct Case {
        std::size_t size;
        int count;
    };
    // Picked around the class edges: 4 and 5 fall into neighbouring classes, 0 must still be
    // served, and the largest sizes go past the classes.
    for (const Case c : {Case{0, 3}, Case{1, 10}, Case{4, 10}, Case{5, 7}, Case{64, 100}, Case{512, 40},
                         Case{513, 5}, Case{10000, 2}}) {
        SCOPED_TRACE(c.size);
        const auto before = gm().getCounts(GlobalMemory::ObjectFamily);
        const int sizeClass = GlobalMemory::sizeClassOf(c.size);
        // A negative class means no pool serves the size; then only the family's counters are
        // checked.
        FixedMemory* pool = sizeClass >= 0 ? gm().getObjectPools()[sizeClass] : nullptr;
        const long poolAllocs = pool ? pool->getAllocCount() : 0;
        const long poolInUse = pool ? pool->getElementCount() : 0;

        std::vector<void*> blocks;
        for (int i = 0; i < c.count; ++i) {
            blocks.push_back(globalAllocObject(c.size));
            // Writing every byte asked for would spill into a neighbour if an element were smaller
            // than its size says.
            std::memset(blocks.back(), 0xA5, c.size);
        }
        auto during = gm().getCounts(GlobalMemory::ObjectFamily);
        EXPECT_EQ(during.allocCalls - before.allocCalls, c.count);
        EXPECT_EQ(during.freeCalls, before.freeCalls);
        EXPECT_EQ(during.bytesInUse - before.bytesInUse, long(c.size) * c.count);
        // Sorting puts equal addresses side by side, so adjacent_find reaches the end only when
        // all of them differ.
        std::sort(blocks.begin(), blocks.end());
        EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end())
            << "an element handed out twice";
        if (pool) {
            EXPECT_EQ(pool->getAllocCount() - poolAllocs, c.count);
            EXPECT_EQ(pool->getElementCount() - poolInUse, c.count);
            EXPECT_GE(pool->getElementDataSize(), int(c.size));
            // Elements lie one behind the other in a block, so a size in steps of 16 keeps the
            // same alignment for each.
            EXPECT_EQ(pool->getElementSize() % 16, 0);
            for (void* p : blocks)
                EXPECT_TRUE(pool->isElement(p));
        }
        for (void* p : blocks)
            globalFreeObject(p, c.size);
        const auto after = gm().getCounts(GlobalMemory::ObjectFamily);
        EXPECT_EQ(after.freeCalls - before.freeCalls, c.count);
        EXPECT_EQ(after.bytesInUse, before.bytesInUse);
        if (pool)
            EXPECT_EQ(pool->getElementCount(), poolInUse);
    }
}

TEST(GlobalMemory, GeneralAllocationsMoveCountsSizesAndPeak)
{
    struct Case {
        std::size_t size;
        int count;
    };
    for (const Case c : {Case{0, 2}, Case{1, 5}, Case{100, 8}, Case{5000, 3}, Case{20000, 2}}) {
        SCOPED_TRACE(c.size);
        const auto before = gm().getCounts(GlobalMemory::GlobalFamily);
        // Sizes are counted in steps of four bytes, rounded up: 1 goes to index 1, 100 to 25 and
        // 5000 to 1250.
        const int index = int((c.size + 3) / 4);
        const long sizeCount = gm().getAllocCounts().get(index);
        const long peak = gm().getPeak();
        const long total = totalInUse();

        std::vector<void*> blocks;
        for (int i = 0; i < c.count; ++i) {
            blocks.push_back(globalAlloc(c.size));
            std::memset(blocks.back(), 0x5A, c.size);
        }
        const auto during = gm().getCounts(GlobalMemory::GlobalFamily);
        EXPECT_EQ(during.allocCalls - before.allocCalls, c.count);
        EXPECT_EQ(during.bytesInUse - before.bytesInUse, long(c.size) * c.count);
        EXPECT_EQ(gm().getAllocCounts().get(index) - sizeCount, c.count);
        // Up to 8 KiB with the header they come from the general size classes.
        if (const std::size_t withHeader = c.size + 16; withHeader <= GlobalMemory::kLargestGeneralClass) {
            // The pool's element begins at the 16-byte header, hence the step back from the
            // pointer below. For 100 bytes, 116 with the header, (116 - 1) / 64 gives index 1, the
            // pool Global128.
            FixedMemory* pool = gm().getGeneralPools()[(withHeader - 1) / GlobalMemory::kGeneralClassStep];
            for (void* p : blocks)
                EXPECT_TRUE(pool->isElement(static_cast<char*>(p) - 16)) << pool->getName();
        }
        // Allocations only add (their bytes, and the blocks of the pools that serve them): the
        // peak is where they ended.
        const long reached = totalInUse();
        EXPECT_GE(reached, total + long(c.size) * c.count);
        // An earlier test may have reached higher, in which case the old peak stands.
        EXPECT_EQ(gm().getPeak(), std::max(peak, reached));
        for (void* p : blocks)
            globalFree(p);
        const auto after = gm().getCounts(GlobalMemory::GlobalFamily);
        EXPECT_EQ(after.freeCalls - before.freeCalls, c.count);
        EXPECT_EQ(after.bytesInUse, before.bytesInUse);
        // Unlike the call counters this one goes down again with frees: it tells how many
        // allocations of the size are alive.
        EXPECT_EQ(gm().getAllocCounts().get(index), sizeCount);
        EXPECT_EQ(gm().getPeak(), std::max(peak, reached)) << "the peak stays";
    }
}

TEST(GlobalMemory, ThePoolOfPoolsHoldsEverySizeClassAndNewPools)
{
    // Walks the pools afresh on each call, because the list must follow pools being made and
    // deleted.
    auto listed = [] {
        std::vector<const FixedMemory*> pools;
        gm().forEachPool([&](FixedMemory& pool) { pools.push_back(&pool); });
        return pools;
    };
    auto pools = listed();
    for (int i = 0; i < GlobalMemory::kSizeClassCount; ++i) {
        EXPECT_NE(std::find(pools.begin(), pools.end(), gm().getObjectPools()[i]), pools.end());
        EXPECT_NE(std::find(pools.begin(), pools.end(), gm().getStringPools()[i]), pools.end());
        // Class i holds up to 4 * (i + 1) bytes, so index 15 is the 64-byte class named Object64
        // below.
        EXPECT_EQ(gm().getObjectPools()[i]->getElementDataSize(), 4 * (i + 1));
        // Blocks fill their boundary: 16 KiB for objects, 64 KiB for general allocations.
        EXPECT_EQ(gm().getObjectPools()[i]->getBlockAlign(), 16384u);
        EXPECT_EQ(gm().getGeneralPools()[i]->getBlockAlign(), 65536u) << i;
    }
    EXPECT_STREQ(gm().getObjectPools()[15]->getName(), "Object64");
    EXPECT_STREQ(gm().getStringPools()[0]->getName(), "String4");
    EXPECT_STREQ(gm().getGeneralPools()[1]->getName(), "Global128");
    EXPECT_NE(std::find(pools.begin(), pools.end(), gm().getGeneralPools()[127]), pools.end());
    // The string pools exist and are listed, but nothing in this program may have allocated from
    // them by now.
    EXPECT_EQ(gm().getCounts(GlobalMemory::StringFamily).allocCalls, 0);

    // Made with new, the pool object itself is an element of the pool of pools; a pool on the
    // stack would not be.
    auto* mine = new FixedMemory("TestPool", 40);
    pools = listed();
    EXPECT_NE(std::find(pools.begin(), pools.end(), mine), pools.end());
    EXPECT_TRUE(gm().getPoolOfPools().isElement(mine));
    delete mine;
    pools = listed();
    // After the delete the address is only compared, never followed.
    EXPECT_EQ(std::find(pools.begin(), pools.end(), mine), pools.end());
}

// Two blocks of 16 elements with 20 in use: 12 free slots; used indexes skip the freed ones.
TEST(FixedMemory, BlocksAndUsedIndexesAfterAKnownPattern)
{
    // 24 data bytes per element and 16 elements per block, so 20 allocations fill one block and
    // take four elements of a second.
    FixedMemory pool("Pattern", 24, 16);
    std::vector<void*> elements;
    for (int i = 0; i < 20; ++i)
        elements.push_back(pool.alloc());
    EXPECT_EQ(pool.getBlockCount(), 2);
    EXPECT_EQ(pool.getBlockSize(), 16);
    EXPECT_EQ(pool.getElementDataSize(), 24);
    // Larger than the data size: 24 bytes of data occupy 32, a multiple of 16.
    EXPECT_EQ(pool.getElementSize(), 32);
    EXPECT_EQ(pool.getElementCount(), 20);
    EXPECT_EQ(pool.getBlockSize() * pool.getBlockCount() - pool.getElementCount(), 12);

    // Indexes 1 and 3 lie in the first block; element 17 is index 1 of the second.
    pool.free(elements[1]);
    pool.free(elements[3]);
    pool.free(elements[17]);
    // The allocation count is a running total that frees do not lower; the elements in use are the
    // difference, 20 - 3.
    EXPECT_EQ(pool.getAllocCount(), 20);
    EXPECT_EQ(pool.getFreeCount(), 3);
    EXPECT_EQ(pool.getElementCount(), 17);

    // The chain starts at the newest block: elements 16 to 19, then the first 16.
    FixedMemory::MemoryBlock* newest = pool.getFirstBlock();
    FixedMemory::MemoryBlock* oldest = newest->getNext();
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->getNext(), nullptr);
    // Four elements less one here, sixteen less two in the older block.
    EXPECT_EQ(newest->getUsedCount(), 3);
    EXPECT_EQ(oldest->getUsedCount(), 14);

    std::vector<int> used;
    // The walk starts at the first used index and ends at a negative one, which an empty block
    // would give at once.
    for (int i = oldest->getFirstUsedIndex(); i >= 0; i = oldest->getNextUsedIndex(i))
        used.push_back(i);
    EXPECT_EQ(used, (std::vector<int>{0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(oldest->getElement(2), elements[2]);
    EXPECT_EQ(newest->getElement(0), elements[16]);
    // Index 1 was freed, so 2 follows 0. Indexes 4 to 15 were never handed out, so nothing follows
    // 3.
    EXPECT_EQ(newest->getNextUsedIndex(0), 2);
    EXPECT_EQ(newest->getNextUsedIndex(3), -1);
    // One past the last index gives null, not an address behind the block.
    EXPECT_EQ(oldest->getElement(16), nullptr);

    const std::size_t bytes = oldest->getByteSize();
    // The static form computes a block's bytes from its element count and element size, here 16
    // and 32.
    EXPECT_EQ(bytes, FixedMemory::MemoryBlock::getByteSize(16, 32));
    for (int i = 0; i < 16; ++i) {
        const auto* e = static_cast<const std::byte*>(oldest->getElement(i));
        // Each element has to lie in its block with all of its 32 bytes, not just its start.
        EXPECT_TRUE(e >= reinterpret_cast<const std::byte*>(oldest) &&
                    e + 32 <= reinterpret_cast<const std::byte*>(oldest) + bytes);
    }
    EXPECT_TRUE(pool.isElement(elements[1])) << "a free element is still one of the pool's";
    // Only the start of an element counts; an address 8 bytes into one is refused although it lies
    // in the block.
    EXPECT_FALSE(pool.isElement(static_cast<char*>(elements[0]) + 8));
    int onStack = 0;
    EXPECT_FALSE(pool.isElement(&onStack));
    EXPECT_EQ(pool.findBlock(elements[5]), oldest);

    // A freed element is handed out again before a new block is taken.
    void* again = pool.alloc();
    // Which of the three free slots comes back is left open; what matters is that no third block
    // is taken.
    EXPECT_TRUE(again == elements[1] || again == elements[3] || again == elements[17]);
    EXPECT_EQ(pool.getBlockCount(), 2);
    FixedMemory::TrackData data;
    EXPECT_FALSE(pool.getTrackData(again, data)) << "the pool does not track";
}

TEST(FixedMemory, ATrackingPoolRecordsFileAndLine)
{
    FixedMemory pool("Tracked", 8, 0, true);
    // The next line works out this line's number by subtracting one from its own, so nothing may
    // be put between the two.
    void* p = OLV_FIXED_ALLOC(pool);
    const int line = __LINE__ - 1;
    FixedMemory::TrackData data;
    ASSERT_TRUE(pool.getTrackData(p, data));
    EXPECT_EQ(data.line, line);
    // Only the end is compared, because the path in front of the name depends on how the build
    // calls the compiler.
    EXPECT_TRUE(std::string(data.file).ends_with("Memory_test.cpp"));
    pool.free(p);
    EXPECT_FALSE(pool.getTrackData(p, data)) << "no record for an element not in use";
}

TEST(ClassMemory, ObjectsAreAllocatedAndReleasedThroughTheirClass)
{
    ClassHelper& shared = SharedThing::staticClass();
    EXPECT_EQ(shared.getAllocator(), nullptr);
    EXPECT_TRUE(shared.isObject());
    EXPECT_EQ(shared.getSchema(), ClassHelper::kNoSchema);

    // The size class is shared by everything of similar size, so its count is compared against a
    // reading taken before.
    FixedMemory* sizeClass = gm().getObjectPools()[GlobalMemory::sizeClassOf(sizeof(SharedThing))];
    const long classCount = shared.getObjectCount();
    const long poolCount = sizeClass->getElementCount();
    {
        Ref<SharedThing> a = make<SharedThing>();
        // Creating through the registered class must take the same route as make: both objects
        // show in the class count and in the pool.
        Ref<Object> b = registerClass<SharedThing>().createObject();
        EXPECT_EQ(shared.getObjectCount() - classCount, 2);
        EXPECT_EQ(sizeClass->getElementCount() - poolCount, 2);
        EXPECT_TRUE(sizeClass->isElement(a.get()));
        // A subclass counts as itself.
        Ref<SharedThing> child = make<SharedThingChild>();
        // Still two: the child moved its own class's counter, not its parent's.
        EXPECT_EQ(shared.getObjectCount() - classCount, 2);
        EXPECT_EQ(SharedThingChild::staticClass().getObjectCount(), 1);
    }
    EXPECT_EQ(shared.getObjectCount(), classCount) << "the last release frees through the class";
    EXPECT_EQ(SharedThingChild::staticClass().getObjectCount(), 0);
    EXPECT_EQ(sizeClass->getElementCount(), poolCount);

    // An object in place is not counted.
    {
        SharedThing onStack;
    }
    // Equal totals also mean that no SharedThing is alive at this point, here or left over from
    // another test.
    EXPECT_EQ(shared.getAllocCount(), shared.getFreeCount());
}

TEST(ClassMemory, AClassWithItsOwnPoolKeepsItsObjectsThere)
{
    FixedMemory* pool = PooledThing::staticClass().getAllocator();
    ASSERT_NE(pool, nullptr);
    EXPECT_FALSE(pool->isTracking());
    EXPECT_STREQ(pool->getName(), "TestPooledThing");
    EXPECT_EQ(pool->getElementDataSize(), int(sizeof(PooledThing)));
    std::vector<Ref<PooledThing>> things;
    for (int i = 0; i < 5; ++i)
        things.push_back(make<PooledThing>());
    // An absolute count, so no other test may keep a PooledThing alive.
    EXPECT_EQ(pool->getElementCount(), 5);
    for (const auto& t : things)
        EXPECT_TRUE(pool->isElement(t.get()));
    FixedMemory::TrackData data;
    EXPECT_FALSE(pool->getTrackData(things[0].get(), data));
    // Dropping the only references frees the objects, and their elements go back to the pool.
    things.clear();
    EXPECT_EQ(pool->getElementCount(), 0);
    EXPECT_EQ(PooledThing::staticClass().getObjectCount(), 0);
}

TEST(ClassMemory, ATrackedClassPoolRecordsWhereEachObjectWasMade)
{
    ClassHelper& cls = TrackedThing::staticClass();
    FixedMemory* pool = cls.getAllocator();
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->isTracking());
    EXPECT_EQ(cls.getSchema(), 7);
    EXPECT_EQ(SchemaChild::staticClass().getSchema(), ClassHelper::kNoSchema) << "a schema is not inherited";

    // As above, the line number is taken from the very next line, so the two must stay together.
    Ref<TrackedThing> tracked = OLV_MAKE_TRACKED(TrackedThing);
    const int line = __LINE__ - 1;
    // Made without a place right after one with it, to show that the recorded place does not carry
    // over.
    Ref<TrackedThing> plain = make<TrackedThing>();
    FixedMemory::TrackData data;
    ASSERT_TRUE(pool->getTrackData(tracked.get(), data));
    EXPECT_EQ(data.line, line);
    EXPECT_TRUE(std::string(data.file).ends_with("Memory_test.cpp"));
    ASSERT_TRUE(pool->getTrackData(plain.get(), data));
    EXPECT_EQ(data.file, nullptr) << "the place is recorded for the one allocation it was set for";

    // Its pool's blocks list exactly the live objects.
    std::vector<void*> live;
    {
        // Blocks and used indexes may change with any allocation, so the walk holds the pool's
        // lock. The scope gives it up before the release further down returns an element.
        auto guard = pool->lock();
        for (auto* b = pool->getFirstBlock(); b; b = b->getNext())
            for (int i = b->getFirstUsedIndex(); i >= 0; i = b->getNextUsedIndex(i))
                live.push_back(b->getElement(i));
    }
    std::sort(live.begin(), live.end());
    // The walk goes in block order, not in the order of making, so both lists are sorted before
    // they are compared.
    std::vector<void*> expected{tracked.get(), plain.get()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(live, expected);
    tracked.reset();
    EXPECT_EQ(pool->getElementCount(), 1);
}

// Four sections, then frees that merge, on a heap of its own.
TEST(MemoryPool, FreeListsSplitsAndMergesAfterAKnownPattern)
{
    // A reserve of 16 MiB that nothing else uses, so the counts below can be exact.
    MemoryPool heap(16 << 20);
    void* a = heap.allocSection(100, 1);
    void* b = heap.allocSection(200, 2);
    void* c = heap.allocSection(300, 3);
    void* d = heap.allocSection(100, 4);
    ASSERT_TRUE(a && b && c && d);
    // Only the first 1 MiB is committed, not the whole reserve.
    EXPECT_EQ(heap.getCommitSize(), std::size_t(1) << 20);
    // Each allocation was cut from the front of the one free section, which makes four splits and,
    // below, a search that looked at a single section.
    EXPECT_EQ(heap.getSplitCount(), 4);
    EXPECT_EQ(heap.getMergeCount(), 0);
    EXPECT_EQ(heap.getLastSearchCount(), 1);

    auto rows = heap.getSections();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].address, a);
    // A section's size covers more than its data: 100 bytes take 144, 200 take 240 and 300 take
    // 336.
    EXPECT_EQ(rows[0].size, 144u);
    EXPECT_EQ(rows[0].dataSize, 100u);
    EXPECT_EQ(rows[1].id, 2u);
    EXPECT_EQ(rows[2].size, 336u);
    EXPECT_TRUE(rows[4].free);
    // What the four sections leave of the committed part: 1048576 - 864 = 1047712 bytes.
    EXPECT_EQ(rows[4].size, (1u << 20) - 144 - 240 - 336 - 144);

    // Both neighbours are in use, so b becomes a free section by itself and goes on the list for
    // its size, 240.
    heap.freeSection(b);
    const int list240 = MemoryPool::freeListOf(240);
    EXPECT_EQ(list240, 1);
    {
        auto guard = heap.lock();
        MemoryPool::Section* s = heap.getFirstFreeSection(list240);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(MemoryPool::getSectionData(s), b);
        EXPECT_TRUE(MemoryPool::isFree(s));
        EXPECT_EQ(MemoryPool::getNextFreeSection(s), nullptr);
        // List 0 is for smaller sizes, and no such section is free yet.
        EXPECT_EQ(heap.getFirstFreeSection(0), nullptr);
    }
    // c joins the free b in front of it, then a joins the result: two merges and one section of
    // 144 + 240 + 336 = 720 bytes.
    heap.freeSection(c);
    heap.freeSection(a);
    EXPECT_EQ(heap.getMergeCount(), 2);
    rows = heap.getSections();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].free);
    EXPECT_EQ(rows[0].size, 144u + 240 + 336);
    EXPECT_EQ(rows[1].address, d);
    {
        auto guard = heap.lock();
        EXPECT_EQ(MemoryPool::getSectionData(heap.getFirstFreeSection(MemoryPool::freeListOf(720))), a);
        // b is now part of the larger section, so its old list must have let go of it.
        EXPECT_EQ(heap.getFirstFreeSection(list240), nullptr);
    }

    // A fit from the merged section, cut again.
    EXPECT_EQ(heap.allocSection(600, 5), a);
    // 600 bytes do not use up the 720-byte section; its rest becomes a free section, the fifth
    // split.
    EXPECT_EQ(heap.getSplitCount(), 5);
    EXPECT_EQ(heap.getLastSearchCount(), 1);
    // Freeing d merges with both neighbours.
    heap.freeSection(d);
    // In front of d lies the rest of the last cut, behind it the large free end. Joining both adds
    // two merges to the earlier two.
    EXPECT_EQ(heap.getMergeCount(), 4);
    // One section in use and one free section covering the rest.
    EXPECT_EQ(heap.getSections().size(), 2u);

    // The third argument is an alignment; it applies to the data pointer handed out, not to the
    // section's start.
    void* aligned = heap.allocSection(1000, 6, 4096);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 4096, 0u);
    EXPECT_GT(heap.getAverageSearchCount(), 0.0);
    EXPECT_GE(heap.getMaxSearchCount(), heap.getLastSearchCount());
    // Sections tile the committed part.
    std::size_t covered = 0;
    for (const auto& r : heap.getSections())
        covered += r.size;
    EXPECT_EQ(covered, heap.getCommitSize());
}

// Blocks that fill their boundary but for a few bytes, as the fixed pools' do, one after another:
// each follows the last without a gap and takes one look at the free lists, however many came
// before (a skip to the next boundary left a free piece behind each, which every later block
// looked at and none could use).
TEST(MemoryPool, BlocksOnTheirBoundaryFollowEachOtherWithoutGaps)
{
    constexpr std::size_t kAlign = 16384;
    constexpr int kBlocks = 400;
    // 400 blocks of 16 KiB need 6.25 MiB, so the 32 MiB reserve does not run out.
    MemoryPool heap(std::size_t(32) << 20);
    for (int i = 0; i < kBlocks; ++i) {
        // Two sizes take turns, each a little short of the boundary, which leaves room for a
        // section's own bookkeeping.
        void* block = heap.allocSection(i % 2 ? kAlign - 48 : kAlign - 64, 7, kAlign);
        ASSERT_NE(block, nullptr) << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kAlign, 0u) << i;
    }
    // The maximum over all 400 calls, so a search that grew with the number of blocks would show
    // here.
    EXPECT_LE(heap.getMaxSearchCount(), 4);
    // The blocks, a boundary's worth in front of the first, and one step of commitment at most.
    EXPECT_LE(heap.getCommitSize(), (kBlocks + 1) * kAlign + (std::size_t(1) << 20));
    // Adds up used and free sections alike; their sum must be the committed size, with nothing
    // lost between them.
    std::size_t covered = 0;
    int free = 0;
    for (const auto& r : heap.getSections()) {
        covered += r.size;
        free += r.free ? 1 : 0;
    }
    EXPECT_EQ(covered, heap.getCommitSize());
    // Allows a free piece in front of the first aligned block and the unused end of the committed
    // part, but none between blocks.
    EXPECT_LE(free, 2);
}

TEST(MemoryPool, AFullReserveAnswersNone)
{
    MemoryPool heap(1 << 20);
    EXPECT_NE(heap.allocSection(1000, 1), nullptr);
    // Twice the reserve: the answer is null, not an exception.
    EXPECT_EQ(heap.allocSection(2 << 20, 2), nullptr);
    // 8 GiB does not fit in 32 bits, and the low 32 bits of this size are zero. Cut short on the
    // way, it would look like a tiny request and be served.
    EXPECT_EQ(heap.allocSection(std::size_t(8) << 30, 3), nullptr);
}

// A heap that overflows to the system serves past its reserve, from the C library, and its
// pools find, free and refuse those blocks as their own.
TEST(MemoryPool, AFullReserveThatOverflowsTakesSectionsFromTheSystem)
{
    // The last argument turns the overflow on. The heap is declared before the pool that draws on
    // it below, so it is destroyed after it.
    MemoryPool heap(1 << 20, 0, true);
    void* inside = heap.allocSection(1000, 1);
    // At 2 MiB this can never fit the 1 MiB reserve, and the alignment asked for must hold outside
    // it too.
    auto* big = static_cast<char*>(heap.allocSection(2 << 20, 2, 4096));
    ASSERT_TRUE(inside && big);
    EXPECT_TRUE(heap.inReserve(inside));
    EXPECT_FALSE(heap.inReserve(big));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 4096, 0u);
    // The last byte is tested, so the heap has to know the section's whole range and not just its
    // start.
    EXPECT_TRUE(heap.contains(big + (2 << 20) - 1));
    EXPECT_EQ(heap.getOutsideCount(), 1);
    // This buffer also lies outside the reserve, but the heap did not hand it out and must not
    // claim it.
    std::vector<char> mine(64);
    EXPECT_FALSE(heap.contains(mine.data()));
    heap.freeSection(big);
    EXPECT_EQ(heap.getOutsideCount(), 0);
    EXPECT_FALSE(heap.contains(big));

    // Three reserves' worth of elements: the later blocks come from the C library.
    FixedMemory pool("Spill", 1000, 0, false, &heap);
    std::vector<void*> elements;
    // 3000 elements of 1000 bytes are 3000000 bytes against a reserve of 1048576.
    for (int i = 0; i < 3000; ++i) {
        elements.push_back(pool.alloc());
        // Filled to the last byte with a value from its index. The loop at the end checks byte 999
        // before each free, so elements that overlap would show.
        std::memset(elements.back(), i & 0xFF, 1000);
    }
    EXPECT_GT(heap.getOutsideCount(), 0);
    for (void* e : elements)
        ASSERT_TRUE(pool.isElement(e)) << e;
    EXPECT_FALSE(pool.isElement(static_cast<char*>(elements.back()) + 8));
    EXPECT_EQ(pool.getElementCount(), 3000);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(static_cast<unsigned char*>(elements[i])[999], i & 0xFF);
        ASSERT_TRUE(pool.free(elements[i]));
    }
    EXPECT_EQ(pool.getElementCount(), 0);
}

// A process under an address-space limit reserves a part of it, or nothing under a limit below
// the floor, and serves what the reserve cannot hold through the system instead of running out.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OLV_THREAD_SANITIZER 1
#endif
#endif

TEST(MemoryPool, AProcessUnderAnAddressSpaceLimitAllocatesAndFrees)
{
#if defined(OLV_ADDRESS_SANITIZER) || defined(OLV_THREAD_SANITIZER)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
    // The limit in KiB, the byte count as text for the child's command line, and whether a reserve
    // and sections outside it are expected.
    struct Case {
        long limitKiB;
        const char* bytes;
        bool reserves;
        bool overflows;
    };
    // The limits stand for three outcomes: ample room, a reserve too small for the 200000000 bytes
    // wanted, and 61440000 bytes in all, which is below the 64 MiB floor and so leaves no reserve.
    for (const Case& c : {Case{4000000, "100000000", true, false}, Case{1000000, "200000000", true, true},
                          Case{60000, "20000000", false, true}}) {
        SCOPED_TRACE(c.limitKiB);
        // prlimit takes bytes, hence the factor 1024, and limits only the child; this process
        // keeps its own address space.
        const auto run = testing::runPeer(
            {"prlimit", "--as=" + std::to_string(c.limitKiB * 1024), "--", OLV_MEMORY_LIMIT_CHILD, c.bytes});
        std::size_t reserve = 0;
        int outside = 0;
        // The line has to match with both numbers. A child that stopped early prints something
        // else, and its output is then shown.
        ASSERT_EQ(std::sscanf(run.out.c_str(), "reserve %zu outside %d ok", &reserve, &outside), 2)
            << run.out;
        if (c.reserves) {
            EXPECT_GE(reserve, std::size_t(64) << 20);
            // The reserve may take at most a quarter of the limit, which leaves the rest to the C
            // library, stacks and code. For 1000000 KiB that is 256000000 bytes.
            EXPECT_LE(reserve, std::size_t(c.limitKiB) * 1024 / 4);
        } else {
            EXPECT_EQ(reserve, 0u);
        }
        EXPECT_EQ(outside > 0, c.overflows) << outside;
    }
}

// The bytes of a sample maps file: a program, a library, data, the heap, a reservation, a
// shared file, the stack and the kernel's pages.
constexpr const char* kSampleMaps =
    "00400000-00452000 r-xp 00000000 08:02 173521      /usr/bin/prog\n"
    "00651000-00652000 rw-p 00051000 08:02 173521      /usr/bin/prog\n"
    "00652000-00655000 rw-p 00000000 00:00 0           [heap]\n"
    "7f0000000000-7f0000100000 ---p 00000000 00:00 0 \n"
    "7f0000100000-7f0000200000 rwxp 00000000 00:00 0\n"
    "7f0000200000-7f0000210000 r--s 00000000 08:02 4242        /tmp/shared file.bin\n"
    "7f0000210000-7f0000211000 rw-p 00000000 08:02 4243        /tmp/private.bin\n"
    "7f0000300000-7f0000301000 --xp 00000000 08:02 99  /usr/lib/libx.so\n"
    "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0  [stack]\n"
    "7ffc00100000-7ffc00104000 r--p 00000000 00:00 0  [vvar]\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]\n";

TEST(MemoryRegions, MappingsGetTheStateTypeAndProtectionOfTheirKind)
{
    const auto maps = parseMemoryMaps(kSampleMaps);
    ASSERT_EQ(maps.size(), 10u) << "the line past the user limit is not a region";
    // The path runs to the end of the line, blanks included.
    EXPECT_EQ(maps[5].path, "/tmp/shared file.bin");
    // The permissions alone cannot tell a program's data page from a private file mapping: both
    // are "rw-p" with a path. The paths listed here decide which ones are images.
    const std::set<std::string> images{"/usr/bin/prog", "/usr/lib/libx.so"};
    struct Row {
        std::uint32_t state, type, protect;
    };
    // In the order of the sample's lines. Writable private pages of a file are write-copy, while
    // the heap without a file is read-write; the last row, the kernel's own page, counts as
    // reserved although it is readable.
    const Row expected[] = {
        {MEM_COMMIT, MEM_IMAGE, PAGE_EXECUTE_READ},        {MEM_COMMIT, MEM_IMAGE, PAGE_WRITECOPY},
        {MEM_COMMIT, MEM_PRIVATE, PAGE_READWRITE},         {MEM_RESERVE, MEM_PRIVATE, PAGE_NOACCESS},
        {MEM_COMMIT, MEM_PRIVATE, PAGE_EXECUTE_READWRITE}, {MEM_COMMIT, MEM_MAPPED, PAGE_READONLY},
        {MEM_COMMIT, MEM_MAPPED, PAGE_WRITECOPY},          {MEM_COMMIT, MEM_IMAGE, PAGE_EXECUTE},
        {MEM_COMMIT, MEM_PRIVATE, PAGE_READWRITE},         {MEM_RESERVE, MEM_PRIVATE, PAGE_READONLY},
    };
    for (std::size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(i);
        const MemoryBasicInformation info = describeRegion(maps[i], images);
        EXPECT_EQ(info.state, expected[i].state);
        EXPECT_EQ(info.type, expected[i].type);
        EXPECT_EQ(info.protect, expected[i].protect);
        // The maps text holds only the present protection, so both fields carry the same value.
        EXPECT_EQ(info.allocationProtect, info.protect);
        EXPECT_EQ(info.baseAddress, maps[i].start);
        EXPECT_EQ(info.regionSize, maps[i].end - maps[i].start);
    }
}

TEST(MemoryRegions, TheWalkTilesTheUserSpaceWithFreeGaps)
{
    const auto maps = parseMemoryMaps(kSampleMaps);
    // No image paths are given: they affect the type of a region, not its extent.
    const auto regions = walkMemoryRegions(maps, {});
    std::uint64_t at = 0;
    int mapped = 0;
    for (const auto& r : regions) {
        // Each region must begin where the last one ended, so gaps and overlaps both fail here.
        EXPECT_EQ(r.baseAddress, at);
        at += r.regionSize;
        mapped += r.state != MEM_FREE;
        if (r.state == MEM_FREE) {
            EXPECT_EQ(r.type, 0u);
            EXPECT_EQ(r.allocationBase, 0u);
        }
    }
    EXPECT_EQ(at, kUserAddressLimit);
    EXPECT_EQ(mapped, 10);
    // The gap in front of the first mapping, from address 0 to 0x400000.
    EXPECT_EQ(regions.front().regionSize, 0x400000u);

    // An address inside a region answers from its page to the region's end.
    MemoryBasicInformation info;
    ASSERT_TRUE(queryMemoryRegion(maps, {}, 0x401234, info));
    // 0x401234 is rounded down to its page, 0x401000, while the allocation base stays at the
    // mapping's start. The size runs from that page to the end: 0x452000 - 0x401000 = 0x51000.
    EXPECT_EQ(info.baseAddress, 0x401000u);
    EXPECT_EQ(info.allocationBase, 0x400000u);
    EXPECT_EQ(info.regionSize, 0x51000u);
    // Above the last mapping, so this falls in the final gap, which reaches up to the limit.
    ASSERT_TRUE(queryMemoryRegion(maps, {}, 0x7ffd00000000, info));
    EXPECT_EQ(info.state, MEM_FREE);
    EXPECT_EQ(info.baseAddress + info.regionSize, kUserAddressLimit);
    // The limit itself is already outside, and the highest possible address must not wrap around
    // to a valid one.
    EXPECT_FALSE(queryMemoryRegion(maps, {}, kUserAddressLimit, info));
    EXPECT_FALSE(queryMemoryRegion(maps, {}, ~std::uint64_t(0), info));
}

// Damaged maps text ends the list at the damage; the walk still covers the whole space once.
TEST(MemoryRegions, DamagedMapsEndWithWhatWasRead)
{
    struct Case {
        const char* name;
        const char* text;
        std::size_t regions;
    };
    // A bad line ends the list even when good ones follow: after the zero-size row the mapping at
    // 4000 is dropped too, leaving one region. The last case begins below the limit, so it is
    // kept, and the walk must still stop at the limit.
    const Case cases[] = {
        {"empty", "", 0},
        {"no newline at the end", "1000-2000 r--p 0 0:0 0", 1},
        {"zero size", "1000-2000 r--p 0 0:0 0\n3000-3000 r--p 0 0:0 0\n4000-5000 r--p 0 0:0 0\n", 1},
        {"end before start", "1000-2000 r--p 0 0:0 0\n5000-4000 r--p 0 0:0 0\n", 1},
        {"overlap", "1000-3000 r--p 0 0:0 0\n2000-4000 r--p 0 0:0 0\n", 1},
        {"out of order", "5000-6000 r--p 0 0:0 0\n1000-2000 r--p 0 0:0 0\n", 1},
        {"no dash", "1000 2000 r--p 0 0:0 0\n", 0},
        {"short permissions", "1000-2000 r- 0 0:0 0\n", 0},
        {"inode not a number", "1000-2000 r--p 0 0:0 x1\n", 0},
        {"too many digits", "11112222333344445-11112222333344446 r--p 0 0:0 0\n", 0},
        {"binary junk", "\x01\x02\xff-\n\n", 0},
        {"crossing the limit", "7fffffffe000-800000002000 rw-p 0 0:0 0\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto maps = parseMemoryMaps(c.text);
        EXPECT_EQ(maps.size(), c.regions);
        const auto regions = walkMemoryRegions(maps, {});
        std::uint64_t at = 0;
        for (const auto& r : regions) {
            ASSERT_EQ(r.baseAddress, at);
            // A region of size zero would keep the sum right while a caller stepping from region
            // to region never got on.
            ASSERT_GT(r.regionSize, 0u);
            at += r.regionSize;
        }
        EXPECT_EQ(at, kUserAddressLimit);
    }
}

// Frees that are not the memory's own stop a debug build naming where they went wrong.
#ifdef NDEBUG
#define OLV_EXPECT_REFUSED(statement, message) GTEST_SKIP() << "assertions stop only debug builds"
#else
// The statement runs in a child process, whose error output must match the message as a regular
// expression. It is a macro argument, so a comma in it has to stand inside parentheses.
#define OLV_EXPECT_REFUSED(statement, message) EXPECT_DEATH(statement, message)
#endif

// googletest runs suites whose names end in DeathTest before the others, which suits tests that
// start child processes.
TEST(MemoryFaultsDeathTest, FreesOfForeignDoubleAndWrongSizedPointersAreRefused)
{
    OLV_EXPECT_REFUSED(
        {
            void* p = globalAllocObject(24);
            globalFreeObject(p, 24);
            globalFreeObject(p, 24);
        },
        "double free .* in pool Object24");
    // The size given to the free picks the pool: 100 leads to Object100, which does not own an
    // element taken from the 24-byte class.
    OLV_EXPECT_REFUSED(
        {
            void* p = globalAllocObject(24);
            globalFreeObject(p, 100);
        },
        "another pool .* in pool Object100");
    // The pointer lies 64 bytes into a live buffer, so the bytes around it belong to the test and
    // the refusal rests on ownership alone.
    OLV_EXPECT_REFUSED(
        {
            std::vector<char> buffer(256);
            globalFreeObject(buffer.data() + 64, 24);
        },
        "foreign pointer .* in pool Object24");
    // 4000 bytes have no size class, so the mismatch is found from the size before a pool is
    // asked.
    OLV_EXPECT_REFUSED(
        {
            void* p = globalAllocObject(24);
            globalFreeObject(p, 4000);
        },
        "size above the largest class");
    // Several messages are accepted, because what notices the second free depends on how the
    // program was built.
    OLV_EXPECT_REFUSED(
        {
            void* p = globalAlloc(40);
            globalFree(p);
            globalFree(p);
        },
        "double free|foreign pointer|AddressSanitizer");
    // A general free gets no size and has to look in front of the pointer. The buffer is filled
    // with 'x' so that the bytes there are known and are not a header.
    OLV_EXPECT_REFUSED(
        {
            std::vector<char> buffer(256, 'x');
            globalFree(buffer.data() + 64);
        },
        "foreign pointer .* in the global memory");
    // Both pools have elements of the same size, so only ownership can tell them apart.
    OLV_EXPECT_REFUSED(
        {
            FixedMemory pool("Mine", 16);
            FixedMemory other("Other", 16);
            pool.free(other.alloc());
        },
        "in pool Mine");
    OLV_EXPECT_REFUSED(
        {
            MemoryPool heap(1 << 20);
            void* s = heap.allocSection(100, 1);
            heap.freeSection(s);
            heap.freeSection(s);
        },
        "not a section in use");
}

TEST(MemoryFaults, ZeroAndLargeSizesAreServed)
{
    void* a = globalAllocObject(0);
    void* b = globalAllocObject(0);
    void* g = globalAlloc(0);
    void* h = globalAlloc(0);
    // Even without a byte to use, each call must give an address of its own, so that each can be
    // freed once.
    EXPECT_TRUE(a && b && a != b);
    EXPECT_TRUE(g && h && g != h);
    // One byte more than the largest class, the first size that no pool serves; the free must be
    // given the same size to take the same route back.
    void* big = globalAllocObject(GlobalMemory::kLargestClass + 1);
    std::memset(big, 1, GlobalMemory::kLargestClass + 1);
    EXPECT_FALSE(gm().contains(big)) << "sizes above the classes come from the general heap";
    globalFreeObject(big, GlobalMemory::kLargestClass + 1);
    globalFreeObject(a, 0);
    globalFreeObject(b, 0);
    globalFree(g);
    globalFree(h);
    // Freeing null does nothing in either family, whatever size is passed with it.
    globalFree(nullptr);
    globalFreeObject(nullptr, 8);
}

} // namespace
} // namespace olv
