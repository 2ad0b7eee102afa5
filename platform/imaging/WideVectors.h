// IMAGING_WIDE_VECTORS marks a function of plain loops over a row that the compiler vectorises:
// on x86-64 it is also built for AVX2 (twice the width of the SSE2 every x86-64 has) and the wider
// build is picked at load time where the processor has it. The thread checker's build takes the
// plain loops: it instruments the picking function too, which the loader runs before the checker
// is set up.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define IMAGING_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define IMAGING_WIDE_VECTORS
#endif

// IMAGING_AVX2_KERNELS marks a build where functions written for AVX2 (with the target attribute
// and the processor's intrinsics) may be called after HasAvx2() says the processor has it; the
// plain loops they stand for stay for every other processor.
#if defined(__x86_64__) && defined(__GNUC__)
#define IMAGING_AVX2_KERNELS 1
#include <immintrin.h>

namespace imaging {

inline bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

}  // namespace imaging
#endif
