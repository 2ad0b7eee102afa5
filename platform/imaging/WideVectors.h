// IMAGING_WIDE_VECTORS marks a function of plain loops over a row that the compiler vectorises:
// on x86-64 it is also built for AVX2 (twice the width of the SSE2 every x86-64 has) and the wider
// build is picked at load time where the processor has it.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IMAGING_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define IMAGING_WIDE_VECTORS
#endif
