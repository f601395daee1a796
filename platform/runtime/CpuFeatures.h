// What the processor offers beyond the instruction set the build targets, for the few loops
// that choose a faster form at run time.
#pragma once

namespace olv {

// Whether the processor runs AVX2 instructions.
inline bool cpuHasAvx2()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

} // namespace olv
