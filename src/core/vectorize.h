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
