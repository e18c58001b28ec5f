#pragma once

namespace tower {

// Some of Qt's drawing and event routines return with the upper halves of the
// vector registers still in use. Plain SSE code that runs afterwards then pays
// a penalty on every vector instruction: the first passes of an image ran
// about four times slower after a repaint (gui_bench PassesAfterRepaint).
// Clearing that state costs a few cycles. It is done at the one place where
// control comes back from Qt into a run: the main window's prompter on every
// return (its throwIfStopped), and likewise the conversion window's host
// after it let Qt handle events.
inline void ClearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace tower
