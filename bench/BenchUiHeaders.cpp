// Compiled only to carry the shared precompiled header of the benchmarks on Qt (BenchUiHeaders.h).
#include "bench/BenchUiHeaders.h"
