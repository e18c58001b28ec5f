#pragma once

namespace tower {

// Some of Qt's drawing and event routines return with the upper halves of the
// vector registers still in use. Plain SSE code that runs afterwards then pays
// a penalty on every vector instruction: the first passes of an image ran
// about four times slower after a repaint (gui_bench PassesAfterRepaint).
// Clearing that state costs a few cycles. The window's run host calls it on
// every return from Qt into the run (its throwIfStopped), the conversion
// window's host after handling events, and the raster canvas after Qt wrote
// a picture.
inline void ClearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace tower
