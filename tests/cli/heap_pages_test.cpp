// The heap a replay allocates its grids from is backed by large pages: the
// grids allocated after UseLargePagesForTheHeap() lie in memory advised for
// them, not in the small pages before the advised range.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/heap_pages.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

// The THPeligible line of the mapping that holds `address`, or "" when no
// mapping says.
std::string LargePagesEligible(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > 8) {
            inside = from <= at && at < to;
        } else if (inside && line.starts_with("THPeligible:")) {
            return line;
        }
    }
    return "";
}

TEST(HeapPages, GridsAllocatedNextLieInMemoryAdvisedForLargePages) {
    if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    if (modes.empty() || modes.find("[never]") != std::string::npos)
        GTEST_SKIP() << "no transparent huge pages here";

    tower::UseLargePagesForTheHeap();
    for (int grid = 0; grid < 4; ++grid) {
        std::vector<double> heights(256 * 256);
        EXPECT_NE(LargePagesEligible(heights.data()).find('1'), std::string::npos)
            << "grid " << grid << ": " << LargePagesEligible(heights.data());
    }
}

}  // namespace
