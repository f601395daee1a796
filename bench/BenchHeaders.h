#pragma once

// The headers most benchmarks include, compiled once for all of them (see bench/CMakeLists.txt).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchTool.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
