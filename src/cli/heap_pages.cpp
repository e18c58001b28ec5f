#include "cli/heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tower {

void UseLargePagesForTheHeap() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    constexpr int kReserve = 32 << 20;  // address space only, until touched
    // Every allocation from the one heap (no mapping of its own for a large
    // grid), which grows in big steps and is never handed back mid-run.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, kReserve);
    void* first = std::malloc(kReserve);
    if (!first) return;
    const auto start = reinterpret_cast<std::uintptr_t>(first);
    const auto begin = (start + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kLargePage - 1);
    std::free(first);
    if (end <= begin) return;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The heap's free part starts where `first` did, most likely inside a
    // large page that is not all heap. A block kept for good fills it up to
    // the advised range, so that the grids allocated next lie in large pages.
    constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);
    if (begin - start > 2 * kChunkHeader) {
        void* filler = std::malloc(begin - start - kChunkHeader);
        if (filler != first) std::free(filler);  // not where it was meant to go
    }
#endif
}

}  // namespace tower
