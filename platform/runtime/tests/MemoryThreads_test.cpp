// The memory counters under threads: every allocation and free counted once, and a reader
// running beside them never sees a torn or negative count.
#include "platform/runtime/GlobalMemory.h"
#include "platform/runtime/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace olv {
namespace {

// Names no allocator, so its objects come from the shared size classes and move the object
// family's counters.
class ThreadThing : public Extends<ThreadThing, Object> {
public:
    static constexpr const char* s_className = "TestThreadThing";
    long values[3] = {};
};

// Has a pool of its own, so its objects must leave the object family's counters alone.
class PooledThreadThing : public Extends<PooledThreadThing, Object> {
public:
    static constexpr const char* s_className = "TestPooledThreadThing";
    static constexpr ClassAllocator s_allocator = ClassAllocator::Own;
    int value = 0;
};

constexpr int kThreads = 8;
// Has to stay a multiple of kBatch: the workers allocate whole batches, and the expected totals
// count exactly this many calls per thread.
constexpr int kAllocations = 100000;
constexpr int kBatch = 100;

// Gives 1 to 600 bytes and depends only on its arguments, so the test can work out the same sizes
// again at the end. Thread 1 starts with 13 % 600 + 1 = 14.
std::size_t sizeOf(int thread, int i)
{
    return std::size_t((i * 7 + thread * 13) % 600 + 1);
}

TEST(MemoryThreads, CountersStayExactAcrossEightThreads)
{
    GlobalMemory& gm = globalMemory();
    // The counters belong to the whole process, so the checks below compare differences against
    // these readings.
    const auto objectsBefore = gm.getCounts(GlobalMemory::ObjectFamily);
    const auto generalBefore = gm.getCounts(GlobalMemory::GlobalFamily);
    FixedMemory* pool64 = gm.getObjectPools()[GlobalMemory::sizeClassOf(64)];
    const long pool64Allocs = pool64->getAllocCount();
    const long pool64InUse = pool64->getElementCount();
    const long thingsBefore = ThreadThing::staticClass().getAllocCount();
    const long pooledBefore = PooledThreadThing::staticClass().getAllocator()->getElementCount();

    // What each thread leaves for another to free, as action threads hand their results on.
    std::vector<std::vector<std::pair<void*, std::size_t>>> leftovers(kThreads);
    std::atomic<bool> done{false};
    std::atomic<int> badReadings{0};
    std::thread reader([&] {
        long lastCalls = 0;
        while (!done.load()) {
            const auto c = gm.getCounts(GlobalMemory::ObjectFamily);
            const auto g = gm.getCounts(GlobalMemory::GlobalFamily);
            // Taken while others allocate, a reading may be behind but must hold together: no
            // negative amounts, no more frees than allocations, and a call count that never goes
            // back.
            if (c.bytesInUse < 0 || g.bytesInUse < 0 || c.allocCalls < lastCalls ||
                c.freeCalls > c.allocCalls || pool64->getElementCount() < 0)
                badReadings.fetch_add(1);
            lastCalls = c.allocCalls;
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t, &leftovers] {
            std::pair<void*, std::size_t> batch[kBatch];
            for (int i = 0; i < kAllocations; i += kBatch) {
                for (int k = 0; k < kBatch; ++k) {
                    const std::size_t size = sizeOf(t, i + k);
                    batch[k] = {globalAllocObject(size), size};
                    *static_cast<char*>(batch[k].first) = char(k);
                }
                // The last batch is left to another thread.
                if (i + kBatch >= kAllocations) {
                    // Each worker fills one slot that no other worker touches, thread 7 taking
                    // slot 0. The outer vector has its full size before the threads start, so no
                    // lock is needed.
                    leftovers[(t + 1) % kThreads].assign(batch, batch + kBatch);
                    break;
                }
                // Freed in reverse order, from index 99 down to 0.
                for (int k = kBatch; k-- > 0;)
                    globalFreeObject(batch[k].first, batch[k].second);
            }
            for (int i = 0; i < 1000; ++i)
                globalFree(globalAlloc(std::size_t(i % 50) * 16));
            // Both references end with each pass, so every object is freed by the thread that made
            // it.
            for (int i = 0; i < 1000; ++i) {
                Ref<ThreadThing> thing = make<ThreadThing>();
                Ref<PooledThreadThing> pooled = make<PooledThreadThing>();
            }
        });
    for (auto& w : workers)
        w.join();

    // Runs after the joins, when nobody writes the lists any more.
    const long leftBytes = [&] {
        long n = 0;
        for (const auto& list : leftovers)
            for (const auto& [p, size] : list)
                n += long(size);
        return n;
    }();
    auto during = gm.getCounts(GlobalMemory::ObjectFamily);
    // The ThreadThing objects come from the size classes too; the pooled ones do not.
    const long objectCalls = long(kThreads) * kAllocations + long(kThreads) * 1000;
    // 8 * 100000 blocks and 8 * 1000 ThreadThing objects make 808000 calls.
    EXPECT_EQ(during.allocCalls - objectsBefore.allocCalls, objectCalls);
    // The eight last batches, 800 blocks, are still out, so 807200 frees are expected here.
    EXPECT_EQ(during.freeCalls - objectsBefore.freeCalls, objectCalls - long(kThreads) * kBatch);
    EXPECT_EQ(during.bytesInUse - objectsBefore.bytesInUse, leftBytes);

    // The threads have ended: their leftovers are freed here, from the pools' locked path or this
    // thread's cache.
    std::vector<std::thread> freers;
    // List t was filled by another worker, which has ended, so these frees happen on a thread that
    // did not allocate the blocks.
    for (int t = 0; t < kThreads; ++t)
        freers.emplace_back([&leftovers, t] {
            for (const auto& [p, size] : leftovers[t])
                globalFreeObject(p, size);
        });
    for (auto& f : freers)
        f.join();
    // Set only after the last frees, so the reader watches those too. Without it the join below
    // would never return.
    done = true;
    reader.join();

    const auto after = gm.getCounts(GlobalMemory::ObjectFamily);
    EXPECT_EQ(after.freeCalls - objectsBefore.freeCalls, objectCalls);
    EXPECT_EQ(after.bytesInUse, objectsBefore.bytesInUse);
    const auto general = gm.getCounts(GlobalMemory::GlobalFamily);
    EXPECT_EQ(general.allocCalls - generalBefore.allocCalls, kThreads * 1000);
    EXPECT_EQ(general.freeCalls - generalBefore.freeCalls, kThreads * 1000);
    EXPECT_EQ(general.bytesInUse, generalBefore.bytesInUse);
    EXPECT_EQ(pool64->getElementCount(), pool64InUse);
    // Recounts the sizes that share a class with 64, which are 61 to 64. ThreadThing objects are
    // not in this sum, so growing that class into this range would break the check below.
    long sixtyFours = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kAllocations; ++i)
            sixtyFours += GlobalMemory::sizeClassOf(sizeOf(t, i)) == GlobalMemory::sizeClassOf(64);
    EXPECT_EQ(pool64->getAllocCount() - pool64Allocs, sixtyFours);
    EXPECT_EQ(ThreadThing::staticClass().getAllocCount() - thingsBefore, kThreads * 1000);
    EXPECT_EQ(ThreadThing::staticClass().getObjectCount(), 0);
    EXPECT_EQ(PooledThreadThing::staticClass().getAllocator()->getElementCount(), pooledBefore);
    EXPECT_EQ(badReadings.load(), 0);
}

} // namespace
} // namespace olv
