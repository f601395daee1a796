// Saving and loading an archive of a million small objects: one vector holding
// property objects, each with a name and a value.
#include "platform/runtime/Archive.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

namespace {

// Measures an archive in both directions on the same kind of object graph. Saving writes the root
// object to a new in-memory archive and takes its bytes; loading reads the root back from bytes
// saved once beforehand. Both benchmarks register the runtime classes first and build their
// objects outside the measured loop.
constexpr int kObjects = 1'000'000;

olv::Ref<olv::VectorObject> makeObjects()
{
    auto v = olv::make<olv::VectorObject>();
    for (int i = 0; i < kObjects; ++i)
        v->add(olv::make<olv::ObjectPropInt>("p", i));
    return v;
}

std::vector<std::uint8_t> save(olv::Object* root)
{
    olv::Archive ar("bench");
    ar.writeObject(root);
    return ar.takeBytes();
}

void SaveMillionObjects(benchmark::State& state)
{
    olv::registerRuntimeClasses();
    auto objects = makeObjects();
    for (auto _ : state)
        benchmark::DoNotOptimize(save(objects.get()));
    state.counters["objects/s"] = benchmark::Counter(double(kObjects) * state.iterations(), benchmark::Counter::kIsRate);
}

void LoadMillionObjects(benchmark::State& state)
{
    olv::registerRuntimeClasses();
    // The temporary vector lives until the end of this statement, long enough for save; after it
    // only the bytes remain.
    const auto bytes = save(makeObjects().get());
    for (auto _ : state) {
        // A new archive for each iteration, so every load starts at the first byte.
        olv::Archive in("bench", bytes);
        benchmark::DoNotOptimize(in.readObject());
    }
    state.counters["objects/s"] = benchmark::Counter(double(kObjects) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes.size());
}

} // namespace

BENCHMARK(SaveMillionObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadMillionObjects)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
