// The memory nodes over a made-up memory manager: the lines, captions and properties they
// show for pools, blocks, sections and regions whose numbers the test chose.
#include "inspector/MemoryMapNodes.h"
#include "inspector/MemoryTest.h"
#include "inspector/VirtualMemoryNodes.h"
#include "inspector/tests/FakeMemory.h"

#include "platform/runtime/ObjectProps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

namespace olv::inspector {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing::FakeMemory;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Feeds the nodes a FakeMemory filled with chosen pools, counters, blocks, heap sections or
// regions, and compares what they show with literal strings. A typical test builds the memory,
// passes it to a node or collecting function and checks the children in order, so wording, order
// and arithmetic are fixed together. Many nodes put summary lines first, which is why tests reach
// later children by fixed positions. The helper here flattens a list to its texts and expects no
// null entries.
std::vector<std::string> texts(const VectorObject& list)
{
    std::vector<std::string> out;
    for (const Ref<Object>& item : list)
        out.push_back(item->toString().str());
    return out;
}

// A class record of the test's own for memory that holds no objects, not registered.
ClassHelper& plainClass(const char* name)
{
    // One record per name, kept until the process ends, so the references handed out stay valid
    // and a second call with the same name returns the same record. The block test relies on this
    // when it gives "ClassA" a pool and later lists it.
    static std::map<std::string, std::unique_ptr<ClassHelper>> classes;
    // A new name inserts a null pointer, which the check below then fills.
    auto& cls = classes[name];
    if (!cls)
        cls = std::make_unique<ClassHelper>(name, nullptr, nullptr, 32, nullptr, false,
                                            ClassAllocator::Shared, ClassHelper::kNoSchema, false);
    return *cls;
}

// The total of 4696 is the 600 global bytes plus the 4096 block bytes; the 64 object bytes are not
// part of it. The peak is shown as the memory reports it.
TEST(MemoryMap, ShowsTheTotalsAndOneLinePerFamilyBeforeItsNodes)
{
    FakeMemory memory;
    memory.setPeak(9000);
    memory.setCounters(AllocFamily::Global, {10, 4, 600});
    memory.setCounters(AllocFamily::Block, {3, 1, 4096});
    memory.setCounters(AllocFamily::String, {0, 0, 0});
    // More frees than allocations: the difference has to appear as -2, not as a huge unsigned
    // number.
    memory.setCounters(AllocFamily::Object, {7, 9, 64});
    const Ref<VectorObject> children = make<ObjectMemoryMap>(memory)->getChildren();
    EXPECT_THAT(texts(*children),
                ElementsAre("Total Allocated = 4696, Peak = 9000",
                            "Global alloc calls : 10 - 4 = 6, Size = 600 bytes",
                            "Block alloc calls : 3 - 1 = 2, Size = 4096 bytes",
                            "String alloc calls : 0 - 0 = 0, Size = 0 bytes",
                            "Object alloc calls : 7 - 9 = -2, Size = 64 bytes", "Fixed Memory",
                            "Global Memory", "Strings", "Objects", "Blocks", "Heap Memory", "Memory Test"));
}

// Each block of the used pool has 16 slots of 16 bytes, 256 bytes in all. Two blocks make 512; the
// 16 + 4 elements in use take 320, which leaves 192 free. The pool without blocks adds nothing,
// not even to the count.
TEST(MemoryMap, FixedMemoryCountsOnlyPoolsWithBlocks)
{
    FakeMemory memory;
    auto& used = memory.addPool("a", 16, 16);
    memory.addBlock(used, 0x10000, 16);
    memory.addBlock(used, 0x20000, 4);
    auto& empty = memory.addPool("empty", 64, 8);
    memory.listPool(used);
    memory.listPool(empty);
    const Ref<VectorObject> children = make<ObjectShowFixedMemory>(memory)->getChildren();
    EXPECT_THAT(texts(*children), ElementsAre("Fixed Memory Count = 1", "Total Memory = 512",
                                              "Allocated Memory = 320", "Free Memory = 192"));
    // The pool table lists every pool, the empty one too.
    auto pools = make<VectorObject>();
    collectFixedPools(*pools, memory);
    EXPECT_THAT(texts(*pools), ElementsAre("a[16] = 20", "empty[64] = 0"));
}

// The first number of each pair is an index in steps of four bytes: index 2 is size 8 and index
// 130 is size 520. The totals are 3 + 1 = 4 allocations and 3 * 8 + 1 * 520 = 544 bytes. Indexes 0
// and 5 have a count of zero and get no line.
TEST(MemoryMap, GlobalMemoryListsOnlySizesAllocatedAfterItsTotals)
{
    FakeMemory memory;
    memory.setAllocCounts({{0, 0}, {2, 3}, {5, 0}, {130, 1}});
    const Ref<VectorObject> children = make<ObjectShowGlobalMemory>(memory)->getChildren();
    EXPECT_THAT(texts(*children),
                ElementsAre("Total count = 4, Total size = 544", "Count[8] = 3", "Count[520] = 1"));
    // With no counts at all, the totals line still appears, with zeros.
    FakeMemory none;
    EXPECT_THAT(texts(*make<ObjectShowGlobalMemory>(none)->getChildren()),
                ElementsAre("Total count = 0, Total size = 0"));
}

// What decides is the number of allocation calls, not of live elements: the two listed pools show
// "= 0" and are still there, because something was once allocated from them.
TEST(MemoryMap, SizeClassesNeverAllocatedFromAreNotListed)
{
    FakeMemory memory;
    // These references are used again after further addPool calls, so FakeMemory must not move its
    // pools when it gains one.
    auto& small = memory.addPool("Object", 8, 64);
    small.counters.allocCalls = 5;
    auto& unused = memory.addPool("Object", 16, 64);
    auto& large = memory.addPool("Object", 1024, 4);
    large.counters.allocCalls = 1;
    memory.setObjectSizeClass(0, &small);
    memory.setObjectSizeClass(1, &unused);
    memory.setObjectSizeClass(127, &large);
    // The only string size class set has no allocation calls, so the list of strings stays empty.
    memory.setStringSizeClass(3, &unused);
    EXPECT_THAT(texts(*make<ObjectMemObjects>(memory)->getChildren()),
                ElementsAre("Object[8] = 0", "Object[1024] = 0"));
    EXPECT_TRUE(make<ObjectMemStrings>(memory)->getChildren()->isEmpty());
}

// 16 + 4 elements are in use, which also equals 31 - 11 calls. Two blocks of 16 slots hold 32, so
// "Total Free Size" is 32 - 20 = 12 slots. "Block Size" counts slots as well, while a block's own
// "alloc size" is in bytes.
TEST(MemoryMap, APoolShowsItsNineNumbersAndFreeSlotsNotBytes)
{
    FakeMemory memory;
    auto& pool = memory.addPool("Pool", 24, 16);
    pool.counters.allocCalls = 31;
    pool.counters.freeCalls = 11;
    pool.counters.tracking = 1;
    // The last argument is the block's size in bytes, 16 * 24 = 384 or 0x180, so this block ends
    // at 0x40180. It is added first and has the higher address, which lets the test tell chain
    // order from address order.
    memory.addBlock(pool, 0x40000, 16, 16 * 24);
    memory.addBlock(pool, 0x30000, 4, 16 * 24);
    const auto node = make<ObjectFixedMemory>(nullptr, &pool, memory);
    EXPECT_EQ(node->toString(), "Pool[24] = 20");
    EXPECT_THAT(texts(*node->getProperties()),
                ElementsAre("Name = Pool", "Element Data Size = 24", "Element Count = 20",
                            "Allocated Count = 31", "Free Count = 11", "Block Count = 2", "Block Size = 16",
                            "Total Free Size = 12", "Is Tracking = 1"));
    // The blocks in chain order, numbered from 1.
    const Ref<VectorObject> blocks = node->getChildren();
    ASSERT_EQ(blocks->size(), 2);
    EXPECT_EQ(blocks->getAs<ObjectMemoryBlock>(0)->toString(), "0x40000 - 0x40180, Size = 384 bytes");
    EXPECT_THAT(texts(*blocks->getAs<ObjectMemoryBlock>(1)->getProperties()),
                ElementsAre("type = Pool", "index = 2", "0x30000", "0x30180", "element size = 24",
                            "size = 16", "element count = 4", "alloc size = 384"));
}

// With a size of zero there is no end address or length to show, so the text stops after the
// start.
TEST(MemoryMap, ABlockOfNoBytesShowsOnlyItsAddress)
{
    FakeMemory memory;
    auto& pool = memory.addPool("p", 8, 4);
    memory.addBlock(pool, 0x7000, 1, 0);
    EXPECT_EQ(make<ObjectMemoryBlock>(nullptr, &pool, reinterpret_cast<BlockHandle>(0x7000), "p", 1, memory)
                  ->toString(),
              "0x7000");
}

// The class record is marked as not being an object class, so its elements come back as plain
// addresses. The first lies 16 bytes into the block at 0x9000 and the next one element size, 8
// bytes, further on.
TEST(MemoryMap, ElementsOfAClassThatIsNoObjectClassAreAddresses)
{
    FakeMemory memory;
    auto& pool = memory.addPool("raw", 8, 4);
    memory.addBlock(pool, 0x9000, 2);
    ClassHelper& raw = plainClass("RawRecord");
    memory.setClassPool(raw, &pool);
    const Ref<VectorObject> elements = allElementsOf(raw, memory);
    ASSERT_EQ(elements->size(), 2);
    // Checks the type of the entry: it must be a reference and not an object.
    EXPECT_TRUE(elements->getAs<ObjectReference>(0));
    EXPECT_THAT(texts(*elements), ElementsAre("0x9010", "0x9018"));
    // A class without a pool of its own has no elements.
    EXPECT_TRUE(allElementsOf(plainClass("NoPool"), memory)->isEmpty());
}

// Blocks 2^34 bytes apart: a difference cut to 32 bits would order them by their low bits.
TEST(MemoryMap, BlocksListEveryClassTogetherByUnsignedAddress)
{
    FakeMemory memory;
    auto& a = memory.addPool("A", 16, 4);
    // Together with B's block at 0x7f0400002000 this shows the cut: the low 32 bits are 0x3000
    // here and 0x2000 there, so a narrowed comparison would put the two the wrong way round.
    memory.addBlock(a, 0x7f0000003000, 4);
    memory.addBlock(a, 0x000400001000, 1);
    auto& b = memory.addPool("B", 32, 2);
    memory.addBlock(b, 0x7f0400002000, 2);
    memory.addBlock(b, 0x000000002000, 0);
    memory.setClassPool(plainClass("ClassA"), &a);
    memory.setClassPool(plainClass("ClassB"), &b);
    // The counts agree with the blocks above, 4 + 1 and 2 + 0. In use are 5 * 16 + 2 * 32 = 144
    // bytes. The four blocks hold 2 * 4 * 16 + 2 * 2 * 32 = 256, which leaves the 112 free.
    a.counters.elementCount = 5;
    b.counters.elementCount = 2;
    auto classes = make<VectorObject>();
    // An entry that is no class has to be passed over without adding a block or a count.
    classes->add(make<ObjectString>("not a class"));
    classes->add(make<ObjectClass>(&plainClass("ClassA")));
    classes->add(make<ObjectClass>(&plainClass("ClassB")));
    const Ref<VectorObject> children = dynamicBlocks(*classes, memory);
    ASSERT_EQ(children->size(), 5);
    EXPECT_EQ(children->get(0)->toString(), "DYNAMIC Object count = 7, Alloc 144, Free 112");
    // Pairs each block's text and class name with its index. The index is the block's place in its
    // own pool's chain, not in the merged list, so the first block by address has index 2.
    std::vector<std::pair<std::string, int>> order;
    for (int i = 1; i < children->size(); ++i) {
        auto* block = children->getAs<ObjectMemoryBlock>(i);
        order.emplace_back(block->toString().str() + " " + block->getName().str(), block->getIndex());
    }
    EXPECT_THAT(order, ElementsAre(std::pair<std::string, int>{"0x2000 ClassB", 2},
                                   std::pair<std::string, int>{"0x400001000 ClassA", 2},
                                   std::pair<std::string, int>{"0x7f0000003000 ClassA", 1},
                                   std::pair<std::string, int>{"0x7f0400002000 ClassB", 1}));
}

// The first four children are statistics, then come the free lists that are not empty, by number,
// and then every section by address. "Allocated" adds up only the sections in use, 0x100 + 0x40 =
// 0x140.
TEST(HeapMemory, ShowsStatisticsFreeListsAndEverySection)
{
    FakeMemory memory;
    // Each section starts where the one before it ends: 0x10000 + 0x100 is 0x10100, and so on.
    // "Extra" is the size less the last number given here, 256 - 240 = 16.
    memory.addSection(0x10000, {0x100, 12, false, 0x0f0});
    memory.addSection(0x10100, {0x200, 0, true, 0});
    // The tag has seven digits and fills its column, so the address follows without a space. The
    // last number is 64 - 44 = 20, which gives an "Extra" of 44.
    memory.addSection(0x10300, {0x40, 1234567, false, 0x40 - 300 % 256});
    auto& last = memory.addSection(0x10340, {0x80, 0, true, 0});
    // Marks the end of free list 3, which therefore holds this one section.
    last.nextFree = kFreeListEnd;
    memory.setFreeList(3, 0x10340);
    memory.setFreeList(7, 0x10100);
    memory.setHeapStatistics({0x20000, 1.5, 9, 2, 4, 3});
    const Ref<VectorObject> children = make<ObjectHeapMemory>(memory)->getChildren();
    EXPECT_THAT(texts(*children),
                ElementsAre("Commited = 0x20000 = 131072, Allocated = 0x140 = 320",
                            "Sections = 4, Free Sections = 2", "Search Count Ave/Max/Last = 1.5 / 9 / 2",
                            "Split/Merge Count = 4 / 3", "Free3", "Free7",
                            "12     0x10000  Size = 256,  Extra = 16", "Free   0x10100  Size = 512",
                            "1234567"
                            "0x10300  Size = 64,  Extra = 44",
                            "Free   0x10340  Size = 128"));
    EXPECT_THAT(texts(*children->getAs<VectorObject>(4)), ElementsAre("Free   0x10340  Size = 128"));
    EXPECT_THAT(texts(*children->getAs<VectorObject>(5)), ElementsAre("Free   0x10100  Size = 512"));
}

// A free list whose links run in a circle ends where it comes back.
TEST(HeapMemory, AFreeListThatLoopsEnds)
{
    FakeMemory memory;
    memory.addSection(0x1000, {0x10, 0, true, 0}).nextFree = 0x2000;
    memory.addSection(0x2000, {0x10, 0, true, 0}).nextFree = 0x1000;
    memory.setFreeList(0, 0x1000);
    const Ref<VectorObject> children = make<ObjectHeapMemory>(memory)->getChildren();
    // Entry 4 is the first after the four statistics lines. Each of the two sections is listed
    // once.
    EXPECT_EQ(children->getAs<VectorObject>(4)->size(), 2);
}

// The initialisers give base, allocation base, allocation protection, size, state, protection and
// type. Sizes are shown in pages of 4096 bytes, so 0x3000 is 3. A free region stops after its
// state, the allocation protection appears only where it differs from the current one, and an
// unknown state or type is written as a bare hexadecimal number.
TEST(VirtualMemory, RegionTexts)
{
    struct Case {
        RegionInfo region;
        const char* text;
    } cases[] = {
        {{0x10000, 0x10000, 0x04, 0x3000, kMemCommit, 0x104, kMemPrivate},
         "0x10000, Size = 3 pages, State = Commit, Type = Private, Protect = READWRITE GUARD, "
         "AllocationProtect = READWRITE"},
        {{0x400000, 0x400000, 0x20, 0x2000, kMemCommit, 0x20, kMemImage},
         "0x400000, Size = 2 pages, State = Commit, Type = Image, Protect = EXECUTE_READ"},
        {{0x500000, 0, 0, 0x100000, kMemFree, 0x01, 0}, "0x500000, Size = 256 pages, State = Free"},
        {{0x600000, 0x600000, 0, 0x1000, kMemReserve, 0, kMemMapped},
         "0x600000, Size = 1 pages, State = Reserve, Type = Mapped, Protect ="},
        {{0x700000, 0x700000, 0x02, 0x1000, 0x4000, 0x02, 0x77},
         "0x700000, Size = 1 pages, State = 4000, "
         "Type = 77, Protect = READONLY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regionText(c.region), c.text);
    // All eleven low bits are set, and the names come in rising bit order. Each brings its own
    // leading space, which is why a protection of 0 ends the region text at "Protect =" with
    // nothing after it.
    EXPECT_EQ(protectionNames(0x7ff), " NOACCESS READONLY READWRITE WRITECOPY EXECUTE EXECUTE_READ "
                                      "EXECUTE_READWRITE EXECUTE_WRITECOPY GUARD NOCACHE WRITECOMBINE");
}

// Groups by type once the free regions are set apart, so the reserved image region counts as
// "Image" and the private and mapped ones as "Other". 1 + 2 + 3 makes the 6 listed under "All".
TEST(VirtualMemory, GroupsRegionsByKindAndOpensOnlyReadableCommittedOnes)
{
    FakeMemory memory;
    memory.addRegion({0, 0, 0, 0x10000, kMemFree, 0x01, 0});
    memory.addRegion({0x10000, 0x10000, 0x20, 0x1000, kMemCommit, 0x20, kMemImage});
    memory.addRegion({0x11000, 0x11000, 0x04, 0x1000, kMemCommit, 0x104, kMemPrivate});
    memory.addRegion({0x12000, 0x12000, 0x01, 0x1000, kMemCommit, 0x01, kMemPrivate});
    memory.addRegion({0x13000, 0x13000, 0, 0x1000, kMemReserve, 0, kMemImage});
    memory.addRegion({0x14000, 0x14000, 0x04, 0x2000, kMemCommit, 0x04, kMemMapped});
    const Ref<VectorObject> children = make<ObjectVirtualMemory>(memory)->getChildren();
    ASSERT_EQ(children->size(), 5);
    EXPECT_THAT(texts(*children), ElementsAre("Free", "Image", "Other", "All", "6 virtual memory blocks"));
    EXPECT_EQ(children->getAs<VectorObject>(0)->size(), 1);
    EXPECT_EQ(children->getAs<VectorObject>(1)->size(), 2);
    EXPECT_EQ(children->getAs<VectorObject>(2)->size(), 3);
    const auto* all = children->getAs<VectorObject>(3);
    ASSERT_EQ(all->size(), 6);
    // Only the image page and the mapped file can be read; guard, NOACCESS, reserved and free
    // regions have no range.
    std::vector<bool> ranges;
    for (const Ref<Object>& item : *all)
        ranges.push_back(dynamic_cast<ObjectVirtualMemoryBlock*>(item.get()) != nullptr);
    EXPECT_THAT(ranges, ElementsAre(false, true, false, false, false, true));
    // Filled in by getMemoryRange, whose result tells whether there is a range at all. Entry 5 is
    // the mapped region, the last one added.
    std::uint64_t start = 0, length = 0;
    ASSERT_TRUE(all->getAs<ObjectVirtualMemoryBlock>(5)->getMemoryRange(start, length));
    EXPECT_EQ(start, 0x14000u);
    EXPECT_EQ(length, 0x2000u);
}

// The walk moves on by adding a region's size to its start, so it needs a stop for each case in
// which that sum fails to move forward.
TEST(VirtualMemory, TheWalkEndsAtTheTopAndWithBrokenAnswers)
{
    // A region that reaches the top of the address space: the next address wraps.
    FakeMemory top;
    top.addRegion({0, 0, 0, 0x1000, kMemFree, 0x01, 0});
    // 0x1000 plus this size is exactly 2^64, which wraps to 0. Going on from there would list the
    // same regions again without end.
    top.addRegion({0x1000, 0, 0, ~std::uint64_t(0) - 0xfff, kMemFree, 0x01, 0});
    EXPECT_EQ(make<ObjectVirtualMemory>(top)->getChildren()->get(4)->toString(), "2 virtual memory blocks");

    // A source that answers the same region for every address, or one of no bytes.
    for (std::uint64_t size : {std::uint64_t(0x1000), std::uint64_t(0)}) {
        FakeMemory stuck;
        // With size 0 the next address is the same as the last one. With size 0x1000 the walk asks
        // for 0x2000 and is again given a region that starts at 0x1000.
        stuck.answerAlways({0x1000, 0, 0, size, kMemFree, 0x01, 0});
        make<ObjectVirtualMemory>(stuck)->getChildren();
        // The list itself does not matter here, only that the walk returns after a few queries.
        EXPECT_LE(stuck.regionQueries(), 3) << size;
    }

    // The user space ends at 2^47; the kernel's page above it is still listed.
    FakeMemory user;
    // Nothing is added between this region's end and the kernel's page, so the walk must get
    // across the gap. The count of 2 shows that the gap gets no entry of its own.
    user.addRegion({0, 0, 0, std::uint64_t(1) << 47, kMemFree, 0x01, 0});
    user.addRegion({0xffffffffff600000, 0xffffffffff600000, 0x20, 0x1000, kMemReserve, 0x20, kMemPrivate});
    const Ref<VectorObject> children = make<ObjectVirtualMemory>(user)->getChildren();
    EXPECT_EQ(children->get(4)->toString(), "2 virtual memory blocks");
    EXPECT_THAT(children->getAs<VectorObject>(3)->get(1)->toString().str(), StartsWith("0xffffffffff600000"));
}

// The regions touch, each 0x2000 bytes long, and alternate between free and committed, so exactly
// half of them belong under "Free". The count is written without grouping.
TEST(VirtualMemory, AHundredThousandRegions)
{
    FakeMemory memory;
    for (std::uint64_t i = 0; i < 100000; ++i)
        memory.addRegion(
            {i * 0x2000, i * 0x2000, 0x04, 0x2000, i % 2 ? kMemCommit : kMemFree, 0x04, kMemPrivate});
    const Ref<VectorObject> children = make<ObjectVirtualMemory>(memory)->getChildren();
    EXPECT_EQ(children->get(4)->toString(), "100000 virtual memory blocks");
    EXPECT_EQ(children->getAs<VectorObject>(0)->size(), 50000);
}

// The 3 is the number of rounds, each making 1000 allocations per phase. Four object phases give 4
// * 3 * 1000 = 12000 and the global phase 3000.
TEST(MemoryTest, FivePhasesEachFreeingWhatItAllocated)
{
    FakeMemory memory;
    const Ref<VectorObject> lines = runMemoryTest(memory, 3);
    const char* labels[] = {"Object Random 64 = ", "Object Random 128 = ", "Object Random 256 = ",
                            "Object Sequential 512 = ", "Global = "};
    ASSERT_EQ(lines->size(), 5);
    for (int i = 0; i < 5; ++i) {
        // The times differ from run to run, so after the fixed label only the form is checked, a
        // whole number followed by "msec".
        const std::string line = lines->get(i)->toString().str();
        EXPECT_THAT(line, StartsWith(labels[i]));
        EXPECT_THAT(line.substr(std::strlen(labels[i])), MatchesRegex("[0-9]+ msec"));
    }
    EXPECT_EQ(memory.objectAllocs(), 4 * 3 * 1000);
    EXPECT_EQ(memory.globalAllocs(), 3 * 1000);
    // Zero here means that everything allocated was given back, with wrongFrees checked separately
    // so that a mismatched free cannot hide behind an even balance.
    EXPECT_EQ(memory.outstanding(), 0);
    EXPECT_EQ(memory.wrongFrees(), 0);
}

} // namespace
} // namespace olv::inspector
