// "tokenize" of the C library's headers (/usr/include and its bits/ folder) through the action
// registry: the first run of each file, the cached answer, the bare tokenizer reading the same
// files, and `clang -cc1 -dump-raw-tokens` on the same files in the same run. Needs clang.
#include "PeerCorpus.h"
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"

#include "app/actions/FileActions.h"
#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/LoopTurn.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace olv;
namespace peer = olv::parsing::testing;

struct Setup {
    Setup()
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        parsing::registerParsingClasses();
        app::registerFileActionClasses();
        registry = make<app::ActionRegistryImpl>(String(scratch.path().string()));
        registry->registerAction(make<app::TokenizeAction>(registry.get()).get());
        set = peer::headerSets()[0];
        for (const std::string& path : set.files) {
            const std::filesystem::path p(path);
            Ref<workspace::RootFileSet>& root = roots[p.parent_path().string()];
            if (!root)
                root = make<workspace::RootFileSet>(String(p.parent_path().string()),
                                                    make<workspace::DirFileSetType>());
            files.push_back(root->getOrCreateDataFile(String(p.filename().string())));
            bytes += static_cast<std::int64_t>(std::filesystem::file_size(p));
        }
    }
    bench::ScratchDir scratch;
    Ref<app::ActionRegistryImpl> registry;
    peer::HeaderSet set;
    std::map<std::string, Ref<workspace::RootFileSet>> roots;
    std::vector<Ref<workspace::DataFile>> files;
    std::int64_t bytes = 0;
};

Setup& setup()
{
    static Setup s;
    return s;
}

void count(benchmark::State& state, std::int64_t tokens)
{
    Setup& s = setup();
    state.SetBytesProcessed(s.bytes * state.iterations());
    state.counters["files"] = static_cast<double>(s.files.size());
    state.counters["tokens"] = static_cast<double>(tokens);
}

std::int64_t tokensOf(const Ref<Object>& result)
{
    const auto* doc = dynamic_cast<TokenizeObject*>(result.get());
    return doc && doc->getTokens() ? doc->getTokens()->size() : 0;
}

// Every file tokenized anew through the registry (its cache entry dropped first).
void RegistryTokenizeFirst(benchmark::State& state)
{
    Setup& s = setup();
    std::int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const Ref<workspace::DataFile>& file : s.files) {
            s.registry->removeCacheObject(file.get());
            app::ActionContext context(file.get(), nullptr);
            tokens += tokensOf(s.registry->performAction("tokenize", context));
        }
    }
    count(state, tokens);
}

// The same files asked again for their cached token lists. `inTurn`: on a message loop's
// thread, within one turn, where each file's time was read at its first answer (as views and
// command states ask again and again while the loop handles one event); else as a worker
// thread asks, reading the time every time.
void askCached(benchmark::State& state, bool inTurn)
{
    Setup& s = setup();
    if (inTurn)
        LoopTurn::begin();
    for (const Ref<workspace::DataFile>& file : s.files) {
        app::ActionContext context(file.get(), nullptr);
        s.registry->performAction("tokenize", context);
    }
    for (auto _ : state)
        for (const Ref<workspace::DataFile>& file : s.files) {
            app::ActionContext context(file.get(), nullptr);
            benchmark::DoNotOptimize(s.registry->performAction("tokenize", context));
        }
    LoopTurn::end();
    // Answers per second; its inverse is the time of one cached answer.
    state.counters["answers"] =
        benchmark::Counter(static_cast<double>(s.files.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void RegistryTokenizeCached(benchmark::State& state)
{
    askCached(state, true);
}

void RegistryTokenizeCachedOutsideALoop(benchmark::State& state)
{
    askCached(state, false);
}

// The tokenizer alone over the same files, read through the same file streams.
void BareTokenizer(benchmark::State& state)
{
    Setup& s = setup();
    std::int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const std::string& path : s.set.files) {
            auto doc = make<TokenizeObject>();
            const Ref<InputStream> in = globalFileSystem().openInputStream(String(path));
            tokens += doc->tokenizeFile(in.get(), make<parsing::LineTokenizerCpp>().get());
        }
    }
    count(state, tokens);
}

void ClangRawTokens(benchmark::State& state)
{
    Setup& s = setup();
    const std::vector<std::string> argv = peer::clangCommand(s.set, s.set.files);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench::runToolOrThrow(argv);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    count(state, 0);
}

} // namespace

BENCHMARK(RegistryTokenizeFirst)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BareTokenizer)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(RegistryTokenizeCached)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(RegistryTokenizeCachedOutsideALoop)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(ClangRawTokens)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char** argv)
{
    // A cached answer should cost under 2 µs; a pass asks once for every file.
    const auto files = static_cast<double>(setup().files.size());
    return olv::bench::runWithRatios(
        argc, argv,
        {{"RegistryTokenizeCached", "", 2e-6, files, "answer"}, {"RegistryTokenizeFirst", "BareTokenizer"}});
}
