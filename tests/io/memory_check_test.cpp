/*
 * Tests the memory check that refuses an image whose working set exceeds the memory known to be
 * available, and the measure of available memory it relies on. The table test calls
 * CheckEnoughMemory and NotEnoughMemoryText with the same side and byte count, and expects the
 * same words from both, so the thrown error and the plain text always agree. The second test forks
 * so that the address-space limit it sets lives only in the child. The child reports its verdict
 * through its exit code, which the parent reads with waitpid.
 */
#include "io/memory_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/error.h"

namespace tower {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// A case is refused only when the need exceeds what is available: 300 MiB against 300 MiB passes,
// and an unknown amount (nullopt) never refuses. Sizes are shown in the larger unit where it fits,
// so 6656 MiB reads as 6.5 GiB, and a 1000-byte need still reads as 1 MiB rather than 0.
TEST(MemoryCheck, RefusesWorkThatNeedsMoreThanIsAvailableNamingSizeAndNeed) {
    const struct {
        int n;
        std::uint64_t bytes;
        std::optional<std::uint64_t> available;
        std::string says;  // empty: accepted
    } cases[] = {
        {16384, 6656 * kMiB, 4 * kGiB,
         "not enough memory for a 16384 x 16384 image: it needs about 6.5 GiB"},
        {2048, 300 * kMiB, 100 * kMiB,
         "not enough memory for a 2048 x 2048 image: it needs about 300 MiB"},
        {16, 1000, 10, "not enough memory for a 16 x 16 image: it needs about 1 MiB"},
        {2048, 300 * kMiB, 300 * kMiB, ""},
        {8192, 4 * kGiB, std::nullopt, ""},  // nothing known: not refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        if (c.says.empty()) {
            EXPECT_NO_THROW(CheckEnoughMemory(c.n, c.bytes, c.available));
            continue;
        }
        EXPECT_THAT([&] { CheckEnoughMemory(c.n, c.bytes, c.available); },
                    ::testing::ThrowsMessage<Error>(::testing::StrEq(c.says)));
        // The bare text must match the thrown message word for word, so both paths build the same
        // wording.
        EXPECT_EQ(NotEnoughMemoryText(c.n, c.bytes), c.says);
    }
}

// Under an address-space limit the room left under it is what counts, not
// the machine's free memory. Run in a child, whose limit ends with it.
TEST(MemoryCheck, AvailableMemoryKeepsWithinTheAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit";
#endif
    // A limit set in the test runner itself would stay for every later test; in the child it ends
    // when the child exits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Measured before any limit, so it is the upper bound the limited figure must not exceed.
        const auto before = AvailableMemory();
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        // The process's address space now plus 64 MiB.
        std::uint64_t size = 0;
        // The first field of statm is the whole program size in pages; times the page size it
        // gives the address space in use in bytes.
        if (FILE* status = std::fopen("/proc/self/statm", "r")) {
            unsigned long pages = 0;
            if (std::fscanf(status, "%lu", &pages) == 1)
                size = std::uint64_t{pages} * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
            std::fclose(status);
        }
        // Only the soft limit is lowered; the hard limit stays as getrlimit returned it. With 200
        // MiB in use the limit becomes 264 MiB, leaving about 64 MiB of room.
        limit.rlim_cur = size + 64 * kMiB;
        // Any nonzero code fails the parent's check: 2 marks a failed setup, 1 a wrong measure.
        if (size == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
        const auto after = AvailableMemory();
        // A window of 32 MiB to 65 MiB is accepted rather than exactly 64 MiB, and the result may
        // not exceed the unlimited figure when that was known.
        const bool within = after && *after <= 64 * kMiB + kMiB && *after >= 32 * kMiB &&
                            (!before || *after <= *before);
        ::_exit(within ? 0 : 1);
    }
    int status = 0;
    // _exit in the child skips the test framework's teardown in the forked copy; the parent
    // accepts only a normal exit with status 0.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tower
