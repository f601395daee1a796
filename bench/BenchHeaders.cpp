// Compiled only to carry the benchmarks' shared precompiled header (BenchHeaders.h).
#include "bench/BenchHeaders.h"
