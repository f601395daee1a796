// What every benchmark of windows does around its runs: an offscreen Qt, the runtime and
// window classes, the application object, then the registered benchmarks.
#pragma once

#include "platform/runtime/RuntimeClasses.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiClasses.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace olv::bench {

// Runs the benchmarks after `registerViewers` has entered the viewer classes they open; their
// results go to `reporter` when one is given.
inline int runGuiBenchmarks(int argc, char** argv, void (*registerViewers)(),
                            benchmark::BenchmarkReporter* reporter = nullptr)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    registerRuntimeClasses();
    ui::registerUiClasses();
    registerViewers();
    auto* application = new ui::JWinApp; // lives until the process ends, as Qt needs
    application->AddRef();
    benchmark::Initialize(&argc, argv);
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace olv::bench
