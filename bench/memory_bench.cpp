// The five allocation patterns of the inspector's memory test, through the runtime's
// allocators beside the C library's malloc and free with the same sizes, in CPU time. One
// iteration is one pass: 1,000 allocations, then the 1,000 frees in the same order.
#include "bench/BenchRatios.h"
#include "platform/runtime/GlobalMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace olv {
namespace {

// Also the number of blocks alive at once, as a pass frees nothing before its last allocation.
constexpr int kPass = 1000;
// Sizes for this many passes, taken in turn.
constexpr int kPasses = 1000;

// The values index the array of tables in sizesOf and seed its generator, so a new pattern needs a
// larger array there.
enum Pattern { Random64, Random128, Random256, Sequential512, General };

// A million sizes for each pattern, drawn at its first use and kept. The fixed seed gives the
// runtime and malloc the same sizes, in every run of the program.
const std::vector<std::size_t>& sizesOf(Pattern pattern)
{
    static std::vector<std::size_t> sizes[5];
    std::vector<std::size_t>& s = sizes[pattern];
    if (s.empty()) {
        std::mt19937 random(pattern + 1);
        for (int pass = 0; pass < kPasses; ++pass)
            for (int i = 0; i < kPass; ++i)
                switch (pattern) {
                case Random64:
                    // The remainder is 0 to 63, so the sizes are 1 to 64 and never 0; the next two
                    // patterns work alike.
                    s.push_back(random() % 64 + 1);
                    break;
                case Random128:
                    s.push_back(random() % 128 + 1);
                    break;
                case Random256:
                    s.push_back(random() % 256 + 1);
                    break;
                case Sequential512:
                    // Climbs from 1 to 512 and starts again: i = 511 gives 512, i = 512 gives 1,
                    // and the pass ends at 488.
                    s.push_back(std::size_t(i % 512) + 1);
                    break;
                case General:
                    // Steps of 4 from 512 up to 4,508 at i = 999.
                    s.push_back(512 + 4 * std::size_t(i));
                    break;
                }
    }
    return s;
}

// The allocator comes in as two callables whose types are known at compile time, so the calls can
// be inlined. Free gets the size as well, for allocators that want it back.
template <class Alloc, class Free>
void runPasses(benchmark::State& state, Pattern pattern, Alloc alloc, Free free)
{
    // Fetched before the loop, so that drawing the sizes is not timed.
    const std::vector<std::size_t>& sizes = sizesOf(pattern);
    void* pointers[kPass];
    std::size_t pass = 0;
    for (auto _ : state) {
        // Each iteration takes the next 1,000 sizes and wraps after the last: pass 999 starts at
        // 999,000, pass 1,000 at 0 again.
        const std::size_t* size = sizes.data() + (pass++ % kPasses) * kPass;
        for (int i = 0; i < kPass; ++i)
            pointers[i] = alloc(size[i]);
        // The blocks are never written to, so without this the compiler could drop the malloc and
        // free pairs altogether.
        benchmark::DoNotOptimize(pointers);
        for (int i = 0; i < kPass; ++i)
            free(pointers[i], size[i]);
    }
    // One item is an allocation together with its free.
    state.SetItemsProcessed(state.iterations() * kPass);
}

// globalFreeObject is told the block's size, which must be the one it was allocated with;
// runPasses passes the same entry to both.
void runtimeObjects(benchmark::State& state, Pattern pattern)
{
    runPasses(
        state, pattern, [](std::size_t n) { return globalAllocObject(n); },
        [](void* p, std::size_t n) { globalFreeObject(p, n); });
}

// globalFree takes the pointer alone, so the size is dropped, as for free below.
void runtimeGeneral(benchmark::State& state, Pattern pattern)
{
    runPasses(
        state, pattern, [](std::size_t n) { return globalAlloc(n); },
        [](void* p, std::size_t) { globalFree(p); });
}

void libcMalloc(benchmark::State& state, Pattern pattern)
{
    runPasses(
        state, pattern, [](std::size_t n) { return std::malloc(n); },
        [](void* p, std::size_t) { std::free(p); });
}

// BENCHMARK takes a function of the state alone, so each pair of allocator and pattern has its
// own. The function's name becomes the benchmark's name.
void ObjectRandom64(benchmark::State& state)
{
    runtimeObjects(state, Random64);
}
void MallocRandom64(benchmark::State& state)
{
    libcMalloc(state, Random64);
}
void ObjectRandom128(benchmark::State& state)
{
    runtimeObjects(state, Random128);
}
void MallocRandom128(benchmark::State& state)
{
    libcMalloc(state, Random128);
}
void ObjectRandom256(benchmark::State& state)
{
    runtimeObjects(state, Random256);
}
void MallocRandom256(benchmark::State& state)
{
    libcMalloc(state, Random256);
}
void ObjectSequential512(benchmark::State& state)
{
    runtimeObjects(state, Sequential512);
}
void MallocSequential512(benchmark::State& state)
{
    libcMalloc(state, Sequential512);
}
void GlobalGeneral(benchmark::State& state)
{
    runtimeGeneral(state, General);
}
void MallocGeneral(benchmark::State& state)
{
    libcMalloc(state, General);
}

// Registered inside the namespace, so the names carry no "olv::" and must be spelled the same way
// in main.
BENCHMARK(ObjectRandom64)->Unit(benchmark::kMicrosecond);
BENCHMARK(MallocRandom64)->Unit(benchmark::kMicrosecond);
BENCHMARK(ObjectRandom128)->Unit(benchmark::kMicrosecond);
BENCHMARK(MallocRandom128)->Unit(benchmark::kMicrosecond);
BENCHMARK(ObjectRandom256)->Unit(benchmark::kMicrosecond);
BENCHMARK(MallocRandom256)->Unit(benchmark::kMicrosecond);
BENCHMARK(ObjectSequential512)->Unit(benchmark::kMicrosecond);
BENCHMARK(MallocSequential512)->Unit(benchmark::kMicrosecond);
BENCHMARK(GlobalGeneral)->Unit(benchmark::kMicrosecond);
BENCHMARK(MallocGeneral)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace olv

// Each pair names the runtime's benchmark first and then malloc's over the same pattern. A renamed
// function must be renamed here too.
int main(int argc, char** argv)
{
    return olv::bench::runWithRatios(argc, argv,
                                     {{"ObjectRandom64", "MallocRandom64"},
                                      {"ObjectRandom128", "MallocRandom128"},
                                      {"ObjectRandom256", "MallocRandom256"},
                                      {"ObjectSequential512", "MallocSequential512"},
                                      {"GlobalGeneral", "MallocGeneral"}},
                                     3);
}
