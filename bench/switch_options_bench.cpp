// Loads 100,000 tool lines of the samples' kind into the option records and writes them back, as
// confirming the option sheet does: the compiler, linker, resource and interface lines of every
// sample configuration, repeated over 25,000 targets. CPU time per switch against the aim of
// 2 microseconds; no outside tool reads these switches, so there is no peer.
#include "BenchRatios.h"

#include "build/CppOptions.h"
#include "build/tests/BuildTestSupport.h"

#include <benchmark/benchmark.h>

namespace {

using namespace olv;
using namespace olv::build;

constexpr int kTargets = 25000;

struct Fixture {
    std::vector<Ref<BuildTarget>> targets;
    std::vector<int> kinds;
    long long switches = 0;
    Fixture()
    {
        build::testing::SampleWorkspace samples;
        std::vector<BuildTarget*> models;
        for (int p = 0; p < samples.workspace()->getProjectCount(); ++p)
            for (int t = 0; t < samples.workspace()->getProjectAt(p)->getTargetCount(); ++t)
                models.push_back(samples.workspace()->getProjectAt(p)->getTargetAt(t));
        // Four lines a target: the compiler's, the linker's (or a sample's compiler line again
        // where a configuration has none), the resource compiler's and the interface compiler's.
        const char* const tools[] = {"CPP", "LINK32", "RSC", "MTL"};
        for (int i = 0; i < kTargets; ++i) {
            BuildTarget* model = models[static_cast<std::size_t>(i) % models.size()];
            auto target = make<BuildTarget>(model->getName());
            for (int n = 0; n < 4; ++n) {
                const BuildParams* line = getToolLine(*model, tools[n]);
                if (!line)
                    line = getToolLine(*models[0], tools[n]);
                if (!line)
                    line = getToolLine(*model, "CPP");
                auto copy = make<BuildCppParams>();
                copy->setHeader(tools[n], 1, false);
                for (int s = 0; line && s < line->getParamCount(); ++s)
                    copy->add(line->getParamAt(s));
                switches += copy->getParamCount();
                target->addProperty(copy.get());
            }
            targets.push_back(target);
            kinds.push_back(toolchainKindOf(*model));
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void OursLoadAndWriteBack(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        for (std::size_t i = 0; i < f.targets.size(); ++i) {
            CppTargetOptions options(f.targets[i].get(), f.kinds[i]);
            options.store();
        }
    state.counters["switches"] = static_cast<double>(f.switches);
}

} // namespace

BENCHMARK(OursLoadAndWriteBack)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    const double switches = static_cast<double>(fixture().switches);
    return bench::runWithRatios(argc, argv, {{"OursLoadAndWriteBack", "", 2e-6, switches, "switch"}}, 3);
}
