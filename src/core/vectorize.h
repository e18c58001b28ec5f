#pragma once

// Placed before an element-wise loop whose iterations write no value that
// another iteration reads: lets GCC vectorize it without proving that the
// arrays do not overlap. Changes no result. Clang decides on its own (and
// warns when a request cannot be met, as under the sanitizers).
#if defined(__GNUC__) && !defined(__clang__)
#define TOWER_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#else
#define TOWER_INDEPENDENT_ITERATIONS
#endif

// Placed on a function of element-wise loops over doubles: builds it a
// second time for AVX2, four doubles to a register instead of two, taken when
// the processor has it. Every value comes from the same IEEE operations in either build (AVX2
// brings no fused multiply-add, and contraction is off), so the results are
// the same to the last bit. GCC on x86-64 only; elsewhere the one build.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define TOWER_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define TOWER_ALSO_FOR_AVX2
#endif
