/*
 * Times five allocation patterns, one after another on the calling thread, and gives one result
 * line for each. Four of them go through objectPasses to the object allocator, which takes the
 * size again on freeing; the fifth uses the global allocator, which needs only the pointer. Both
 * are reached through the MemorySource, so the same loops can time a fake one.
 */
#include "inspector/MemoryTest.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

#include <array>
#include <cstdlib>

namespace olv::inspector {

namespace {

constexpr int kBlocks = 1000;

String timedLine(const char* label, std::int64_t start)
{
    const auto elapsed = static_cast<std::int32_t>(System::currentTimeMillis() - start);
    return String(label) + String::valueOf(elapsed) + " msec";
}

template <class SizeOf>
void objectPasses(MemorySource& memory, int passes, SizeOf sizeOf)
{
    // All 1,000 blocks are live together before the first is freed. The sizes are kept because a
    // random size cannot be computed again for the matching free.
    std::array<void*, kBlocks> blocks;
    std::array<int, kBlocks> sizes;
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < kBlocks; ++i) {
            sizes[i] = sizeOf(i);
            blocks[i] = memory.allocObject(sizes[i]);
        }
        for (int i = 0; i < kBlocks; ++i)
            memory.freeObject(blocks[i], sizes[i]);
    }
}

} // namespace

Ref<VectorObject> runMemoryTest(MemorySource& memory, int passes)
{
    auto lines = make<VectorObject>();
    const auto phase = [&](const char* label, auto&& body) {
        const std::int64_t start = System::currentTimeMillis();
        body();
        lines->add(make<ObjectString>(timedLine(label, start)));
    };
    phase("Object Random 64 = ",
          [&] { objectPasses(memory, passes, [](int) { return std::rand() % 64 + 1; }); });
    phase("Object Random 128 = ",
          [&] { objectPasses(memory, passes, [](int) { return std::rand() % 128 + 1; }); });
    phase("Object Random 256 = ",
          [&] { objectPasses(memory, passes, [](int) { return std::rand() % 256 + 1; }); });
    // i runs to 999, so the sizes climb from 1 to 512, start again at 1 for i = 512 and end at
    // 488.
    phase("Object Sequential 512 = ",
          [&] { objectPasses(memory, passes, [](int i) { return i % 512 + 1; }); });
    phase("Global = ", [&] {
        std::array<void*, kBlocks> blocks;
        for (int pass = 0; pass < passes; ++pass) {
            // Sizes rise in steps of 4 from 512 to 4508 bytes.
            for (int i = 0; i < kBlocks; ++i)
                blocks[i] = memory.allocGlobal(512 + 4 * i);
            for (int i = 0; i < kBlocks; ++i)
                memory.freeGlobal(blocks[i]);
        }
    });
    return lines;
}

Ref<VectorObject> ObjectMemoryTest::getChildren()
{
    WaitCursor wait;
    return runMemoryTest(*m_memory, kPasses);
}

} // namespace olv::inspector
