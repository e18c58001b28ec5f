#pragma once

namespace tower {

// Some of Qt's drawing and event routines return with the upper halves of the
// vector registers still in use. Plain SSE code that runs afterwards then pays
// a penalty on every vector instruction: the colour map, the fits and the
// measurements ran up to eight times slower after a repaint. Clearing that
// state costs a few cycles; call it whenever control comes back from Qt into
// the run.
inline void ClearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace tower
